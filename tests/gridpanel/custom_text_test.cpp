#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <vector>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "gridpanel/text/base_files.h"
#include "gridpanel/text/custom_text.h"

using namespace gridpanel;

namespace {

struct TextFixture : ::testing::Test {
  TCustomText text;
  void Show(const QStringList& lines, int w = 200, int h = 300) {
    text.resize(w, h);
    text.SetLines(lines);
  }
};

TEST_F(TextFixture, WrapsLongLinesKeepingFormatAndWholeTags) {
  const QString body = QStringLiteral("国家<#>粗体</>文字 and some latin words <C3>colour</C> 再来一些中文字符串");
  Show({"[C][C2]" + body + body, "", "short"});
  const auto& lines = text.DisplayLines();
  ASSERT_GT(lines.size(), 3u);
  QString joined;
  const MarkupContext ctx{text.DefaultFontSize(), 0, 0};
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].LineAlign, 2);
    EXPECT_EQ(lines[i].LineColor, kRed);
    // A piece never ends inside a tag: what is left after the tags holds no opening.
    EXPECT_FALSE(StripTags(lines[i].LineText, ctx).contains('<'));
    // The wrap measures a piece with its last character once more, so a piece may
    // pass the width by at most one character.
    const QFont f = text.CanvasFont(lines[i].LineSize, 0);
    EXPECT_LE(TCustomText::TextWidth(f, StripTags(lines[i].LineText, ctx)),
              text.width() + TCustomText::TextWidth(f, QStringLiteral("国")));
    joined += lines[i].LineText;
  }
  EXPECT_EQ(joined, body + body);
  // The blank line gives no display line.
  EXPECT_EQ(lines.back().LineText, "short");
  EXPECT_EQ(lines.back().LineHeight, TCustomText::TextHeight(text.CanvasFont(text.DefaultFontSize(), 0), "short"));
}

TEST_F(TextFixture, EmptyLinesShowOnlyTheBackground) {
  text.SetColor(0x00FF00);
  Show({});
  EXPECT_TRUE(text.DisplayLines().empty());
  EXPECT_EQ(text.Bitmap().pixelColor(10, 10), QColor(0, 255, 0));
}

TEST_F(TextFixture, LineSpacingAndGapYMoveTheLines) {
  text.SetLineSpacing(4);
  Show({"one", "two"});
  const int h = TCustomText::TextHeight(text.CanvasFont(text.DefaultFontSize(), 0), "one");
  EXPECT_EQ(text.DisplayLines()[0].LineHeight, h + 4);
  EXPECT_EQ(text.ContentHeight(), 2 * (h + 4 + 5));
  text.SetGapY(10);
  text.Refresh();
  EXPECT_EQ(text.ContentHeight(), 2 * (h + 4 - 20 + 5));
}

TEST_F(TextFixture, TableCellsAndAlignments) {
  Show({"<ROWH=40>|A|B|", "|:-|-:|", "|1|<COLMERGE=2>2|"});
  ASSERT_EQ(text.Tables().size(), 1u);
  EXPECT_EQ(text.Tables()[0].RowHeight, 40);
  const CellArray& cells = text.Cells();
  ASSERT_EQ(cells.Rows(), 3);
  ASSERT_EQ(cells.Cols(), 3);
  EXPECT_EQ(cells.At(0, 1).str, "A");
  EXPECT_EQ(cells.At(0, 1).Align, 1);
  EXPECT_EQ(cells.At(0, 2).Align, 3);
  EXPECT_EQ(cells.At(1, 2).str, "2");
  EXPECT_EQ(cells.At(1, 1).Height, 40);
  // A merge past the table's last column ends at the edge.
  EXPECT_EQ(cells.At(1, 2).Width, cells.At(1, 1).Width);
}

TEST_F(TextFixture, TableWithoutShownColumnDrawsNothing) {
  Show({"|only one bar", "|-", "|x"});
  EXPECT_EQ(text.Tables().size(), 1u);  // and no division by zero on the way
}

TEST_F(TextFixture, LinkOnTheFirstLineOpensOnClick) {
  QStringList opened;
  gridpanel_detail::SetLinkOpenerForTests([&](const QString& url) { opened << url; });
  Show({"<HLK>(首页)https://example.com/a</HLK>", "javascript:alert(1) http://"});
  ASSERT_FALSE(text.Links().empty());
  const THyperLink link = text.Links()[0];
  EXPECT_EQ(link.Line, 0);
  EXPECT_GT(link.Right, link.Left);
  QTest::mouseMove(&text, QPoint((link.Left + link.Right) / 2, (link.Top + link.Bottom) / 2));
  QTest::mouseClick(&text, Qt::LeftButton, {}, QPoint((link.Left + link.Right) / 2, (link.Top + link.Bottom) / 2));
  EXPECT_EQ(opened, QStringList{"https://example.com/a"});
  gridpanel_detail::SetLinkOpenerForTests(nullptr);
}

