// A label sheet prints in each label only what lies inside the label: in the
// preview's picture, on paper and in a PDF's text.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "printlib/windows/preview.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/print_job.h"
#include "render_support.h"
#include "test_tools.h"

using namespace rendertest;

namespace {

QString LabelPdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  if (!p.waitForFinished(20000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

// A 2 x 3 sheet of 60 x 30 mm labels, 5 mm apart across and 3 mm down, margins 10.
struct LabelSheet {
  TprintScene s{QStringLiteral("F"), 10 + 60 + 5 + 60 + 10, 10 + 3 * 30 + 2 * 3 + 10};
  LabelSheet() {
    s.LeftMargin = s.TopMargin = 10;
    s.LbWidth = 60;
    s.LbHeight = 30;
    s.LbColCount = 2;
    s.LbRowCount = 3;
    s.LbLandscape = 5;
    s.Lbportrait = 3;
  }
  TptBarCode* Barcode(const QRectF& mm, const QString& value) {
    TptBarCode* bc = Place<TptBarCode>(s, mm);
    bc->SetCaption(value);
    bc->SetBarType(14);  // EAN-13
    bc->SetTransparent(false);
    return bc;
  }
};

const QString kInside = QStringLiteral("6901234567892");
const QString kOutside = QStringLiteral("6909876543212");

}  // namespace

TEST(LabelSheetCells, EachLabelPrintsOnlyWhatLiesInsideIt) {
  EnsureGui();
  LabelSheet with, without;
  with.Barcode(QRectF(5, 4, 45, 22), kInside);
  without.Barcode(QRectF(5, 4, 45, 22), kInside);
  // Wholly outside the label: beside it, where the next label and the gap lie.
  with.Barcode(QRectF(62, 2, 45, 22), kOutside);
  // Partly outside: a frame running past the label's bottom right corner.
  for (LabelSheet* sheet : {&with, &without}) {
    TptShape* frame = Place<TptShape>(sheet->s, QRectF(52, 24, 20, 12));
    frame->ShapeType = TShapeType::stRectangle;
    frame->SetPen(TToolPen{clBlack, TPenStyle::psSolid, 2});
  }
  TFrmPreview a, b;
  a.SetInit(with.s);
  b.SetInit(without.s);
  const QImage withOutside = a.PageImage(1);
  const QImage withoutOutside = b.PageImage(1);
  ASSERT_EQ(withOutside.size(), withoutOutside.size());
  EXPECT_EQ(withOutside, withoutOutside) << "the item outside the label printed into the sheet";
  // Nothing lands in the gaps between the labels or past the last one.
  const double kx = a.PixelPerMmX(), ky = a.PixelPerMmY();
  auto inked = [&](const QRectF& mm) {
    const QRect r = QRectF(mm.left() * kx, mm.top() * ky, mm.width() * kx, mm.height() * ky).toAlignedRect().adjusted(1, 1, -1, -1);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (qGray(withOutside.pixel(x, y)) < 250) return true;
    return false;
  };
  EXPECT_FALSE(inked(QRectF(70, 10, 5, 96))) << "the gap across";
  EXPECT_FALSE(inked(QRectF(10, 40, 125, 3))) << "the gap down";
  EXPECT_FALSE(inked(QRectF(135, 0, 10, 116))) << "right of the last label";
  EXPECT_TRUE(inked(QRectF(61, 33, 8.5, 6.5))) << "the frame's part inside the label";

  SKIP_WITHOUT_TOOL("pdftotext");
  QTemporaryDir dir;
  PrintRequest request;
  request.outputFile = dir.filePath(QStringLiteral("labels.pdf"));
  ASSERT_EQ(PrintPages(with.s, a.PageCount(), request, RenderingDrawer(with.s, a.Document())), 1);
  const QString text = LabelPdfText(request.outputFile);
  EXPECT_EQ(text.count(kInside), 6) << text.toStdString();
  EXPECT_EQ(text.count(kOutside), 0) << text.toStdString();
}
