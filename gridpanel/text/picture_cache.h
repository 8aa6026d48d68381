#pragma once
// Internal to the component (not installed, not exported).
// Decoded pictures of the text-base folder, kept at the size they are drawn until the
// file changes. A grid repaints every cell on each paint (a hover repaints), and a grid
// of picture cells names the same few files thousands of times: each file is looked at
// at most once a repaint and decoded again only when its size or time changed, or when
// it is drawn at a size not kept yet (a cell's size changed). A picture is kept at the size
// it is drawn in device pixels, never larger than the file's own: a photo shown in a
// small cell takes the cell's pixels, not the photo's.
//
// The pictures of every control of the process are kept in one store under one budget
// (PictureStore::Process), so that several grids naming the same files share them and
// together stay within it. What each control looked up in its own repaint (its names,
// its folder, files found missing) is its own (PictureCache).
//
// Where the system reports changes to files (a local file system), the store watches
// the files shown and their folders, and a repaint looks at a file again only after
// the system told of a change to it or to its folder: a grid of thousands of pictures
// of their own repaints without a look at each. Elsewhere (a network share, a system
// that cannot watch more) each file is looked at once a repaint.
//
// A missing file is remembered as missing until its folder changes (a file that
// appears changes it), so even a grid whose every cell names a file of its own that
// is not there repaints without looking for each. A repaint that names more pictures
// than are kept keeps the ones it has: a picture read anew takes the place of one that
// the last repaints did not show, or else is drawn and not kept. (Putting out the
// picture least recently shown would, on every repaint of such a grid, put out each
// one just before it is shown again, and decode every one of them every time.)
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gridpanel_detail {

// What tells one version of a file from another. Size and modification time alone
// miss a file replaced by another of the same size and date (a rename over it, a copy
// that keeps the date, an unzip): the replacement is another file (device, inode), or
// its status changed when its content was written (change time, which no program can
// set back).
struct FileStamp {
  qint64 size = -1;
  qint64 modified = -1;  // milliseconds since the epoch
  quint64 device = 0;
  quint64 inode = 0;
  qint64 changed = -1;  // nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};

// The decoded pictures of the process, safe to use from any thread.
class PictureStore {
 public:
  // Pictures kept at most, and decoded bytes kept at most (the picture just read stays
  // whatever its size). The bytes bound the memory; the count only bounds the
  // bookkeeping, and grids of thousands of pictures of their own are kept whole.
  static constexpr int kMaxPictures = 1 << 14;
  static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
  // A picture shown in this many of the last repaints of each control, this one
  // included, is kept.
  static constexpr std::uint64_t kKeptPasses = 3;
  // Files watched at most: the system's watches are shared by every program of the
  // user, and past this the files are looked at on each repaint instead.
  static constexpr int kMaxWatches = 8192;

  // watch: whether to use the system's reports of changes where it gives them.
  explicit PictureStore(int maxPictures = kMaxPictures, qint64 maxBytes = kMaxBytes, bool watch = true)
      : maxPictures_(maxPictures), maxBytes_(maxBytes), watch_(watch) {}
  ~PictureStore();
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  // The one store of the process.
  static PictureStore& Process();

  // The picture of the file at path, which has stamp, at size in device pixels (an
  // invalid size: the file's own); null when it does not decode. decoded tells whether
  // it was decoded now.
  QImage Get(const QString& path, const FileStamp& stamp, QSize size, bool* decoded = nullptr);
  // The file is gone: its pictures go too.
  void Forget(const QString& path);
  // Watching files. Watch starts watching the file at path and its folder, before the
  // file is looked at; it returns what Unchanged then takes, 0 when the file cannot
  // be watched. Unchanged tells whether no change to the file was reported since Watch
  // returned serial. Reports take effect at Collect, which a repaint calls before it
  // asks, and which returns a count that changes whenever a watched file changed; a folder that is no longer the one watched (a folder above it was moved)
  // counts as changed whole once Folder sees it.
  std::uint64_t Watch(const QString& path);
  bool Unchanged(const QString& path, std::uint64_t serial) const;
  std::uint64_t Collect();
  void Folder(const QString& folder);

  // A control that shows pictures starts using the store, or stops.
  void Join();
  void Leave();
  // A control's repaint that showed pictures is over.
  void PassDone();

  qint64 Bytes() const;
  int Count() const;
  // Files decoded so far.
  std::uint64_t Decodes() const;
  // The sizes path is kept at.
  std::vector<QSize> SizesOf(const QString& path) const;

  // The picture of the file at path at size (as above): never larger than the file's
  // own in either direction, what is left is stretched when it is drawn.
  static QImage Decode(const QString& path, QSize size);

 private:
  struct Sized {
    QSize size;  // as asked for
    QImage picture;
    std::uint64_t seen = 0;  // the pass that last showed it
  };
  struct File {
    FileStamp stamp;
    std::vector<Sized> sizes;
  };
  // Puts pictures out while more are kept than allowed; keep is the one just read.
  void Trim(const QString& keepPath, QSize keepSize);
  std::uint64_t Window() const { return kKeptPasses * std::uint64_t(std::max(clients_, 1)); }
  // With the lock held.
  void Changed(const QString& path);
  void FolderChanged(const QString& folder);
  void Unwatch(const QString& path);
  int FolderWatch(const QString& folder);

  const int maxPictures_;
  const qint64 maxBytes_;
  const bool watch_;
  mutable QMutex mutex_;
  QHash<QString, File> files_;
  qint64 bytes_ = 0;
  int count_ = 0;
  int clients_ = 0;
  std::uint64_t pass_ = 1;
  std::uint64_t decodes_ = 0;

  // The system's change reports: -2 before the first watch, -1 when there are none.
  int notify_ = -2;
  struct Watched {
    std::uint64_t serial = 0;
    QString folder;
    int wd = -1;
  };
  QHash<QString, Watched> watched_;      // files watched and unchanged since
  QHash<int, QSet<QString>> fileWatches_;  // a file's watch: the paths it stands for
  struct FolderWatchEntry {
    int wd = -1;  // -1: on a file system that does not report every change
    quint64 device = 0, inode = 0;
  };
  QHash<QString, FolderWatchEntry> folders_;
  QHash<int, QString> folderWatches_;
  std::uint64_t serial_ = 0;
  std::uint64_t changes_ = 0;
};

// One control's look-ups of its pictures, kept in a store.
class PictureCache {
 public:
  // Names remembered at most.
  static constexpr int kMaxNames = 1 << 19;
  // Files of one folder found missing in one repaint before the folder's names are
  // read once for the rest of that repaint, in place of a look for each file.
  static constexpr int kListAfterMisses = 32;

  explicit PictureCache(PictureStore& store = PictureStore::Process()) : store_(store) {}
  ~PictureCache() {
    if (joined_) store_.Leave();
  }
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // A new repaint: each file and folder is looked at again, once, when next asked for.
  void NewPass() {
    // A drawing that showed no file (a layout before the drawing) is no repaint that
    // left files out.
    if (used_) {
      ++pass_;
      store_.PassDone();
    }
    used_ = false;
    collected_ = false;
    baseChecked_ = false;
    // What the last repaint showed is let go: the store alone keeps pictures.
    for (Name* n : shown_) n->shown = QImage();
    shown_.clear();
    ++memoPass_;
    folderTimes_.clear();
    listings_.clear();
    foldersChecked_.clear();
    lastFolder_.clear();
    now_ = -1;
  }
  // The picture named name in the folder folder(), its file given by path(name, folder)
  // (empty: no file), at size in device pixels (invalid: the file's own); null when
  // there is no such file or it does not decode.
  template <class Folder, class Resolve>
  QImage Get(const QString& name, Folder&& folder, Resolve&& path, QSize size = {}) {
    // The folder is asked for once a repaint.
    if (!baseChecked_) {
      baseChecked_ = true;
      if (const QString base = folder(); base != base_) {
        base_ = base;
        ClearNames();
      }
    }
    auto p = names_.find(name);
    if (p == names_.end()) {
      if (names_.size() >= size_t(kMaxNames)) ClearNames();
      Name n;
      n.path = path(name, base_);
      n.folder = n.path.left(std::max<qsizetype>(n.path.lastIndexOf(QLatin1Char('/')), 0));
      p = names_.emplace(name, std::move(n)).first;
    }
    Name& n = p->second;
    if (n.shownPass == memoPass_ && n.shownSize == size) return n.shown;
    // A name whose file was missing while its folder has not changed since: nothing to
    // look up for it beyond the folder's time, which each repaint reads once.
    if (n.missingAt >= 0 && FolderTime(n.folder) == n.missingAt) return {};
    const QImage picture = Look(n.path, n.folder, size, n.known);
    const auto m = picture.isNull() ? missing_.constFind(n.path) : missing_.constEnd();
    n.missingAt = m != missing_.constEnd() ? *m : -1;
    if (n.shownPass != memoPass_) shown_.push_back(&n);
    n.shown = picture;
    n.shownSize = size;
    n.shownPass = memoPass_;
    return picture;
  }
  QImage AtPath(const QString& path, QSize size = {});
  // Files decoded for this control so far.
  std::uint64_t Decodes() const { return decodes_; }

 private:
  struct Known {
    FileStamp stamp;
    bool present = false;      // the file was there when last looked at
    std::uint64_t seen = 0;    // the repaint that last asked for the file
    std::uint64_t serial = 0;  // the store's watch when the file was looked at (0: none)
    std::uint64_t confirmed = ~std::uint64_t(0);  // the store's changes when it was last found unchanged
  };
  // The file at path in folder, known as k tells.
  QImage Look(const QString& path, const QString& folder, QSize size, Known& k);


  // Times in milliseconds since the epoch (-1: no such folder): comparing them needs
  // no time zone, which a grid of many missing files would otherwise ask for each.
  qint64 FolderTime(const QString& folder);
  qint64 Now();
  void Missing(const QString& path, const QString& folder);
  // Whether this repaint's listing of folder lacks name (false while the folder is not
  // listed, which it is once enough of its files were missing).
  bool NotListed(const QString& folder, const QString& name);
  struct Listing {
    int misses = 0;
    bool listed = false;
    QSet<QString> names;
  };

  PictureStore& store_;
  QHash<QString, Known> known_;
  QHash<QString, qint64> missing_;  // file: its folder's time when it was missing
  QHash<QString, qint64> folderTimes_;
  QHash<QString, Listing> listings_;
  struct Name {
    QString path, folder;
    qint64 missingAt = -1;  // the folder's time when the file was last found missing
    Known known;
    // What this repaint showed for the name, and at which size.
    std::uint64_t shownPass = 0;
    QSize shownSize;
    QImage shown;
  };
  struct NameHash {
    size_t operator()(const QString& s) const { return qHash(s); }
  };
  // Nodes that stay where they are: the names shown in a repaint are listed by address.
  std::unordered_map<QString, Name, NameHash> names_;
  std::vector<Name*> shown_;
  std::uint64_t memoPass_ = 1;
  bool baseChecked_ = false;
  void ClearNames() {
    shown_.clear();
    names_.clear();
  }
  QString base_;
  std::uint64_t pass_ = 1;
  bool used_ = false;  // a file was asked for since the pass began
  bool joined_ = false;  // counted among the store's controls: once it showed a file
  bool collected_ = false;  // the store's change reports were taken in this pass
  std::uint64_t changes_ = 0;  // the store's count of changes then
  QSet<QString> foldersChecked_;  // in this pass
  QString lastFolder_;  // the one checked last
  std::uint64_t decodes_ = 0;
  qint64 now_ = -1;  // the time of this repaint, once asked for
};

}  // namespace gridpanel_detail
