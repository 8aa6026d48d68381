#pragma once
// A process that writes past its file size limit (ulimit -f) receives SIGXFSZ, which
// ends it unless the signal is ignored, and only the program that owns the process may
// decide that: the grid panel and the print library live in other programs' processes.
// While a FileSizeLimitGuard lives, a write of its thread past the limit fails with
// EFBIG like any other write fault (the caller keeps the old file and says why), and
// the signal the system raises for it is taken back before it is delivered.
#include <QString>
#include <signal.h>

namespace platform {

class FileSizeLimitGuard {
 public:
  FileSizeLimitGuard();
  ~FileSizeLimitGuard();
  FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
  FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

  // A write of this thread went past the limit since the guard was made (a guard
  // made inside this one counts too).
  bool LimitReached();

 private:
  sigset_t old_;
  bool blocked_ = false;
  bool ours_ = true;
  unsigned long long seenAtStart_ = 0;
};

// The cause of such a failure, as the user reads it.
QString FileTooLargeText();

}  // namespace platform
