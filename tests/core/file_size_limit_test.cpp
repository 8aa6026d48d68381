// The guard every writer takes around its writes: past the file size limit the write
// fails with EFBIG, the guard learns of it, and the thread's signal mask and pending
// signals are what they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/file_size_limit.h"
#include "size_limit.h"

namespace {

// Writes n bytes to a new file; the errno of a failed write, 0 when all went.
int WriteBytes(const QString& path, size_t n) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return errno;
  const std::string bytes(n, 'x');
  size_t at = 0;
  int err = 0;
  while (at < n) {
    const ssize_t w = ::write(fd, bytes.data() + at, n - at);
    if (w < 0) {
      err = errno;
      break;
    }
    at += size_t(w);
  }
  ::close(fd);
  return err;
}

bool Blocked() {
  sigset_t mask;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return sigismember(&mask, SIGXFSZ);
}

bool Pending() {
  sigset_t pending;
  ::sigpending(&pending);
  return sigismember(&pending, SIGXFSZ);
}

TEST(FileSizeLimitGuard, AWritePastTheLimitFailsAndLeavesMaskAndSignalsAsTheyWere) {
  QTemporaryDir dir;
  const QString file = dir.filePath("f");
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(1000, [&] {
    QStringList seen;
    {
      platform::FileSizeLimitGuard outer;
      seen << QString::number(WriteBytes(file, 500) == 0 && !outer.LimitReached());
      {
        platform::FileSizeLimitGuard inner;
        seen << QString::number(WriteBytes(file, 4000) == EFBIG && inner.LimitReached());
      }
      seen << QString::number(outer.LimitReached());
    }
    seen << QString::number(!Blocked() && !Pending());
    // A host that blocks the signal itself and looks for it later keeps it.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    WriteBytes(file, 4000);
    {
      platform::FileSizeLimitGuard guard;
      WriteBytes(file, 4000);
    }
    seen << QString::number(Blocked() && Pending());
    int sig = 0;
    sigwait(&set, &sig);
    return seen.join(' ');
  });
  EXPECT_TRUE(run.ended) << "ended by signal " << run.signal;
  EXPECT_EQ(run.result, QStringLiteral("1 1 1 1 1"));
}

// A write small enough for the file's buffer first meets the limit when the buffer is
// written out, at the commit: the copy or write must still fail with the cause, and
// the old file must stay in place, with no temporary file left beside it.
TEST(FileSizeLimitGuard, AnAtomicWriteWhoseLastBufferedPartCrossesTheLimitFailsAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString target = dir.filePath("target"), source = dir.filePath("source");
  const QByteArray old("old"), data(6000, 'n');
  struct Case {
    const char* name;
    std::function<bool(QString*)> write;
  } cases[] = {
      {"copy", [&](QString* error) { return platform::CopyFileAtomic(source, target, error); }},
      {"write", [&](QString* error) { return platform::WriteFileAtomic(target, data, error); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [path, bytes] : {std::pair{target, old}, std::pair{source, data}}) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(f.write(bytes), bytes.size());
    }
    const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(4096, [&] {
      QString error;
      const bool ok = c.write(&error);
      return ok ? QStringLiteral("ok") : error;
    });
    EXPECT_TRUE(run.ended) << "ended by signal " << run.signal;
    EXPECT_EQ(run.result, platform::FileTooLargeText());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"source", "target"}));
  }
}

}  // namespace
