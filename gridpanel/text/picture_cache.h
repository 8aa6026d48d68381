#pragma once
// Internal to the component (not installed, not exported).
// Decoded pictures of the text-base folder, kept per file until the file changes. A
// grid repaints every cell on each paint (a hover repaints), and a grid of picture
// cells names the same few files thousands of times: each file is looked at once a
// repaint and decoded again only when its size or time changed. Misses are kept too.
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <cstdint>

namespace gridpanel_detail {

class PictureCache {
 public:
  // Files kept at most, and decoded bytes kept at most (the picture just read stays
  // whatever its size).
  static constexpr int kMaxFiles = 256;
  static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

  // A new repaint: each file is looked at again, once, when it is next asked for.
  void NewPass() {
    ++pass_;
    byName_.clear();
  }
  // The picture named name, its file given by path(name) (empty: no file); null when
  // there is no such file or it does not decode. Within one repaint a name is resolved once.
  template <class Resolve>
  QImage Get(const QString& name, Resolve&& path) {
    if (const auto it = byName_.constFind(name); it != byName_.constEnd()) return it.value();
    const QImage picture = AtPath(path(name));
    byName_.insert(name, picture);
    return picture;
  }
  QImage AtPath(const QString& path);

 private:
  struct Entry {
    qint64 size = -1;
    QDateTime modified;
    QImage picture;
    std::uint64_t seen = 0;  // the repaint that last looked at the file
  };
  void Trim(const QString& keep);

  QHash<QString, Entry> files_;
  QHash<QString, QImage> byName_;
  std::uint64_t pass_ = 1;
};

}  // namespace gridpanel_detail
