#include "gridpanel/text/picture_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <algorithm>
#include <sys/stat.h>

namespace gridpanel_detail {

PictureStore& PictureStore::Process() {
  static PictureStore store;
  return store;
}

QImage PictureStore::Decode(const QString& path, QSize size) {
  QImageReader reader(path);
  if (!size.isValid()) return reader.read();
  // A reader that knows the file's size scales while it decodes where the format
  // allows (a JPEG photo is decoded at a fraction of its pixels).
  if (const QSize own = reader.size(); own.isValid()) {
    if (const QSize want = size.boundedTo(own); want != own) reader.setScaledSize(want);
    return reader.read();
  }
  const QImage picture = reader.read();
  const QSize want = size.boundedTo(picture.size());
  if (picture.isNull() || want == picture.size()) return picture;
  return picture.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage PictureStore::Get(const QString& path, const FileStamp& stamp, QSize size, bool* decoded) {
  if (decoded) *decoded = false;
  {
    QMutexLocker lock(&mutex_);
    if (auto f = files_.find(path); f != files_.end() && f->stamp == stamp)
      for (Sized& s : f->sizes)
        if (s.size == size) {
          s.seen = pass_;
          return s.picture;
        }
  }
  // Decoded outside the lock: nothing else waits for it.
  const QImage picture = Decode(path, size);
  QMutexLocker lock(&mutex_);
  ++decodes_;
  if (decoded) *decoded = true;
  File& f = files_[path];
  if (f.stamp != stamp) {
    for (const Sized& s : f.sizes) bytes_ -= s.picture.sizeInBytes();
    count_ -= int(f.sizes.size());
    f.sizes.clear();
    f.stamp = stamp;
  }
  auto s = std::find_if(f.sizes.begin(), f.sizes.end(), [&](const Sized& k) { return k.size == size; });
  if (s == f.sizes.end()) {
    s = f.sizes.insert(f.sizes.end(), Sized{size, {}, 0});
    ++count_;
  }
  bytes_ += picture.sizeInBytes() - s->picture.sizeInBytes();
  s->picture = picture;
  s->seen = pass_;
  Trim(path, size);
  return picture;
}

void PictureStore::Forget(const QString& path) {
  QMutexLocker lock(&mutex_);
  const auto f = files_.find(path);
  if (f == files_.end()) return;
  for (const Sized& s : f->sizes) bytes_ -= s.picture.sizeInBytes();
  count_ -= int(f->sizes.size());
  files_.erase(f);
}

void PictureStore::Join() {
  QMutexLocker lock(&mutex_);
  ++clients_;
}

void PictureStore::Leave() {
  QMutexLocker lock(&mutex_);
  --clients_;
}

void PictureStore::PassDone() {
  QMutexLocker lock(&mutex_);
  ++pass_;
}

qint64 PictureStore::Bytes() const {
  QMutexLocker lock(&mutex_);
  return bytes_;
}

int PictureStore::Count() const {
  QMutexLocker lock(&mutex_);
  return count_;
}

std::uint64_t PictureStore::Decodes() const {
  QMutexLocker lock(&mutex_);
  return decodes_;
}

std::vector<QSize> PictureStore::SizesOf(const QString& path) const {
  QMutexLocker lock(&mutex_);
  std::vector<QSize> sizes;
  if (const auto f = files_.constFind(path); f != files_.constEnd())
    for (const Sized& s : f->sizes) sizes.push_back(s.picture.size());
  return sizes;
}

void PictureStore::Trim(const QString& keepPath, QSize keepSize) {
  // The passes of every control count: with several controls repainting in turn, a
  // picture is kept while its own control's last repaints showed it.
  const std::uint64_t window = Window();
  bool kept = true;
  while (count_ > 1 && (count_ > maxPictures_ || bytes_ > maxBytes_)) {
    // The oldest picture none of the last repaints showed; when every kept picture was
    // shown, the one just read goes (it has been drawn).
    auto out = files_.end();
    size_t at = 0;
    for (auto it = files_.begin(); it != files_.end(); ++it)
      for (size_t i = 0; i < it->sizes.size(); ++i) {
        const Sized& s = it->sizes[i];
        if (s.seen + window > pass_ || (s.size == keepSize && it.key() == keepPath)) continue;
        if (out == files_.end() || s.seen < out->sizes[at].seen) {
          out = it;
          at = i;
        }
      }
    if (out == files_.end()) {
      if (!kept) break;
      kept = false;
      out = files_.find(keepPath);
      if (out == files_.end()) break;
      const auto s = std::find_if(out->sizes.begin(), out->sizes.end(), [&](const Sized& k) { return k.size == keepSize; });
      if (s == out->sizes.end()) break;
      at = size_t(s - out->sizes.begin());
    }
    bytes_ -= out->sizes[at].picture.sizeInBytes();
    --count_;
    out->sizes.erase(out->sizes.begin() + qsizetype(at));
    if (out->sizes.empty()) files_.erase(out);
  }
}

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

QImage PictureCache::AtPath(const QString& path, QSize size) {
  if (path.isEmpty()) return {};
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = path.left(std::max<qsizetype>(slash, 0));
  if (const auto m = missing_.constFind(path); m != missing_.constEnd()) {
    const qint64 folderTime = FolderTime(folder);
    if (folderTime >= 0 && folderTime == *m) return {};
    missing_.erase(m);
  }
  if (slash > 0 && !known_.contains(path) && NotListed(folder, path.mid(slash + 1))) {
    Missing(path, folder);
    return {};
  }
  used_ = true;
  if (known_.size() >= kMaxNames && !known_.contains(path)) known_.clear();
  Known& k = known_[path];
  if (k.seen != pass_) {
    k.seen = pass_;
    // One look at the file a repaint, for every file the repaint names: its size and
    // time straight from the system, with no time zone to work out.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
      known_.remove(path);
      store_.Forget(path);
      if (slash > 0) ++listings_[folder].misses;
      Missing(path, folder);
      return {};
    }
    k.stamp = FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
  }
  bool decoded = false;
  const QImage picture = store_.Get(path, k.stamp, size, &decoded);
  if (decoded) ++decodes_;
  return picture;
}

}  // namespace gridpanel_detail
