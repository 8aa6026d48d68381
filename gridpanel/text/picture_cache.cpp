#include "gridpanel/text/picture_cache.h"

#include <QFileInfo>
#include <algorithm>

namespace gridpanel_detail {

QImage PictureCache::AtPath(const QString& path) {
  if (path.isEmpty()) return {};
  Entry& e = files_[path];
  if (e.seen == pass_) return e.picture;
  e.seen = pass_;
  const QFileInfo info(path);
  const bool exists = info.isFile();
  const qint64 size = exists ? info.size() : -1;
  const QDateTime modified = exists ? info.lastModified() : QDateTime();
  if (size == e.size && modified == e.modified) return e.picture;
  e.size = size;
  e.modified = modified;
  e.picture = exists ? QImage(path) : QImage();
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
