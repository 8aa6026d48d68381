// Grouped statistics over the last 90 days of the seeded benchmark database: the
// statement alone (built by the statistics logic, stepped to its end) and the page's
// own run (statement and grid fill, page shown off screen), beside the same SQL in
// the sqlite3 command-line tool. Goal: the page's run under 100 ms.
//
//   bench_grouped [--scale=F] [--dir=FOLDER] [--runs=N] [Google Benchmark flags]
//
// The size comes from --scale or TARVEX_BENCH_SCALE (1.0: 100,000 bills with
// 1,000,000 lines over five years); the database is generated once into --dir or
// TARVEX_BENCH_DIR (default: bench/data in the build folder) and reused.
//
// The tool's figure: one process runs the statement R times (parameters bound with
// .parameter set, output to /dev/null), less a process that runs "SELECT 1;" R
// times, divided by R; the median of --runs processes.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/gen/bench_db.h"
#include "bench/stock/bench_figures.h"
#include "bills/stats/tf_tongji.h"
#include "core/data/db.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "platform/memory_tuning.h"

namespace {

struct Options {
  double scale = 1.0;
  QString dir = QStringLiteral(TARVEX_BENCH_DEFAULT_DIR);
  int runs = 7;
  BenchDbOptions opt;
  QString dbPath;
} g;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

struct Case {
  std::string name;
  bool inbound = false;
  QStringList items;
  QString keyword;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"ck month x customer", false, {QString::fromLatin1(kMonthOfDate), QStringLiteral("f_com")}, {}},
      {"ck customer", false, {QStringLiteral("f_com")}, {}},
      {"ck product", false, {QStringLiteral("s_spname")}, {}},
      {"ck customer x product", false, {QStringLiteral("f_com"), QStringLiteral("s_spname")}, {}},
      {"ck customer, keyword", false, {QStringLiteral("f_com")}, U(kBenchKeyword)},
      {"rk year x supplier", true, {QString::fromLatin1(kYearOfDate), QStringLiteral("f_com")}, {}},
  };
  return cases;
}

// The program's connection with both pages shown off screen, on the last 90 days.
struct Program {
  Db db;
  Tsysmain settings;
  ScriptedPrompt prompt;  // the pages' notices land here
  std::unique_ptr<Tf_cktongji> outbound;
  std::unique_ptr<Tf_rktongji> inbound;

  stats::TongjiPage& Page(bool in) {
    return in ? static_cast<stats::TongjiPage&>(*inbound) : static_cast<stats::TongjiPage&>(*outbound);
  }
};
std::unique_ptr<Program> g_program;

