#include "gridpanel/text/picture_cache.h"

#include <QFileInfo>
#include <algorithm>

namespace gridpanel_detail {

QDateTime PictureCache::FolderTime(const QString& folder) {
  auto it = folderTimes_.constFind(folder);
  if (it == folderTimes_.constEnd()) {
    const QFileInfo info(folder);
    it = folderTimes_.insert(folder, info.isDir() ? info.lastModified() : QDateTime());
  }
  return *it;
}

QImage PictureCache::AtPath(const QString& path) {
  if (path.isEmpty()) return {};
  const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
  if (const auto m = missing_.constFind(path); m != missing_.constEnd()) {
    const QDateTime folderTime = FolderTime(folder);
    if (folderTime.isValid() && folderTime == *m) return {};
    missing_.erase(m);
  }
  Entry& e = files_[path];
  if (e.seen == pass_) return e.picture;
  e.seen = pass_;
  const QFileInfo info(path);
  if (!info.isFile()) {
    // Remembered by its folder's time instead, which a file that appears changes.
    files_.remove(path);
    // A folder changed within the last seconds may change again within the same
    // time stamp: such a miss is looked for again.
    const QDateTime folderTime = FolderTime(folder);
    if (folderTime.isValid() && folderTime.secsTo(QDateTime::currentDateTime()) > 2) {
      if (missing_.size() >= kMaxNames) missing_.clear();
      missing_.insert(path, folderTime);
    }
    return {};
  }
  const qint64 size = info.size();
  const QDateTime modified = info.lastModified();
  if (size == e.size && modified == e.modified) return e.picture;
  e.size = size;
  e.modified = modified;
  e.picture = QImage(path);
  Trim(path);
  return e.picture;
}

void PictureCache::Trim(const QString& keep) {
  qint64 bytes = 0;
  for (const Entry& e : std::as_const(files_)) bytes += e.picture.sizeInBytes();
  while (files_.size() > 1 && (files_.size() > kMaxFiles || bytes > kMaxBytes)) {
    auto oldest = files_.end();
    for (auto it = files_.begin(); it != files_.end(); ++it)
      if (it.key() != keep && (oldest == files_.end() || it->seen < oldest->seen)) oldest = it;
    if (oldest == files_.end()) break;
    bytes -= oldest->picture.sizeInBytes();
    files_.erase(oldest);
  }
}

}  // namespace gridpanel_detail
