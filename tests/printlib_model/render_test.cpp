// One drawing path for every device: the same page drawn into images at screen and
// print resolution keeps every item inside its box and every table line at its
// millimetres, and only the design mode shows design marks. Reading and writing a
// template keeps the millimetres of items nobody moved.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "model_test_support.h"
#include "printlib/render/item_render.h"

using namespace modeltest;
using nlohmann::ordered_json;

namespace {

// A text of one line at (20, 15) mm and a table below it with columns of 25, 40 and
// 30 mm and a head of 8 mm.
struct GoldenPage {
  TprintScene scene{F, 150, 100};
  TptText* text = nullptr;
  TptGrid* grid = nullptr;

  GoldenPage() {
    auto t = std::make_unique<TptText>();
    t->SetCaption(QStringLiteral("金额合计 Total 1234.50"));
    TToolFont f = t->Font();
    f.Size = 12;
    t->SetFont(f);
    t->SetSurfaceResolution(scene.PixelPerMmX, scene.PixelPerMmY);
    t->SetBoxMm(QRectF(20, 15, 70, 9));
    text = static_cast<TptText*>(scene.AddTool(std::move(t)));

    auto g = std::make_unique<TptGrid>();
    g->SetColCount(3);
    const double widths[] = {25, 40, 30};
    for (int i = 0; i < 3; ++i) {
      g->Columns(i).Width = widths[i];
      g->Columns(i).Caption = QStringLiteral("列%1").arg(i + 1);
    }
    g->GridHeadHeight = 8;
    g->SetSurfaceResolution(scene.PixelPerMmX, scene.PixelPerMmY);
    g->SetBoxMm(QRectF(10, 40, 120, 50));
    grid = static_cast<TptGrid*>(scene.AddTool(std::move(g)));
  }

