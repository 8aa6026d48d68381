#include "printlib/helpers/lib_message.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <vector>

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

LibChoiceSink& ChoiceSink() {
  static LibChoiceSink sink;
  return sink;
}

// A question captioned "提示" with the buttons given, first to last; Escape presses the
// last, which is also the default when lastIsDefault. The index pressed, -1 when no
// box could be shown.
int AskInBox(const QString& text, const QStringList& buttons, bool lastIsDefault) {
  ScopedGuiApplication app;
  if (!app.Available()) return -1;
  QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), text, QMessageBox::NoButton,
                  QApplication::activeWindow());
  std::vector<QPushButton*> made;
  for (const QString& b : buttons) made.push_back(box.addButton(b, QMessageBox::AcceptRole));
  if (!made.empty()) {
    box.setEscapeButton(made.back());
    if (lastIsDefault) box.setDefaultButton(made.back());
  }
  box.exec();
  for (size_t i = 0; i < made.size(); ++i)
    if (box.clickedButton() == made[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

void SetLibChoiceSink(LibChoiceSink sink) { ChoiceSink() = std::move(sink); }

int AskLibChoice(const QString& text, const QStringList& buttons) {
  if (ChoiceSink()) return ChoiceSink()(text, buttons);
  return AskInBox(text, buttons, false);
}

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
  // Nowhere to ask (-1): the careful answer.
  return AskInBox(text, {QStringLiteral("是"), QStringLiteral("否")}, true) == 0;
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
