#pragma once
#include <QString>
#include <exception>
#include <functional>
#include <memory>

class QApplication;

// Message boxes of the print library, captioned "提示". The library cannot use the
// program's prompt service (it is loaded by programs that may not have one), so it
// has its own; tests install a sink that records instead of showing.
void ShowLibMessage(const QString& text);
// The same box with the error icon, for something that failed.
void ShowLibFailure(const QString& text);
enum class LibMessageKind { Info, Failure };
using LibMessageSink = std::function<void(const QString& text)>;
using LibMessageKindSink = std::function<void(const QString& text, LibMessageKind kind)>;
void SetLibMessageSink(LibMessageSink sink);  // empty: real message boxes again
void SetLibMessageKindSink(LibMessageKindSink sink);

// A 是/否 question captioned "提示"; true on 是. Tests answer through a sink.
bool AskLibQuestion(const QString& text);
using LibQuestionSink = std::function<bool(const QString& text)>;
void SetLibQuestionSink(LibQuestionSink sink);  // empty: real message boxes again

// Shows what an exception says, as a failure; never throws itself.
void ShowLibError(const std::exception_ptr& error) noexcept;

// Runs f inside an event handler of a library window: an error it raises is shown in
// a message box and goes no further, so the window stays open.
template <typename F>
void RunGuarded(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    ShowLibError(std::current_exception());
  }
}

// The application object the library's windows run under during one call: the host's
// when it has one, otherwise one made for the call and removed at its end. Nothing
// application-wide is changed on the host's object.
class ScopedGuiApplication {
 public:
  ScopedGuiApplication();
  ~ScopedGuiApplication();
  ScopedGuiApplication(const ScopedGuiApplication&) = delete;
  ScopedGuiApplication& operator=(const ScopedGuiApplication&) = delete;

  // False when the host runs a non-GUI application object: no window can be shown.
  bool Available() const;

 private:
  std::unique_ptr<QApplication> own_;
};
