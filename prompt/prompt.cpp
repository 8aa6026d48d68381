#include "prompt/prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "platform/window_input.h"
#include "prompt/input_text.h"

static Prompt* g_prompt = nullptr;

Prompt& prompt() {
  static WidgetPrompt real;
  return g_prompt ? *g_prompt : real;
}

void SetPrompt(Prompt* p) { g_prompt = p; }

// Between two dialogs no window may be active for a moment (the window manager gives the
// focus back later); the modal window then running is the one the user works in, and a
// dialog without it as parent could open under a window that stays on top (the login).
static QWidget* Parent() {
  QWidget* w = QApplication::activeWindow();
  return w ? w : QApplication::activeModalWidget();
}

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

namespace {

// The progress dialog. It blocks the other windows once it shows; until then the
// program's events run without the user's clicks and keys, which wait their turn, so
// nothing can start a second piece of work or close the window under this one. While
// it shows, "取消", Esc and its close button are heard at once, also while the work
// waits for its child (TakesInput), and once heard the dialog stays closed.
class DialogProgress : public WorkProgress {
 public:
  explicit DialogProgress(const QString& title) : dialog_(QApplication::activeWindow()) {
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setCancelButtonText(QStringLiteral("取消"));
    // Shown here, by Step, not by the dialog's own timer: that one could still fire
    // after the work ended, over its summary.
    dialog_.setMinimumDuration(INT_MAX);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumWidth(dialog_.fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
    dialog_.hide();
    sinceStart_.start();
  }

  void Begin(Stage stage, qint64 total) override {
    dialog_.setLabelText(stage == Stage::Reading   ? QStringLiteral("正在读取Excel文件，请稍候…")
                         : stage == Stage::Writing ? QStringLiteral("正在导出数据，请稍候…")
                                                   : QStringLiteral("正在导入数据，请稍候…"));
    total_ = std::clamp<qint64>(total, 0, INT_MAX);
    dialog_.setRange(0, int(total_));  // 0 to 0: a busy bar
    dialog_.setValue(0);
    Events();
  }

  void Step(qint64 done) override {
    // A step per row would repaint and poll for every row; a few dozen times a
    // second is all the eye and the hand need.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs) return;
    if (total_ > 0) dialog_.setValue(int(std::clamp<qint64>(done, 0, total_)));
    Events();
  }

  bool Cancelled() override { return dialog_.wasCanceled(); }

  bool TakesInput() override { return Showing(); }

  bool CancelledBeforeCommit() override {
    // Every click and key given up to here is heard, those still on their way from
    // the window system included.
    if (Showing()) platform::SettleInput();
    Finish();
    return Cancelled();
  }

  void Finish() override {
    finished_ = true;
    dialog_.hide();
  }

 private:
  static constexpr int kShowAfterMs = 500;
  static constexpr int kEventsEveryMs = 15;

  // "取消" hides the dialog; it never comes back for the rest of the work.
  bool Showing() const { return !finished_ && !dialog_.wasCanceled() && dialog_.isVisible(); }

  // Until the dialog shows, the user's clicks and keys wait: nothing can start a
  // second piece of work or close the window under this one. Once it shows, it blocks
  // the other windows itself.
  void Events() {
    if (!finished_ && !dialog_.wasCanceled() && !dialog_.isVisible() && sinceStart_.elapsed() >= kShowAfterMs)
      dialog_.show();
    QCoreApplication::processEvents(Showing() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    sinceEvents_.start();
  }

  QProgressDialog dialog_;
  QElapsedTimer sinceStart_, sinceEvents_;
  qint64 total_ = 0;
  bool finished_ = false;
};

// Records the stages and presses "取消" where the test asked.
class ScriptedProgress : public WorkProgress {
 public:
  explicit ScriptedProgress(ScriptedPrompt& p) : p_(p) {}
  void Begin(Stage stage, qint64) override {
    p_.stages.push_back(stage);
    stage_ = stage;
    steps_ = 0;
  }
  void Step(qint64) override {
    if (p_.cancelIn == stage_ && ++steps_ > p_.cancelAfter) cancelled_ = true;
  }
  bool Cancelled() override { return cancelled_; }
  bool CancelledBeforeCommit() override {
    if (p_.cancelAtCommit) cancelled_ = true;
    return cancelled_;
  }

 private:
  ScriptedPrompt& p_;
  std::optional<Stage> stage_;
  qint64 steps_ = 0;
  bool cancelled_ = false;
};

}  // namespace

std::unique_ptr<WorkProgress> WidgetPrompt::Progress(const QString& title) {
  return std::make_unique<DialogProgress>(title);
}

std::unique_ptr<WorkProgress> ScriptedPrompt::Progress(const QString& title) {
  shown.push_back({QStringLiteral("progress"), title, {}});
  return std::make_unique<ScriptedProgress>(*this);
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
