#pragma once
// Gives the progress dialog of running work a user's "取消" through the window system:
// a timer, run by the work's own wait for its child, watches the dialog and, when the
// moment asked for has come, clicks its button, presses Esc in it or closes it as the
// title bar's × does, and notes when the dialog went.
#include <semaphore.h>
#include <sys/syscall.h>
#include <signal.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <set>
#include <vector>

#include "child_processes.h"
#include "prompt/prompt.h"
#include "x_session.h"

namespace xsession {

// Files are chosen as the script says; the progress is the real dialog.
class RealProgressPrompt : public ScriptedPrompt {
 public:
  std::unique_ptr<WorkProgress> Progress(const QString& title) override {
    shown.push_back({QStringLiteral("progress"), title, {}});
    return WidgetPrompt().Progress(title);
  }
};

using childproc::Children;

// The progress dialog showing, mapped on the screen; null when none is.
inline QProgressDialog* ShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QProgressDialog*>(w))
      if (d->isVisible() && d->windowHandle() && d->windowHandle()->isExposed()) return d;
  return nullptr;
}

// Holds a thread of this process that started after Start, as SIGSTOP holds a child:
// a signal sent to that thread alone makes it wait in the handler until Release. Only
// a thread named as the process is (not one of Qt's own, which name theirs).
class ThreadHold {
 public:
  ThreadHold() {
    ::sem_init(&Gate(), 0, 0);
    struct sigaction a {};
    a.sa_handler = [](int) {
      while (::sem_wait(&Gate()) != 0) {
      }
    };
    ::sigaction(SIGUSR2, &a, &old_);
  }
  ~ThreadHold() {
    Release();
    ::sigaction(SIGUSR2, &old_, nullptr);
  }
  void Start() { before_ = Tasks(); }
  // False while no new thread runs (or it ended first).
  bool Hold() {
    const QByteArray name = Name(::getpid());
    for (pid_t t : Tasks()) {
      if (before_.count(t) || Name(t) != name) continue;
      if (::syscall(SYS_tgkill, ::getpid(), t, SIGUSR2) == 0) {
        held_ = true;
        return true;
      }
    }
    return false;
  }
  void Release() {
    if (held_) ::sem_post(&Gate());
    held_ = false;
  }

 private:
  static sem_t& Gate() {
    static sem_t gate;
    return gate;
  }
  static std::set<pid_t> Tasks() {
    std::set<pid_t> out;
    for (const QString& t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      out.insert(pid_t(t.toInt()));
    return out;
  }
  static QByteArray Name(pid_t tid) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    return comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
  }
  struct sigaction old_ {};
  std::set<pid_t> before_;
  bool held_ = false;
};

class CancelDriver {
 public:
  enum class Input { Click, Escape, Close };

  // Stops the work's child (SIGSTOP), so the stage it is in lasts until the input is
  // heard; the work's own "取消" ends it as it would a running one.
  enum class Freeze {
    No,
    AtStart,    // as soon as it runs
    WhenReady,  // when the moment to act has come
  };

  struct Plan {
    Input input = Input::Click;
    Freeze freeze = Freeze::No;
    // The moment to act, asked at every tick while the dialog shows.
    std::function<bool(const QProgressDialog&)> ready = [](const QProgressDialog&) { return true; };
    // Given up after this long: the child is killed so the work ends.
    int deadlineMs = 30000;
    // The work runs in a thread of this process, not in a child: the freeze holds
    // that thread, and lets it go once the dialog went or the deadline passed.
    bool inThread = false;
  };

  CancelDriver(Display& display, Plan plan) : display_(display), server_(display.Server()), plan_(std::move(plan)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  }

  void Start() {
    if (plan_.inThread) thread_.Start();
    clock_.start();
    deadline_ = QDeadlineTimer(plan_.deadlineMs);
    timer_.start();
  }

