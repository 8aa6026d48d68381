#pragma once
// Typing as a user at a Chinese keyboard does: plain characters key by key, and what
// the input method gives (full-width figures, Chinese characters) as its commit, the
// event a widget receives from an input method.
#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QTest>
#include <QWidget>

namespace inputmethod {

inline void Type(QWidget* w, const QString& text) {
  QString committed;
  auto commit = [&] {
    if (committed.isEmpty()) return;
    QInputMethodEvent e;
    e.setCommitString(committed);
    QApplication::sendEvent(w, &e);
    committed.clear();
  };
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      commit();
      QTest::keyClicks(w, QString(c));
    } else {
      committed += c;
    }
  }
  commit();
}

}  // namespace inputmethod
