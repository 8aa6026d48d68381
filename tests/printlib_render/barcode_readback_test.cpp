// Barcode items read back from what the user gets: the designer's surface, the
// preview's page and a page printed to a PDF file (打印到文件) and rasterised again.
// Every symbology zbar reads scans to exactly the line under its bars; a value its
// symbology refuses draws no bars and is told once, in Chinese, per preview and per
// print.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "barcode_read.h"
#include "pdf_answer.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/render/item_render.h"
#include "printlib/windows/preview.h"
#include "printlib/windows/print_job.h"
#include "render_support.h"
#include "test_tools.h"

using namespace rendertest;
using testtools::ReadableBarcode;

namespace {

// One barcode per row of a tall page, wide enough for the longest value.
constexpr double kRowMm = 30;
constexpr QRectF kBoxInRow(10, 5, 180, 20);

QRectF RowBox(int row) { return kBoxInRow.translated(0, row * kRowMm); }

// A picture's part around a box given in millimetres, with a white quiet zone.
QImage Around(const QImage& page, const QRectF& mm, double dpi) {
  const double k = dpi / 25.4;
  const QRect r = QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k)
                      .toAlignedRect()
                      .adjusted(-int(4 * k), -int(4 * k), int(4 * k), int(4 * k));
  return page.copy(r);
}

// The text the first page of a PDF holds in each row of the page, without white
// space, the words from left to right.
QStringList PdfTextByRow(const QString& pdf, int rows) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("1"), QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  QStringList out(rows);
  if (!p.waitForFinished(20000)) return out;
  static const QRegularExpression word(
      QStringLiteral("<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\"[^>]*>([^<]*)</word>"));
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  std::vector<std::map<double, QString>> words(rows);
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const int row = int(m.captured(2).toDouble() * 25.4 / 72 / kRowMm);
    if (row >= 0 && row < rows) words[row][m.captured(1).toDouble()] += m.captured(3);
  }
  for (int r = 0; r < rows; ++r)
    for (const auto& [x, text] : words[r]) out[r] += text;
  // The PDF writes the line's own characters; the HTML escapes a few of them.
  for (QString& s : out)
    s.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
  return out;
}

QImage PdfPage(const QString& pdf, int dpi) {
  QTemporaryDir dir;
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf,
           dir.filePath(QStringLiteral("page"))});
  if (!p.waitForFinished(60000)) return {};
  return QImage(dir.filePath(QStringLiteral("page.png")));
}

struct BarcodeReadback : ::testing::Test {
  DataTables data;
  QStringList messages;

  void SetUp() override {
    EnsureGui();
    SetLibMessageSink([this](const QString& t) { messages << t; });
  }
  void TearDown() override { SetLibMessageSink({}); }

  static TptBarCode* PlaceBarcode(TprintScene& s, int row, TFlatColeType type, const QString& value,
                                  bool checksum = false) {
    TptBarCode* b = Place<TptBarCode>(s, RowBox(row));
    b->SetBarType(static_cast<int>(type));
    b->SetCaption(value);
    b->BarCheck = checksum;
    b->Modul = 2;
    b->ShowText = true;
    return b;
  }

  // Prints the preview's document to a PDF file as the user does: 打印, then the
  // dialog's 打印到文件.
  static QString PrintToPdf(TFrmPreview& w, const QTemporaryDir& dir) {
    PdfAnswer answer(dir.filePath(QStringLiteral("labels.pdf")));
    EXPECT_TRUE(BeginPrint(w, false, true));
    EXPECT_EQ(answer.dialogs, 1);
    EXPECT_TRUE(answer.others.isEmpty()) << answer.others.join(QLatin1Char(',')).toStdString();
    return answer.path;
  }
};

}  // namespace