  bool Sent() const { return sentAt_ >= 0; }
  // Milliseconds from the input to the dialog's going; -1 when it never went.
  qint64 InputToClose() const { return sentAt_ >= 0 && closedAt_ >= 0 ? closedAt_ - sentAt_ : -1; }
  // The same to the nanosecond, for a figure that must not round a quick close to nothing.
  double InputToCloseMs() const { return sentNs_ >= 0 && closedNs_ >= 0 ? (closedNs_ - sentNs_) / 1e6 : -1; }
  // The dialog went because the input was taken as "取消", not because the work ended.
  bool ClosedByCancel() const { return closedByCancel_; }
  qint64 SentAt() const { return sentAt_; }
  // The child had ended before it could be stopped: the stage asked for was missed.
  bool Missed() const { return missed_; }
  bool TimedOut() const { return timedOut_; }
  // The dialog's figures when the input went.
  int ValueAtInput() const { return value_; }
  int MaximumAtInput() const { return maximum_; }
  // Called in ready or before: presses outside the dialog first (a window it blocks).
  std::function<void()> beforeInput;

 private:
  void Tick() {
    if (closedAt_ >= 0 || missed_) return;
    if (deadline_.hasExpired()) {
      timedOut_ = true;
      for (pid_t c : Children(server_)) ::kill(c, SIGKILL);
      thread_.Release();
      timer_.stop();
      return;
    }
    if (sentAt_ >= 0) return;
    if (plan_.freeze == Freeze::AtStart && !frozen_ && !FreezeChild()) return;
    QProgressDialog* d = ShownProgress();
    if (!d || !plan_.ready(*d)) return;
    if (plan_.freeze == Freeze::WhenReady && !frozen_ && !FreezeChild()) return;
    dialog_ = d;
    d->installEventFilter(&hidden_);
    // Heard after the dialog's own handler, which hides it on the way.
    QObject::connect(d, &QProgressDialog::canceled, &hidden_, [this] { closedByCancel_ = closedAt_ >= 0; });
    value_ = d->value();
    maximum_ = d->maximum();
    if (beforeInput) beforeInput();
    sentAt_ = clock_.elapsed();
    sentNs_ = clock_.nsecsElapsed();
    switch (plan_.input) {
      case Input::Click: {
        auto* button = d->findChild<QPushButton*>();
        display_.Click(button->mapToGlobal(button->rect().center()));
        break;
      }
      case Input::Escape:
        display_.Key(d->winId(), "Escape");
        break;
      case Input::Close:
        display_.Close(d->winId());
        break;
    }
  }

  // Notes the moment the dialog goes, in the handler that hides it.
  struct HideWatch : QObject {
    CancelDriver* d;
    explicit HideWatch(CancelDriver* driver) : d(driver) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Hide && o == d->dialog_ && d->closedAt_ < 0) {
        d->closedAt_ = d->clock_.elapsed();
        d->closedNs_ = d->clock_.nsecsElapsed();
        d->thread_.Release();
        d->timer_.stop();
      }
      return false;
    }
  };

  // Stops the work's child; false while there is none yet (or the stop is not yet in
  // force), and a missed stage when it ended first.
  bool FreezeChild() {
    if (plan_.inThread) return frozen_ = thread_.Hold();
    const std::vector<pid_t> children = Children(server_);
    if (children.empty()) return false;
    for (pid_t c : children)
      if (!childproc::Stop(c)) missed_ = true;
    frozen_ = !missed_;
    return frozen_;
  }

  Display& display_;
  pid_t server_;
  Plan plan_;
  QTimer timer_;
  QElapsedTimer clock_;
  QDeadlineTimer deadline_;
  QPointer<QProgressDialog> dialog_;
  HideWatch hidden_{this};
  ThreadHold thread_;
  qint64 sentAt_ = -1, closedAt_ = -1;
  qint64 sentNs_ = -1, closedNs_ = -1;
  int value_ = 0, maximum_ = 0;
  bool frozen_ = false, missed_ = false, timedOut_ = false, closedByCancel_ = false;
};

}  // namespace xsession
