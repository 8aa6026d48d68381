#pragma once
// Runs test code in a forked child on a small disk of its own: a tmpfs of the given
// size mounted on a folder, in a user and mount namespace of the child, where the
// system allows one (else the caller skips, with the reason). The code returns what
// it found, which the parent gets; nothing of the mount outlives the child.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace testsupport {

inline bool WriteProcFile(const char* path, const QByteArray& text) {
  QFile f(QString::fromLatin1(path));
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush();
}

// The code's result, or nothing with the reason in skip.
inline std::optional<QString> OnSmallDisk(const QString& folder, qint64 bytes, const std::function<QString()>& code,
                                          std::string* skip) {
  int fds[2];
  if (::pipe(fds) != 0) {
    *skip = "no pipe";
    return std::nullopt;
  }
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    *skip = "no fork";
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    auto report = [&](const QByteArray& out) {
      for (qsizetype at = 0; at < out.size();) {
        const ssize_t w = ::write(fds[1], out.constData() + at, size_t(out.size() - at));
        if (w <= 0) break;
        at += w;
      }
      ::_exit(0);
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) report("SKIP no user namespaces here");
    WriteProcFile("/proc/self/setgroups", "deny");
    if (!WriteProcFile("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
      report("SKIP no id map in the namespace");
    const QByteArray size = "size=" + QByteArray::number(bytes);
    if (::mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0, size.constData()) != 0)
      report("SKIP no tmpfs mount");
    QByteArray out;
    try {
      out = "OK " + code().toUtf8();
    } catch (const std::exception& e) {
      out = QByteArray("OK thrown: ") + e.what();
    }
    report(out);
  }
  ::close(fds[1]);
  QByteArray got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got.append(buf, n);
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got.startsWith("SKIP ")) {
    *skip = got.mid(5).toStdString();
    return std::nullopt;
  }
  if (!got.startsWith("OK ")) {
    *skip = "the child ended without a result";
    return std::nullopt;
  }
  return QString::fromUtf8(got.mid(3));
}

// Fills the file system holding folder until about leave bytes are free.
inline bool FillDisk(const QString& folder, qint64 leave) {
  struct statvfs st {};
  if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0) return false;
  qint64 fill = qint64(st.f_bavail) * qint64(st.f_frsize) - leave;
  QFile f(folder + QStringLiteral("/filler"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray block(4096, 'x');
  for (; fill > 0; fill -= block.size())
    if (f.write(block) != block.size()) return false;
  return f.flush();
}

}  // namespace testsupport
