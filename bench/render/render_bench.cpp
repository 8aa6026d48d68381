// Paging and page rendering on a generated bill of 10,000 lines printed through a
// table of 30 rows (345 pages), and on a 2 x 5 sheet of 10,000 barcode labels (1,000
// pages). Each PDF figure stands beside QPdfWriter writing the same cells as plain
// text, the floor any renderer here can reach.
//
//   bench_render [--runs=N] [--out=FOLDER]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/render/hostile_cases.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/helpers/qor_print.h"
#include "printlib/model/template_io.h"
#include "printlib/render/render_page.h"
#include "printlib/windows/preview.h"
#include "platform/memory_tuning.h"

using benchfig::Median;

namespace {

const int kLines = benchfig::Sized(10000, 300);

long ResidentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return 0;
}

// The bill's lines as the program hands them over: one JSON object per line.
std::string DetailJson() {
  std::string out = "[";
  for (int k = 1; k <= kLines; ++k) {
    if (k > 1) out += ',';
    out += "{\"序号\":\"" + std::to_string(k) + "\",\"品名\":\"商品" + std::to_string(k % 997) +
           "\",\"条码\":\"69" + std::to_string(10000000000 + k) + "\",\"数量\":\"" + std::to_string(k % 7 + 1) +
           "\",\"金额\":\"" + std::to_string(k % 100) + ".50\"}";
  }
  return out + "]";
}

TptGridColumn Column(const char* field, double width, bool sum) {
  TptGridColumn c;
  c.Field = c.Caption = QString::fromUtf8(field);
  c.Width = width;
  c.Sum = sum;
  return c;
}

std::unique_ptr<TprintScene> BillScene() {
  auto s = std::make_unique<TprintScene>(QStringLiteral("出库单"), 210, 297);
  auto title = std::make_unique<TptText>();
  title->SetBoxMm(QRectF(60, 8, 90, 10));
  title->SetCaption(QStringLiteral("出库单 第%p页/共%P页"));
  s->AddTool(std::move(title));
  auto g = std::make_unique<TptGrid>();
  g->SetBoxMm(QRectF(10, 25, 190, 240));
  g->Grid = QStringLiteral("子表");
  g->RowCount = 30;
  g->ShowHead = true;
  g->GridHeadRow = 1;
  g->GridHeadHeight = 8;
  g->ShowTotal = g->ShowDaxie = true;
  g->DaxieText = QStringLiteral("金额");
  g->SetShowBorder(true);
  g->SetColCount(4);
  g->Columns(0) = Column("序号", 20, false);
  g->Columns(1) = Column("品名", 80, false);
  g->Columns(2) = Column("数量", 40, true);
  g->Columns(3) = Column("金额", 50, true);
  g->Columns(3).Precision = 2;
  s->AddTool(std::move(g));
  return s;
}

std::unique_ptr<TprintScene> LabelScene() {
  auto s = std::make_unique<TprintScene>(QStringLiteral("标签"), 210, 297);
  s->LbRowCount = 5;
  s->LbColCount = 2;
  s->LbWidth = 100;
  s->LbHeight = 55;
  s->LbLandscape = 2;
  s->Lbportrait = 2;
  auto bc = std::make_unique<TptBarCode>();
  bc->SetBoxMm(QRectF(5, 5, 90, 40));
  bc->TextSource = TTextSource::tsData;
  bc->Grid = QStringLiteral("子表");
  bc->Field = QStringLiteral("条码");
  bc->DisplayMode = 1;
  s->AddTool(std::move(bc));
  return s;
}

// The detail table registered as SetInit registers it; the tables go with the facade.
std::unique_ptr<TqorPrint> RegisterDetail() {
  auto print = std::make_unique<TqorPrint>(QStringLiteral("bench"), QString());
  LoadJsonArrayToGrid(*print, QString::fromStdString(DetailJson()), QStringLiteral("子表"));
  return print;
}

// Both sides of the comparison write the same kind of file: A4, 300 dpi, no margins.
void A4At300(QPdfWriter& pdf) {
  pdf.setResolution(300);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
}

[[noreturn]] void Fail(const QString& what) {
  std::fprintf(stderr, "%s\n", qPrintable(what));
  std::exit(1);
}

// A PDF that was not written gives no figure.
double Written(const QString& path, double ms) {
  if (QFileInfo(path).size() <= 0) Fail(QStringLiteral("the PDF was not written: ") + path);
  return ms;
}

// The document to PDF through RenderPage.
double RenderPdf(const TprintScene& s, const PrintDocument& doc, const QString& path) {
  return benchfig::Millis([&] {
    QPdfWriter pdf(path);
    A4At300(pdf);
    QPainter p(&pdf);
    const RenderTarget t = RenderTarget::AtDpi(300, 300, 1, TRenderMode::Print);
    for (int page = 0; page < doc.PageCount; ++page) {
      if (page) pdf.newPage();
      RenderPage(p, s, doc, page, t);
    }
  });
}

// The floor: the same cells as plain text, rowsPerPage lines of cols texts a page.
double FloorPdf(const StringGrid& d, const std::vector<int>& cols, int rowsPerPage, const QString& path) {
  return benchfig::Millis([&] {
    QPdfWriter pdf(path);
    A4At300(pdf);
    QPainter p(&pdf);
    const int lineH = 3300 / rowsPerPage;
    for (int r = 1, line = 0; r < d.RowCount(); ++r, ++line) {
      if (line == rowsPerPage) {
        pdf.newPage();
        line = 0;
      }
      int x = 100;
      for (int c : cols) {
        p.drawText(x, 200 + line * lineH, d.Cell(c, r));
        x += 500;
      }
    }
  });
}