Program& TheProgram() {
  if (g_program) return *g_program;
  g_program = std::make_unique<Program>();
  Program& p = *g_program;
  std::string err;
  if (!p.db.Open(g.dbPath.toStdString(), &err)) Fail("cannot open " + g.dbPath.toStdString() + ": " + err);
  p.settings.setjson = ojson::parse(p.db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  const QDate today = g.opt.lastDay;
  const WindowContext ctx{p.db, p.settings, nullptr, nullptr, [today] { return today; }};
  p.outbound = std::make_unique<Tf_cktongji>(nullptr, ctx);
  p.inbound = std::make_unique<Tf_rktongji>(nullptr, ctx);
  p.outbound->show();
  p.inbound->show();
  QCoreApplication::processEvents();
  p.prompt.shown.clear();  // the notice that no setting was stored yet
  return p;
}

stats::GroupQuery Query(const Case& c) {
  stats::TongjiPage& page = TheProgram().Page(c.inbound);
  return page.Logic().BuildGroupQuery(c.items, {}, c.keyword, page.dates->date(), page.datee->date());
}

long long StepAll(SQLite::Database& d, const stats::GroupQuery& q) {
  SQLite::Statement st(d, q.sql);
  for (size_t i = 0; i < q.params.size(); ++i) st.bind(static_cast<int>(i) + 1, q.params[i]);
  long long rows = 0;
  while (st.executeStep()) {
    for (int c = 0; c < st.getColumnCount(); ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
    ++rows;
  }
  return rows;
}

void BM_Statement(benchmark::State& state) {
  const Case& c = Cases()[static_cast<size_t>(state.range(0))];
  long long rows = 0;
  for (auto _ : state) rows = StepAll(TheProgram().db.raw(), Query(c));
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_Page(benchmark::State& state) {
  const Case& c = Cases()[static_cast<size_t>(state.range(0))];
  stats::TongjiPage& page = TheProgram().Page(c.inbound);
  for (auto _ : state) page.ApplyGroupQuery(c.items, c.keyword);
  if (!TheProgram().prompt.shown.empty()) Fail("the page showed: " + TheProgram().prompt.shown.back().text.toStdString());
  state.counters["rows"] = page.Grid()->RowCount();
}

// ---- the command-line tool ----------------------------------------------------------

// Per statement in ms, or NAN when the tool is missing or sees other rows than we do.
double ToolMillis(const stats::GroupQuery& q, long long rows, const QString& scratch) {
  benchfig::ToolStatement st{q.sql, {}};
  for (size_t i = 0; i < q.params.size(); ++i) st.params.push_back({"?" + std::to_string(i + 1), q.params[i]});
  const long long toolRows = benchfig::ToolRows(g.dbPath, st, scratch);
  if (toolRows != rows) {
    std::fprintf(stderr, "sqlite3 gives %lld rows, we give %lld\n", toolRows, rows);
    return NAN;
  }
  return benchfig::ToolMillis(g.dbPath, st, 20, g.runs, scratch);
}

void ParseArgs(int& argc, char** argv) {
  const benchfig::Options o = benchfig::ParseOptions(argc, argv, g.dir, g.runs);
  g.scale = o.scale;
  g.dir = o.dir;
  g.runs = o.runs;
  g.opt = BenchDbOptions::Scaled(g.scale);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  ParseArgs(argc, argv);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  std::printf("database: %d bills, %lld lines (scale %g)\n", g.opt.bills, g.opt.lines, g.scale);
  std::string err;
  if (!EnsureBenchDatabase(g.dir, g.opt, &g.dbPath, &err)) Fail("cannot generate the database: " + err);
  // Absolute, so the command-line tool never reads the path as one of its options.
  g.dbPath = QFileInfo(g.dbPath).absoluteFilePath();
  TheProgram();

  for (size_t i = 0; i < Cases().size(); ++i) {
    const int arg = static_cast<int>(i);
    benchmark::RegisterBenchmark("Statement", BM_Statement)->Arg(arg)->Repetitions(g.runs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Page", BM_Page)->Arg(arg)->Repetitions(g.runs)->Unit(benchmark::kMillisecond);
  }
  benchfig::CheckedReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  QTemporaryDir scratch;
  const Program& p = TheProgram();
  std::printf("\n90 days %s .. %s; medians in ms; goal: page under 100 ms\n",
              p.outbound->dates->date().toString(Qt::ISODate).toLatin1().constData(),
              p.outbound->datee->date().toString(Qt::ISODate).toLatin1().constData());
  std::printf("%-26s %7s %9s %10s %9s %8s\n", "statistic", "rows", "sqlite3", "statement", "page", "page/tool");
  for (size_t i = 0; i < Cases().size(); ++i) {
    const std::string arg = "/" + std::to_string(i);
    if (!reporter.Ran("Page" + arg) || !reporter.Ran("Statement" + arg)) continue;  // filtered out
    const double page = benchfig::Checked(reporter.Get("Page" + arg), "page");
    const auto rows = static_cast<long long>(reporter.Get("Page" + arg + ":rows"));
    const double tool = benchfig::Checked(ToolMillis(Query(Cases()[i]), rows, scratch.path()), "sqlite3");
    std::printf("%-26s %7lld %9.3f %10.3f %9.3f %8.2f\n", Cases()[i].name.c_str(), rows, tool,
                benchfig::Checked(reporter.Get("Statement" + arg), "statement"), page,
                benchfig::Ratio(page, tool, "page against sqlite3"));
  }
  benchmark::Shutdown();
  g_program.reset();
  return benchfig::Finish();
}
