#pragma once
#include <QPushButton>
#include <QRect>
#include <QString>

// A button at its design geometry that never becomes the dialog's default: Return
// stays with the widget that has the focus.
inline QPushButton* DialogButton(QWidget* parent, const char* name, const QString& text, const QRect& r) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(r);
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
