/*
 * Checks and resolves names against a base folder, opens web links, and words the cause of a
 * failed file write. FileInBase refuses any name that could leave the folder. OpenLink accepts
 * only what IsOpenableLink passes, and hands it to the function SetLinkOpenerForTests stored, or
 * to the desktop when none is stored. WriteFailureCause first maps the error number; where that
 * says nothing, it looks at the file, the folder and the disk.
 */
#include "gridpanel/text/base_files.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <sys/statvfs.h>
#include <unistd.h>

namespace gridpanel {

// A name is refused whole when it contains a backslash, a colon, a "." part or a ".." part, or is
// absolute. Empty parts are dropped, so " img//a.png " becomes base/img/a.png, while
// "pics/../x.png" gives an empty string.
QString FileInBase(const QString& baseDir, const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty() || n.contains(QLatin1Char('\\')) || n.contains(QLatin1Char(':')) || QDir::isAbsolutePath(n))
    return {};
  const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  for (const QString& p : parts)
    if (p == QLatin1String("..") || p == QLatin1String(".")) return {};
  return QDir(baseDir).filePath(parts.join(QLatin1Char('/')));
}

namespace {
// Function-local static, so the hook exists on first use. While it is empty, OpenLink uses the
// desktop.
std::function<void(const QString&)>& Opener() {
  static std::function<void(const QString&)> opener;
  return opener;
}
}  // namespace

bool IsOpenableLink(const QString& target) {
  const QUrl url(target.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenLink(const QString& target) {
  if (!IsOpenableLink(target)) return false;
  // The hook gets the same trimmed text that IsOpenableLink accepted.
  if (Opener()) {
    Opener()(target.trimmed());
    return true;
  }
  return QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
}

}  // namespace gridpanel

void gridpanel_detail::SetLinkOpenerForTests(std::function<void(const QString&)> opener) {
  gridpanel::Opener() = std::move(opener);
}

QString gridpanel_detail::WriteFailureCause(const QString& path, int systemError) {
  const QFileInfo file(path);
  const QString folder = QDir::toNativeSeparators(file.absolutePath());
  const QByteArray folderName = QFile::encodeName(file.absolutePath());
  const QByteArray fileName = QFile::encodeName(file.absoluteFilePath());
  const QString missing = QStringLiteral("文件夹“%1”不存在").arg(folder);
  const QString readOnlyDisk = QStringLiteral("文件夹“%1”所在的磁盘是只读的").arg(folder);
  const QString full = QStringLiteral("磁盘空间不足，请清理磁盘后重试");
  const QString isFolder = QStringLiteral("已有同名的文件夹");
  // A file that exists and is not writable gets the file text; otherwise the folder itself lacks
  // write permission.
  auto noPermission = [&] {
    return file.exists() && !file.isDir() && ::access(fileName.constData(), W_OK) != 0
               ? QStringLiteral("文件是只读的，或没有写入它的权限")
               : QStringLiteral("没有在文件夹“%1”中写入的权限").arg(folder);
  };
  switch (systemError) {
    case ENOENT:
    case ENOTDIR: return missing;
    case EACCES:
    case EPERM: return noPermission();
    case EROFS: return readOnlyDisk;
    case ENOSPC:
    case EDQUOT: return full;
    case EFBIG: return QStringLiteral("文件超过了系统允许的大小");
    case EISDIR: return isFolder;
    default: break;
  }
  // Qt refuses some writes itself, before the system is asked: tell the cause from
  // what the folder shows.
  if (file.isDir()) return isFolder;
  if (!QFileInfo(file.absolutePath()).isDir()) return missing;
  struct statvfs fs {};
  if (::statvfs(folderName.constData(), &fs) == 0) {
    if (fs.f_flag & ST_RDONLY) return readOnlyDisk;
    if (fs.f_bavail == 0) return full;
  }
  if (::access(folderName.constData(), W_OK | X_OK) != 0 ||
      (file.exists() && ::access(fileName.constData(), W_OK) != 0))
    return noPermission();
  // An error number of 0 gives the text without a number.
  return systemError ? QStringLiteral("无法写入文件（系统错误 %1）").arg(systemError)
                     : QStringLiteral("无法写入文件");
}
