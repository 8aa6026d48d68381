#include "printlib/helpers/lib_message.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {

LibMessageKindSink& Sink() {
  static LibMessageKindSink sink;
  return sink;
}

// QApplication keeps references to these for its whole life.
int g_argc = 1;
char g_arg0[] = "Brevald";
char* g_argv[] = {g_arg0, nullptr};

}  // namespace

void SetLibMessageSink(LibMessageSink sink) {
  if (!sink) {
    Sink() = nullptr;
    return;
  }
  Sink() = [sink = std::move(sink)](const QString& text, LibMessageKind) { sink(text); };
}

void SetLibMessageKindSink(LibMessageKindSink sink) { Sink() = std::move(sink); }

namespace {

void Show(const QString& text, LibMessageKind kind) {
  if (Sink()) {
    Sink()(text, kind);
    return;
  }
  ScopedGuiApplication app;
  if (!app.Available()) {
    // Nowhere to show it; at least leave a trace.
    std::fprintf(stderr, "Brevald: %s\n", text.toUtf8().constData());
    return;
  }
  QMessageBox box(kind == LibMessageKind::Failure ? QMessageBox::Critical : QMessageBox::Information,
                  QStringLiteral("提示"), text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace

void ShowLibMessage(const QString& text) { Show(text, LibMessageKind::Info); }

namespace {
LibQuestionSink& QuestionSink() {
  static LibQuestionSink sink;
  return sink;
}
}  // namespace

void SetLibQuestionSink(LibQuestionSink sink) { QuestionSink() = std::move(sink); }

bool AskLibQuestion(const QString& text) {
  if (QuestionSink()) return QuestionSink()(text);
  ScopedGuiApplication app;
  if (!app.Available()) return false;
  return QMessageBox::question(QApplication::activeWindow(), QStringLiteral("提示"), text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void ShowLibFailure(const QString& text) { Show(text, LibMessageKind::Failure); }

void ShowLibError(const std::exception_ptr& error) noexcept {
  try {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      ShowLibFailure(QString::fromUtf8(e.what()));
    } catch (...) {
      ShowLibFailure(QStringLiteral("未知错误"));
    }
  } catch (...) {
    // Showing failed too; nothing is left to tell the user with.
  }
}

ScopedGuiApplication::ScopedGuiApplication() {
  if (!QCoreApplication::instance()) own_ = std::make_unique<QApplication>(g_argc, g_argv);
}

ScopedGuiApplication::~ScopedGuiApplication() = default;

bool ScopedGuiApplication::Available() const {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
