#pragma once
// Kept out of the installed headers and the library's exported names: no exception
// leaves a slot or an event of the component. Paint and mouse events must not let an
// exception out, and a message box inside a paint event would paint again: there the
// message is shown once the event has finished.
#include <QString>
#include <QTimer>
#include <exception>

#include "prompt/prompt.h"

namespace gridpanel_detail {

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

// A slot: runs f and shows what it throws at once. True when f ran through.
template <class F>
bool GuardedSlot(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    prompt().Message(QString::fromUtf8(e.what()), QStringLiteral("提示"), Prompt::Icon::Error);
  } catch (...) {
    prompt().Message(QStringLiteral("未知错误"), QStringLiteral("提示"), Prompt::Icon::Error);
  }
  return false;
}

}  // namespace gridpanel_detail

namespace gridpanel {
using gridpanel_detail::GuardedEvent;
using gridpanel_detail::GuardedSlot;
using gridpanel_detail::ShowAfterEvent;
}  // namespace gridpanel
