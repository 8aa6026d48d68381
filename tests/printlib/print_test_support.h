#pragma once
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QString>
#include <QTabWidget>
#include <QTableWidget>
#include <ostream>

#include "printlib/helpers/lib_message.h"
#include "qt_text.h"


// Records the library's message boxes instead of showing them.
struct RecordedMessages {
  QStringList texts;
  RecordedMessages() {
    SetLibMessageSink([this](const QString& t) { texts << t; });
  }
  ~RecordedMessages() { SetLibMessageSink({}); }
};

// Every caption a window shows (labels, check boxes, group boxes, tabs, table column
// headers), without the spacing and colon that align them: "左 边 距：" is 左边距.
inline QSet<QString> ShownCaptions(const QWidget& window) {
  QSet<QString> out;
  auto add = [&](QString text) {
    text.remove(QLatin1Char(' ')).remove(QChar(0xFF1A)).remove(QLatin1Char('&'));
    if (!text.isEmpty()) out.insert(text);
  };
  for (const QLabel* l : window.findChildren<QLabel*>()) add(l->text());
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) add(b->text());
  for (const QGroupBox* g : window.findChildren<QGroupBox*>()) add(g->title());
  for (const QTabWidget* t : window.findChildren<QTabWidget*>())
    for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
  for (const QTableWidget* t : window.findChildren<QTableWidget*>())
    for (int c = 0; c < t->columnCount(); ++c)
      if (const QTableWidgetItem* h = t->horizontalHeaderItem(c)) add(h->text());
  return out;
}
