#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <variant>

#include "prompt/work_progress.h"

class QWidget;

// Every message box, question, input dialog and file dialog goes through here, so
// tests can answer them and see what a user would have seen.
class Prompt {
 public:
  enum class Icon { Info, Warning, Error, Question };
  virtual ~Prompt() = default;

  virtual void Message(const QString& text, const QString& caption = QStringLiteral("提示"),
                       Icon icon = Icon::Info) = 0;
  // A failure: the message with the error icon.
  void Failure(const QString& text) { Message(text, QStringLiteral("提示"), Icon::Error); }
  // Yes/No; true on Yes.
  virtual bool Question(const QString& text, const QString& caption = QStringLiteral("提示")) = 0;
  // The trimmed text on OK, empty otherwise.
  virtual QString InputText(const QString& caption, const QString& prompt, const QString& hint,
                            bool masked = false) = 0;
  // Empty when cancelled.
  virtual QString OpenFile(const QString& title, const QString& filter, const QString& dir = {}) = 0;
  // confirmOverwrite false: an existing file is chosen without the question whether
  // to replace it (for callers that refuse existing files themselves).
  virtual QString SaveFile(const QString& title, const QString& filter, const QString& proposedName,
                           const QString& defaultSuffix, bool confirmOverwrite = true) = 0;
  virtual QString PickFolder(const QString& title, const QString& dir = {}) = 0;
  // The progress of long work under title: a dialog with "取消" that shows once the
  // work has lasted about half a second, and closes when the object goes.
  virtual std::unique_ptr<WorkProgress> Progress(const QString& title) = 0;
};

// The prompt in force; the real dialogs unless a test installed another.
Prompt& prompt();
// Installs p (not owned); nullptr restores the real dialogs.
void SetPrompt(Prompt* p);

// Real dialogs, parented to the active window.
class WidgetPrompt : public Prompt {
 public:
  void Message(const QString& text, const QString& caption, Icon icon) override;
  bool Question(const QString& text, const QString& caption) override;
  QString InputText(const QString& caption, const QString& prompt, const QString& hint, bool masked) override;
  QString OpenFile(const QString& title, const QString& filter, const QString& dir) override;
  QString SaveFile(const QString& title, const QString& filter, const QString& proposedName,
                   const QString& defaultSuffix, bool confirmOverwrite = true) override;
  QString PickFolder(const QString& title, const QString& dir) override;
  std::unique_ptr<WorkProgress> Progress(const QString& title) override;
};

// For tests: records everything shown and answers from queues (defaults when empty:
// questions No, inputs and file dialogs cancelled).
class ScriptedPrompt : public Prompt {
 public:
  struct Shown {
    QString kind;  // "message", "question", "input", "open", "save", "folder", "progress"
    QString text;
    QString caption;
    Icon icon = Icon::Question;  // a message's icon; questions keep Question
  };
  ScriptedPrompt() { SetPrompt(this); }
  ~ScriptedPrompt() override { SetPrompt(nullptr); }

  std::deque<bool> answers;      // questions
  std::deque<QString> inputs;    // input texts
  std::deque<QString> files;     // open, save and folder dialogs
  std::vector<Shown> shown;
  bool saveConfirmedOverwrite = true;  // what the last save dialog was asked to do
  // Progress dialogs: "取消" is pressed at the step after cancelAfter steps of the
  // stage cancelIn (never when it is empty). Every stage begun is kept in stages.
  std::optional<WorkProgress::Stage> cancelIn;
  qint64 cancelAfter = 0;
  // "取消" pressed at the last moment, as the work is about to make its result final.
  bool cancelAtCommit = false;
  std::vector<WorkProgress::Stage> stages;

  QStringList Messages() const;
  int Count(const QString& text) const;

  void Message(const QString& text, const QString& caption, Icon icon) override;
  bool Question(const QString& text, const QString& caption) override;
  QString InputText(const QString& caption, const QString& prompt, const QString& hint, bool masked) override;
  QString OpenFile(const QString& title, const QString& filter, const QString& dir) override;
  QString SaveFile(const QString& title, const QString& filter, const QString& proposedName,
                   const QString& defaultSuffix, bool confirmOverwrite = true) override;
  QString PickFolder(const QString& title, const QString& dir) override;
  std::unique_ptr<WorkProgress> Progress(const QString& title) override;
};
