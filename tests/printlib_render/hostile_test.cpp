// Templates no designer writes are held to what it would have written, or refused,
// and pictures are prepared once for what the target shows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>
#include <nlohmann/json.hpp>

#include "printlib/model/rotated_text.h"
#include "printlib/model/template_io.h"
#include "render_support.h"

using namespace rendertest;
using nlohmann::ordered_json;

namespace {

// One item's JSON in the template's own keys: its type, visibility, and position and size in
// millimetres. The cases overwrite or add fields on it.
ordered_json Item(int type) {
  return {{"v_itemtype", type}, {"v_itemvisable", 1}, {"v_Left", 10.0}, {"v_Top", 10.0}, {"v_Width", 150.0},
          {"v_Height", 200.0}};
}

// A type-2 item bound to 子表 with two columns, the second summed. Counts are long long so the JSON
// carries exactly the number each case writes.
ordered_json Table(long long rows, long long cols, long long headRows) {
  ordered_json g = Item(2);
  g["v_gridTable"] = "子表";
  g["v_gridRowCount"] = rows;
  g["v_gridColCount"] = cols;
  g["v_gridShowHead"] = 1;
  g["v_gridShowTotal"] = 1;
  g["v_gridHeadRow"] = headRows;
  g["v_gridHeadheight"] = 8;
  g["qalpr_gridcol"] = {{{"v_field", "品名"}, {"v_caption", "品名"}, {"v_width", 40.0}},
                        {{"v_field", "数量"}, {"v_caption", "数量"}, {"v_width", 30.0}, {"v_sum", 1}}};
  return g;
}

// ordered_json keeps the keys in the order written, and dump gives the compact text LoadSceneText
// reads.
std::string Template(const std::vector<ordered_json>& items, const ordered_json& page = ordered_json::object()) {
  ordered_json t = {{"v_module", "F"}, {"qalpr_scene", page}};
  t["qalpr_item"] = items;
  return t.dump();
}

// The encoded bytes of a single-colour JPEG of the given size, for a picture item's base64 field.
QByteArray Jpeg(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(200, 30, 30));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPEG");
  return bytes;
}

}  // namespace