TEST_F(BarcodeReadback, DesignerPreviewAndPdfScanToTheLineUnderTheBars) {
  SKIP_WITHOUT_TOOL("zbarimg");
  SKIP_WITHOUT_TOOL("pdftoppm");
  const int n = static_cast<int>(std::size(testtools::kReadableBarcodes));
  TprintScene s(QStringLiteral("F"), 200, n * kRowMm);
  s.LbWidth = s.Width;
  s.LbHeight = s.Height;
  s.LbRowCount = s.LbColCount = 1;
  std::vector<TptBarCode*> items;
  for (int i = 0; i < n; ++i) {
    const ReadableBarcode& c = testtools::kReadableBarcodes[i];
    items.push_back(PlaceBarcode(s, i, c.type, QString::fromUtf8(c.value), c.checksum));
  }

  // The designer's surface draws each item on its own control.
  std::vector<QImage> designed;
  for (TptBarCode* b : items) {
    QImage control(b->Width() + 60, b->Height() + 60, QImage::Format_RGB32);
    control.fill(Qt::white);
    QPainter p(&control);
    p.translate(30, 30);
    PaintDesignControl(p, *b);
    designed.push_back(control);
  }

  TFrmPreview w;
  w.SetInit(s);
  const double screenDpi = w.PixelPerMmX() * 25.4;
  QImage preview(int(std::ceil(s.Width * w.PixelPerMmX())), int(std::ceil(s.Height * w.PixelPerMmY())),
                 QImage::Format_RGB32);
  preview.fill(Qt::white);
  {
    QPainter p(&preview);
    RenderPage(p, s, w.Document(), 0, RenderTarget{w.PixelPerMmX(), w.PixelPerMmY(), 1.0, TRenderMode::Preview});
  }
  QTemporaryDir dir;
  const QString pdf = PrintToPdf(w, dir);
  const QImage printed = PdfPage(pdf, 200);
  ASSERT_FALSE(printed.isNull());

  std::vector<testtools::ZbarJob> jobs;
  for (int i = 0; i < n; ++i) {
    const QString zbar = QString::fromLatin1(testtools::kReadableBarcodes[i].zbar);
    jobs.push_back({designed[i], zbar});
    jobs.push_back({Around(preview, RowBox(i), screenDpi), zbar});
    jobs.push_back({Around(printed, RowBox(i), 200), zbar});
  }
  const QStringList read = testtools::ZbarReadAll(jobs);
  const QStringList lines = PdfTextByRow(pdf, n);
  for (int i = 0; i < n; ++i) {
    const ReadableBarcode& c = testtools::kReadableBarcodes[i];
    SCOPED_TRACE(flatbarcode::CodeTypeName(c.type).toStdString() + " " + c.value);
    const QString expected = QString::fromUtf8(c.read);
    EXPECT_EQ(read[3 * i], expected) << "designer";
    EXPECT_EQ(read[3 * i + 1], expected) << "preview";
    EXPECT_EQ(read[3 * i + 2], expected) << "PDF";
    // The line under the bars, as the PDF holds it.
    EXPECT_EQ(lines[i], testtools::Line(c).remove(QLatin1Char(' ')));
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// Labels printed one product a label: the good codes scan as they are, a wrong check
// digit and a short code are not drawn, and both are told in one message when the
// preview opens (the second stands on a later page) and once more for the print;
// paging through and repainting tells nothing more.
TEST_F(BarcodeReadback, RefusedCodesAreToldOncePerPreviewAndPrintAndNotDrawn) {
  SKIP_WITHOUT_TOOL("zbarimg");
  SKIP_WITHOUT_TOOL("pdftoppm");
  data.Add(QStringLiteral("子表"), {QStringLiteral("条码")},
           {{QStringLiteral("6901234560015")}, {QStringLiteral("6901234560016")}, {QString()},
            {QStringLiteral("6901234560015")}, {QStringLiteral("6901234")}, {QStringLiteral("6901234560016")}});
  TprintScene s(QStringLiteral("F"), 200, 2 * kRowMm);
  s.LbWidth = s.Width;
  s.LbHeight = kRowMm;
  s.LbRowCount = 2;
  s.LbColCount = 1;
  TptBarCode* b = PlaceBarcode(s, 0, TFlatColeType::EAN13, QString());
  b->TextSource = TTextSource::tsData;
  b->Grid = QStringLiteral("子表");
  b->Field = QStringLiteral("条码");
  b->DisplayMode = 1;
  const QString told = QStringLiteral(
      "条码无法生成：EAN-13 的校验位应为 5，输入为 6901234560016\n"
      "条码无法生成：EAN-13 应为 12 位数字，或连同校验位 13 位，输入为 6901234");

  TFrmPreview w;
  w.SetInit(s);
  EXPECT_EQ(w.Document().PageCount, 3);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
  for (int page = 0; page < 3; ++page) {
    w.PagePanel()->repaint();
    QCoreApplication::processEvents();
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn9")), Qt::LeftButton);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(messages, QStringList{told});

  messages.clear();
  QTemporaryDir dir;
  const QImage printed = PdfPage(PrintToPdf(w, dir), 200);
  EXPECT_EQ(messages, QStringList{told});
  ASSERT_FALSE(printed.isNull());
  // The first page: the good code, then the refused one, with no bars to misread.
  EXPECT_EQ(testtools::ZbarRead(Around(printed, RowBox(0), 200), QStringLiteral("ean13")),
            QStringLiteral("6901234560015"));
  const QImage refused = Around(printed, RowBox(1), 200);
  EXPECT_EQ(testtools::ZbarRead(refused, QStringLiteral("ean13,ean8,upca,upce,code128,code39")), QString());
  int ink = 0;
  const QImage grey = refused.convertToFormat(QImage::Format_Grayscale8);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x) ink += grey.constScanLine(y)[x] < 128;
  EXPECT_GT(ink, 100) << "the crossed box is drawn";
}
