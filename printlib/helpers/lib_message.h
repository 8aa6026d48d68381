#pragma once
#include <QString>
#include <functional>
#include <memory>

class QApplication;

// Message boxes of the print library, captioned "提示". The library cannot use the
// program's prompt service (it is loaded by programs that may not have one), so it
// has its own; tests install a sink that records instead of showing.
void ShowLibMessage(const QString& text);
using LibMessageSink = std::function<void(const QString& text)>;
void SetLibMessageSink(LibMessageSink sink);  // empty: real message boxes again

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
