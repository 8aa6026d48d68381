#include "core/import/child_stream.h"

#ifdef Q_OS_UNIX

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/import/event_wait.h"
#include "prompt/work_progress.h"

// Present when built with a sanitizer; the child must not report through it.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace childstream {

namespace {

constexpr rlim_t kChildMemory = rlim_t(3) << 30;  // address space of the child

QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

End Run(const std::function<void(int fd)>& work, const Options& o, QByteArray& out, QString* error) {
  out.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    if (error) *error = SystemError();
    return End::Failed;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = SystemError();
    ::close(fds[0]);
    ::close(fds[1]);
    return End::Failed;
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    // A fault in the child is reported by the result; the child stays quiet.
    if (const int null = ::open("/dev/null", O_WRONLY); null >= 0) ::dup2(null, STDERR_FILENO);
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
  if (end == End::Finished && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) end = End::Failed;
  return end;
}

}  // namespace childstream

#endif
