#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>
#include <barrier>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "gridpanel/text/picture_cache.h"

using gridpanel_detail::PictureCache;
using gridpanel_detail::PictureStore;

namespace {

// A folder of more small pictures than a store keeps, and repaints that name them.
struct ManyPictures : ::testing::Test {
  static constexpr int kKept = 200;  // pictures the store keeps
  static constexpr int kOver = 44;   // pictures past the count
  static constexpr int kNamed = kKept + kOver;
  static constexpr int kFiles = kNamed + 100;
  QTemporaryDir dir;
  std::unique_ptr<PictureStore> store;
  std::unique_ptr<PictureCache> cache;

  void SetUp() override {
    Reset();
    for (int i = 0; i < kFiles; ++i) {
      QImage pic(2, 2, QImage::Format_RGB32);
      pic.fill(QColor::fromRgb(i % 256, i / 256, 7));
      ASSERT_TRUE(pic.save(Path(i)));
    }
  }
  void Reset() {
    cache.reset();
    store = std::make_unique<PictureStore>(kKept);
    cache = std::make_unique<PictureCache>(*store);
  }
  QString Path(int i) const { return dir.filePath(QStringLiteral("p%1.png").arg(i)); }
  // One repaint naming the pictures first..last - 1 in the order order(k) gives for
  // k = 0, 1, ...; the pictures it decoded.
  std::uint64_t Repaint(int first, int last, const std::function<int(int)>& order) {
    const std::uint64_t before = cache->Decodes();
    cache->NewPass();
    for (int k = 0; k < last - first; ++k) {
      const QImage pic = cache->AtPath(Path(first + order(k)));
      EXPECT_FALSE(pic.isNull());
    }
    return cache->Decodes() - before;
  }
};

// A repaint that names more pictures than the cache keeps decodes only those it does
// not keep, whatever the order it names them in; one that names fewer decodes none.
TEST_F(ManyPictures, RepaintsPastTheCountDecodeOnlyWhatIsNotKept) {
  const int n = kNamed;
  int pass = 0;
  const struct {
    const char* what;
    std::function<int(int)> order;
  } orders[] = {
      {"forward", [](int k) { return k; }},
      {"backward", [](int k) { return n - 1 - k; }},
      {"from a new place each repaint", [&pass](int k) { return (k + pass * 37) % n; }},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.what);
    Reset();
    for (pass = 0; pass < 6; ++pass) {
      const std::uint64_t decoded = Repaint(0, n, o.order);
      if (pass == 0) EXPECT_EQ(decoded, std::uint64_t(n));
      else EXPECT_EQ(decoded, std::uint64_t(kOver)) << "repaint " << pass;
    }
  }
  Reset();
  const int kept = kKept;
  EXPECT_EQ(Repaint(0, kept, [](int k) { return k; }), std::uint64_t(kept));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Repaint(0, kept, [](int k) { return k; }), 0u);
}

// Pictures the repaints stopped naming make room for those they name now.
TEST_F(ManyPictures, NewPicturesTakeThePlaceOfOnesNoLongerShown) {
  const auto forward = [](int k) { return k; };
  for (int i = 0; i < 3; ++i) Repaint(0, kNamed, forward);
  std::uint64_t decoded = 0;
  for (std::uint64_t i = 0; i <= PictureStore::kKeptPasses + 1; ++i) decoded = Repaint(100, kNamed + 100, forward);
  EXPECT_EQ(decoded, std::uint64_t(kOver));
}

// Pictures are kept at the size they are drawn, in device pixels, never above the
// file's own; each size asked for is decoded once.
TEST_F(ManyPictures, PicturesAreKeptAtTheSizeTheyAreDrawn) {
  QImage photo(400, 300, QImage::Format_RGB32);
  photo.fill(Qt::red);
  const QString path = dir.filePath("photo.jpg");
  ASSERT_TRUE(photo.save(path));
  const struct {
    QSize asked, kept;
  } cases[] = {
      {{25, 20}, {25, 20}},     // a small cell
      {{50, 40}, {50, 40}},     // the same cell at a device pixel ratio of 2
      {{800, 20}, {400, 20}},   // wider than the photo: stretched when drawn
      {{}, {400, 300}},         // its own size
  };
  cache->NewPass();
  for (const auto& c : cases) {
    const std::uint64_t before = cache->Decodes();
    EXPECT_EQ(cache->AtPath(path, c.asked).size(), c.kept) << c.asked.width();
    EXPECT_EQ(cache->AtPath(path, c.asked).size(), c.kept) << c.asked.width();
    EXPECT_EQ(cache->Decodes() - before, 1u);
  }
  EXPECT_EQ(store->SizesOf(path).size(), std::size(cases));
  EXPECT_EQ(store->Bytes(), qint64(25 * 20 + 50 * 40 + 400 * 20 + 400 * 300) * 4);
}

