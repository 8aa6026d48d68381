// Exports a product list of 1,000,000 rows (nine columns, as a price list has) from
// the list grid to .xlsx, through the same path as the page's "导出Excel", and prints:
// - the longest time the window's thread was away from its events (from the click to
//   the end), which is what the user feels as a frozen window;
// - the whole export's time and the file's size;
// - "取消" clicked in the real progress dialog at ten random moments of the export,
//   through the window system (XTest on a private Xvfb display): the time from each
//   click to the dialog's close, the stage it came in (rows being written, or the file
//   being packed), whether it was ignored, and the files left in the folder (none
//   expected); skipped, saying so, where Xvfb or libXtst is missing;
// - the time to refuse a list one row over what .xlsx holds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

#include "bench/bench_timing.h"
#include "core/export/export_grid.h"
#include "core/grid/grid_model.h"
#include "progress_driver.h"
#include "prompt/prompt.h"
#include "platform/memory_tuning.h"

namespace {

// Hears the export's steps as the real dialog would, and notes the longest stretch
// between two of them (and from the start to the first, and from the last to the end).
struct Watch {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  // When the child last reported rows written: the report before its last, which
  // is its end.
  qint64 done = 0, changedAt = 0, rowsDoneAt = 0;
  int steps = 0;
  void Beat() {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  }
};

class WatchedProgress : public WorkProgress {
 public:
  explicit WatchedProgress(Watch& w) : w_(w) {}
  void Begin(Stage, qint64) override { w_.Beat(); }
  void Step(qint64 done) override {
    w_.Beat();
    if (done != w_.done) {
      w_.done = done;
      w_.rowsDoneAt = w_.changedAt;
      w_.changedAt = w_.clock.elapsed();
    }
    ++w_.steps;
    QCoreApplication::processEvents();
  }
  bool Cancelled() override { return false; }

