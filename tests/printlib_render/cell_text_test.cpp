// A table cell's text stays in its cell: it wraps within the row's height where the
// row is tall enough and is cut at the cell's edge where it is not, on paper, in a
// PDF's text and on the design surface.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "printlib/render/item_render.h"
#include "printlib/windows/print_dialog.h"
#include "printlib/windows/print_job.h"
#include "render_support.h"
#include "test_tools.h"

using namespace rendertest;

namespace {

// A word pdftotext -bbox found, in millimetres from the page's top left.
struct BoundsWord {
  QRectF mm;
  QString text;
};

std::vector<BoundsWord> BoundsWords(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  std::vector<BoundsWord> out;
  if (!p.waitForFinished(20000)) return out;
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([^\"]*)\" yMin=\"([^\"]*)\" xMax=\"([^\"]*)\" yMax=\"([^\"]*)\">([^<]*)</word>"));
  const double k = 25.4 / 72;
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  for (auto it = word.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out.push_back({QRectF(QPointF(m.captured(1).toDouble() * k, m.captured(2).toDouble() * k),
                          QPointF(m.captured(3).toDouble() * k, m.captured(4).toDouble() * k)),
                   m.captured(5)});
  }
  return out;
}

// A bill table with a narrow name column beside the quantity, rows of rowCount over a
// box 40 mm high.
struct NarrowNameTable {
  DataTables data;
  TprintScene s{QStringLiteral("F"), 100, 60};
  TptGrid* grid = nullptr;
  explicit NarrowNameTable(int rowCount, const QString& name) {
    data.Add(QStringLiteral("子表"), {QStringLiteral("品名"), QStringLiteral("数量")},
             {{name, QStringLiteral("3")}});
    grid = PlaceTable(s, QRectF(10, 10, 40, 40), rowCount);
    grid->SetShowBorder(true);
    grid->Columns(0).Width = 16;
    grid->Columns(1).Width = 24;
    grid->Columns(1).DataAlign = 1;  // left: the figure starts right after the line
  }
  // The first data row's band in millimetres, and the column edge between the two.
  double HeadBottom() const { return 10 + grid->GridHeadHeight; }
  double RowHeight() const { return (40 - grid->GridHeadHeight) / (grid->RowCount - 1); }
  static constexpr double kEdge = 10 + 16;
};

}  // namespace

TEST(TableCellText, NeverReachesTheNextColumn) {
  SKIP_WITHOUT_TOOL("pdftotext");
  EnsureGui();
  const QString name = QStringLiteral("矿泉水550ml矿泉水550ml");
  struct Case {
    const char* what;
    int rowCount;
    bool wholeName;  // the row is tall enough for the name to wrap into it
  } cases[] = {{"low rows cut the name at the line", 8, false}, {"a tall row wraps it", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NarrowNameTable t(c.rowCount, name);
    const PrintDocument doc = BuildPrintDocument(t.s);
    QTemporaryDir dir;
    PrintRequest request;
    request.outputFile = dir.filePath(QStringLiteral("bill.pdf"));
    ASSERT_EQ(PrintPages(t.s, doc.PageCount, request, RenderingDrawer(t.s, doc)), 1);
    const double top = t.HeadBottom(), bottom = top + t.RowHeight();
    QString inName, inFigure;
    for (const BoundsWord& w : BoundsWords(request.outputFile)) {
      const double midY = w.mm.center().y();
      if (midY < top || midY > bottom) continue;
      EXPECT_FALSE(w.mm.left() < t.kEdge - 0.2 && w.mm.right() > t.kEdge + 0.2)
          << "a word across the column line: " << w.text.toStdString();
      (w.mm.center().x() < t.kEdge ? inName : inFigure) += w.text;
    }
    EXPECT_EQ(inFigure, QStringLiteral("3"));
    if (c.wholeName)
      EXPECT_EQ(inName, name);
    else
      EXPECT_TRUE(!inName.isEmpty() && name.startsWith(inName) && inName != name) << inName.toStdString();
  }
}

// The designer's table draws its captions through the same cell text.
TEST(TableCellText, DesignerCaptionStaysInItsColumn) {
  EnsureGui();
  TprintScene s(QStringLiteral("F"), 100, 60);
  TptGrid* g = PlaceTable(s, QRectF(10, 10, 40, 30), 4);
  g->Columns(0).Width = 16;
  g->Columns(0).Caption = QStringLiteral("商品名称商品名称商品名称");
  g->Columns(1).Caption.clear();
  g->SetShowBorder(false);
  QImage img(g->Width(), g->Height(), QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintDesignControl(p, *g);
  }
  // The second column's header, inside its guide lines.
  const double k = s.PixelPerMmX;
  const QRect second = QRectF(kToolMargin + 16 * k + 2, kToolMargin + 2, 24 * k - 6, 8 * k - 4).toAlignedRect();
  int ink = 0;
  for (int y = second.top(); y <= second.bottom(); ++y)
    for (int x = second.left(); x <= second.right(); ++x) ink += qGray(img.pixel(x, y)) < 160 ? 1 : 0;
  EXPECT_EQ(ink, 0);
}
