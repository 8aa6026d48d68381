#pragma once
// Kept out of the installed headers and the library's exported names: no exception
// leaves a slot or an event of the component. Paint and mouse events must not let an
// exception out, and a message box inside a paint event would paint again: there the
// message is shown once the event has finished.
#include <QString>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <new>

#include "prompt/prompt.h"

namespace gridpanel_detail {

// What the user is told of an exception. The component's own messages are Chinese;
// anything else (the runtime's, a library's) is English the user cannot act on, and is
// told in the component's words instead.
inline QString MessageOf(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("内存不足，操作没有完成");
  const QString text = QString::fromUtf8(e.what());
  const bool own = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x3000; });
  return own ? text : QStringLiteral("发生意外错误，操作没有完成");
}

inline void ShowAfterEvent(const QString& text) {
  QTimer::singleShot(0, [text] { prompt().Message(text, QStringLiteral("提示"), Prompt::Icon::Error); });
}

template <class F>
void GuardedEvent(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    ShowAfterEvent(MessageOf(e));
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
    prompt().Message(MessageOf(e), QStringLiteral("提示"), Prompt::Icon::Error);
  } catch (...) {
    prompt().Message(QStringLiteral("未知错误"), QStringLiteral("提示"), Prompt::Icon::Error);
  }
  return false;
}

}  // namespace gridpanel_detail

namespace gridpanel {
using gridpanel_detail::GuardedEvent;
using gridpanel_detail::GuardedSlot;
using gridpanel_detail::MessageOf;
using gridpanel_detail::ShowAfterEvent;
}  // namespace gridpanel
