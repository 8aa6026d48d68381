#pragma once
// Watching the local upgrade's script from outside: the processes it runs are found by
// their command lines, so a test can wait until the script and whatever it started
// have ended before it looks at what they left.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

namespace upgradetest {

inline QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(50);
  }
  return true;
}

// A live process whose command line names path (the script, which also names the
// program, or a program file run through its "#!" line), or 0. A process the script
// forks carries the script's command line until it runs the program, and the
// program's from then on, so between them the two names cover it at every moment.
inline qint64 ProcessNaming(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = d.toLongLong(&number);
    if (number && Read("/proc/" + d + "/cmdline").split('\0').contains(name)) return pid;
  }
  return 0;
}

// Whether pid has a child: the script's loop sleeps in one while the program runs.
inline bool HasChild(qint64 pid) {
  for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = Read("/proc/" + d + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close > 0 && stat.mid(close + 2).split(' ').value(1).toLongLong() == pid) return true;
  }
  return false;
}

// Waits until the script has deleted itself and neither it nor anything it started
// (which runs as the program) is alive.
inline bool WaitForScriptAndWhatItStarted(const QString& script, const QString& program) {
  return WaitFor([&] { return !QFile::exists(script) && ProcessNaming(script) == 0 && ProcessNaming(program) == 0; });
}

}  // namespace upgradetest
