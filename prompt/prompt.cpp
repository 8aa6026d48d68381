#include "prompt/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "prompt/input_text.h"

static Prompt* g_prompt = nullptr;

Prompt& prompt() {
  static WidgetPrompt real;
  return g_prompt ? *g_prompt : real;
}

void SetPrompt(Prompt* p) { g_prompt = p; }

static QWidget* Parent() { return QApplication::activeWindow(); }

void WidgetPrompt::Message(const QString& text, const QString& caption, Icon icon) {
  QMessageBox box(Parent());
  box.setWindowTitle(caption);
  box.setText(text);
  box.setIcon(icon == Icon::Error     ? QMessageBox::Critical
              : icon == Icon::Warning ? QMessageBox::Warning
                                      : QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
}

bool WidgetPrompt::Question(const QString& text, const QString& caption) {
  QMessageBox box(Parent());
  box.setWindowTitle(caption);
  box.setText(text);
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
  box.button(QMessageBox::No)->setText(QStringLiteral("否"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

QString WidgetPrompt::InputText(const QString& caption, const QString& prompt, const QString& hint, bool masked) {
  return RunInputTextDialog(caption, prompt, hint, masked);
}

QString WidgetPrompt::OpenFile(const QString& title, const QString& filter, const QString& dir) {
  return QFileDialog::getOpenFileName(Parent(), title, dir, filter);
}

QString WidgetPrompt::SaveFile(const QString& title, const QString& filter, const QString& proposedName,
                               const QString& defaultSuffix, bool confirmOverwrite) {
  QFileDialog dlg(Parent(), title, QString(), filter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
  dlg.setDefaultSuffix(defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix.mid(1) : defaultSuffix);
  dlg.selectFile(proposedName);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first();
}

QString WidgetPrompt::PickFolder(const QString& title, const QString& dir) {
  return QFileDialog::getExistingDirectory(Parent(), title, dir);
}

QStringList ScriptedPrompt::Messages() const {
  QStringList out;
  for (const auto& s : shown)
    if (s.kind == QLatin1String("message") || s.kind == QLatin1String("question")) out << s.text;
  return out;
}

int ScriptedPrompt::Count(const QString& text) const {
  int n = 0;
  for (const auto& s : shown) n += s.text == text ? 1 : 0;
  return n;
}

void ScriptedPrompt::Message(const QString& text, const QString& caption, Icon icon) {
  shown.push_back({QStringLiteral("message"), text, caption, icon});
}

bool ScriptedPrompt::Question(const QString& text, const QString& caption) {
  shown.push_back({QStringLiteral("question"), text, caption});
  if (answers.empty()) return false;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

QString ScriptedPrompt::InputText(const QString& caption, const QString& prompt, const QString&, bool) {
  shown.push_back({QStringLiteral("input"), prompt, caption});
  if (inputs.empty()) return {};
  QString s = inputs.front();
  inputs.pop_front();
  return s.trimmed();
}

static QString Take(std::deque<QString>& q) {
  if (q.empty()) return {};
  QString s = q.front();
  q.pop_front();
  return s;
}

QString ScriptedPrompt::OpenFile(const QString& title, const QString&, const QString&) {
  shown.push_back({QStringLiteral("open"), title, {}});
  return Take(files);
}

QString ScriptedPrompt::SaveFile(const QString& title, const QString&, const QString& proposedName, const QString&,
                                 bool confirmOverwrite) {
  shown.push_back({QStringLiteral("save"), title, proposedName});
  saveConfirmedOverwrite = confirmOverwrite;
  return Take(files);
}

QString ScriptedPrompt::PickFolder(const QString& title, const QString&) {
  shown.push_back({QStringLiteral("folder"), title, {}});
  return Take(files);
}
