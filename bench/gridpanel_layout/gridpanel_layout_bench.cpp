// The grid panel's layout file at the largest grid it accepts, and the hostile files
// that used to freeze it. Each figure is the median of several runs of: read the
// file, lay the grid out and repaint it (the setup a paint event runs).
//
//   bench_gridpanel_layout [--runs=N]       picture-cell repaints (one picture, 200 and 300
//                                           distinct ones; 40 x 30 grids of 200, 300 and
//                                           1,200 distinct 512 x 512 pictures and of 200
//                                           distinct 4000 x 3000 photos, and the peak size
//                                           of three photo grids), the first paint of a
//                                           1 MB cell text set in code and of 9 cells
//                                           sharing one, hostile layout files and templates
//   bench_gridpanel_layout photos [--runs=N]  the 40 x 30 picture grids and the shared text only
//   bench_gridpanel_layout save FOLDER [full|worst]  one save of a 500 x 500 grid, for
//                                              /usr/bin/time -v; full: every cell a 255-byte
//                                              text of <C2> tags; worst: every text of every
//                                              cell at its width in control bytes, the
//                                              fullest file the writer makes
//   bench_gridpanel_layout read FOLDER         one read, layout and repaint of that file, then
//                                              one more repaint; with READER_ONLY set, the
//                                              reader alone
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "gridpanel/grid/grid_panel.h"
#include "gridpanel/layout/layout_file.h"
#include "printlib/model/print_scene.h"
#include "printlib/model/template_io.h"
#include "platform/memory_tuning.h"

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

// Peak resident size of this process in MB, from the kernel's own figures.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return NAN;
}

// Starts the peak over from the present size (false where the kernel cannot).
bool ResetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  return bool(refs);
}

QByteArray BigEndian(quint32 v) {
  const char bytes[] = {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  return QByteArray(bytes, 4);
}

// The CRC of a PNG chunk (ISO 3309).
quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char b : bytes) {
    crc ^= quint8(b);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) std::abort();
}

// A comment of its own for a PNG (a text chunk right after the header chunk, 8 + 25
// bytes in) or a JPEG (right after the start marker): a file of its own with the same
// pixels.
QByteArray WithComment(const QByteArray& encoded, const QByteArray& note) {
  if (encoded.startsWith("\x89PNG")) {
    const QByteArray chunk = "tEXtComment" + QByteArray(1, '\0') + note;
    return encoded.left(33) + BigEndian(quint32(chunk.size() - 4)) + chunk + BigEndian(Crc32(chunk)) + encoded.mid(33);
  }
  QByteArray comment("\xFF\xFE", 2);
  comment += char((note.size() + 2) >> 8);
  comment += char((note.size() + 2) & 0xFF);
  comment += note;
  return encoded.left(2) + comment + encoded.mid(2);
}

// A folder of pictures: p0, p1, ... (512 x 512, PNGs; JPEGs in the smoke run, which
// decode faster) and photos ph0.jpg, ph1.jpg, ... (4000 x 3000 JPEGs). Each file is a
// picture of its own to the grid; they share a few sets of pixels between them
// (encoding takes long), each file told apart by a comment of its own.
struct PictureFolder {
  QTemporaryDir dir;
  const char* format = benchfig::Sized("png", "jpg");

  QString Pattern() const { return QStringLiteral("p%1.") + QLatin1String(format); }
  // n files of kinds distinct sets of w x h pixels, named pattern.
  void Make(int n, int kinds, int w, int h, const char* as, const QString& pattern) {
    std::vector<QByteArray> sets;
    for (int k = 0; k < kinds; ++k) {
      QImage pic(w, h, QImage::Format_RGB32);
      pic.fill(QColor::fromRgb((k * 37) % 256, (k * 11) % 256, k * 30));
      for (int y = 0; y < h; y += 64)
        for (int x = 0; x < w; ++x) pic.setPixel(x, (y + k) % h, qRgb(x % 256, 255 - x % 256, k * 30));
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      if (!pic.save(&out, as, 80)) std::abort();
      sets.push_back(out.data());
    }
    for (int i = 0; i < n; ++i)
      Write(dir.filePath(pattern.arg(i)), WithComment(sets[size_t(i % kinds)], "picture " + QByteArray::number(i)));
  }
  void Pictures(int n) { Make(n, 8, 512, 512, format, Pattern()); }
  void Photos(int n) { Make(n, benchfig::Sized(4, 2), 4000, 3000, "jpg", QStringLiteral("ph%1.jpg")); }
};

// A grid of cols x rows picture cells, size w x h, naming the pictures pattern.arg(k)
// for k = 0 .. n - 1 in turn; set up and painted once.
std::unique_ptr<Form> PictureGrid(const QString& folder, int cols, int rows, int w, int h, const QString& pattern,
                                  int n) {
  auto f = std::make_unique<Form>(folder);
  f->form.resize(w, h);
  f->grid->setGeometry(0, 0, w, h);
  f->grid->SetRowCount(rows);
  f->grid->SetColCount(cols);
  f->Show();
  for (int r = 0; r < rows; ++r)
    for (int c = 1; c <= cols; ++c) {
      TCell& cell = f->grid->Model().cells.At(r, c);
      cell.DispType = kDispImage;
      cell.str = pattern.arg((r * cols + c - 1) % n);
    }
  f->grid->repaint();
  return f;
}