// Each loadable case must pass its check, then build pages and render one page without trouble. A
// refused case must throw TemplateTooLarge and leave the scene without items.
TEST(HostileTemplates, EachIsHeldToTheDesignersBoundsOrRefused) {
  EnsureGui();
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 50);
  std::string words;
  while (words.size() < 1000000) words += "发票 word ";
  ordered_json wrapped = Item(1);
  wrapped["v_WordWrap"] = 1;
  wrapped["v_textCaption"] = words;
  ordered_json hugeFont = Item(1);
  // The second comma-separated field is the size, set to the largest int. The load must clamp it
  // to kFontMaxSize.
  hugeFont["v_TextFont"] = "宋体,2147483647,0,134,0,0,0,0,";
  hugeFont["v_textCaption"] = "大";
  ordered_json far = Item(1);
  for (const char* k : {"v_Left", "v_Top", "v_Width", "v_Height", "v_BorderWidth"}) far[k] = 1e300;
  ordered_json picture = Item(5);
  picture["v_image"] = MimeBase64Encode(Jpeg(1200, 600)).toStdString();
  // A data-bound text of only 0.9 x 1.2 mm, used by the label-sheet cases.
  ordered_json labelText = Item(1);
  labelText["v_Width"] = 0.9;
  labelText["v_Height"] = 1.2;
  labelText["v_textDataSource"] = 1;
  labelText["v_textTable"] = "子表";
  labelText["v_textField"] = "数量";
  labelText["v_textdisplaymode"] = 1;
  // The negative label width is expected to clamp to -kTemplateMaxLengthMm, keeping its sign.
  const ordered_json bigLengths = {{"v_PageWidth", 1e300}, {"v_PageHeight", 1e300}, {"v_LbWidth", -1e300},
                                   {"v_LeftMargin", 1e300}};

  struct Case {
    const char* name;
    std::string text;
    bool refused;
    std::function<void(const TprintScene&)> check;
  } cases[] = {
      {"header rows 2147483647", Template({Table(30, 2, 2147483647)}), false,
       [](const TprintScene& s) { EXPECT_EQ(static_cast<const TptGrid*>(s.ToolList.List[0])->GridHeadRow, 30); }},
      {"rows and columns 2147483647", Template({Table(2147483647, 2147483647, 1)}), false,
       [](const TprintScene& s) {
         const auto* g = static_cast<const TptGrid*>(s.ToolList.List[0]);
         // Both counts are cut to their limits rather than refusing the template.
         EXPECT_EQ(g->RowCount, kGridMaxRows);
         EXPECT_EQ(g->ColCount(), kGridMaxCols);
       }},
      {"200 x 200 label sheet", Template({labelText}, {{"v_LbRowCount", 200}, {"v_LbColCount", 200}, {"v_LbWidth", 1.0}, {"v_LbHeight", 1.4}}),
       false, [](const TprintScene& s) { EXPECT_EQ(s.LbRowCount * s.LbColCount, 40000); }},
      {"labels 2147483647 each way", Template({labelText}, {{"v_LbRowCount", 2147483647}, {"v_LbColCount", -5}}), false,
       [](const TprintScene& s) {
         // The row count is cut to kLabelMaxCells, and the column count of -5 is raised to 1.
         EXPECT_EQ(s.LbRowCount, kLabelMaxCells);
         EXPECT_EQ(s.LbColCount, 1);
       }},
      {"a million characters, word wrap", Template({wrapped}), false,
       [](const TprintScene& s) { EXPECT_TRUE(s.ToolList.List[0]->WordWrap()); }},
      {"font size 2147483647", Template({hugeFont}), false,
       [](const TprintScene& s) { EXPECT_EQ(s.ToolList.List[0]->Font().Size, kFontMaxSize); }},
      {"lengths of 1e300 mm", Template({far, Table(10, 2, 1)}, bigLengths), false,
       [](const TprintScene& s) {
         EXPECT_EQ(s.Width, kTemplateMaxLengthMm);
         EXPECT_EQ(s.LbWidth, -kTemplateMaxLengthMm);
         const QRectF box = s.ToolList.List[0]->BoxMm();
         EXPECT_EQ(box.width(), kTemplateMaxLengthMm);
         // The border width of 1e300 must come out at most kToolMaxDesignPenWidth.
         EXPECT_LE(s.ToolList.List[0]->Pen().Width, kToolMaxDesignPenWidth);
       }},
      {"picture of 1200 x 600", Template({picture}), false,
       [](const TprintScene& s) {
         const QImage& img = static_cast<const TptImage*>(s.ToolList.List[0])->Picture().Image();
         // The picture is reduced on load to kPictureMaxWidth wide and the expected 250 high.
         EXPECT_EQ(img.size(), QSize(kPictureMaxWidth, 250));
       }},
      {"a template text over the limit", Template({Item(1)}) + std::string(kTemplateMaxTextBytes, ' '), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TprintScene s(QStringLiteral("F"), 210, 297);
    try {
      LoadSceneText(s, c.text, QStringLiteral("F"), QString());
      EXPECT_FALSE(c.refused);
    } catch (const TemplateTooLarge& e) {
      EXPECT_TRUE(c.refused);
      EXPECT_EQ(e.Message(), kTemplateTooLargeMessage);
      EXPECT_EQ(s.ToolList.Count(), 0);
      // Refused cases have an empty check, and calling an empty std::function would throw, so the
      // loop skips ahead.
      continue;
    }
    // The checks index List[0], so at least one item must have loaded.
    ASSERT_GE(s.ToolList.Count(), 1);
    c.check(s);
    // Paging and a page of it stay within what the page holds.
    const PrintDocument doc = BuildPrintDocument(s);
    // doc.Items is read with the same index as ToolList. Each table may give at most RowCount + 1
    // bands, and at least one is allowed.
    for (size_t i = 0; i < doc.Items.size(); ++i)
      if (s.ToolList.List[i]->ToolType() == TToolType::ttGrid) {
        const auto& g = static_cast<const TptGrid&>(*s.ToolList.List[i]);
        EXPECT_LE(static_cast<int>(TableBandsInCell(g, doc.Items[i], 0, nullptr).size()), std::max(1, g.RowCount + 1));
      }
    // A 210 x 297 mm page at 24 dpi is about 198 x 281 pixels, so it roughly fits this image.
    // Rendering must simply finish.
    QImage page(200, 280, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    RenderPage(p, s, doc, 0, RenderTarget::AtDpi(24, 24, 1, TRenderMode::Preview));
  }
}

// Prepared at full size, a picture is the whole picture turned and keyed; smaller, it
// is picked from it pixel by pixel; asked again, the same picture comes back.
TEST(PreparedPictures, MatchTheWholePictureTurnedAndKeyedAndAreKept) {
  // Pixels where (x + y) % 3 == 0 are blue, and the rest are distinct colours. For turns 0 the
  // bottom-left pixel (0, 3) is blue, so keying clears every blue pixel.
  QImage src(6, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) src.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(0, 0, 255) : qRgb(x * 40, y * 60, 9));
  for (int turns = 0; turns < 4; ++turns)
    for (bool transparent : {false, true}) {
      SCOPED_TRACE(turns * 2 + transparent);
      QImage whole = TptImage::TurnCounterClockwise(src, turns).convertToFormat(QImage::Format_ARGB32);
      if (transparent) {
        // The expected keyed picture makes every pixel with the colour of the turned picture's
        // bottom-left corner fully transparent.
        const QRgb key = whole.pixel(0, whole.height() - 1);
        for (int y = 0; y < whole.height(); ++y)
          for (int x = 0; x < whole.width(); ++x)
            if (whole.pixel(x, y) == key) whole.setPixel(x, y, 0);
      }
      // A 100 x 100 bound exceeds the 6 x 4 source, so the full-size result must equal the turned
      // and keyed picture exactly.
      const QImage prepared = PreparedPicture(src, turns, transparent, QSize(100, 100));
      EXPECT_EQ(prepared.convertToFormat(QImage::Format_ARGB32), whole);
      const QImage small = PreparedPicture(src, turns, transparent, QSize(2, 2));
      EXPECT_EQ(small.size(), QSize(2, 2));
      // Each pixel of the 2 x 2 result must be a colour found in the whole picture, which shows
      // pixels are picked, not blended.
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const QRgb px = small.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
          bool found = false;
          for (int wy = 0; wy < whole.height() && !found; ++wy)
            for (int wx = 0; wx < whole.width() && !found; ++wx) found = whole.pixel(wx, wy) == px;
          EXPECT_TRUE(found) << x << "," << y;
        }
      // An equal cacheKey shows the second request returns the same image data, not a new one.
      EXPECT_EQ(PreparedPicture(src, turns, transparent, QSize(2, 2)).cacheKey(), small.cacheKey());
    }
}

