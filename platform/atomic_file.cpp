#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

bool WriteFileAtomic(const QString& path, const QByteArray& data, QString* error) {
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
    if (error) *error = f.errorString();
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
  QSaveFile out(dst);
  out.setDirectWriteFallback(false);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  QByteArray buf;
  while (!(buf = in.read(1 << 20)).isEmpty()) {
    if (out.write(buf) != buf.size()) {
      if (error) *error = out.errorString();
      out.cancelWriting();
      return false;
    }
  }
  if (in.error() != QFile::NoError) {
    if (error) *error = in.errorString();
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace platform
