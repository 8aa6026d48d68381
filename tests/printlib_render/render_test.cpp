// Pages drawn into pictures at two zooms and into a PDF file.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include "printlib/model/rotated_text.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/print_job.h"
#include "render_support.h"
#include "test_tools.h"

using namespace rendertest;

namespace {

bool Ink(QRgb c) { return qGray(c) < 160; }

QRect InkBox(const QImage& img, const QRect& within) {
  QRect box;
  const QRect r = within & img.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (Ink(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

QRect Px(const QRectF& mm, double dpi, double scale) {
  const double k = dpi / 25.4 * scale;
  return QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k).toAlignedRect();
}

// A bill page: a framed table of 3 rows (subtotal, total and its amount in capitals),
// a text turned upward, a barcode and a red picture.
struct BillPage {
  DataTables data;
  TprintScene s{QStringLiteral("F"), 120, 100};
  TptGrid* grid = nullptr;
  PrintDocument doc;

  BillPage() {
    data.Add(QStringLiteral("子表"), {QStringLiteral("品名"), QStringLiteral("数量")},
             {{QStringLiteral("苹果"), QStringLiteral("1200")},
              {QStringLiteral("香蕉"), QStringLiteral("34.5")},
              {QStringLiteral("橙子"), QStringLiteral("100")}});
    grid = PlaceTable(s, QRectF(10, 10, 70, 48), 8);
    grid->SetShowBorder(true);
    grid->ShowSum = grid->ShowTotal = grid->ShowDaxie = true;
    grid->DaxieText = QStringLiteral("数量");
    TptText* up = Place<TptText>(s, QRectF(10, 62, 8, 34));
    up->SetCaption(QStringLiteral("第%p页共%P页"));
    up->SetAngle(TRotation::r090);
    up->SetAlignment(4);
    TptBarCode* bc = Place<TptBarCode>(s, QRectF(85, 10, 30, 15));
    bc->SetCaption(QStringLiteral("6901234567892"));
    TptImage* pic = Place<TptImage>(s, QRectF(85, 40, 20, 20));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    TToolPicture picture;
    picture.SetImage(red);
    pic->SetPicture(picture);
    pic->PicShowType = 1;
    pic->SetTransparent(false);
    doc = BuildPrintDocument(s);
  }
};

// Texts written one over the other into rectangle r of a white picture, in the way a
// page writes a text item's caption.
QImage Written(const QStringList& texts, const QRect& r, int alignment) {
  EnsureGui();
  QImage img(160, 100, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  TToolFont f;
  f.Size = 24;
  f.Color = clBlack;
  for (const QString& t : texts) DrawRotatedText(p, r, f, t, false, TRotation::rNone, 1.0, false, alignment, 96);
  return img;
}

}  // namespace

TEST(RenderText, TheCrossedCircleSign) {
  const QRect wide(10, 10, 140, 80);
  const QString sign = QStringLiteral("\u00A4");
  // The one sign is a circle with a cross over it, both from the same starting point.
  EXPECT_EQ(Written({sign}, wide, 0), Written({QStringLiteral("\u25CB"), QStringLiteral("\u00D7")}, wide, 0));
  // Two signs are written as typed.
  EXPECT_EQ(Written({sign + sign}, wide, 0).copy(wide), [&] {
    QImage img = Written({}, wide, 0);
    QPainter p(&img);
    TToolFont f;
    f.Size = 24;
    const QFont font = f.ToQFont(96);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(wide.left(), wide.top() + QFontMetrics(font, &img).ascent()), sign + sign);
    return img.copy(wide);
  }());
  // In a box too small for it the sign is cut to the box; any other text runs past.
  const QRect small(60, 40, 12, 10);
  for (const QString& text : {sign, QStringLiteral("WWWW")}) {
    SCOPED_TRACE(text.toStdString());
    const QRect ink = InkBox(Written({text}, small, 4), QRect(0, 0, 160, 100));
    ASSERT_FALSE(ink.isNull());
    EXPECT_EQ(small.contains(ink), text == sign);
  }
}

TEST(RenderPage, DrawsEveryKindAtBothZooms) {
  BillPage page;
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const QImage img = DrawPage(page.s, page.doc, 0, 96, scale);
    const QRect table = Px(QRectF(10, 10, 70, 48), 96, scale);
    // The frame's top edge and the left edge lie on the table's box.
    EXPECT_FALSE(InkBox(img, QRect(table.center().x(), table.top() - 1, 1, 3)).isNull());
    EXPECT_FALSE(InkBox(img, QRect(table.left() - 1, table.center().y(), 3, 1)).isNull());
    // The column edge follows the zoom: 40 mm from the left.
    const int edge = Px(QRectF(50, 0, 1, 1), 96, scale).left();
    EXPECT_FALSE(InkBox(img, QRect(edge - 2, table.top() + 3, 5, 3)).isNull());
    // Six of eight rows are used and the table ends with the total: nothing is drawn
    // in the last eighth of the box.
    const QRect tail(table.left() + 3, table.bottom() - table.height() / 8, table.width() - 6, table.height() / 8 - 2);
    EXPECT_TRUE(InkBox(img, tail).isNull());

    const QRect upBox = InkBox(img, Px(QRectF(10, 62, 8, 34), 96, scale));
    ASSERT_FALSE(upBox.isNull());
    EXPECT_GT(upBox.height(), 2 * upBox.width());
    EXPECT_FALSE(InkBox(img, Px(QRectF(85, 10, 30, 15), 96, scale)).isNull());
    const QRect pic = Px(QRectF(85, 40, 20, 20), 96, scale);
    EXPECT_EQ(img.pixel(pic.center()), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(pic.right() + 3, pic.center().y()), qRgb(255, 255, 255));
  }
}

TEST(RenderPage, LabelCellsRepeatItemsWithTheirRows) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 3);
  TprintScene s(QStringLiteral("F"), 100, 60);
  s.LeftMargin = 5;
  s.TopMargin = 4;
  s.LbRowCount = 2;
  s.LbColCount = 2;
  s.LbWidth = 40;
  s.LbHeight = 25;
  s.LbLandscape = 5;
  s.Lbportrait = 2;
  TptBarCode* bc = Place<TptBarCode>(s, QRectF(2, 2, 36, 20));
  bc->TextSource = TTextSource::tsData;
  bc->Grid = QStringLiteral("子表");
  bc->Field = QStringLiteral("数量");
  bc->DisplayMode = 1;
  const PrintDocument doc = BuildPrintDocument(s);
  ASSERT_EQ(doc.PageCount, 1);
  const QImage img = DrawPage(s, doc, 0, 96, 1);
  // Cells at (5 + c x 45, 4 + r x 27) mm; the fourth has no row left and stays empty.
  for (int cell = 0; cell < 4; ++cell) {
    const int r = cell / 2, c = cell % 2;
    const QRect box = Px(QRectF(5 + c * 45 + 2, 4 + r * 27 + 2, 36, 20), 96, 1);
    EXPECT_EQ(InkBox(img, box).isNull(), cell == 3) << cell;
  }
}