TEST(HostileTemplates, VisibleTextPartKeepsTheEndTheAlignmentShows) {
  // This emoji is one character but two UTF-16 code units. With "a" + pair + "b" and max 2, the
  // start keeps only "a" and the end only "b", so the pair is never split.
  const QString pair = QString::fromUcs4(U"\U0001F600");
  const struct {
    QString text;
    int max, part;
    QString kept;
  } cases[] = {
      {QStringLiteral("abcdef"), 10, 2, QStringLiteral("abcdef")},
      {QStringLiteral("abcdef"), 2, 0, QStringLiteral("ab")},
      {QStringLiteral("abcdef"), 2, 1, QStringLiteral("cd")},
      {QStringLiteral("abcdef"), 2, 2, QStringLiteral("ef")},
      {QStringLiteral("a") + pair + QStringLiteral("b"), 2, 0, QStringLiteral("a")},
      {QStringLiteral("a") + pair + QStringLiteral("b"), 2, 2, QStringLiteral("b")},
      {QStringLiteral("ab") + pair, 2, 2, pair},
  };
  // part 0, 1 and 2 keep the start, middle and end of the text. A text within max comes back
  // whole.
  for (const auto& c : cases) EXPECT_EQ(VisibleTextPart(c.text, c.max, c.part), c.kept) << c.text.toStdString();
}
