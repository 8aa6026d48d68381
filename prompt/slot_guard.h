#pragma once
#include <QString>
#include <exception>
#include <utility>

#include "prompt/db_error.h"
#include "prompt/prompt.h"

// No exception may leave a slot or an event handler: runs f, and anything it throws
// is shown as prefix + its message (caption "提示", error icon). True when f ran through.
template <class F>
bool Guarded(const QString& prefix, F&& f) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    prompt().Message(prefix + DbErrorText(e), QStringLiteral("提示"), Prompt::Icon::Error);
  } catch (...) {
    prompt().Message(prefix + QStringLiteral("未知错误"), QStringLiteral("提示"), Prompt::Icon::Error);
  }
  return false;
}

// The same with the bare message.
template <class F>
bool Guarded(F&& f) {
  return Guarded(QString(), std::forward<F>(f));
}