// A label sheet's barcode values are made ready for the bars once per value when the
// document is built, refusals included; the labels draw from them, and what they draw
// is what a value made ready while drawing gives.
TEST(RenderPage, BarcodeValuesAreMadeReadyOncePerValue) {
  DataTables data;
  data.Add(QStringLiteral("子表"), {QStringLiteral("条码")},
           {{QStringLiteral("6901234560015")}, {QStringLiteral("6901234560015")}, {QStringLiteral("9638507")},
            {QStringLiteral("6901234560016")}, {QStringLiteral("6901234560015")}, {QStringLiteral("9638507")}});
  TprintScene s(QStringLiteral("F"), 100, 90);
  s.LbRowCount = 3;
  s.LbColCount = 2;
  s.LbWidth = 50;
  s.LbHeight = 30;
  TptBarCode* bc = Place<TptBarCode>(s, QRectF(2, 2, 46, 26));
  bc->SetBarType(static_cast<int>(TFlatColeType::EAN13));
  bc->TextSource = TTextSource::tsData;
  bc->Grid = QStringLiteral("子表");
  bc->Field = QStringLiteral("条码");
  bc->DisplayMode = 1;
  const PrintDocument doc = BuildPrintDocument(s);
  const auto& ready = doc.Items.at(0).Barcodes;
  ASSERT_EQ(ready.size(), 3);
  EXPECT_EQ(ready.value(QStringLiteral("6901234560015")).Text.Shown, QStringLiteral("6901234560015"));
  EXPECT_FALSE(ready.value(QStringLiteral("6901234560015")).Pattern.empty());
  EXPECT_EQ(ready.value(QStringLiteral("9638507")).Text.Refusal,
            QStringLiteral("条码无法生成：EAN-13 应为 12 位数字，或连同校验位 13 位，输入为 9638507"));
  EXPECT_EQ(doc.BarcodeRefusals.size(), 2);

  PrintDocument unprepared = doc;
  unprepared.Items[0].Barcodes.clear();
  EXPECT_EQ(DrawPage(s, doc, 0, 150, 1), DrawPage(s, unprepared, 0, 150, 1));
}

