// The account-book statistic grouped by month over all five years of the first set's
// entries in the seeded database (200,000 entries in three sets at full size):
//   statement  the statement the page builds, stepped to its end, every cell read;
//   page       the page's own run: the statement and its rows into the grid;
//   sqlite3    the same statement and parameters in the command-line tool (a process
//              running it R times less one running "SELECT 1" as often, over R).
// Goal: the page within 1.2 times the tool.
//
//   bench_ledger_stats [--scale=F] [--dir=FOLDER] [--runs=N]
#include <SQLiteCpp/SQLiteCpp.h>

#include <QApplication>
#include <QDateEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/gen/bench_db.h"
#include "bench/stock/bench_figures.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "prompt/prompt.h"
#include "ledger/sets/account_sets.h"
#include "ledger/stats/tf_jzbtongji.h"
#include "platform/memory_tuning.h"

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  const benchfig::Options o = benchfig::ParseOptions(argc, argv, QStringLiteral(TARVEX_BENCH_DEFAULT_DIR));
  QApplication app(argc, argv);
  BenchDbOptions opt;
  const QString path = benchfig::Database(o, &opt);

  Db db;
  Tsysmain settings;
  if (!benchfig::OpenWithSettings(db, path, settings)) return 1;
  std::vector<TZhangtaoConfig> sets = ReadAccountSets(db);
  OpenAccountSet(settings, sets, U(kBenchAccountSets[0]));
  ScriptedPrompt prompt;
  const QDate last = opt.lastDay;
  WindowContext ctx{db, settings, nullptr, nullptr, [last] { return last; }};
  Tf_jzbtongji page(nullptr, ctx);
  page.show();
  QCoreApplication::processEvents();
  page.dates->setDate(BenchFirstDay(opt));
  page.datee->setDate(last);

  const QStringList items = {QString::fromLatin1(kMonthOfDate) + U(" - 年月")};
  const stats::GroupQuery q = page.Logic().BuildGroupQuery(items, {}, QString(), page.dates->date(), page.datee->date());
  long long rows = 0;
  const double statement = benchfig::MedianMillis(o.runs, [&] {
    SQLite::Statement st(db.raw(), q.sql);
    for (size_t i = 0; i < q.params.size(); ++i) st.bind(static_cast<int>(i) + 1, q.params[i]);
    rows = 0;
    while (st.executeStep()) {
      for (int c = 0; c < st.getColumnCount(); ++c) (void)st.getColumn(c).getText();
      ++rows;
    }
  });
  const double pageMs = benchfig::MedianMillis(o.runs, [&] { page.ApplyGroupQuery(items, QString()); });
  if (!prompt.shown.empty()) {
    std::fprintf(stderr, "the page showed: %s\n", prompt.shown.back().text.toLocal8Bit().constData());
    return 1;
  }
  if (page.Grid()->RowCount() != rows) {
    std::fprintf(stderr, "the grid holds %d rows, the statement gives %lld\n", page.Grid()->RowCount(), rows);
    return 1;
  }

  benchfig::ToolStatement tool{q.sql, {}};
  for (size_t i = 0; i < q.params.size(); ++i) tool.params.push_back({"?" + std::to_string(i + 1), q.params[i]});
  QTemporaryDir scratch;
  const double toolMs = benchfig::ToolMillis(path, tool, 10, o.runs, scratch.path());

  std::printf("\nset %s, %s .. %s by month: %lld rows; medians in ms; goal: page within 1.2x the tool\n",
              kBenchAccountSets[0], page.dates->date().toString(Qt::ISODate).toLatin1().constData(),
              last.toString(Qt::ISODate).toLatin1().constData(), rows);
  std::printf("%9s %10s %9s %10s\n", "sqlite3", "statement", "page", "page/tool");
  std::printf("%9.3f %10.3f %9.3f %10.2f\n", benchfig::Checked(toolMs, "sqlite3"), benchfig::Checked(statement, "statement"),
              benchfig::Checked(pageMs, "page"), benchfig::Ratio(pageMs, toolMs, "page against sqlite3"));
  return benchfig::Finish();
}
