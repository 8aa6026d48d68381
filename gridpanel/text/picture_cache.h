#pragma once
// Internal to the component (not installed, not exported).
// Decoded pictures of the text-base folder, kept per file until the file changes. A
// grid repaints every cell on each paint (a hover repaints), and a grid of picture
// cells names the same few files thousands of times: each file is looked at once a
// repaint and decoded again only when its size or time changed. A missing file is
// remembered as missing until its folder changes (a file that appears changes it), so
// even a grid whose every cell names a file of its own that is not there repaints
// without looking for each. A repaint that names more files than are kept keeps the
// ones it has: a file read anew takes the place of one that the last repaints did not
// show, or else is drawn and not kept. (Putting out the file least recently shown
// would, on every repaint of such a grid, put out each file just before it is shown
// again, and decode every one of them every time.)
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cstdint>

namespace gridpanel_detail {

class PictureCache {
 public:
  // Files kept at most, and decoded bytes kept at most (the picture just read stays
  // whatever its size); missing files and names remembered at most. The bytes bound
  // the memory; the count only bounds the bookkeeping, and a grid of several hundred
  // pictures of their own is kept whole.
  static constexpr int kMaxFiles = 1024;
  static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;
  static constexpr int kMaxNames = 1 << 19;
  // Files of one folder found missing in one repaint before the folder's names are
  // read once for the rest of that repaint, in place of a look for each file.
  static constexpr int kListAfterMisses = 32;
  // A file shown in this many of the last repaints, this one included, is kept.
  static constexpr std::uint64_t kKeptPasses = 3;

  // A new repaint: each file and folder is looked at again, once, when next asked for.
  void NewPass() {
    // A drawing that showed no file (a layout before the drawing) is no repaint that
    // left files out.
    if (used_) ++pass_;
    used_ = false;
    byName_.clear();
    folderTimes_.clear();
    listings_.clear();
    now_ = -1;
  }
  // The picture named name in the folder folder(), its file given by path(name, folder)
  // (empty: no file); null when there is no such file or it does not decode.
  template <class Folder, class Resolve>
  QImage Get(const QString& name, Folder&& folder, Resolve&& path) {
    if (const auto it = byName_.constFind(name); it != byName_.constEnd()) return it.value();
    if (const QString base = folder(); base != base_) {
      base_ = base;
      names_.clear();
    }
    auto p = names_.find(name);
    if (p == names_.end()) {
      if (names_.size() >= kMaxNames) names_.clear();
      Name n;
      n.path = path(name, base_);
      n.folder = n.path.left(std::max<qsizetype>(n.path.lastIndexOf(QLatin1Char('/')), 0));
      p = names_.insert(name, n);
    }
    // A name whose file was missing while its folder has not changed since: nothing to
    // look up for it beyond the folder's time, which each repaint reads once.
    if (p->missingAt >= 0 && FolderTime(p->folder) == p->missingAt) return {};
    const QImage picture = AtPath(p->path);
    const auto m = picture.isNull() ? missing_.constFind(p->path) : missing_.constEnd();
    p->missingAt = m != missing_.constEnd() ? *m : -1;
    byName_.insert(name, picture);
    return picture;
  }
  QImage AtPath(const QString& path);
  // Files decoded so far.
  std::uint64_t Decodes() const { return decodes_; }

 private:
  struct Entry {
    qint64 size = -1;
    qint64 modified = -1;  // milliseconds since the epoch
    QImage picture;
    std::uint64_t seen = 0;  // the repaint that last looked at the file
  };
  // Puts files out while more are kept than allowed; keep is the file just read.
  void Trim(const QString& keep);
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

  QHash<QString, Entry> files_;
  QHash<QString, qint64> missing_;  // file: its folder's time when it was missing
  QHash<QString, qint64> folderTimes_;
  QHash<QString, Listing> listings_;
  QHash<QString, QImage> byName_;
  struct Name {
    QString path, folder;
    qint64 missingAt = -1;  // the folder's time when the file was last found missing
  };
  QHash<QString, Name> names_;
  QString base_;
  std::uint64_t pass_ = 1;
  bool used_ = false;  // a file was asked for since the pass began
  std::uint64_t decodes_ = 0;
  qint64 now_ = -1;  // the time of this repaint, once asked for
};

}  // namespace gridpanel_detail
