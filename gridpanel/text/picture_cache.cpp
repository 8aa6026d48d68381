#include "gridpanel/text/picture_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>

namespace gridpanel_detail {

qint64 PictureCache::FolderTime(const QString& folder) {
  auto it = folderTimes_.constFind(folder);
  if (it == folderTimes_.constEnd()) {
    const QFileInfo info(folder);
    it = folderTimes_.insert(folder, info.isDir() ? info.lastModified().toMSecsSinceEpoch() : -1);
  }
  return *it;
}

qint64 PictureCache::Now() {
  if (now_ < 0) now_ = QDateTime::currentMSecsSinceEpoch();
  return now_;
}

void PictureCache::Missing(const QString& path, const QString& folder) {
  // Remembered by its folder's time instead, which a file that appears changes. A
  // folder changed within the last seconds may change again within the same time
  // stamp: such a miss is looked for again.
  const qint64 folderTime = FolderTime(folder);
  if (folderTime >= 0 && (Now() - folderTime) / 1000 > 2) {
    if (missing_.size() >= kMaxNames) missing_.clear();
    missing_.insert(path, folderTime);
  }
}

bool PictureCache::NotListed(const QString& folder, const QString& name) {
  Listing& l = listings_[folder];
  if (!l.listed) {
    if (l.misses < kListAfterMisses) return false;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    l.names = QSet<QString>(names.begin(), names.end());
    l.listed = true;
  }
  return !l.names.contains(name);
}

QImage PictureCache::AtPath(const QString& path) {
  if (path.isEmpty()) return {};
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = path.left(std::max<qsizetype>(slash, 0));
  if (const auto m = missing_.constFind(path); m != missing_.constEnd()) {
    const qint64 folderTime = FolderTime(folder);
    if (folderTime >= 0 && folderTime == *m) return {};
    missing_.erase(m);
  }
  if (slash > 0 && !files_.contains(path) && NotListed(folder, path.mid(slash + 1))) {
    Missing(path, folder);
    return {};
  }
  used_ = true;
  Entry& e = files_[path];
  if (e.seen == pass_) return e.picture;
  e.seen = pass_;
  // One look at the file a repaint, for every file the repaint names: its size and
  // time straight from the system, with no time zone to work out.
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
    files_.remove(path);
    if (slash > 0) ++listings_[folder].misses;
    Missing(path, folder);
    return {};
  }
  const qint64 size = st.st_size;
  const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  if (size == e.size && modified == e.modified) return e.picture;
  e.size = size;
  e.modified = modified;
  e.picture = QImage(path);
  ++decodes_;
  // Trimming may move the entries of the hash: the picture is taken out first.
  const QImage picture = e.picture;
  Trim(path);
  return picture;
}

void PictureCache::Trim(const QString& keep) {
  qint64 bytes = 0;
  for (const Entry& e : std::as_const(files_)) bytes += e.picture.sizeInBytes();
  bool kept = true;
  while (files_.size() > 1 && (files_.size() > kMaxFiles || bytes > kMaxBytes)) {
    // The oldest file none of the last repaints showed; when every kept file was
    // shown, the one just read goes (it has been drawn).
    auto out = files_.end();
    for (auto it = files_.begin(); it != files_.end(); ++it)
      if (it.key() != keep && it->seen + kKeptPasses <= pass_ && (out == files_.end() || it->seen < out->seen))
        out = it;
    if (out == files_.end()) {
      if (!kept) break;
      out = files_.find(keep);
      kept = false;
    }
    bytes -= out->picture.sizeInBytes();
    files_.erase(out);
  }
}

}  // namespace gridpanel_detail