  QImage Draw(double dpi, TRenderMode mode) const {
    EnsureGui();
    const TRenderTarget t = TRenderTarget::AtDpi(dpi, dpi, 1.0, mode);
    QImage img(int(std::ceil(t.MmToX(scene.Width))), int(std::ceil(t.MmToY(scene.Height))), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (const TCustomTool* item : scene.ToolList.List) DrawItem(p, *item, t);
    return img;
  }
};

bool Ink(QRgb c) { return c != qRgb(255, 255, 255); }

QRect InkBox(const QImage& img, const QRect& within) {
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (Ink(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// Millimetres from the page's left edge of each run of dark pixels on row y, between
// x0 and x1 (in pixels).
std::vector<double> DarkRunsMm(const QImage& img, int y, int x0, int x1, double pxPerMm) {
  std::vector<double> out;
  int start = -1;
  for (int x = x0; x <= x1 + 1; ++x) {
    const bool dark = x <= x1 && qGray(img.pixel(x, y)) < 128;
    if (dark && start < 0) start = x;
    if (!dark && start >= 0) {
      out.push_back((start + x - 1) / 2.0 / pxPerMm);
      start = -1;
    }
  }
  return out;
}

}  // namespace

TEST(RenderPath, TextStaysInsideItsBoxAtScreenAndPrintResolution) {
  GoldenPage page;
  for (const double dpi : {96.0, 300.0}) {
    SCOPED_TRACE(dpi);
    const QImage img = page.Draw(dpi, TRenderMode::Print);
    const TRenderTarget t = TRenderTarget::AtDpi(dpi, dpi, 1.0, TRenderMode::Print);
    const QRect box = ItemBoxOnTarget(*page.text, t).toAlignedRect();
    const QRect around = box.adjusted(-40, -40, 40, 40);
    const QRect ink = InkBox(img, around);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(box.contains(ink)) << "box " << box.x() << "," << box.y() << " " << box.width() << "x"
                                   << box.height() << " ink " << ink.x() << "," << ink.y() << " " << ink.width()
                                   << "x" << ink.height();
    // The glyphs take the same share of the box on both devices.
    EXPECT_NEAR(double(ink.height()) / box.height(), 0.45, 0.2);
  }
}

TEST(RenderPath, TableLinesFallAtTheSameMillimetres) {
  GoldenPage page;
  std::vector<double> at96, at300;
  for (const double dpi : {96.0, 300.0}) {
    const QImage img = page.Draw(dpi, TRenderMode::Print);
    const double ppm = dpi / 25.4;
    // A row through the table body, below the head line.
    const int y = int(std::round(70 * ppm));
    auto runs = DarkRunsMm(img, y, 0, img.width() - 1, ppm);
    (dpi == 96.0 ? at96 : at300) = runs;
  }
  // Frame left, the two inner column lines, the last line on the frame's right.
  ASSERT_EQ(at300.size(), 4u);
  ASSERT_EQ(at96.size(), 4u);
  // Within a pixel and a half of each device.
  const double expected[] = {10, 35, 75, 130};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(at300[i], expected[i], 1.5 * 25.4 / 300);
    EXPECT_NEAR(at96[i], expected[i], 1.5 * 25.4 / 96);
  }
  // The head line lies 8 mm below the table's top on both (looked for left of the
  // third column's centred caption).
  for (const double dpi : {96.0, 300.0}) {
    const QImage img = page.Draw(dpi, TRenderMode::Print);
    const double ppm = dpi / 25.4;
    const int x = int(std::round(77 * ppm));
    int headLine = -1;
    for (int y = int(std::round(41 * ppm)); y < int(std::round(60 * ppm)) && headLine < 0; ++y)
      if (qGray(img.pixel(x, y)) < 128) headLine = y;
    EXPECT_NEAR(headLine / ppm, 48, std::max(0.3, 1.5 / ppm)) << dpi;  // its upper edge
  }
}

TEST(RenderPath, DesignMarksOnlyInDesignMode) {
  GoldenPage page;
  page.grid->SetShowBorder(false);  // unframed: lines and extent are design guides
  page.text->SetSelected(TSelectState::ssSelected);
  auto countOlive = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == ToQColor(clOlive).rgb();
    return n;
  };
  auto countRed = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  };
  const TRenderTarget at96 = TRenderTarget::AtDpi(96, 96, 1.0, TRenderMode::Print);
  const QRect head = ItemBoxOnTarget(*page.grid, at96).toAlignedRect().adjusted(2, 2, -2, 0);
  for (const TRenderMode mode : {TRenderMode::Preview, TRenderMode::Print}) {
    const QImage img = page.Draw(96, mode);
    EXPECT_EQ(countOlive(img), 0);
    EXPECT_EQ(countRed(img), 0);  // handles are the designer's overlay, never the item's
    // The captions are content and stay.
    EXPECT_FALSE(InkBox(img, QRect(head.topLeft(), QSize(head.width(), int(8 * at96.PxPerMmY) - 2))).isEmpty());
  }
  EXPECT_GT(countOlive(page.Draw(96, TRenderMode::Design)), 0);
}

TEST(RenderPath, UntouchedItemsKeepTheirStoredMillimetres) {
  // A 0.2 mm frame and lengths that no whole pixel at 96 dpi hits.
  const std::string text = [] {
    TprintScene s(F, 210, 297);
    auto* t = s.AddTool(std::make_unique<TptText>());
    t->SetBoxMm(QRectF(12.34, 56.78, 40.01, 9.99));
    t->SetPenWidthMm(0.2);
    return SceneToTemplateText(s, F, QStringLiteral("模板"));
  }();
  TprintScene back(F, 210, 297);
  LoadSceneText(back, text, F, {});
  back.SetViewScale(4);  // zooming is no move either
  back.SetViewScale(1);
  const ordered_json item = SceneToJson(back, F, QStringLiteral("模板"))["qalpr_item"][0];
  EXPECT_EQ(item["v_Left"].dump(), "12.34");
  EXPECT_EQ(item["v_Top"].dump(), "56.78");
  EXPECT_EQ(item["v_Width"].dump(), "40.01");
  EXPECT_EQ(item["v_Height"].dump(), "9.99");
  EXPECT_EQ(item["v_BorderWidth"].dump(), "0.2");
  EXPECT_EQ(SceneToTemplateText(back, F, QStringLiteral("模板")), text);

  // Moved by the user, the box follows the control.
  TCustomTool* t = back.ToolList.Items(0);
  t->SetLeft(t->Left() + 10);
  EXPECT_NEAR(t->BoxMm().left(), 12.34 + 10 / back.PixelPerMmX, 0.3);
  EXPECT_NEAR(t->BoxMm().top(), 56.78, 0.3);
}