 private:
  Watch& w_;
};

class BenchPrompt : public ScriptedPrompt {
 public:
  Watch* watch = nullptr;
  std::unique_ptr<WorkProgress> Progress(const QString&) override { return std::make_unique<WatchedProgress>(*watch); }
};

void Fill(GridModel& model, int rows) {
  std::vector<GridColumn> columns;
  const char* names[] = {"s_spname", "s_rkprice", "s_cbprice", "s_ckprice", "s_txt1",
                         "s_txt2",   "s_txt3",    "s_txt4",    "s_txt5"};
  const char* captions[] = {"商品名称", "入库单价", "成本单价", "出库单价", "规格", "单位", "产地", "条码", "备注"};
  std::vector<std::string> fields;
  for (int c = 0; c < 9; ++c) {
    columns.push_back({QString::fromLatin1(names[c]), QString::fromUtf8(captions[c])});
    fields.emplace_back(names[c]);
  }
  model.SetColumns(columns);
  GridRows data;
  data.reserve(size_t(rows));
  GridRowBuilder b;
  for (int i = 0; i < rows; ++i) {
    b.Begin();
    b.Add("商品" + std::to_string(i));
    b.Add(std::to_string(10 + i % 90) + ".50");
    b.Add(std::to_string(8 + i % 70));
    b.Add(std::to_string(15 + i % 95));
    b.Add("规格" + std::to_string(i % 40));
    b.Add("个");
    b.Add("产地" + std::to_string(i % 12));
    b.Add("6901234" + std::to_string(i));
    b.Add("备注");
    data.Append(b);
  }
  model.SetRows(fields, std::move(data));
}

struct Run {
  double totalMs = 0;
  qint64 longestAwayMs = 0;
  qint64 rowsDoneMs = 0;
  int steps = 0;
  QStringList left;
  QStringList messages;
  qint64 fileBytes = 0;
};

Run Export(QTableView& grid, const QString& path) {
  BenchPrompt prompt;
  Watch w;
  prompt.watch = &w;
  prompt.files = {path};
  Run r;
  w.clock.start();
  ExportGridToExcel(&grid, QStringLiteral("商品数据导出"));
  w.Beat();
  r.totalMs = double(w.clock.nsecsElapsed()) / 1e6;  // a refusal takes less than a millisecond
  r.longestAwayMs = w.longest;
  r.steps = w.steps;
  r.rowsDoneMs = w.rowsDoneAt;
  r.left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  r.messages = prompt.Messages();
  r.fileBytes = QFileInfo(path).size();
  return r;
}

// Exports of the list, each with "取消" clicked at a random moment between the
// dialog's showing and the export's end (as long as the full one took), until ten
// clicks were given: an export that ends before its moment has no click.
void ClickTen(xsession::Display& x, QTableView& grid, const QString& path, double fullMs) {
  constexpr qint64 kShown = 500;  // the dialog shows after about half a second
  std::mt19937 random(20261215);
  // Up to nine tenths of the full export's time: on a loaded machine one export may be
  // quicker than another, and a moment past its end gives no click.
  std::uniform_int_distribution<qint64> moment(kShown, std::max<qint64>(kShown, qint64(fullMs * 0.9)));
  std::vector<double> times;
  int ignored = 0, notGiven = 0;
  qint64 filesLeft = 0, worst = 0;
  for (int i = 0; i < 30 && times.size() < 10; ++i) {
    const qint64 at = moment(random);
    xsession::RealProgressPrompt prompt;
    prompt.files = {path};
    QElapsedTimer clock;
    xsession::CancelDriver driver(
        x, {xsession::CancelDriver::Input::Click, xsession::CancelDriver::Freeze::No,
            [&](const QProgressDialog&) { return clock.elapsed() >= at; }});
    clock.start();
    driver.Start();
    ExportGridToExcel(&grid, QStringLiteral("商品数据导出"));
    const QStringList left =
        QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& f : left) QFile::remove(QFileInfo(path).absoluteDir().filePath(f));
    const char* stage = driver.ValueAtInput() >= driver.MaximumAtInput() - 1 ? "packing" : "rows";
    if (!driver.Sent()) {
      ++notGiven;
      std::printf("取消 at %5lld ms:        none given, the export ended first\n", at);
      continue;
    }
    filesLeft += left.size();
    const bool taken = driver.ClosedByCancel() && left.isEmpty();
    if (!taken) ++ignored;
    times.push_back(driver.InputToCloseMs());
    worst = std::max(worst, driver.InputToClose());
    std::printf("取消 at %5lld ms (%-7s): click to close %4lld ms%s, files left: %lld\n", driver.SentAt(), stage,
                driver.InputToClose(), taken ? "" : " IGNORED (the dialog closed as the work ended)",
                qint64(left.size()));
  }
  if (times.empty()) {
    std::printf("取消 through the window system: no click given (%d exports ended first)\n", notGiven);
    return;
  }
  std::printf("取消 through the window system, %zu clicks: click to close median %.1f ms, longest %lld ms, "
              "ignored %d, files left %lld\n",
              times.size(), benchfig::Checked(benchfig::Median(times), "click to close"), worst, ignored, filesLeft);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  // The clicks need a window system: a display of the benchmark's own.
  QString why;
  const std::unique_ptr<xsession::Display> x = xsession::Display::Start(&why);
  if (!x && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int kRows = benchfig::Sized(1000000, 20000);
  GridModel model;
  Fill(model, kRows);
  QTableView grid;
  grid.setModel(&model);
  std::printf("bench_export: %d products x 9 columns, resident %.0f MB\n", kRows,
              benchfig::Checked(benchfig::ResidentMB(), "resident"));

  QTemporaryDir dir;
  const Run full = Export(grid, dir.filePath(QStringLiteral("full.xlsx")));
  std::printf("full export .xlsx:      %.0f ms (rows written by %lld ms, then the file is packed), %.1f MB, "
              "longest stretch between two progress steps %lld ms (%d steps)%s\n",
              benchfig::Checked(full.totalMs, "the full export's time"), full.rowsDoneMs,
              benchfig::Checked(double(full.fileBytes) / 1e6, "the file's size"), full.longestAwayMs, full.steps,
              full.messages.isEmpty() ? "" : qPrintable(QStringLiteral(", said: ") + full.messages.join(u'|')));
  QFile::remove(dir.filePath(QStringLiteral("full.xlsx")));

  benchfig::Checked(full.totalMs, "the full export's time");
  if (x) {
    ClickTen(*x, grid, dir.filePath(QStringLiteral("cut.xlsx")), full.totalMs);
  } else {
    std::printf("取消 through the window system: skipped, %s\n", qPrintable(why));
  }

  Fill(model, 1048576);
  const Run over = Export(grid, dir.filePath(QStringLiteral("over.xlsx")));
  std::printf("1,048,576 rows .xlsx:   refused after %.0f ms (%s), files left: %lld\n", over.totalMs,
              qPrintable(over.messages.join(u'|')), qint64(over.left.size()));
  benchfig::Checked(over.totalMs, "the refusal's time");
  return benchfig::Finish();
}