// Drawn a part at a time, a page is the page drawn at once; drawn for an area, only the
// label cells that meet it are drawn.
TEST(RenderPage, PartsOfAPageAddUpToThePage) {
  DataTables data;
  data.Numbered(QStringLiteral("子表"), 30);
  TprintScene s(QStringLiteral("F"), 100, 80);
  s.LeftMargin = 3;
  s.LbRowCount = 4;
  s.LbColCount = 5;
  s.LbWidth = 18;
  s.LbHeight = 18;
  s.LbLandscape = 1;
  s.Lbportrait = 1;
  PlaceDataText(s, QRectF(1, 1, 16, 6), QStringLiteral("品名"))->SetShowBorder(true);
  Place<TptShape>(s, QRectF(1, 9, 16, 8))->SetShowBorder(true);
  Place<TptText>(s, QRectF(2, 10, 5, 5))->ItemVisible = false;
  const PrintDocument doc = BuildPrintDocument(s);
  const QImage whole = DrawPage(s, doc, 0, 96, 1);
  const RenderTarget t = RenderTarget::AtDpi(96, 96, 1, TRenderMode::Print);
  QImage steps(whole.size(), whole.format());
  steps.fill(Qt::white);
  PagePainter part(s, doc, 0, t, QRectF(QPointF(0, 0), QSizeF(whole.size())));
  int calls = 0;
  {
    QPainter p(&steps);
    while (!part.DrawSome(p, 3)) ++calls;
  }
  EXPECT_EQ(steps, whole);
  EXPECT_EQ(part.Drawn(), 4 * 5 * 2);
  EXPECT_EQ(calls, 40 / 3);
  // The second and third label across, first row: 19 mm apart from 3 mm.
  const QRectF area(t.MmToX(3 + 19 + 5), t.MmToY(2), t.MmToX(19), t.MmToY(3));
  PagePainter some(s, doc, 0, t, area);
  QImage img(whole.size(), whole.format());
  img.fill(Qt::white);
  {
    QPainter p(&img);
    EXPECT_TRUE(some.DrawSome(p, 1000));
  }
  EXPECT_EQ(some.Drawn(), 2) << "the text of two labels; the shapes lie below the area";
}

