#pragma once
// Paint and mouse events must not let an exception out, and a message box inside a
// paint event would paint again: the message is shown once the event has finished.
#include <QString>
#include <QTimer>
#include <exception>

#include "prompt/prompt.h"

namespace gridpanel {

inline void ShowAfterEvent(const QString& text) {
  QTimer::singleShot(0, [text] { prompt().Message(text, QStringLiteral("提示"), Prompt::Icon::Error); });
}

template <class F>
void GuardedEvent(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowAfterEvent(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowAfterEvent(QStringLiteral("未知错误"));
  }
}

}  // namespace gridpanel
