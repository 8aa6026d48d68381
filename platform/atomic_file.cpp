#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_size_limit.h"

namespace platform {

// The data goes to the temporary file's own descriptor, past QSaveFile's buffer: a
// buffered write that fails in commit() would be ignored and put a cut file in place,
// and the descriptor's failing call is the one whose error number names the cause
// (a full disk, the file size limit, a read-only medium).

namespace {

void Tell(QString* error, int* errorCode, const QString& text, int code) {
  if (error) *error = text;
  if (errorCode) *errorCode = code;
}

// The cause of a failure inside Qt's own calls: the error number the system left,
// when it left one.
int LeftCode(int before) { return errno != before ? errno : EIO; }

// Qt's text of a write past the file size limit is English and names no cause.
QString WriteText(int code, FileSizeLimitGuard& limit) {
  return code == EFBIG || limit.LimitReached() ? FileTooLargeText() : QString::fromLocal8Bit(std::strerror(code));
}

bool WriteAll(int fd, const char* data, qint64 size, int* code) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *code = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// Opens f for writing with the access asked for; the temporary file takes the
// target's permissions, or the usual ones for a new file, unless its owner's alone.
bool Begin(QSaveFile& f, FileAccess access, QString* error, int* errorCode) {
  f.setDirectWriteFallback(false);
  errno = 0;
  if (!f.open(QIODevice::WriteOnly)) {
    Tell(error, errorCode, f.errorString(), LeftCode(0));
    return false;
  }
  if (access == FileAccess::OwnerOnly && ::fchmod(f.handle(), S_IRUSR | S_IWUSR) != 0) {
    const int code = errno;
    f.cancelWriting();
    Tell(error, errorCode, QString::fromLocal8Bit(std::strerror(code)), code);
    return false;
  }
  return true;
}

bool Finish(QSaveFile& f, FileSizeLimitGuard& limit, QString* error, int* errorCode) {
  errno = 0;
  if (f.commit()) return true;
  const int code = LeftCode(0);
  Tell(error, errorCode, limit.LimitReached() ? FileTooLargeText() : f.errorString(), code);
  return false;
}

}  // namespace

bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error, int* errorCode) {
  FileSizeLimitGuard limit;
  QSaveFile f(path);
  if (!Begin(f, FileAccess::Usual, error, errorCode)) return false;
  int code = 0;
  if (!WriteAll(f.handle(), data.constData(), data.size(), &code)) {
    f.cancelWriting();
    Tell(error, errorCode, WriteText(code, limit), code);
    return false;
  }
  return Finish(f, limit, error, errorCode);
}

bool CopyFileAtomic(const QString& src, const QString& dst, QString* error, FileAccess access, int* errorCode) {
  QFileInfo si(src), di(dst);
  if (di.exists() && si.exists() && si.canonicalFilePath() == di.canonicalFilePath()) {
    Tell(error, errorCode, QStringLiteral("source and target are the same file"), 0);
    return false;
  }
  QFile in(src);
  errno = 0;
  if (!in.open(QIODevice::ReadOnly)) {
    Tell(error, errorCode, in.errorString(), LeftCode(0));
    return false;
  }
  FileSizeLimitGuard limit;
  QSaveFile out(dst);
  if (!Begin(out, access, error, errorCode)) return false;
  QByteArray buf;
  int code = 0;
  while (!(buf = in.read(1 << 20)).isEmpty()) {
    if (!WriteAll(out.handle(), buf.constData(), buf.size(), &code)) {
      out.cancelWriting();
      Tell(error, errorCode, WriteText(code, limit), code);
      return false;
    }
  }
  if (in.error() != QFile::NoError) {
    Tell(error, errorCode, in.errorString(), EIO);
    out.cancelWriting();
    return false;
  }
  return Finish(out, limit, error, errorCode);
}

}  // namespace platform