TEST(RenderPage, PdfHoldsTheTextsInOrder) {
  SKIP_WITHOUT_TOOL("pdfinfo");
  SKIP_WITHOUT_TOOL("pdftotext");
  BillPage page;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bill.pdf"));
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QSizeF(120, 100), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    const RenderTarget t = RenderTarget::AtDpi(300, 300, 1, TRenderMode::Print);
    RenderPage(p, page.s, page.doc, 0, t);
    pdf.newPage();
    RenderPage(p, page.s, page.doc, 0, t);
  }
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {path});
  ASSERT_TRUE(info.waitForFinished(20000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\b")));
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("1"), QStringLiteral("-layout"), path, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  const QStringList expected = {QStringLiteral("品名"), QStringLiteral("苹果"), QStringLiteral("1200"),
                                QStringLiteral("橙子"), QStringLiteral("本页小计"), QStringLiteral("1334.5"),
                                QStringLiteral("合计大写:") + MoneyToChineseUpper(1334.5)};
  qsizetype at = 0;
  for (const QString& e : expected) {
    const qsizetype found = out.indexOf(e, at);
    EXPECT_GE(found, 0) << e.toStdString() << "\n" << out.toStdString();
    if (found >= 0) at = found;
  }
}

// A label sheet of barcodes reaches the PDF as bars and text, no pictures, so it
// prints sharp at any resolution.
TEST(RenderPage, BarcodesReachThePdfAsShapesAndText) {
  SKIP_WITHOUT_TOOL("pdftotext");
  EnsureGui();
  DataTables data;
  data.Add(QStringLiteral("子表"), {QStringLiteral("条码")},
           {{QStringLiteral("6901234567892")}, {QStringLiteral("6909876543212")}});
  TprintScene s(QStringLiteral("F"), 100, 40);
  s.LbColCount = 2;
  s.LbWidth = 50;
  s.LbHeight = 40;
  TptBarCode* bc = Place<TptBarCode>(s, QRectF(5, 5, 40, 25));
  bc->TextSource = TTextSource::tsData;
  bc->Grid = QStringLiteral("子表");
  bc->Field = QStringLiteral("条码");
  bc->DisplayMode = 1;
  bc->SetBarType(14);  // EAN-13
  bc->SetTransparent(false);
  const PrintDocument doc = BuildPrintDocument(s);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("labels.pdf"));
  {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QSizeF(100, 40), QPageSize::Millimeter));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&pdf);
    RenderPage(p, s, doc, 0, RenderTarget::AtDpi(300, 300, 1, TRenderMode::Print));
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("/Subtype /Image"));
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
  EXPECT_TRUE(out.contains(QStringLiteral("6901234567892"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("6909876543212"))) << out.toStdString();
}

// The print loop draws through the same renderer: a PDF "printer" gets the page at its
// own paper size with its texts, every copy drawn.
TEST(RenderPage, PrintLoopToAPdfFile) {
  SKIP_WITHOUT_TOOL("pdfinfo");
  SKIP_WITHOUT_TOOL("pdftotext");
  EnsureGui();
  BillPage page;
  QTemporaryDir dir;
  PrintRequest request;
  request.outputFile = dir.filePath(QStringLiteral("printed.pdf"));
  request.copies = 2;
  EXPECT_EQ(PrintPages(page.s, page.doc.PageCount, request, RenderingDrawer(page.s, page.doc)), 2);
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {request.outputFile});
  ASSERT_TRUE(info.waitForFinished(20000));
  const QString meta = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(meta.contains(QRegularExpression("Pages:\\s+2\\b"))) << meta.toStdString();
  EXPECT_TRUE(meta.contains(QRegularExpression("Page size:\\s+340(\\.\\d+)? x 283(\\.\\d+)? pts"))) << meta.toStdString();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {request.outputFile, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString out = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_EQ(out.count(QStringLiteral("苹果")), 2) << out.toStdString();
}