// Controls of one store share its pictures and its budget: a picture another control
// decoded is not decoded again, and all of them together stay within the bytes.
TEST_F(ManyPictures, ControlsShareOneStoreAndOneBudget) {
  constexpr qint64 kBudget = 40 * 40 * 4 * 10;  // ten 40 x 40 pictures
  PictureStore shared(PictureStore::kMaxPictures, kBudget);
  PictureCache a(shared), b(shared), c(shared);
  a.NewPass();
  b.NewPass();
  for (int i = 0; i < 5; ++i) a.AtPath(Path(i), {40, 40});
  for (int i = 0; i < 5; ++i) b.AtPath(Path(i), {40, 40});
  EXPECT_EQ(a.Decodes(), 5u);
  EXPECT_EQ(b.Decodes(), 0u);
  for (int pass = 0; pass < 3; ++pass) {
    for (PictureCache* cache : {&a, &b, &c}) {
      cache->NewPass();
      for (int i = 0; i < 30; ++i) cache->AtPath(Path(cache == &a ? i : cache == &b ? 100 + i : 200 + i), {40, 40});
    }
    EXPECT_LE(shared.Bytes(), kBudget + 40 * 40 * 4);  // the picture just read stays
  }
}

// Controls of several threads share the store (the sanitized builds watch it): a file
// at one size is kept once, whichever thread asked, and once kept every thread is given
// that one picture; a size of a thread's own is kept beside it. The threads name the
// files in orders of their own, so they meet on the same files at once.
TEST_F(ManyPictures, ThreadsShareTheStore) {
  constexpr int kThreads = 4, kShared = 30;
  constexpr int kSteps[kThreads] = {1, 7, 11, 13};  // each prime to kShared: every file once a pass
  const QSize common(8, 8);
  std::vector<std::vector<qint64>> given(kThreads, std::vector<qint64>(kShared));
  std::vector<std::uint64_t> laterDecodes(kThreads);
  std::barrier allKept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      PictureCache mine(*store);
      auto pass = [&](bool note) {
        mine.NewPass();
        for (int k = 0; k < kShared; ++k) {
          const int i = (k * kSteps[t] + 11 * t) % kShared;
          const QImage pic = mine.AtPath(Path(i), common);
          EXPECT_FALSE(pic.isNull());
          if (note) given[size_t(t)][size_t(i)] = pic.cacheKey();
          EXPECT_FALSE(mine.AtPath(Path(i), {9 + t, 8}).isNull());
        }
      };
      pass(false);
      allKept.arrive_and_wait();
      const std::uint64_t before = mine.Decodes();
      for (int p = 0; p < 2; ++p) pass(true);
      laterDecodes[size_t(t)] = mine.Decodes() - before;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(store->Count(), kShared * (1 + kThreads));
  for (int i = 0; i < kShared; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(store->SizesOf(Path(i)).size(), size_t(1 + kThreads));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(given[size_t(t)][size_t(i)], given[0][size_t(i)]);
  }
  EXPECT_EQ(laterDecodes, std::vector<std::uint64_t>(kThreads, 0));
  // Two threads may decode one file at once; no more than one each.
  EXPECT_GE(store->Decodes(), std::uint64_t(kShared * (1 + kThreads)));
  EXPECT_LE(store->Decodes(), std::uint64_t(kShared * 2 * kThreads));
}