// Medians of our PDF and the floor's, taken in turns so that a busy moment of the
// machine weighs on both alike.
std::pair<double, double> PdfMedians(int runs, const std::function<double()>& ours,
                                     const std::function<double()>& floor) {
  std::vector<double> a, b;
  for (int r = 0; r < runs; ++r) {
    a.push_back(ours());
    b.push_back(floor());
  }
  return {Median(a), Median(b)};
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  int runs = benchfig::Sized(5, 1);
  QString out = QDir::tempPath();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::stoi(a.substr(7)));
    if (a.rfind("--out=", 0) == 0) out = QString::fromStdString(a.substr(6));
  }
  // The PDF files go there: a folder that is missing or cannot be written gives no
  // figures, it is refused before any work.
  const QFileInfo outInfo(out);
  if (!outInfo.isDir() || !outInfo.isWritable())
    Fail(QStringLiteral("--out: no folder that can be written: ") + out);
  QApplication app(argc, argv);
  SetLibMessageSink([](const QString& t) { std::fprintf(stderr, "message: %s\n", qPrintable(t)); });

  // The preview through the entry point: SetInit to page 1 on screen.
  {
    std::unique_ptr<TprintScene> bill = BillScene();
    const std::string tpl = SceneToTemplateText(*bill, QStringLiteral("出库单"), QString());
    const std::string detail = DetailJson();
    SetPrintWindows({nullptr, &ShowPreviewWindow, nullptr});
    std::vector<double> shown;
    long rss = 0;
    for (int r = 0; r < runs; ++r) {
      QElapsedTimer t;
      t.start();
      QTimer::singleShot(0, [&] {
        // Runs once the modal window's event loop is up, page 1 painted.
        QWidget* w = QApplication::activeModalWidget();
        if (w) w->repaint();
        shown.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        rss = std::max(rss, ResidentKb());
        if (w) w->close();
      });
      RunSetInit(0, tpl.c_str(), "[{\"单号\":\"CK001\"}]", detail.c_str(), nullptr, "", "");
    }
    if (shown.size() != size_t(runs)) Fail(QStringLiteral("the preview did not show every time"));
    std::printf("preview shown (SetInit to page 1, %d lines): median %.1f ms\n", kLines,
                benchfig::Checked(Median(shown), "preview shown"));
    std::printf("resident memory while previewing: %.1f MB\n", benchfig::Checked(rss / 1024.0, "resident memory"));
  }

  const std::unique_ptr<TqorPrint> print = RegisterDetail();
  const StringGrid* found = FindGrid(QStringLiteral("子表"));
  if (!found) return 1;
  const StringGrid& detail = *found;
  {
    std::unique_ptr<TprintScene> bill = BillScene();
    std::vector<double> build;
    PrintDocument doc;
    for (int r = 0; r < runs; ++r) build.push_back(benchfig::Millis([&] { doc = BuildPrintDocument(*bill); }));
    std::printf("bill: %d pages; paging %.2f ms\n", doc.PageCount, benchfig::Checked(Median(build), "paging"));
    const RenderTarget screen = RenderTarget::AtDpi(96, 96, 1, TRenderMode::Preview);
    QImage img(int(screen.MmToX(210)) + 1, int(screen.MmToY(297)) + 1, QImage::Format_RGB32);
    for (int page : {0, doc.PageCount / 2, doc.PageCount - 1}) {
      std::vector<double> t;
      for (int r = 0; r < runs * 4; ++r)
        t.push_back(benchfig::Millis([&] {
          img.fill(Qt::white);
          QPainter p(&img);
          RenderPage(p, *bill, doc, page, screen);
        }));
      std::printf("  page %d at 96 dpi: median %.2f ms\n", page + 1, benchfig::Checked(Median(t), "page at 96 dpi"));
    }
    const QString ourPdf = out + QStringLiteral("/bench_bill.pdf"), floorPdf = out + QStringLiteral("/bench_bill_floor.pdf");
    const auto [ours, floor] = PdfMedians(
        runs, [&] { return Written(ourPdf, RenderPdf(*bill, doc, ourPdf)); },
        [&] { return Written(floorPdf, FloorPdf(detail, {0, 1, 3, 4}, 29, floorPdf)); });
    std::printf("  whole bill to PDF: median %.0f ms; plain QPdfWriter text of the cells: %.0f ms (x%.2f)\n", ours, floor,
                benchfig::Ratio(ours, floor, "bill PDF against plain text"));
  }
  {
    std::unique_ptr<TprintScene> labels = LabelScene();
    const PrintDocument doc = BuildPrintDocument(*labels);
    const QString ourPdf = out + QStringLiteral("/bench_labels.pdf"), floorPdf = out + QStringLiteral("/bench_labels_floor.pdf");
    const auto [ours, floor] =
        PdfMedians(runs, [&] { return Written(ourPdf, RenderPdf(*labels, doc, ourPdf)); },
                   [&] { return Written(floorPdf, FloorPdf(detail, {2}, 10, floorPdf)); });
    std::printf("labels: %d pages to PDF: median %.0f ms; plain QPdfWriter text: %.0f ms (x%.2f)\n", doc.PageCount, ours,
                floor, benchfig::Ratio(ours, floor, "label PDF against plain text"));
  }
  BenchPhotoLabels(runs);
  BenchHostileTemplates(runs);
  BenchHostilePreview(runs);
  return benchfig::Finish();
}
