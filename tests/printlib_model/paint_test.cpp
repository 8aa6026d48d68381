// Painting on the design surface: text placement in four rotations, frames and
// their pen width at a view scale, table lines, handles, pictures, barcodes, and the
// widget that hosts an item.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "model_test_support.h"
#include "printlib/barcode/TFlatBarcode.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/model/rotated_text.h"
#include "printlib/windows/tool_control.h"
#include "printlib/render/item_render.h"

using namespace modeltest;

namespace {

QImage Canvas(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

QImage Painted(TCustomTool& t) {
  EnsureGui();
  QImage img = Canvas(t.Width(), t.Height());
  QPainter p(&img);
  PaintDesignControl(p, t);
  return img;
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; }
// Wide lines may fall either side of their coordinate.
bool DarkNear(const QImage& img, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (Dark(img, x + dx, y + dy)) return true;
  return false;
}

// Bounding box of every non-white pixel.
QRect Ink(const QImage& img) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
  return box;
}

}  // namespace

TEST(RotatedText, StartingPointByRotationAndAlignment) {
  struct Case {
    TRotation angle;
    int alignment;
    QPoint expected;
  } cases[] = {
      // W = 101, H = 51, text 40 x 12
      {TRotation::rNone, 4, {30, 19}},  // centre: 50 - 20
      {TRotation::rNone, 0, {0, 0}},
      {TRotation::rNone, 8, {61, 39}},
      {TRotation::r090, 0, {0, 51}},
      {TRotation::r090, 5, {89, 45}},
      {TRotation::r090, 7, {44, 40}},
      {TRotation::r180, 0, {101, 51}},
      {TRotation::r180, 4, {70, 31}},
      {TRotation::r180, 8, {40, 12}},
      {TRotation::r270, 1, {56, 0}},
      {TRotation::r270, 3, {101, 5}},
      {TRotation::r270, 8, {12, 11}},
      {TRotation::rNone, 9, {0, 0}},  // no such alignment: as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.angle) << "/" << c.alignment);
    EXPECT_EQ(RotatedTextOffset(101, 51, 40, 12, c.angle, c.alignment), c.expected);
  }
  // Halves are cut toward zero, also when the text is wider than the box.
  EXPECT_EQ(RotatedTextOffset(10, 10, 15, 3, TRotation::rNone, 4), QPoint(5 - 7, 5 - 1));
}

TEST(RotatedText, AutoSpreadSpacing) {
  EXPECT_EQ(AutoSpaceExtra(100, 40, 4), 20);
  EXPECT_EQ(AutoSpaceExtra(100, 40, 1), 60);
  EXPECT_EQ(AutoSpaceExtra(100, 40, 0), 0);
  EXPECT_EQ(AutoSpaceExtra(30, 40, 3), -5);
}

