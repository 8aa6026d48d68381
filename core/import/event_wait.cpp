#include "core/import/event_wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#endif

EventWait::EventWait(int fd) : fd_(fd) {
  // Only the thread that runs the application's events can run them here.
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) return;
  dispatcher_ = QAbstractEventDispatcher::instance();
  if (!dispatcher_) return;
  if (fd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(qintptr(fd_), QSocketNotifier::Read);
    // The data is read by the caller; the notifier only wakes the wait, and stays
    // quiet until the next wait so it does not fire again and again meanwhile.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [n = notifier_.get()] { n->setEnabled(false); });
    notifier_->setEnabled(false);
  }
  tick_ = std::make_unique<QTimer>();
  tick_->setInterval(kTickMs);
  tick_->start();
}

EventWait::~EventWait() = default;

void EventWait::Once(bool userInput) {
  if (dispatcher_) {
    if (notifier_) notifier_->setEnabled(true);
    // A click handled here, not at the next progress step: work that reports nothing
    // for a while (a file being packed) would otherwise hold it back that long.
    QCoreApplication::processEvents(userInput ? QEventLoop::WaitForMoreEvents
                                              : QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    if (notifier_) notifier_->setEnabled(false);
    return;
  }
#ifdef Q_OS_UNIX
  pollfd p{fd_, POLLIN, 0};
  ::poll(fd_ >= 0 ? &p : nullptr, fd_ >= 0 ? 1 : 0, kTickMs);
#else
  QThread::msleep(kTickMs);
#endif
}

void EventWait::Wake() {
  if (dispatcher_) dispatcher_->wakeUp();
}