TEST(RenderPage, PictureAtItsOwnSizeIsCentredOrShrunkToFit) {
  struct Case {
    const char* name;
    QSize picture;
    int showType;
  } cases[] = {{"small, centred", {8, 8}, 0}, {"wide, shrunk", {400, 200}, 0}, {"own size", {8, 8}, 2}};
  for (const Case& c : cases) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(scale));
      TprintScene s(QStringLiteral("F"), 60, 60);
      TptImage* pic = Place<TptImage>(s, QRectF(10, 10, 20, 20));
      QImage red(c.picture, QImage::Format_RGB32);
      red.fill(Qt::red);
      red.setDotsPerMeterX(3780);  // 96 dpi
      red.setDotsPerMeterY(3780);
      TToolPicture picture;
      picture.SetImage(red);
      pic->SetPicture(picture);
      pic->PicShowType = c.showType;
      pic->SetTransparent(false);
      const QImage img = DrawPage(s, BuildPrintDocument(s), 0, 96, scale);
      QRect drawn;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
          if (img.pixel(x, y) == qRgb(255, 0, 0)) drawn |= QRect(x, y, 1, 1);
      const QRect box = Px(QRectF(10, 10, 20, 20), 96, scale);
      if (c.picture.width() == 8) {
        EXPECT_NEAR(drawn.width(), 8 * scale, 1);
        EXPECT_NEAR(drawn.height(), 8 * scale, 1);
        if (c.showType == 0) EXPECT_NEAR(drawn.center().x(), box.center().x(), 2);
        else EXPECT_NEAR(drawn.left(), box.left(), 1);
      } else {
        EXPECT_NEAR(drawn.width(), box.width(), 2);
        EXPECT_NEAR(drawn.height(), box.width() / 2.0, 2);
        EXPECT_NEAR(drawn.center().y(), box.center().y(), 2);
      }
    }
  }
}

// The white box behind the amount in capitals hides the column lines under it, never
// the frame or a row's lines: not at screen resolution, where the total row's bottom
// line is one dot (the table's bottom border), not at printer resolution, where a line
// is several dots thick, and not when the amount runs past a narrow table's right edge.
TEST(RenderPage, CapitalsBoxKeepsTheFrameAndRowLinesWhole) {
  BillPage page;
  TptGrid* narrow = PlaceTable(page.s, QRectF(30, 62, 30, 30), 5);
  narrow->SetShowBorder(true);
  narrow->Columns(0).Width = narrow->Columns(1).Width = 15;
  narrow->ShowTotal = narrow->ShowDaxie = true;
  narrow->DaxieText = QStringLiteral("数量");
  page.doc = BuildPrintDocument(page.s);
  const struct {
    QRectF mm;
    size_t rows;  // header, data, subtotal, total
  } tables[] = {{QRectF(10, 10, 70, 48), 6}, {QRectF(30, 62, 30, 30), 5}};
  for (double dpi : {96.0, 300.0, 600.0}) {
    const QImage img = DrawPage(page.s, page.doc, 0, dpi, 1.0);
    for (const auto& table : tables) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi, table " << table.mm.width() << " mm wide");
      const QRect r = Px(table.mm, dpi, 1.0);
      // Runs of rows (columns) of dots that are ink from end to end form the lines.
      auto runs = [](int from, int to, const std::function<bool(int)>& whole) {
        std::vector<std::pair<int, int>> out;  // first dot, thickness
        for (int k = from; k <= to; ++k) {
          if (!whole(k)) continue;
          if (!out.empty() && out.back().first + out.back().second == k) ++out.back().second;
          else out.push_back({k, 1});
        }
        return out;
      };
      const auto rows = runs(r.top() - 4, r.bottom() + 4, [&](int y) {
        for (int x = r.left() + 3; x < r.right() - 3; ++x)
          if (!Ink(img.pixel(x, y))) return false;
        return true;
      });
      ASSERT_EQ(rows.size(), table.rows + 1);  // the top edge and the bottom of every row
      for (const auto& l : rows) EXPECT_NEAR(l.second, rows.front().second, 1);
      // The left and right edges run from the top line down to the bottom line; the
      // column line between them stops at the amount in capitals.
      const int top = rows.front().first + rows.front().second, bottom = rows.back().first - 1;
      const auto columns = runs(r.left() - 4, r.right() + 4, [&](int x) {
        for (int y = top; y <= bottom; ++y)
          if (!Ink(img.pixel(x, y))) return false;
        return true;
      });
      ASSERT_EQ(columns.size(), 2u);
      EXPECT_NEAR(columns.front().first, r.left(), 1 + dpi / 96);
      EXPECT_NEAR(columns.back().first + columns.back().second, r.right(), 1 + dpi / 96);
    }
  }
}

