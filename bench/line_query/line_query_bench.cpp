// The five-year outbound line query on the seeded benchmark database: the page's own
// search filling its grid, the process's resident size before the page, after the
// first search and after the hundredth (the same search repeated must not make the
// process grow), scrolling the filled grid, the statement stepped to its end, and in
// the sqlite3 command-line tool the page's statement beside the same query as
// "SELECT *".
//
//   bench_line_query [--scale=F] [--dir=FOLDER] [--runs=N]
//
// Goal: about 667,000 rows shown with the process under 600 MB resident, and the
// resident size after the hundredth search within 1 % of after the first.
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>

#include "bench/stock/bench_figures.h"
#include "common/datefmt.h"
#include "bills/linequery/line_query_logic.h"
#include "bills/linequery/line_query_page.h"
#include "bills/lists/bill_list_logic.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/tsysmain.h"
#include "platform/memory_tuning.h"
#include "prompt/prompt.h"

using namespace bills;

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
  settings.xsort = QStringLiteral("desc");
  QTemporaryDir scratch;
  SetGridLayoutFile(QDir(scratch.path()).filePath(QStringLiteral("gridset.ini")));
  ScriptedPrompt prompt;
  const QDate last = opt.lastDay, first = BenchFirstDay(opt);
  const WindowContext ctx{db, settings, nullptr, nullptr, [last] { return last; }};

  const double rssBefore = benchfig::ResidentMB();
  Tf_cklists page(nullptr, ctx);
  page.resize(1250, 750);
  page.show();  // the first search: the last 30 days
  QCoreApplication::processEvents();
  page.dates->setDate(first);
  page.datee->setDate(last);
  const double firstFill = benchfig::Millis([&] { page.btn_searchClick(); });
  QCoreApplication::processEvents();
  const double rssAfter = benchfig::ResidentMB();
  const long long rows = page.grid->RowCount();
  if (!prompt.shown.empty() || rows == 0) {
    std::fprintf(stderr, "the search failed or found nothing\n");
    return 1;
  }
  // Ninety-nine more of the same search, the median of them timed.
  constexpr int kSearches = 100;
  std::vector<double> times;
  for (int i = 1; i < kSearches; ++i) times.push_back(benchfig::Millis([&] { page.btn_searchClick(); }));
  QCoreApplication::processEvents();
  const double fill = benchfig::Median(times);
  const double rssRefilled = benchfig::ResidentMB();

  // Scrolling: a page down at a time through the grid, each page painted.
  QTableView* view = page.grid->View();
  QScrollBar* bar = view->verticalScrollBar();
  const int steps = 300;
  const int stride = std::max(1, bar->maximum() / steps);
  bar->setValue(0);
  const double scroll = benchfig::Millis([&] {
    for (int i = 0; i < steps; ++i) {
      bar->setValue(std::min(bar->maximum(), i * stride));
      view->viewport()->repaint();
    }
  });

  LineQuery q;
  q.side = QStringLiteral("ck");
  q.from = first;
  q.to = last;
  q.columns = page.ShownColumns();
  q.xsort = settings.xsort;
  const double statement = benchfig::MedianMillis(o.runs, [&] {
    auto st = LineQueryStatement(db, q);
    const int n = st->getColumnCount();
    while (st->executeStep())
      for (int i = 0; i < n; ++i) (void)st->getColumn(i).getText();
  });
  const std::string sql = LineSql(q, SqlAllowList::StockLines(db));
  const std::vector<std::pair<std::string, std::string>> params{
      {":side", "ck"}, {":from", DateText(first).toStdString()}, {":to", common::EndOfRangeBound(last).toStdString()}};
  const double narrowTool = benchfig::ToolMillis(path, {sql, params}, 1, o.runs, scratch.path());
  const std::string everyColumn = "SELECT *" + sql.substr(sql.find(" FROM "));
  const double starTool = benchfig::ToolMillis(path, {everyColumn, params}, 1, o.runs, scratch.path());

  std::printf("\nfive-year outbound lines %s .. %s: %lld rows, %d shown columns\n",
              first.toString(Qt::ISODate).toLocal8Bit().constData(),
              last.toString(Qt::ISODate).toLocal8Bit().constData(), rows, static_cast<int>(q.columns.size()));
  // The growth is a difference of checked figures and may well be zero or less.
  std::printf("resident: %.0f MB before the page, %.1f MB after 1 five-year search, %.1f MB after %d (%+.2f %%, "
              "%+.2f MB a search; goal: within 1 %%)\n",
              benchfig::Checked(rssBefore, "resident before"), benchfig::Checked(rssAfter, "resident after a search"),
              benchfig::Checked(rssRefilled, "resident after the searches"), kSearches,
              (rssRefilled - rssAfter) / rssAfter * 100, (rssRefilled - rssAfter) / (kSearches - 1));
  std::printf("first search %.0f ms; median search (statement and grid) %.0f ms; statement alone %.0f ms\n",
              benchfig::Checked(firstFill, "first search"), benchfig::Checked(fill, "median search"),
              benchfig::Checked(statement, "statement"));
  std::printf("sqlite3: the page's statement %.0f ms, the same as SELECT * %.0f ms\n",
              benchfig::Checked(narrowTool, "sqlite3, the page's statement"),
              benchfig::Checked(starTool, "sqlite3, SELECT *"));
  std::printf("scrolling: %d pages painted, %.2f ms per page\n", steps, benchfig::Checked(scroll / steps, "scrolling"));
  std::printf("goal: under 600 MB resident with the five years shown, and no growth from repeating the search\n");
  return benchfig::Finish();
}
