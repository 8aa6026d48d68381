#pragma once
// Waiting for work that runs elsewhere (a child process, a worker thread) without
// freezing the window: the program's own events run while it waits.
#include <QtGlobal>
#include <memory>

class QAbstractEventDispatcher;
class QSocketNotifier;
class QTimer;

class EventWait {
 public:
  // fd >= 0: data arriving there ends a wait as well.
  explicit EventWait(int fd = -1);
  ~EventWait();
  EventWait(const EventWait&) = delete;
  EventWait& operator=(const EventWait&) = delete;

  // Runs the program's events until at least one arrived: data on fd, a timer, a
  // repaint, Wake, or the tick that lets the caller look at its progress and deadline.
  // The user's clicks and keys run only with userInput, which the caller gives while
  // its progress dialog blocks every other window (WorkProgress::TakesInput); without
  // it they wait for their turn. Without an application object it only waits for fd
  // or the tick.
  void Once(bool userInput = false);

  // Ends the current wait from any thread.
  void Wake();

  static constexpr int kTickMs = 100;

 private:
  int fd_;
  QAbstractEventDispatcher* dispatcher_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> tick_;
};