namespace {
QString PdfText(const QString& path) {
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  text.waitForFinished(20000);
  return QString::fromUtf8(text.readAllStandardOutput());
}
}  // namespace

// An empty barcode value draws nothing in any display mode: a bare start and stop
// pattern would scan as an empty code, and padded zeros as a code nobody gave.
TEST(RenderPage, EmptyBarcodeTextDrawsNothing) {
  SKIP_WITHOUT_TOOL("pdftotext");
  EnsureGui();
  struct Case {
    int displayMode;
    int barType;
    bool bars;
    const char* readable;  // digits the PDF must hold ("" none)
  };
  const Case cases[] = {
      {0, 3, false, ""}, {1, 3, false, ""}, {2, 3, false, ""}, {3, 3, false, ""},
      {0, 13, false, ""}, {1, 13, false, ""},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.displayMode << " type " << c.barType);
    DataTables data;
    data.Add(QStringLiteral("主表"), {QStringLiteral("条码")}, {});
    TprintScene s(QStringLiteral("F"), 60, 30);
    TptBarCode* bc = Place<TptBarCode>(s, QRectF(5, 5, 50, 20));
    bc->TextSource = TTextSource::tsData;
    bc->Grid = QStringLiteral("主表");
    bc->Field = QStringLiteral("条码");
    bc->DisplayMode = c.displayMode;
    bc->SetBarType(c.barType);
    bc->SetShowBorder(false);
    const PrintDocument doc = BuildPrintDocument(s);
    const QImage img = DrawPage(s, doc, 0, 96, 1);
    EXPECT_EQ(!InkBox(img, img.rect()).isEmpty(), c.bars);
    const QString path = dir.filePath(QStringLiteral("empty%1_%2.pdf").arg(c.displayMode).arg(c.barType));
    PrintRequest request;
    request.outputFile = path;
    PrintPages(s, doc.PageCount, request, RenderingDrawer(s, doc));
    EXPECT_EQ(PdfText(path).remove(QRegularExpression(QStringLiteral("\\s"))), QString::fromLatin1(c.readable));
  }
}

// A template without a page size goes on A4, and the job carries the name it was
// given (the print queue shows it; a PDF keeps it as its title).
TEST(RenderPage, PageWithoutSizePrintsOnA4UnderTheJobsName) {
  SKIP_WITHOUT_TOOL("pdfinfo");
  SKIP_WITHOUT_TOOL("pdftotext");
  EnsureGui();
  TprintScene s(QStringLiteral("F"), 0, 0);
  Place<TptText>(s, QRectF(10, 10, 40, 10))->SetCaption(QStringLiteral("无纸张"));
  const PrintDocument doc = BuildPrintDocument(s);
  EXPECT_EQ(PaperSizeMm(s), QSizeF(210, 297));
  QTemporaryDir dir;
  PrintRequest request;
  request.outputFile = dir.filePath(QStringLiteral("a4.pdf"));
  request.documentName = QStringLiteral("打印F-[]");
  PrintPages(s, doc.PageCount, request, RenderingDrawer(s, doc));
  QProcess info;
  info.start(QStringLiteral("pdfinfo"), {request.outputFile});
  ASSERT_TRUE(info.waitForFinished(20000));
  const QString meta = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(meta.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))) << meta.toStdString();
  EXPECT_TRUE(meta.contains(QRegularExpression(QStringLiteral("Title:\\s+打印F-\\[\\]")))) << meta.toStdString();
  EXPECT_TRUE(PdfText(request.outputFile).contains(QStringLiteral("无纸张")));
}
