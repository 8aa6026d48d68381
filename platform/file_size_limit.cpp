#include "platform/file_size_limit.h"

#include <pthread.h>
#include <cerrno>
#include <time.h>

namespace platform {

namespace {

// The signals of the limit this thread has taken back; a guard compares counts, so
// nested guards each learn of a write past the limit made while they lived.
thread_local unsigned long long t_taken = 0;
// Guards alive in this thread.
thread_local int t_depth = 0;

sigset_t LimitSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  return set;
}

// Takes a pending SIGXFSZ of this thread (the system raises it at the write that
// fails, for the writing thread alone), without waiting. The caller's errno (the
// failed write's) stays as it was.
void TakePending() {
  const int saved = errno;
  const sigset_t set = LimitSignal();
  const timespec now{};
  while (::sigtimedwait(&set, nullptr, &now) == SIGXFSZ) ++t_taken;
  errno = saved;
}

}  // namespace

FileSizeLimitGuard::FileSizeLimitGuard() : seenAtStart_(t_taken) {
  const sigset_t set = LimitSignal();
  sigemptyset(&old_);
  blocked_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
  // One already waiting outside any guard (a host that blocks the signal itself and
  // looks for it later) is not the guard's to take.
  sigset_t pending;
  sigemptyset(&pending);
  if (blocked_ && t_depth == 0 && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ)) ours_ = false;
  ++t_depth;
}

FileSizeLimitGuard::~FileSizeLimitGuard() {
  --t_depth;
  if (!blocked_) return;
  if (ours_) TakePending();
  ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

bool FileSizeLimitGuard::LimitReached() {
  if (blocked_ && ours_) TakePending();
  return t_taken != seenAtStart_;
}

QString FileTooLargeText() { return QStringLiteral("文件超过了系统允许的大小"); }

}  // namespace platform
