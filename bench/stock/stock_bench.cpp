// The stock statistics on the seeded benchmark database: each period's statement
// stepped to its end, the page filling its grid, and the same SQL in the sqlite3
// command-line tool; "this month" also in the engine-side strftime form it replaces.
//
//   bench_stock [--scale=F] [--dir=FOLDER] [--runs=N]
//
// Goals: all time within 1.2 x the tool, the grid filled within 2 x; this month
// under 0.1 s.
#include <QApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>

#include "bench/stock/bench_figures.h"
#include "bills/stock/stock_logic.h"
#include "bills/stock/tf_kucun.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "platform/memory_tuning.h"

using namespace bills;

namespace {

long long StepAll(SQLite::Statement& st) {
  long long rows = 0;
  const int n = st.getColumnCount();
  while (st.executeStep()) {
    ++rows;
    for (int i = 0; i < n; ++i) (void)st.getColumn(i).getText();
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const benchfig::Options o = benchfig::ParseOptions(argc, argv, QStringLiteral(TARVEX_BENCH_DEFAULT_DIR));
  BenchDbOptions opt;
  const QString path = benchfig::Database(o, &opt);

  Db db;
  Tsysmain settings;
  if (!benchfig::OpenWithSettings(db, path, settings)) return 1;
  QTemporaryDir scratch;
  SetGridLayoutFile(QDir(scratch.path()).filePath(QStringLiteral("gridset.ini")));
  ScriptedPrompt prompt;
  const QDate today = opt.lastDay;
  const WindowContext ctx{db, settings, nullptr, nullptr, [today] { return today; }};
  Tf_kucun page(nullptr, ctx);
  page.show();
  QCoreApplication::processEvents();

  const TFieldConfigArray stitles = ReadFieldConfig(settings.setjson, "stitles");
  const SqlAllowList allowed = SqlAllowList::StockLines(db);
  std::printf("\nmedians of %d runs in ms; today is %s\n", o.runs, today.toString(Qt::ISODate).toLocal8Bit().constData());
  std::printf("%-22s %7s %9s %10s %6s %9s %6s\n", "period", "rows", "sqlite3", "statement", "x", "fill", "x");
  for (StatPeriod period : {StatPeriod::All, StatPeriod::ThisMonth, StatPeriod::Today, StatPeriod::LastYear}) {
    long long rows = 0;
    const double statement = benchfig::MedianMillis(o.runs, [&] {
      auto st = StockQuery(db, stitles, period, today);
      rows = StepAll(*st);
    });
    const double fill = benchfig::MedianMillis(o.runs, [&] { page.RunStockStatistic(period); });
    if (!prompt.shown.empty() || page.grid_kucun->RowCount() != rows) {
      std::fprintf(stderr, "the page did not show the statement's rows\n");
      return 1;
    }
    const DayBounds b = PeriodBounds(period, today);
    benchfig::ToolStatement tool{StockSql(StockKeys(stitles), allowed, b.Bounded()), {}};
    if (b.Bounded()) tool.params = {{":from", b.from.toStdString()}, {":to", b.to.toStdString()}};
    const int repeat = std::clamp(static_cast<int>(400.0 / std::max(statement, 0.05)), 1, 200);
    const double inTool = benchfig::ToolMillis(path, tool, repeat, o.runs, scratch.path());
    std::printf("%-22s %7lld %9.2f %10.2f %6.2f %9.2f %6.2f\n", StockPeriodCaption(period).toLocal8Bit().constData(),
                rows, benchfig::Checked(inTool, "sqlite3"), benchfig::Checked(statement, "statement"),
                benchfig::Ratio(statement, inTool, "statement against sqlite3"), benchfig::Checked(fill, "fill"),
                benchfig::Ratio(fill, inTool, "fill against sqlite3"));
  }

  // The form the bound range replaces: the month compared on the engine's side.
  const std::string keys = StockSql(StockKeys(stitles), allowed, false);
  const std::string engineSide =
      keys.substr(0, keys.find(" GROUP BY ")) + " WHERE strftime('%Y-%m', f_date) = :month" +
      keys.substr(keys.find(" GROUP BY "));
  const double strf = benchfig::MedianMillis(o.runs, [&] {
    SQLite::Statement st(db.raw(), engineSide);
    st.bind(":month", today.toString(QStringLiteral("yyyy-MM")).toStdString());
    StepAll(st);
  });
  std::printf("\nthis month as strftime(f_date) = month: %.2f ms (statement above: bound day range)\n",
              benchfig::Checked(strf, "strftime statement"));
  std::printf("goals: all time statement within 1.2 x sqlite3, fill within 2 x; this month under 100 ms\n");
  return benchfig::Finish();
}
