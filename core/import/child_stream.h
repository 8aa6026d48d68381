#pragma once
// Work that must not take the program down with it (a parser that trusts the lengths
// inside a file) runs in a forked child and streams its result back through a pipe.
// The parent waits with its own events running, so the window keeps painting, and
// ends the child at once when the user gives up.
#include <QByteArray>
#include <QString>
#include <functional>

class WorkProgress;

namespace childstream {

enum class End {
  Finished,   // the child wrote everything and exited normally
  Failed,     // the child could not be started, crashed or exited with an error
  Killed,     // something outside ended the child (kill, the out-of-memory killer)
  TimedOut,   // the child ran past its time and was killed
  Overrun,    // the child sent more than the cap and was killed
  Cancelled,  // the user gave up and the child was killed
};

struct Options {
  qint64 cap = 0;        // most bytes the child may send
  int seconds = 60;      // time the child has to finish
  bool limitMemory = true;  // caps the child's address space (off under the sanitizers)
  // The library the child runs apart for (part of its file name, "libfreexl."). Built
  // with AddressSanitizer, a finding of the sanitizer in the child ends this process
  // with the child's report, unless it lies in this library: its faults are the
  // input's, told by the result as in a plain build.
  const char* faultsOf = nullptr;
  // Told every wake of the wait; a cancel there ends the child. Null: the caller
  // blocks until the child ends, as code without a window may.
  WorkProgress* progress = nullptr;
};

// Whether an AddressSanitizer report is of a fault of library (part of its file name)
// on its own memory: the faulting stack reaches the library before any code of the
// program, and the memory touched is a block the library allocated or lies in one of
// its stack frames (beneath the program's frames), or the report places it in no
// block at all. The library reading a freed or overrun block or variable of the
// program is the program's fault.
bool FindingIsTheLibrarys(const QByteArray& report, const char* library);

// Runs work in a child process; work writes its output to the file descriptor it is
// given and returns. Whatever the end, the child is gone (reaped) when Run returns.
// out holds what arrived; error the reason when the child could not be started.
End Run(const std::function<void(int fd)>& work, const Options& options, QByteArray& out, QString* error);

}  // namespace childstream
