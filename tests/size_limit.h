#pragma once
// Runs test code in a forked child under a real file size limit, with SIGXFSZ at its
// default action and unblocked, as in a program that never heard of the limit: a
// write that lets the signal through ends the child, and the parent sees it. The code
// returns what it found (a message, a failure's description), which the parent gets.
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <exception>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

struct LimitedRun {
  bool ended = false;   // the child ended by itself (not by a signal)
  int signal = 0;       // the signal that ended it, if one did
  QString result;       // what the code returned
};

inline LimitedRun UnderFileSizeLimit(rlim_t bytes, const std::function<QString()>& code) {
  LimitedRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    ::signal(SIGXFSZ, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    QByteArray out;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      out = "setrlimit failed";
    } else {
      try {
        out = code().toUtf8();
      } catch (const std::exception& e) {
        out = QByteArray("thrown: ") + e.what();
      }
    }
    for (qsizetype at = 0; at < out.size();) {
      const ssize_t w = ::write(fds[1], out.constData() + at, size_t(out.size() - at));
      if (w <= 0) break;
      at += w;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray in;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    in.append(buf, n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.ended = WIFEXITED(status);
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.result = QString::fromUtf8(in);
  return run;
}

}  // namespace testsupport
