// Exports a product list of 1,000,000 rows (nine columns, as a price list has) from
// the list grid to .xlsx, through the same path as the page's "导出Excel", and prints:
// - the longest time the window's thread was away from its events (from the click to
//   the end), which is what the user feels as a frozen window;
// - the whole export's time and the file's size;
// - with "取消" pressed two seconds into the writing: the time from the press to the
//   end of the export, and the files left in the folder (none expected);
// - the time to refuse a list one row over what .xlsx holds.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/bench_timing.h"
#include "core/export/export_grid.h"
#include "core/grid/grid_model.h"
#include "prompt/prompt.h"

namespace {

// Hears the export's steps as the real dialog would, and notes the longest stretch
// between two of them (and from the start to the first, and from the last to the end).
struct Watch {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0, cancelAt = -1, pressedAt = -1;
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
  bool Cancelled() override {
    if (w_.cancelAt >= 0 && w_.pressedAt < 0 && w_.clock.elapsed() >= w_.cancelAt) w_.pressedAt = w_.clock.elapsed();
    return w_.pressedAt >= 0;
  }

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
  qint64 pressToEndMs = -1;
  qint64 rowsDoneMs = 0;
  int steps = 0;
  QStringList left;
  QStringList messages;
  qint64 fileBytes = 0;
};

Run Export(QTableView& grid, const QString& path, qint64 cancelAfterMs) {
  BenchPrompt prompt;
  Watch w;
  prompt.watch = &w;
  prompt.files = {path};
  w.cancelAt = cancelAfterMs;
  Run r;
  w.clock.start();
  ExportGridToExcel(&grid, QStringLiteral("商品数据导出"));
  const qint64 end = w.clock.elapsed();
  w.Beat();
  r.totalMs = double(w.clock.nsecsElapsed()) / 1e6;  // a refusal takes less than a millisecond
  r.longestAwayMs = w.longest;
  r.pressToEndMs = w.pressedAt >= 0 ? end - w.pressedAt : -1;
  r.steps = w.steps;
  r.rowsDoneMs = w.rowsDoneAt;
  r.left = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
  r.messages = prompt.Messages();
  r.fileBytes = QFileInfo(path).size();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int kRows = benchfig::Sized(1000000, 20000);
  GridModel model;
  Fill(model, kRows);
  QTableView grid;
  grid.setModel(&model);
  std::printf("bench_export: %d products x 9 columns, resident %.0f MB\n", kRows,
              benchfig::Checked(benchfig::ResidentMB(), "resident"));

  QTemporaryDir dir;
  const Run full = Export(grid, dir.filePath(QStringLiteral("full.xlsx")), -1);
  std::printf("full export .xlsx:      %.0f ms (rows written by %lld ms, then the file is packed), %.1f MB, "
              "longest stretch between two progress steps %lld ms (%d steps)%s\n",
              benchfig::Checked(full.totalMs, "the full export's time"), full.rowsDoneMs,
              benchfig::Checked(double(full.fileBytes) / 1e6, "the file's size"), full.longestAwayMs, full.steps,
              full.messages.isEmpty() ? "" : qPrintable(QStringLiteral(", said: ") + full.messages.join(u'|')));
  QFile::remove(dir.filePath(QStringLiteral("full.xlsx")));

  // Once while the rows are written, once while the finished sheet is packed.
  benchfig::Checked(full.totalMs, "the full export's time");
  const qint64 inRows = benchfig::Sized(qint64(2000), std::max<qint64>(1, full.rowsDoneMs / 2));
  for (qint64 after : {inRows, qint64(full.rowsDoneMs + (qint64(full.totalMs) - full.rowsDoneMs) / 2)}) {
    const Run cut = Export(grid, dir.filePath(QStringLiteral("cut.xlsx")), after);
    std::printf("取消 %lld ms in:         press to end %lld ms, longest stretch %lld ms, files left: %lld%s\n",
                after, cut.pressToEndMs, cut.longestAwayMs, qint64(cut.left.size()),
                cut.left.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + cut.left.join(u' ') + QStringLiteral(")")));
    QFile::remove(dir.filePath(QStringLiteral("cut.xlsx")));
  }

  Fill(model, 1048576);
  const Run over = Export(grid, dir.filePath(QStringLiteral("over.xlsx")), -1);
  std::printf("1,048,576 rows .xlsx:   refused after %.0f ms (%s), files left: %lld\n", over.totalMs,
              qPrintable(over.messages.join(u'|')), qint64(over.left.size()));
  benchfig::Checked(over.totalMs, "the refusal's time");
  return benchfig::Finish();
}
