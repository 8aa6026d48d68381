#pragma once
// The processes a test's code started, seen from outside through /proc: which are
// there and in what state, so a test can stop or end one at the moment it needs.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>

namespace childproc {

// A sanitizer's symbolizer: ThreadSanitizer starts it as a child of the program at
// its first report (even one a hook then drops) and asks it for every later report's
// names under the report lock. It is none of the code's work: stopped or killed in
// its place, it leaves every thread that reports waiting on it for good.
inline bool SanitizerHelper(const QString& pid) {
  const QString exe = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName();
  return exe.startsWith(QLatin1String("llvm-symbolizer")) || exe == QLatin1String("addr2line");
}

// The processes this one started and has not reaped, but except (and a sanitizer's
// symbolizer).
inline std::vector<pid_t> Children(pid_t except = 0) {
  std::vector<pid_t> out;
  const QString self = QString::number(::getpid());
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = pid_t(entry.toInt(&number));
    if (!number || pid == except) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (name) state ppid ...": the name may hold anything, the last ")" ends it.
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[1] == self.toLatin1() && !SanitizerHelper(entry)) out.push_back(pid);
  }
  return out;
}

// A process's state letter ('T' stopped, 'Z' ended and not reaped), 0 when it is gone.
inline char StateOf(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray line = stat.readAll();
  const qsizetype at = line.lastIndexOf(')') + 2;
  return at > 1 && at < line.size() ? line[at] : 0;
}

// Stops pid and returns once the stop is in force; false when it had ended first.
inline bool Stop(pid_t pid) {
  ::kill(pid, SIGSTOP);
  char state = StateOf(pid);
  while (state != 'T' && state != 't' && state != 'Z' && state != 0) state = StateOf(pid);
  return state == 'T' || state == 't';
}

}  // namespace childproc