TEST(BaseFiles, NamesStayInTheTextBaseFolder) {
  const struct {
    const char* name;
    bool inside;
  } cases[] = {{"a.png", true},        {"pics/a.png", true}, {"../a.png", false},   {"pics/../../a", false},
               {"/etc/passwd", false}, {"c:\\x.png", false}, {"..\\a.png", false}, {"", false},
               {"./a.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = FileInBase("/base", QString::fromUtf8(c.name));
    EXPECT_EQ(!path.isEmpty(), c.inside);
    if (c.inside) {
      EXPECT_TRUE(path.startsWith("/base/"));
    }
  }
  EXPECT_TRUE(IsOpenableLink("https://example.com/x?y=1"));
  EXPECT_TRUE(IsOpenableLink("HTTP://example.com"));
  EXPECT_FALSE(IsOpenableLink("http://"));
  EXPECT_FALSE(IsOpenableLink("file:///etc/passwd"));
  EXPECT_FALSE(IsOpenableLink("javascript:alert(1)"));
}

TEST_F(TextFixture, PicturesComeFromTheTextBaseFolderOnly) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("base");
  QImage red(8, 8, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(dir.filePath("base/red.png")));
  ASSERT_TRUE(red.save(dir.filePath("outside.png")));
  text.SetTextBaseDir(dir.filePath("base"));
  Show({"[IMG]red.png", "[IMG]../outside.png", "after"});
  EXPECT_EQ(text.Bitmap().pixelColor(2, 2), QColor(Qt::red));
  // The picture outside the folder is not drawn: "after" follows the first picture.
  EXPECT_EQ(text.ContentHeight(), 8 + 5 + text.DisplayLines()[2].LineHeight + 5);
}

}  // namespace

namespace {

// The background follows its file name, and a name that leaves the text-base
// folder gives the plain colour.
TEST_F(TextFixture, BackgroundPictureFollowsItsName) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("base");
  for (const auto& [name, colour] : {std::pair{"base/blue.png", Qt::blue}, {"base/green.png", Qt::green},
                                     {"outside.png", Qt::red}}) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(dir.filePath(name)));
  }
  text.SetTextBaseDir(dir.filePath("base"));
  text.SetColor(kWhite);
  Show({});
  text.SetBackImageFile("blue.png");
  EXPECT_EQ(text.Bitmap().pixelColor(50, 50), QColor(Qt::blue));
  text.SetBackImageFile("green.png");
  EXPECT_EQ(text.Bitmap().pixelColor(50, 50), QColor(Qt::green));
  text.SetBackImageFile("../outside.png");
  EXPECT_EQ(text.Bitmap().pixelColor(50, 50), QColor(Qt::white));
  text.SetBackImageFile("green.png");
  text.SetShowBackImage(false);
  EXPECT_EQ(text.Bitmap().pixelColor(50, 50), QColor(Qt::white));
}

}  // namespace

namespace {

// Bottom pixel row of each run of inked columns (one letter, or letters that touch).
std::vector<int> LetterBottoms(const QImage& img) {
  std::vector<int> bottoms;
  int bottom = -1;
  for (int x = 0; x < img.width(); ++x) {
    int columnBottom = -1;
    for (int y = 0; y < img.height(); ++y)
      if (qGray(img.pixel(x, y)) < 160) columnBottom = y;
    if (columnBottom >= 0) {
      bottom = std::max(bottom, columnBottom);
    } else if (bottom >= 0) {
      bottoms.push_back(bottom);
      bottom = -1;
    }
  }
  if (bottom >= 0) bottoms.push_back(bottom);
  return bottoms;
}

// Letters of different heights on a line with inline tags share one baseline, also
// across a tag inside the word.
TEST_F(TextFixture, LatinLettersAroundInlineTagsShareTheirBaseline) {
  Show({"[S5]<#>mi<C2>lk</C>"}, 200, 60);
  const std::vector<int> bottoms = LetterBottoms(text.Bitmap());
  ASSERT_GE(bottoms.size(), 3u);
  for (int b : bottoms) EXPECT_EQ(b, bottoms.front());
}

}  // namespace