// 40 x 30 grids naming 200, 300 and 1,200 distinct 512 x 512 pictures and 200 distinct
// 4000 x 3000 photos: the time of one repaint once set up (a hover repaints), and how
// each compares with the 200 pictures'. Goal: each within 1.5 times. Then three photo
// grids of different sizes in one process: the peak resident size from before the
// first picture grid was made. Goal: under 400 MB. False when the peak misses its goal.
bool PhotoGridsFigures(int runs) {
  PictureFolder folder;
  const int photos = 200;
  QElapsedTimer made;
  made.start();
  folder.Pictures(1200);
  const qint64 pictures = made.restart();
  folder.Photos(photos);
  std::printf("(pictures made in %lld ms, photos in %lld ms)\n", static_cast<long long>(pictures),
              static_cast<long long>(made.elapsed()));
  const bool peakReset = ResetPeak();
  const double before = benchfig::ResidentMB();
  const struct {
    int n;
    QString pattern;
    const char* what;
  } grids[] = {{200, folder.Pattern(), "512 x 512 pictures"},
               {300, folder.Pattern(), "512 x 512 pictures"},
               {1200, folder.Pattern(), "512 x 512 pictures"},
               {photos, QStringLiteral("ph%1.jpg"), "4000 x 3000 photos"}};
  // Made and painted once each, then repainted in turns, so that whatever else the
  // machine does weighs on each alike.
  std::vector<std::unique_ptr<Form>> forms;
  std::vector<double> firstPaints;
  for (const auto& g : grids)
    firstPaints.push_back(benchfig::Millis(
        [&] { forms.push_back(PictureGrid(folder.dir.path(), 40, 30, 1000, 800, g.pattern, g.n)); }));
  std::vector<std::vector<double>> times(forms.size());
  for (int run = 0; run < std::max(runs, 15); ++run)
    for (size_t k = 0; k < forms.size(); ++k) times[k].push_back(benchfig::Millis([&] { forms[k]->grid->repaint(); }));
  double floor = 0;
  for (size_t k = 0; k < forms.size(); ++k) {
    const std::string label =
        "repaint 40 x 30 picture cells, " + std::to_string(grids[k].n) + " distinct " + grids[k].what;
    const double ms = benchfig::Checked(Median(times[k]), label);
    std::printf("%-62s %10.1f ms\n", label.c_str(), ms);
    std::printf("  first paint %.0f ms\n", benchfig::Checked(firstPaints[k], label + " first paint"));
    if (k == 0) {
      floor = ms;
      continue;
    }
    std::printf("%-62s %10.2f\n", "  ratio to 200 pictures (goal: at most 1.5)", benchfig::Ratio(ms, floor, label.c_str()));
  }
  std::fflush(stdout);
  forms.clear();
  std::vector<std::unique_ptr<Form>> three;
  const QSize sizes[] = {{1000, 800}, {1200, 900}, {800, 600}};
  for (const QSize& s : sizes) three.push_back(PictureGrid(folder.dir.path(), 40, 30, s.width(), s.height(), "ph%1.jpg", photos));
  for (auto& f : three) f->grid->repaint();
  const double peak = benchfig::Checked(PeakMB(), "peak resident size");
  std::printf("%-62s %10.0f MB (resident %.0f MB before the grids%s)\n",
              "peak, three grids of 200 distinct photos (goal: under 400 MB)", peak, benchfig::Checked(before, "resident size"),
              peakReset ? "" : "; peak not reset: it counts the pictures' making");
  if (peak >= 400) std::printf("GOAL MISSED: three photo grids peak at %.0f MB\n", peak);
  std::fflush(stdout);
  return peak < 400;
}

// The first paint of 9 cells given one shared text of a megabyte in code, beside 9
// cells given short texts of their own. Goal: within 2 times.
void SharedTextFigures(int runs) {
  QTemporaryDir dir;
  const QString shared(benchfig::Sized(1 << 20, 1 << 16), QChar('W'));
  double figures[2] = {};
  for (int k = 0; k < 2; ++k) {
    Form f(dir.path());
    f.grid->SetRowCount(3);
    f.grid->SetColCount(3);
    f.Show();
    const char* what = k == 0 ? "first paint, 9 cells of short texts of their own"
                              : (benchfig::Smoke() ? "first paint, 9 cells sharing one 64 KB text"
                                                   : "first paint, 9 cells sharing one 1 MB text");
    const auto paint = [&](bool given) {
      for (int r = 0; r < 3; ++r)
        for (int c = 1; c <= 3; ++c) {
          TCell& cell = f.grid->Model().cells.At(r, c);
          cell.str = given ? (k == 0 ? QStringLiteral("短文字 %1").arg(r * 3 + c) : shared) : QString();
        }
      f.grid->repaint();
    };
    // The fonts are loaded before either is timed.
    paint(true);
    std::vector<double> times;
    for (int i = 0; i < std::max(runs, 21); ++i) {
      paint(false);
      times.push_back(benchfig::Millis([&] { paint(true); }));
    }
    figures[k] = benchfig::Checked(Median(times), what);
    std::printf("%-62s %10.1f ms\n", what, figures[k]);
  }
  std::printf("%-62s %10.2f\n", "  ratio shared to short (goal: at most 2)",
              benchfig::Ratio(figures[1], figures[0], "shared text / short texts"));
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
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() >= 3 && args[1] == "save") return SaveLargest(args[2], args.size() >= 4 ? args[3] : QString());
  if (args.size() >= 3 && args[1] == "read") return ReadLargest(args[2]);
  int runs = benchfig::Sized(3, 1);
  for (const QString& a : args)
    if (a.startsWith("--runs=")) runs = std::max(1, a.mid(7).toInt());

  const bool peakMet = PhotoGridsFigures(runs);
  if (args.contains("photos")) {
    SharedTextFigures(runs);
    return peakMet ? benchfig::Finish() : 4;
  }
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
  SharedTextFigures(runs);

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
  if (!peakMet) return 4;
  return benchfig::Finish();
}
