#include "core/import/child_stream.h"

#ifdef Q_OS_UNIX

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QList>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/import/event_wait.h"
#include "prompt/work_progress.h"

// Present when built with a sanitizer; the child must not report through it.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

#if defined(__SANITIZE_ADDRESS__)
#define CHILD_FINDINGS_FAIL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHILD_FINDINGS_FAIL 1
#endif
#endif

namespace childstream {

namespace {

constexpr rlim_t kChildMemory = rlim_t(3) << 30;  // address space of the child

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Signals a child's work never raises itself: a user's kill, the out-of-memory killer,
// a session that ends. A crash (SIGSEGV, SIGBUS, SIGABRT) is the work's own.
bool SentFromOutside(int signal) {
  return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT;
}

#ifdef CHILD_FINDINGS_FAIL
// Built with AddressSanitizer: the child's work is this program's own code, and a
// finding in it must fail the test that ran it as a finding here would, not pass as
// a damaged file. So the child's standard error goes to a file in memory, and a
// sanitizer's report there, once the child is gone, is passed on and ends this process.
int OpenFindings() { return ::memfd_create("child-findings", MFD_CLOEXEC); }

void KeepFindings(int findings) {
  if (findings >= 0) ::dup2(findings, STDERR_FILENO);
}

void PassOnFindings(int findings, const char* foreign) {
  if (findings < 0) return;
  QByteArray said;
  char buffer[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(findings, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, n);
    at += n;
  }
  ::close(findings);
  const bool address = said.contains("ERROR: AddressSanitizer");
  if (!address && !said.contains("runtime error:")) return;
  if (address && FindingIsTheLibrarys(said, foreign)) return;
  std::fprintf(stderr, "A child process reported a sanitizer finding:\n%s", said.constData());
  std::fflush(nullptr);
  std::_Exit(1);  // as the sanitizer ends a process with a finding of its own
}
#else
// A plain build: a fault in the child is reported by the result; the child stays quiet.
int OpenFindings() { return -1; }

void KeepFindings(int) {
  if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
}

void PassOnFindings(int, const char*) {}
#endif

}  // namespace

namespace {

// Whether a stack reaches library before any code with a source line (the program's
// own: the sanitizer's runtime, the C library, Qt and the library itself have none,
// or the runtime's own sources).
bool ReachesFirst(const QList<QByteArray>& frames, const char* library) {
  static const QRegularExpression sourceLine(QStringLiteral(" /\\S+:\\d+"));
  for (const QByteArray& line : frames) {
    const QString frame = QString::fromUtf8(line);
    if (frame.contains(QLatin1String(library))) return true;
    const bool runtime = frame.contains(QLatin1String("sanitizer_common")) ||
                         frame.contains(QLatin1String("compiler-rt")) || frame.contains(QLatin1String("libsanitizer"));
    if (!runtime && sourceLine.match(frame).hasMatch()) return false;
  }
  return false;
}

}  // namespace

bool FindingIsTheLibrarys(const QByteArray& report, const char* library) {
  if (!library) return false;
  // The report's stacks, each under the line that says what it is.
  struct Stack {
    QByteArray said;
    QList<QByteArray> frames;
  };
  QList<Stack> stacks;
  QByteArray said;
  bool described = false;  // the report says whose memory was touched
  for (const QByteArray& raw : report.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('#') && line.contains(" 0x")) {
      if (stacks.isEmpty() || !said.isNull()) stacks.push_back({said, {}});
      stacks.back().frames.push_back(line);
      said = QByteArray();
      continue;
    }
    if (line.isEmpty()) continue;
    said = line;
    if (line.contains(" is located ") || line.contains("allocated by thread")) described = true;
  }
  if (stacks.isEmpty() || !ReachesFirst(stacks.front().frames, library)) return false;
  // A fault in the library on memory the report does not place (an address in no
  // block at all) is the library's; on memory it places, only when the library made
  // that memory: the block's allocation, or the frame whose stack it lies in.
  if (!described) return true;
  for (qsizetype i = 1; i < stacks.size(); ++i) {
    const QByteArray& what = stacks[i].said;
    const bool owner = what.contains("allocated by thread") || what.contains(" is located in stack of thread");
    if (owner && ReachesFirst(stacks[i].frames, library)) return true;
  }
  // The sanitizer places stack memory in the nearest frame it knows, one of ours, as
  // it knows none of the library's. An access whose first bad byte lies before that
  // frame's first object came up from beneath it, from a frame of the library the
  // fault is in.
  static const QRegularExpression inFrame(QStringLiteral("is located in stack of thread \\S+ at offset (\\d+) in frame"));
  static const QRegularExpression firstObject(QStringLiteral("This frame has \\d+ object\\(s\\):\\s*\\[(\\d+), \\d+\\)"));
  const QString text = QString::fromUtf8(report);
  const QRegularExpressionMatch at = inFrame.match(text), first = firstObject.match(text);
  return at.hasMatch() && first.hasMatch() && at.captured(1).toLongLong() < first.captured(1).toLongLong();
}

End Run(const std::function<void(int fd)>& work, const Options& o, QByteArray& out, QString* error) {
  out.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = SystemError();
    return End::Failed;
  }
  const int findings = OpenFindings();
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = SystemError();
    ::close(fds[0]);
    ::close(fds[1]);
    if (findings >= 0) ::close(findings);
    return End::Failed;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    KeepFindings(findings);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(unsigned(o.seconds) + 5);  // outlives a parent that stopped waiting
    if (o.limitMemory) {
      const rlimit mem{kChildMemory, kChildMemory};
      ::setrlimit(RLIMIT_AS, &mem);
    }
    work(fds[1]);
    ::_exit(0);  // nothing of the program's own shutdown runs in the child
  }
  ::close(fds[1]);

  const int fd = fds[0];
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  const QDeadlineTimer deadline(qint64(o.seconds) * 1000);
  End end = End::Finished;
  QByteArray chunk(65536, Qt::Uninitialized);
  // Created only with a progress: code without a window blocks in poll alone.
  std::unique_ptr<EventWait> events = o.progress ? std::make_unique<EventWait>(fd) : nullptr;
  for (;;) {
    if (o.progress) {
      o.progress->Step(out.size());
      if (o.progress->Cancelled()) {
        end = End::Cancelled;
        break;
      }
    }
    const qint64 left = deadline.remainingTime();
    if (left <= 0) {
      end = End::TimedOut;
      break;
    }
    const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
    if (n > 0) {
      if (out.size() + n > o.cap) {
        end = End::Overrun;
        break;
      }
      out.append(chunk.constData(), n);
      continue;
    }
    if (n == 0) break;  // the child closed its end: it is done
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      end = End::Failed;
      break;
    }
    if (events) {
      events->Once(o.progress->TakesInput());
    } else {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, int(left));
    }
  }
  events.reset();
  ::close(fd);
  if (end != End::Finished) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  PassOnFindings(findings, o.faultsOf);
  if (end == End::Finished && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
    end = WIFSIGNALED(status) && SentFromOutside(WTERMSIG(status)) ? End::Killed : End::Failed;
  return end;
}

}  // namespace childstream

#endif
