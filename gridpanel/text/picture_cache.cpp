#include "gridpanel/text/picture_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <algorithm>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace gridpanel_detail {

namespace {

// File systems that report every change to their files, whoever makes it (a network
// share reports only the changes made on this machine).
bool ReportsEveryChange(const QByteArray& folder) {
  struct statfs fs {};
  if (::statfs(folder.constData(), &fs) != 0) return false;
  switch (static_cast<quint32>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// A file: what is written to it, its times and links, and its end or move. A folder:
// files that appear, go or are moved in or out (a file replaced by another one moved
// over it), what is written to its files, and its own end or move.
constexpr quint32 kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr quint32 kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                  IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

PictureStore::~PictureStore() {
  if (notify_ >= 0) ::close(notify_);
}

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
  Unwatch(path);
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

std::uint64_t PictureStore::Watch(const QString& path) {
  if (!watch_) return 0;
  QMutexLocker lock(&mutex_);
  if (notify_ == -2) notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (notify_ < 0 || slash <= 0) return 0;
  // Watched already, and unchanged since.
  if (const auto it = watched_.constFind(path); it != watched_.constEnd()) return it->serial;
  const QString folder = path.left(slash);
  if (fileWatches_.size() >= kMaxWatches || FolderWatch(folder) < 0) return 0;
  // Watched before it is looked at: a change while it is looked at is reported.
  const int wd = ::inotify_add_watch(notify_, QFile::encodeName(path).constData(), kFileEvents);
  if (wd < 0) return 0;
  fileWatches_[wd].insert(path);
  Watched& w = watched_[path];
  w.serial = ++serial_;
  w.folder = folder;
  w.wd = wd;
  return w.serial;
}

int PictureStore::FolderWatch(const QString& folder) {
  if (const auto it = folders_.constFind(folder); it != folders_.constEnd()) return it->wd;
  const QByteArray name = QFile::encodeName(folder);
  FolderWatchEntry e;
  if (ReportsEveryChange(name)) {
    e.wd = ::inotify_add_watch(notify_, name.constData(), kFolderEvents);
    struct stat st {};
    // A folder that cannot be watched now (not there, or no watch left) is tried again.
    if (e.wd < 0) return -1;
    if (::stat(name.constData(), &st) != 0) {
      ::inotify_rm_watch(notify_, e.wd);
      return -1;
    }
    e.device = quint64(st.st_dev);
    e.inode = quint64(st.st_ino);
    folderWatches_.insert(e.wd, folder);
  }
  folders_.insert(folder, e);
  return e.wd;
}

bool PictureStore::Unchanged(const QString& path, std::uint64_t serial) const {
  QMutexLocker lock(&mutex_);
  const auto it = watched_.constFind(path);
  return it != watched_.constEnd() && it->serial == serial;
}

void PictureStore::Unwatch(const QString& path) {
  const auto w = watched_.constFind(path);
  if (w == watched_.constEnd()) return;
  if (const auto f = fileWatches_.find(w->wd); f != fileWatches_.end()) {
    f->remove(path);
    if (f->isEmpty()) {
      ::inotify_rm_watch(notify_, w->wd);
      fileWatches_.erase(f);
    }
  }
  watched_.erase(w);
  ++changes_;  // looked at again when next shown
}

void PictureStore::Changed(const QString& path) {
  if (watched_.remove(path)) ++changes_;
}

void PictureStore::FolderChanged(const QString& folder) {
  ++changes_;
  for (auto it = watched_.begin(); it != watched_.end();)
    if (it->folder == folder) it = watched_.erase(it);
    else ++it;
  if (const auto f = folders_.find(folder); f != folders_.end()) {
    if (f->wd >= 0) {
      folderWatches_.remove(f->wd);
      ::inotify_rm_watch(notify_, f->wd);
    }
    folders_.erase(f);
  }
}

std::uint64_t PictureStore::Collect() {
  QMutexLocker lock(&mutex_);
  if (notify_ < 0) return changes_;
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(notify_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        // Reports were lost: every file is looked at again.
        watched_.clear();
        ++changes_;
        continue;
      }
      if (const auto f = fileWatches_.find(e->wd); f != fileWatches_.end()) {
        for (const QString& path : std::as_const(*f)) Changed(path);
        if (e->mask & IN_IGNORED) fileWatches_.erase(f);
        continue;
      }
      if (const auto d = folderWatches_.constFind(e->wd); d != folderWatches_.constEnd()) {
        const QString folder = *d;
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) FolderChanged(folder);
        else if (e->len > 0) Changed(folder + QLatin1Char('/') + QFile::decodeName(e->name));
      }
    }
  }
  return changes_;
}

void PictureStore::Folder(const QString& folder) {
  QMutexLocker lock(&mutex_);
  const auto f = folders_.constFind(folder);
  if (f == folders_.constEnd() || f->wd < 0) return;
  struct stat st {};
  if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || quint64(st.st_dev) != f->device ||
      quint64(st.st_ino) != f->inode)
    FolderChanged(folder);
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
    if (out->sizes.empty()) {
      // Nothing of the file is kept: nothing to watch it for.
      const QString path = out.key();
      files_.erase(out);
      Unwatch(path);
    }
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
  const QString folder = path.left(std::max<qsizetype>(path.lastIndexOf(QLatin1Char('/')), 0));
  if (const auto it = known_.find(path); it != known_.end()) return Look(path, folder, size, *it);
  // Remembered once it is there.
  Known k;
  const QImage picture = Look(path, folder, size, k);
  if (k.present) {
    if (known_.size() >= kMaxNames) known_.clear();
    known_.insert(path, k);
  }
  return picture;
}

QImage PictureCache::Look(const QString& path, const QString& folder, QSize size, Known& k) {
  if (path.isEmpty()) return {};
  const bool inFolder = !folder.isEmpty();
  if (!k.present) {
    if (const auto m = missing_.constFind(path); m != missing_.constEnd()) {
      const qint64 folderTime = FolderTime(folder);
      if (folderTime >= 0 && folderTime == *m) return {};
      missing_.erase(m);
    }
    if (inFolder && NotListed(folder, path.mid(folder.size() + 1))) {
      Missing(path, folder);
      return {};
    }
  }
  used_ = true;
  if (!joined_) {
    store_.Join();
    joined_ = true;
  }
  if (!collected_) {
    changes_ = store_.Collect();
    collected_ = true;
  }
  if (inFolder && folder != lastFolder_ && !foldersChecked_.contains(folder)) {
    store_.Folder(folder);
    foldersChecked_.insert(folder);
    lastFolder_ = folder;
    changes_ = store_.Collect();
  }
  if (k.seen != pass_) {
    k.seen = pass_;
    // At most one look at the file a repaint, and none while it is watched and no
    // change to it was reported: its size and time straight from the system, with no
    // time zone to work out.
    const bool unchanged = k.present && k.serial != 0 && (k.confirmed == changes_ || store_.Unchanged(path, k.serial));
    if (!unchanged) {
      k.serial = store_.Watch(path);
      struct stat st {};
      if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        k = Known{};
        store_.Forget(path);
        if (inFolder) ++listings_[folder].misses;
        Missing(path, folder);
        return {};
      }
      k.present = true;
      k.stamp = FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000,
                          quint64(st.st_dev), quint64(st.st_ino),
                          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    }
    k.confirmed = changes_;
  }
  bool decoded = false;
  const QImage picture = store_.Get(path, k.stamp, size, &decoded);
  if (decoded) ++decodes_;
  return picture;
}

}  // namespace gridpanel_detail
