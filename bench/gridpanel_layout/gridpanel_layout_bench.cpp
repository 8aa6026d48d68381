// The grid panel's layout file at the largest grid it accepts, and the hostile files
// that used to freeze it. Each figure is the median of several runs of: read the
// file, lay the grid out and repaint it (the setup a paint event runs).
//
//   bench_gridpanel_layout [--runs=N]       picture-cell repaints (one picture, 200 and 300
//                                           distinct ones), the first paint of a 1 MB cell
//                                           text set in code, hostile layout files and
//                                           templates
//   bench_gridpanel_layout save FOLDER [full|worst]  one save of a 500 x 500 grid, for
//                                              /usr/bin/time -v; full: every cell a 255-byte
//                                              text of <C2> tags; worst: every text of every
//                                              cell at its width in control bytes, the
//                                              fullest file the writer makes
//   bench_gridpanel_layout read FOLDER         one read, layout and repaint of that file, then
//                                              one more repaint; with READER_ONLY set, the
//                                              reader alone
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "gridpanel/grid/grid_panel.h"
#include "gridpanel/layout/layout_file.h"
#include "printlib/model/print_scene.h"
#include "printlib/model/template_io.h"

using namespace gridpanel;

using benchfig::Median;

namespace {

void Write(const QString& path, const std::string& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// A grid on a form, its layout file in folder: set up, laid out and painted.
struct Form {
  QWidget form;
  TKXGridPanelComponent* grid = new TKXGridPanelComponent(&form);
  explicit Form(const QString& folder) {
    form.resize(1000, 800);
    grid->setGeometry(0, 0, 1000, 800);
    grid->SetTextBaseDir(folder);
    // Shown and mapped, so that a repaint paints; its first paint sets the grid up.
    form.show();
    for (int i = 0; i < 100 && !grid->testAttribute(Qt::WA_Mapped); ++i) QCoreApplication::processEvents();
  }
  void Show() {
    grid->EnsureLaidOut();
    grid->repaint();
  }
};

// A layout file of a 2 x 2 grid, with extra inside the grid object before "row0"
// and text as the first shown cell's "str".
std::string SmallLayout(const std::string& extra, const std::string& text) {
  GridModel g;
  g.s.RowCount = g.s.ColCount = 2;
  g.NewCellArray();
  g.SetupGeometry(2, 2);
  std::string json = LayoutJson(g).toStdString();
  const size_t row0 = json.find("\"row0\"");
  json.insert(row0, extra);
  const size_t str = json.find("\"str\": \"\"", json.find("\"col1\""));
  json.replace(str, 9, "\"str\": \"" + text + "\"");
  return json;
}

std::string ManyKeys(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
  return s;
}

std::string Repeat(const std::string& piece, int n) {
  std::string s;
  s.reserve(piece.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

double Figure(const char* what, int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(benchfig::Millis(f));
  const double median = benchfig::Checked(Median(times), what);
  std::printf("%-62s %10.1f ms\n", what, median);
  std::fflush(stdout);
  return median;
}

void LayoutFigure(const char* what, int runs, const std::string& text) {
  QTemporaryDir dir;
  Write(dir.filePath("KXGridPanelConfig.cfg"), text);
  bool read = true;
  Figure(what, runs, [&] {
    Form f(dir.path());
    f.Show();
    read = read && f.grid->RowCount() == 2;
  });
  if (!read) std::printf("  (the file was not read)\n");
}

// A 500 x 500 grid whose every cell shows the picture file name ("p.png", a small
// PNG, or one that is missing): the time of one repaint once it is set up, which a
// hover asks for too.
void PictureGridFigure(const char* what, int runs, bool withFile, bool ownNames = false) {
  QTemporaryDir dir;
  if (withFile) {
    QImage pic(12, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) pic.setPixel(x, y, qRgb(x * 20, y * 20, (x + y) * 10));
    if (!pic.save(dir.filePath("p.png"))) std::abort();
  }
  Form f(dir.path());
  f.grid->SetRowCount(kMaxGridCount);
  f.grid->SetColCount(kMaxGridCount);
  f.Show();
  for (int r = 0; r < kMaxGridCount; ++r)
    for (int c = 1; c <= kMaxGridCount; ++c) {
      TCell& cell = f.grid->Model().cells.At(r, c);
      cell.DispType = kDispImage;
      cell.str = ownNames ? QStringLiteral("p%1_%2.png").arg(r).arg(c) : QStringLiteral("p.png");
    }
  f.grid->repaint();
  const std::string label = std::string(what) + (withFile ? " (" + std::to_string(QFileInfo(dir.filePath("p.png")).size()) + "-byte PNG)" : "");
  Figure(label.c_str(), runs, [&] { f.grid->repaint(); });
}

// A grid of 30 x 20 picture cells naming n distinct pictures (48 x 48 PNGs) in turn:
// the time of one repaint once it is set up. The cells and what they draw are the same
// whatever n; n only decides how many files the repaint names, which past the number
// the grid keeps decoded must not make each repaint decode them all again.
double DistinctPicturesFigure(int n, int runs) {
  QTemporaryDir dir;
  for (int i = 0; i < n; ++i) {
    QImage pic(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) pic.setPixel(x, y, qRgb((x * 7 + i) % 256, (y * 5 + i * 3) % 256, (x ^ y) * 4 % 256));
    if (!pic.save(dir.filePath(QStringLiteral("p%1.png").arg(i)))) std::abort();
  }
  Form f(dir.path());
  f.grid->SetRowCount(20);
  f.grid->SetColCount(30);
  f.Show();
  for (int r = 0; r < 20; ++r)
    for (int c = 1; c <= 30; ++c) {
      TCell& cell = f.grid->Model().cells.At(r, c);
      cell.DispType = kDispImage;
      cell.str = QStringLiteral("p%1.png").arg((r * 30 + c - 1) % n);
    }
  f.grid->repaint();
  const std::string label = "repaint 30 x 20 picture cells, " + std::to_string(n) + " distinct pictures";
  return Figure(label.c_str(), runs, [&] { f.grid->repaint(); });
}

// The first paint of a grid one of whose cells was given a text of a megabyte in code
// (the grid holds it to the cell's width before it fits it).
void LongTextInCodeFigure(const char* what, int runs, const QString& text) {
  QTemporaryDir dir;
  Form f(dir.path());
  f.Show();
  Figure(what, runs, [&] {
    f.grid->Model().cells.At(1, 1).str = text;
    f.grid->repaint();
  });
}

// Every text of every cell at its width in control bytes (each written as \u00XX): the
// fullest file the writer makes.
void FillWorst(TKXGridPanelComponent& grid) {
  const QString control(int(kStrBytes), QChar(0x01));
  for (int r = 0; r < kMaxGridCount; ++r)
    for (int c = 0; c <= kMaxGridCount; ++c) {
      TCell& cell = grid.Model().cells.At(r, c);
      cell.str = control;
      cell.FontName = control.left(int(kFontNameBytes));
      cell.ComponentType = control.left(int(kComponentTypeBytes));
      cell.ComponentName = control.left(int(kComponentNameBytes));
    }
}

// A 500 x 500 grid of text cells filled as the fullest file the writer makes: the time
// of one repaint once it is set up.
void TextGridFigure(const char* what, int runs) {
  QTemporaryDir dir;
  Form f(dir.path());
  f.grid->SetRowCount(kMaxGridCount);
  f.grid->SetColCount(kMaxGridCount);
  f.Show();
  FillWorst(*f.grid);
  f.grid->repaint();
  Figure(what, runs, [&] { f.grid->repaint(); });
}

int SaveLargest(const QString& folder, const QString& mode) {
  Form f(folder);
  f.grid->SetRowCount(kMaxGridCount);
  f.grid->SetColCount(kMaxGridCount);
  f.Show();
  if (mode == "full")
    for (int r = 0; r < kMaxGridCount; ++r)
      for (int c = 1; c <= kMaxGridCount; ++c)
        f.grid->Model().cells.At(r, c).str = QString::fromStdString(Repeat("<C2>", 63) + "格");
  if (mode == "worst") FillWorst(*f.grid);
  f.grid->Model().cells.At(kMaxGridCount - 1, kMaxGridCount).str = QStringLiteral("最后一格");
  const double ms = benchfig::Millis([&] { f.grid->SaveLayout(); });
  std::printf("save 500 x 500: %.0f ms, %.0f bytes\n", benchfig::Checked(ms, "save"),
              benchfig::Checked(double(QFileInfo(folder + "/KXGridPanelConfig.cfg").size()), "file size"));
  return benchfig::Finish();
}

int ReadLargest(const QString& folder) {
  if (qEnvironmentVariableIsSet("READER_ONLY")) {
    GridModel read;
    const double ms = benchfig::Millis([&] { ReadLayoutFromFile(folder + "/KXGridPanelConfig.cfg", read); });
    std::printf("read 500 x 500 into cells (reader alone): %.0f ms, rows %d\n", benchfig::Checked(ms, "read"),
                read.s.RowCount);
    return benchfig::Finish();
  }
  std::unique_ptr<Form> f;
  const double ms = benchfig::Millis([&] {
    f = std::make_unique<Form>(folder);
    f->Show();
  });
  const double again = benchfig::Millis([&] { f->grid->repaint(); });
  const TCell* last = f->grid->Model().cells.Find(kMaxGridCount - 1, kMaxGridCount);
  const TCell* first = f->grid->Model().cells.Find(0, 1);
  std::printf("read, lay out and repaint 500 x 500: %.0f ms, rows %d, last cell \"%s\", first cell %lld bytes; "
              "repaint %.0f ms\n",
              benchfig::Checked(ms, "read, lay out and repaint"), f->grid->RowCount(),
              last ? last->str.toUtf8().constData() : "(none)",
              first ? static_cast<long long>(first->str.toUtf8().size()) : -1LL, benchfig::Checked(again, "repaint"));
  return benchfig::Finish();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == "save") return SaveLargest(args[2], args.size() >= 4 ? args[3] : QString());
  if (args.size() >= 3 && args[1] == "read") return ReadLargest(args[2]);
  int runs = benchfig::Sized(3, 1);
  for (const QString& a : args)
    if (a.startsWith("--runs=")) runs = std::max(1, a.mid(7).toInt());

  PictureGridFigure("repaint 500 x 500 picture cells", runs, true);
  if (!benchfig::Smoke()) {
    PictureGridFigure("repaint 500 x 500 picture cells, picture missing", runs, false);
    PictureGridFigure("repaint 500 x 500 picture cells, each its own missing file", runs, false, true);
    TextGridFigure("repaint 500 x 500 text cells of 255 control bytes", runs);
  }

  const double fewer = DistinctPicturesFigure(200, runs);
  const double more = DistinctPicturesFigure(300, runs);
  std::printf("%-62s %10.2f\n", "300 / 200 distinct pictures",
              benchfig::Ratio(more, fewer, "300 / 200 distinct pictures"));
  const int textBytes = benchfig::Sized(1 << 20, 1 << 13);
  LongTextInCodeFigure(benchfig::Smoke() ? "first paint, 8 KB cell text of <C2> tags set in code"
                                         : "first paint, 1 MB cell text of <C2> tags set in code",
                       runs, QString("<C2>").repeated(textBytes / 4));
  LongTextInCodeFigure(benchfig::Smoke() ? "first paint, 8 KB cell text of letters set in code"
                                         : "first paint, 1 MB cell text of letters set in code",
                       runs, QString(textBytes, QChar('W')));

  for (const int n : benchfig::Sized<std::vector<int>>({20000, 100000, 320000}, {2000})) {
    const std::string label = "layout file, " + std::to_string(n) + " keys in the grid object";
    LayoutFigure(label.c_str(), runs, SmallLayout(ManyKeys(n), ""));
  }
  LayoutFigure(benchfig::Smoke() ? "layout file, 8 KB cell text of <C2> tags" : "layout file, 1 MB cell text of <C2> tags",
               runs, SmallLayout("", Repeat("<C2>", benchfig::Sized(262144, 2048))));

  for (const int n : benchfig::Sized<std::vector<int>>({100000, 320000}, {1000})) {
    const std::string text = "{\"v_module\":\"F\"," + ManyKeys(n) + "\"qalpr_item\":[]}";
    const std::string label = "template, " + std::to_string(n) + " keys in one object";
    Figure(label.c_str(), runs, [&] {
      TprintScene scene(QStringLiteral("F"), 210, 297);
      try {
        LoadSceneText(scene, text, QStringLiteral("F"), QString());
      } catch (const std::exception&) {
      }
    });
  }
  return benchfig::Finish();
}