// Every kind of change to a shown file is followed, whether the store watches the
// files (as it does on a local disk) or looks at each on every repaint (as on a
// network share): written again, its time changed, removed and made again, replaced
// by a file moved over it, written through another name of it, and its folder or one
// above it replaced by another one of the same name.
TEST(PictureFiles, EveryKindOfChangeToAShownFileIsFollowed) {
  for (const bool watch : {true, false}) {
    SCOPED_TRACE(watch ? "watched" : "looked at");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("top/sub"));
    PictureStore store(PictureStore::kMaxPictures, PictureStore::kMaxBytes, watch);
    PictureCache cache(store);
    const QString path = dir.filePath("top/sub/p.bmp");
    const QDateTime start = QDateTime::currentDateTime().addSecs(-100);
    int written = 0;
    // Written in place (a bitmap of one size whatever its colour), each time under a
    // time of its own.
    auto write = [&](const QString& to, QColor colour, bool sameDate = false) {
      QImage img(4, 4, QImage::Format_RGB32);
      img.fill(colour);
      QBuffer bytes;
      ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
      ASSERT_TRUE(img.save(&bytes, "BMP"));
      QFile f(to);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      ASSERT_EQ(f.write(bytes.data()), bytes.data().size());
      ASSERT_TRUE(f.flush());
      ASSERT_TRUE(f.setFileTime(start.addSecs(sameDate ? written : ++written), QFileDevice::FileModificationTime));
    };
    // The system keeps change times at the clock's coarse tick; a user's copy never
    // comes within one tick of the last one, so the test waits that tick out.
    auto changeTime = [](const QString& p) {
      struct stat st {};
      ::stat(QFile::encodeName(p).constData(), &st);
      return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    auto pastTick = [&](const QString& p) {
      const auto before = changeTime(p);
      const QString probe = dir.filePath("tick");
      for (;;) {
        QFile f(probe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const bool later = changeTime(probe) > before;
        ASSERT_TRUE(QFile::remove(probe));
        if (later) return;
      }
    };
    auto shown = [&] {
      cache.NewPass();
      const QImage pic = cache.AtPath(path, {2, 2});
      return pic.isNull() ? QColor() : pic.pixelColor(1, 1);
    };
    write(path, Qt::red);
    EXPECT_EQ(shown(), QColor(Qt::red));
    const QString alias = dir.filePath("alias.bmp");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()), 0);
    const struct {
      const char* what;
      std::function<void()> change;
      QColor after;
    } changes[] = {
        {"written again", [&] { write(path, Qt::blue); }, Qt::blue},
        {"its time changed alone",
         [&] {
           QFile f(path);
           ASSERT_TRUE(f.open(QIODevice::ReadWrite));
           ASSERT_TRUE(f.setFileTime(start.addSecs(++written), QFileDevice::FileModificationTime));
         },
         Qt::blue},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, QColor()},
        {"made again", [&] { write(path, Qt::green); }, Qt::green},
        // Same size and date: "mv b.bmp a.bmp" of two files of one date, "cp -p", an unzip.
        {"replaced by a file of the same size and date moved over it",
         [&] {
           write(dir.filePath("same.bmp"), Qt::darkRed, true);
           ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath("same.bmp")).constData(),
                                 QFile::encodeName(path).constData()),
                     0);
         },
         Qt::darkRed},
        {"written again under the same date",
         [&] {
           pastTick(path);
           write(path, Qt::darkBlue, true);
         },
         Qt::darkBlue},
        {"replaced by a file moved over it",
         [&] {
           write(dir.filePath("new.bmp"), Qt::cyan);
           ASSERT_EQ(std::rename(QFile::encodeName(dir.filePath("new.bmp")).constData(),
                                 QFile::encodeName(path).constData()),
                     0);
           ASSERT_TRUE(QFile::remove(alias));
           ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()), 0);
         },
         Qt::cyan},
        {"written through another name", [&] { write(alias, Qt::magenta); }, Qt::magenta},
        {"its folder replaced",
         [&] {
           ASSERT_TRUE(QDir(dir.path()).rename("top/sub", "top/old"));
           ASSERT_TRUE(QDir(dir.path()).mkdir("top/sub"));
           write(path, Qt::yellow);
         },
         Qt::yellow},
        {"a folder above it replaced",
         [&] {
           ASSERT_TRUE(QDir(dir.path()).rename("top", "old"));
           ASSERT_TRUE(QDir(dir.path()).mkpath("top/sub"));
           write(path, Qt::darkGreen);
         },
         Qt::darkGreen},
    };
    for (const auto& c : changes) {
      SCOPED_TRACE(c.what);
      c.change();
      EXPECT_EQ(shown(), c.after);
      EXPECT_EQ(shown(), c.after);
    }
    // Unchanged, a repaint decodes nothing.
    const std::uint64_t decodes = cache.Decodes();
    EXPECT_EQ(shown(), QColor(Qt::darkGreen));
    EXPECT_EQ(cache.Decodes(), decodes);
  }
}

}  // namespace
