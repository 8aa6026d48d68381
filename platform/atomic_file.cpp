#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/file_size_limit.h"

namespace platform {

// QSaveFile::commit() writes out what the file still buffers but ignores a failure of
// that write, and would put a cut file in place: every writer here flushes first.

namespace {

// Qt's text of a write past the file size limit is English and names no cause.
QString WriteError(const QFileDevice& f, FileSizeLimitGuard& limit) {
  return limit.LimitReached() ? FileTooLargeText() : f.errorString();
}

}  // namespace

bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  FileSizeLimitGuard limit;
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush() || !f.commit()) {
    if (error) *error = WriteError(f, limit);
    return false;
  }
  return true;
}

bool CopyFileAtomic(const QString& src, const QString& dst, QString* error) {
  QFileInfo si(src), di(dst);
  if (di.exists() && si.exists() && si.canonicalFilePath() == di.canonicalFilePath()) {
    if (error) *error = QStringLiteral("source and target are the same file");
    return false;
  }
  QFile in(src);
  if (!in.open(QIODevice::ReadOnly)) {
    if (error) *error = in.errorString();
    return false;
  }
  FileSizeLimitGuard limit;
  QSaveFile out(dst);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  QByteArray buf;
  while (!(buf = in.read(1 << 20)).isEmpty()) {
    if (out.write(buf) != buf.size()) {
      if (error) *error = WriteError(out, limit);
      out.cancelWriting();
      return false;
    }
  }
  if (in.error() != QFile::NoError) {
    if (error) *error = in.errorString();
    out.cancelWriting();
    return false;
  }
  if (!out.flush() || !out.commit()) {
    if (error) *error = WriteError(out, limit);
    return false;
  }
  return true;
}

}  // namespace platform