TEST(RotatedText, InkStaysInTheRectangleOnTheAlignedSide) {
  EnsureGui();
  const QRect r(20, 20, 160, 160);
  struct Case {
    TRotation angle;
    const char* corner;  // where alignment 0 puts the text
  } cases[] = {{TRotation::rNone, "top-left"}, {TRotation::r090, "bottom-left"},
               {TRotation::r180, "bottom-right"}, {TRotation::r270, "top-right"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.corner);
    QImage img = Canvas(200, 200);
    {
      QPainter p(&img);
      TToolFont f;
      f.Color = clBlack;
      DrawRotatedText(p, r, f, QStringLiteral("ABCDEF"), false, c.angle, 1.0, false, 0);
    }
    const QRect ink = Ink(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(r.contains(ink));
    const QPoint mid = ink.center();
    const bool left = mid.x() < 100, top = mid.y() < 100;
    const std::string where = std::string(top ? "top" : "bottom") + "-" + (left ? "left" : "right");
    EXPECT_EQ(where, c.corner);
  }
}

TEST(ItemPaint, FramePenWidthFollowsTheViewScale) {
  TptText t;
  t.SetBounds(0, 0, 121, 60);
  t.SetShowBorder(true);
  TToolPen pen;
  pen.Width = 2;
  t.SetPen(pen);
  auto darkRun = [](const QImage& img, int y) {
    int n = 0;
    for (int x = 0; x < 20; ++x) n += Dark(img, x, y);
    return n;
  };
  EXPECT_EQ(darkRun(Painted(t), 30), 2);
  t.SetScale(2);
  EXPECT_EQ(darkRun(Painted(t), 50), 4);

  // Which edges the frame has.
  t.SetScale(1);
  t.SetCMbBorderOther(1);  // bottom edge only
  const QImage bottom = Painted(t);
  EXPECT_FALSE(DarkNear(bottom, 7, 30));
  EXPECT_TRUE(DarkNear(bottom, 60, 60 - 7));
  t.SetCMbBorderOther(4);  // left and right
  const QImage sides = Painted(t);
  EXPECT_TRUE(DarkNear(sides, 7, 30));
  EXPECT_FALSE(DarkNear(sides, 60, 60 - 7));
}

TEST(ItemPaint, WithoutFrameTheDesignerMarksTheExtentInOlive) {
  TptText t;
  t.SetBounds(0, 0, 121, 60);
  const QImage img = Painted(t);
  bool olive = false;
  for (int y = 7; y < 53 && !olive; ++y) olive = img.pixel(7, y) == ToQColor(clOlive).rgb();
  EXPECT_TRUE(olive);
}

TEST(ItemPaint, HandlesOnlyWhenSelected) {
  TptText t;
  t.SetBounds(0, 0, 121, 60);
  t.SetTransparent(false);
  auto handlesAt = [](const QImage& img) {
    // outermost line of the top-left handle and of the right-middle handle
    return img.pixel(6, 1) == qRgb(255, 0, 0) && img.pixel(121 - 2, 30) == qRgb(255, 0, 0);
  };
  EXPECT_FALSE(handlesAt(Painted(t)));
  t.SetSelected(TSelectState::ssSelected);
  EXPECT_TRUE(handlesAt(Painted(t)));
  t.SetSelected(TSelectState::ssMultiSelected);
  EXPECT_TRUE(handlesAt(Painted(t)));
}

TEST(ItemPaint, TableColumnLines) {
  TptGrid g;
  g.SetBounds(0, 0, 200, 100);
  g.RowCount = 0;  // no header: the head line lies at the bottom
  for (int i = 0; i < g.ColCount(); ++i) g.Columns(i).Width = 0;
  QImage img = Painted(g);
  // All widths 0: every separator at the box's left edge, the last one at its right edge.
  EXPECT_TRUE(Dark(img, 7, 50));
  EXPECT_TRUE(Dark(img, 200 - 8, 50));
  for (int x = 12; x < 200 - 12; ++x) ASSERT_FALSE(Dark(img, x, 50)) << x;

  g.SetColCount(2);
  g.Columns(0).Width = 10;  // 37.8 px at 96 dpi from the box's left edge at 7
  g.RowCount = 10;
  g.GridHeadHeight = 8;  // head line at 30 + 7
  img = Painted(g);
  EXPECT_TRUE(Dark(img, 7 + 37, 70));
  EXPECT_FALSE(Dark(img, 7 + 36, 70));
  EXPECT_FALSE(Dark(img, 7 + 38, 70));
  EXPECT_TRUE(Dark(img, 100, 37));
  EXPECT_FALSE(Dark(img, 100, 36));
}

TEST(ItemPaint, PicturesTurnCounterClockwise) {
  QImage src(3, 2, QImage::Format_RGB32);
  src.fill(Qt::white);
  src.setPixel(2, 0, qRgb(255, 0, 0));
  const QImage once = TptImage::TurnCounterClockwise(src, 1);
  ASSERT_EQ(once.size(), QSize(2, 3));
  EXPECT_EQ(once.pixel(0, 3 - 1 - 2), qRgb(255, 0, 0));  // (x, y) -> (y, W - 1 - x)
  const QImage twice = TptImage::TurnCounterClockwise(src, 2);
  EXPECT_EQ(twice.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(TptImage::TurnCounterClockwise(src, 4), src);
}

TEST(ItemPaint, PictureIsStretchedIntoTheWorkRectangle) {
  TptImage item;
  item.SetBounds(0, 0, 40, 40);
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  TToolPicture pic;
  pic.SetImage(red);
  item.SetPicture(pic);
  item.PicShowType = 1;  // 按边框大小缩放; the other show types draw as they print
  item.SetTransparent(false);  // transparent would leave out the red of the bottom-left pixel
  const QImage img = Painted(item);
  EXPECT_EQ(img.pixel(8, 8), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(40 - 8, 40 - 8), qRgb(255, 0, 0));
  EXPECT_NE(img.pixel(40 - 7, 20), qRgb(255, 0, 0));
  // A picture set as pixels is written as JPEG and reads back.
  EXPECT_TRUE(TToolPicture().LoadJpeg(pic.ToJpeg()));
}

TEST(ItemPaint, BarcodeDrawsBarsAndABadTextOnlyReportsOnce) {
  std::vector<QString> reported;
  TFlatBarcode::ResetReportedErrors();
  TFlatBarcode::SetErrorReporter([&](const QString& m) { reported.push_back(m); });
  TptBarCode b;
  b.SetCaption(QStringLiteral("6901234567892"));
  b.SetBarType(14);
  const QImage img = Painted(b);
  EXPECT_TRUE(QRect(8, 8, 240 - 15, 120 - 15).contains(Ink(img).adjusted(1, 1, -1, -1)));
  int dark = 0;
  for (int x = 8; x < 240 - 8; ++x) dark += Dark(img, x, 40);
  EXPECT_GT(dark, 20);

  b.SetBarType(8);  // Code 93
  b.SetCaption(QStringLiteral("ab\x01"));
  Painted(b);
  Painted(b);
  EXPECT_EQ(reported.size(), 1u);
  TFlatBarcode::SetErrorReporter(nullptr);
}

TEST(ToolControlWidget, FollowsTheItemAndForgetsItWhenFreed) {
  EnsureGui();
  QWidget surface;
  surface.resize(600, 400);
  TprintScene scene(QStringLiteral("F"), 210, 297);
  auto* item = scene.AddTool(std::make_unique<TptText>());
  item->SetBounds(50, 60, 121, 30);
  item->SetSelected(TSelectState::ssSelected);
  auto* control = new ToolControl(item, &surface);
  surface.show();
  EXPECT_EQ(control->geometry(), QRect(50, 60, 121, 30));

  QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
  QTest::mouseMove(control, QPoint(30, 25));
  QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
  EXPECT_EQ(item->BoundsRect().topLeft(), QPoint(60, 70));
  EXPECT_EQ(control->geometry().topLeft(), QPoint(60, 70));

  scene.DeleteTool(item);
  EXPECT_EQ(control->Item(), nullptr);
  QTest::mouseClick(control, Qt::LeftButton);  // no item any more: nothing happens
  control->repaint();
}

TEST(ToolControlWidget, AnErrorInAHandlerIsShownAndTheWindowGoesOn) {
  EnsureGui();
  QStringList shown;
  SetLibMessageSink([&](const QString& t) { shown << t; });
  QWidget surface;
  TptText item;
  item.OnMouseDown = [](TCustomTool&, const ToolMouseEvent&) { throw PrintError(QStringLiteral("坏了")); };
  auto* control = new ToolControl(&item, &surface);
  surface.show();
  QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
  EXPECT_EQ(shown, QStringList({QStringLiteral("坏了")}));
  SetLibMessageSink(nullptr);
  delete control;  // the item outlives the control: its hooks are let go
  EXPECT_FALSE(item.OnInvalidate);
}
