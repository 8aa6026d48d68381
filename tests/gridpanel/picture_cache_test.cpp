#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

#include "gridpanel/text/picture_cache.h"

using gridpanel_detail::PictureCache;

namespace {

// A folder of more small pictures than the cache keeps, and repaints that name them.
struct ManyPictures : ::testing::Test {
  static constexpr int kOver = 44;  // pictures past the count
  static constexpr int kNamed = PictureCache::kMaxFiles + kOver;
  static constexpr int kFiles = kNamed + 100;
  QTemporaryDir dir;
  PictureCache cache;

  void SetUp() override {
    for (int i = 0; i < kFiles; ++i) {
      QImage pic(2, 2, QImage::Format_RGB32);
      pic.fill(QColor::fromRgb(i % 256, i / 256, 7));
      ASSERT_TRUE(pic.save(Path(i)));
    }
  }
  QString Path(int i) const { return dir.filePath(QStringLiteral("p%1.png").arg(i)); }
  // One repaint naming the pictures first..last - 1 in the order order(k) gives for
  // k = 0, 1, ...; the pictures it decoded.
  std::uint64_t Repaint(int first, int last, const std::function<int(int)>& order) {
    const std::uint64_t before = cache.Decodes();
    cache.NewPass();
    for (int k = 0; k < last - first; ++k) {
      const QImage pic = cache.AtPath(Path(first + order(k)));
      EXPECT_FALSE(pic.isNull());
    }
    return cache.Decodes() - before;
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
      {"backward", [n](int k) { return n - 1 - k; }},
      {"from a new place each repaint", [n, &pass](int k) { return (k + pass * 37) % n; }},
  };
  for (const auto& o : orders) {
    SCOPED_TRACE(o.what);
    cache = PictureCache();
    for (pass = 0; pass < 6; ++pass) {
      const std::uint64_t decoded = Repaint(0, n, o.order);
      if (pass == 0) EXPECT_EQ(decoded, std::uint64_t(n));
      else EXPECT_EQ(decoded, std::uint64_t(kOver)) << "repaint " << pass;
    }
  }
  cache = PictureCache();
  const int kept = PictureCache::kMaxFiles;
  EXPECT_EQ(Repaint(0, kept, [](int k) { return k; }), std::uint64_t(kept));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Repaint(0, kept, [](int k) { return k; }), 0u);
}

// Pictures the repaints stopped naming make room for those they name now.
TEST_F(ManyPictures, NewPicturesTakeThePlaceOfOnesNoLongerShown) {
  const auto forward = [](int k) { return k; };
  for (int i = 0; i < 3; ++i) Repaint(0, kNamed, forward);
  std::uint64_t decoded = 0;
  for (std::uint64_t i = 0; i <= PictureCache::kKeptPasses + 1; ++i) decoded = Repaint(100, kNamed + 100, forward);
  EXPECT_EQ(decoded, std::uint64_t(kOver));
}

}  // namespace
