// The bill lists on the seeded benchmark database: each list statement as bare SQLite
// runs it (the floor), as our statement and as the page fills its grid, beside the
// sqlite3 command-line tool; the five-year lists with SQLite's default page cache and
// with a 64 MB cache and memory-mapped reads; deleting one bill.
//
//   bench_bill_list [--scale=F] [--dir=FOLDER] [--runs=N] [Google Benchmark flags]
//
// The size comes from --scale or TARVEX_BENCH_SCALE (1.0: 100,000 bills with
// 1,000,000 lines over five years); the database is generated once into --dir or
// TARVEX_BENCH_DIR (default: bench/data in the build folder) and reused.
//
// Cases: both pages (outbound, inbound) x 30 days, five years with a keyword, five
// years x the date sort descending and ascending.
//   floor      sqlite3_prepare_v2, bind, sqlite3_step over every row, every column read
//              with sqlite3_column_text: what any caller pays at least.
//   statement  our list statement (BillListLogic::ListQuery) stepped to its end, every
//              cell read as text.
//   fill       the page's own search (SearchBills): the list statement, and the rows
//              into the list grid with its table view attached and shown.
//   sqlite3    one process runs the same statement R times (parameters bound with
//              .parameter set, output to /dev/null); the time of a process that runs
//              "SELECT 1;" R times is subtracted and the rest divided by R. Median of
//              --runs processes; the tool also formats its output. Its ratio to the
//              floor is taken per round, against floor runs right after the processes.
// Floor, statement and fill of a list run in turns within the same iterations, so
// their ratios hold on a busy machine. The main table runs on a connection as the
// program opens it; the cache table opens two more connections and sets their cache
// and mmap sizes itself.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/gen/bench_db.h"
#include "bench/stock/bench_figures.h"
#include "common/datefmt.h"
#include "bills/lists/bill_list_logic.h"
#include "bills/lists/bill_list_page.h"
#include "core/data/db.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/fieldconfig.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/window_context.h"
#include "platform/memory_tuning.h"

namespace {

struct Settings {
  double scale = 1.0;
  QString dir = QStringLiteral(TARVEX_BENCH_DEFAULT_DIR);
  int runs = 7;
  BenchDbOptions opt;
  QString dbPath;
} g;

// ---- connections and pages ----------------------------------------------------------

enum ConnKind { kAsOpened, kDefaultCache, kBigCache, kConnKinds };
// What each connection runs before the lists. SQLite's own default is a 2 MB page
// cache without memory mapping; set here so the comparison does not depend on what
// opening the database sets.
const char* const kConnPragmas[kConnKinds] = {
    "",
    "PRAGMA cache_size=-2000; PRAGMA mmap_size=0;",
    "PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456;",
};

// One connection with both list pages on it, shown (off screen) as in the program.
struct Connection {
  Db db;
  Tsysmain settings;
  std::unique_ptr<Tf_cklistf> outbound;
  std::unique_ptr<Tf_rklistf> inbound;
  bills::BillListPage& Page(bool in) {
    return in ? static_cast<bills::BillListPage&>(*inbound) : static_cast<bills::BillListPage&>(*outbound);
  }
};
std::array<std::unique_ptr<Connection>, kConnKinds> g_conn;

// Errors the pages show land here instead of in a dialog.
ScriptedPrompt* g_prompt = nullptr;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

Connection& Conn(int kind) {
  auto& c = g_conn[static_cast<size_t>(kind)];
  if (c) return *c;
  c = std::make_unique<Connection>();
  std::string err;
  if (!c->db.Open(g.dbPath.toStdString(), &err)) Fail("cannot open " + g.dbPath.toStdString() + ": " + err);
  if (*kConnPragmas[kind]) c->db.raw().exec(kConnPragmas[kind]);
  c->settings.setjson = ojson::parse(c->db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  c->settings.xsort = QStringLiteral("desc");
  const QDate today = g.opt.lastDay;
  auto clock = [today] { return today; };
  const WindowContext ctx{c->db, c->settings, nullptr, nullptr, clock};
  c->outbound = std::make_unique<Tf_cklistf>(nullptr, ctx);
  c->inbound = std::make_unique<Tf_rklistf>(nullptr, ctx);
  c->outbound->show();
  c->inbound->show();
  QCoreApplication::processEvents();
  return *c;
}

// What the connection really runs with, read back rather than assumed.
std::string CacheSettings(int kind) {
  SQLite::Database& d = Conn(kind).db.raw();
  return "cache_size=" + std::to_string(d.execAndGet("PRAGMA cache_size").getInt64()) +
         " mmap_size=" + std::to_string(d.execAndGet("PRAGMA mmap_size").getInt64());
}

// ---- the cases ----------------------------------------------------------------------

struct ListCase {
  bool inbound = false;
  std::string range;  // "30 days", ...
  bool fiveYears = false;
  bills::BillListQuery query;
  std::string sql;
  std::vector<std::pair<std::string, std::string>> params;  // name -> text as bound
  long long rows = 0;
  std::string Name() const {
    return std::string(inbound ? "inbound" : "outbound") + ", " + range + ", " + query.xsort.toStdString();
  }
};
std::vector<ListCase> g_cases;

// Sets the page's dates and sort as a user would before searching.
void PrepareSearch(Connection& cn, const ListCase& c) {
  bills::BillListPage& page = cn.Page(c.inbound);
  page.dates->setDate(c.query.from);
  page.datee->setDate(c.query.to);
  cn.settings.xsort = c.query.xsort;
}

// Bare SQLite: prepare, bind, step every row, every column as text. Rows, or -1 on an
// error; every row's f_no goes to keys when asked.
long long FloorRun(sqlite3* h, const ListCase& c, std::vector<std::string>* keys = nullptr) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, c.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
  for (const auto& [name, value] : c.params)
    sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, name.c_str()), value.data(),
                      static_cast<int>(value.size()), SQLITE_STATIC);
  const int n = sqlite3_column_count(st);
  int keyCol = -1;
  for (int i = 0; keys && i < n; ++i)
    if (std::string(sqlite3_column_name(st, i)) == "f_no") keyCol = i;
  long long rows = 0;
  size_t bytes = 0;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    ++rows;
    for (int i = 0; i < n; ++i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      benchmark::DoNotOptimize(t);
      bytes += static_cast<size_t>(sqlite3_column_bytes(st, i));
      if (i == keyCol) keys->push_back(t ? reinterpret_cast<const char*>(t) : "");
    }
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(bytes);
  return rc == SQLITE_DONE ? rows : -1;
}

// The list queries as the pages build them; each page's search is checked once
// against bare SQLite (same rows in the same order) so no figure times a wrong list.
void BuildCases() {
  Connection& cn = Conn(kAsOpened);
  const QDate last = g.opt.lastDay, first = BenchFirstDay(g.opt);
  const QString keyword = QString::fromUtf8(kBenchKeyword);
  struct Range {
    const char* name;
    QDate from;
    QString keyword;
  } ranges[] = {{"30 days", last.addDays(-30), QString()},
                {"5 years + keyword", first, keyword},
                {"5 years", first, QString()}};
  for (bool in : {false, true})
    for (const Range& r : ranges)
      for (const char* sort : {"desc", "asc"}) {
        ListCase c;
        c.inbound = in;
        c.range = r.name;
        c.fiveYears = r.from == first && r.keyword.isEmpty();
        bills::BillListPage& page = cn.Page(in);
        bills::BillListQuery& q = c.query;
        q.side = page.Side().code;
        q.from = r.from;
        q.to = last;
        q.keyword = r.keyword;
        if (!r.keyword.trimmed().isEmpty()) q.searchColumns = page.SearchColumns();
        q.xsort = QString::fromLatin1(sort);
        q.fidAlias = page.Side().fidAlias;
        c.sql = page.logic().ListSql(q);
        c.params = {{":side", q.side.toStdString()},
                    {":dates", bills::DateText(q.from).toStdString()},
                    {":datee", common::EndOfRangeBound(q.to).toStdString()}};
        if (!r.keyword.trimmed().isEmpty())
          c.params.push_back({":kw", ("%" + LikeEscape(r.keyword) + "%").toStdString()});

        std::vector<std::string> keys;
        c.rows = FloorRun(cn.db.raw().getHandle(), c, &keys);
        PrepareSearch(cn, c);
        page.SearchBills(q.keyword);
        const ListGrid& grid = *page.grid;
        bool same = c.rows >= 0 && grid.RowCount() == c.rows && g_prompt->shown.empty();
        for (int i = 0; same && i < grid.RowCount(); ++i)
          same = grid.Model().TextView(i, grid.Model().FieldIndex(std::string_view("f_no"))) == keys[size_t(i)];
        if (!same)
          Fail(c.Name() + ": the page lists " + std::to_string(grid.RowCount()) + " rows, SQLite " +
               std::to_string(c.rows) + (g_prompt->shown.empty() ? "" : ", " + g_prompt->shown[0].text.toStdString()));
        g_cases.push_back(std::move(c));
      }
}

// ---- benchmarks ---------------------------------------------------------------------
//
// The machine a benchmark runs on is seldom quiet, so the figures that are compared run
// in the same iteration, one after the other (in turns, so none always runs first):
// each sees the same load, and a ratio of two of them holds even when the load
// drifts. Each is timed on its own and reported as a counter in ms per iteration;
// Google Benchmark's median over the repetitions is what the tables print.

const ListCase& CaseOf(const benchmark::State& state) { return g_cases[static_cast<size_t>(state.range(0))]; }

// One thing timed within an iteration; false when it went wrong (the message says why).
struct Lap {
  std::string counter;
  std::function<bool(std::string* error)> run;
};

// Runs the laps in turns and sets one counter per lap (ms per iteration); the
// returned sums (ms) are in the laps' order.
std::vector<double> RunLaps(benchmark::State& state, const std::vector<Lap>& laps) {
  std::vector<double> total(laps.size(), 0.0);
  size_t first = 0;
  std::string error;
  for (auto _ : state) {
    for (size_t k = 0; k < laps.size() && error.empty(); ++k) {
      const size_t i = (first + k) % laps.size();
      const auto t0 = std::chrono::steady_clock::now();
      const bool ok = laps[i].run(&error);
      total[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (!ok && error.empty()) error = laps[i].counter + " failed";
      // A page's repaint after its reset waits for the event loop: outside every lap,
      // and never left to pile up.
      QCoreApplication::processEvents();
    }
    first = (first + 1) % laps.size();
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  for (size_t i = 0; i < laps.size(); ++i) state.counters[laps[i].counter] = total[i] / n;
  return total;
}

Lap FloorLap(const std::string& counter, int conn, const ListCase& c) {
  sqlite3* h = Conn(conn).db.raw().getHandle();
  return {counter, [h, &c](std::string* error) {
            if (FloorRun(h, c) == c.rows) return true;
            *error = "bare SQLite gave another row count";
            return false;
          }};
}

Lap StatementLap(const std::string& counter, int conn, const ListCase& c) {
  bills::BillListLogic& logic = Conn(conn).Page(c.inbound).logic();
  return {counter, [&logic, &c](std::string*) {
            auto st = logic.ListQuery(c.query);
            const int n = st->getColumnCount();
            size_t bytes = 0;
            while (st->executeStep())
              for (int i = 0; i < n; ++i) {
                const SQLite::Column col = st->getColumn(i);
                benchmark::DoNotOptimize(col.getText());
                bytes += static_cast<size_t>(col.getBytes());
              }
            benchmark::DoNotOptimize(bytes);
            return true;
          }};
}

// The page's own search; its dates and sort are set before each search, as the pages
// on one connection share the settings.
Lap FillLap(const std::string& counter, int conn, const ListCase& c) {
  Connection& cn = Conn(conn);
  return {counter, [&cn, &c](std::string* error) {
            PrepareSearch(cn, c);
            g_prompt->shown.clear();
            bills::BillListPage& page = cn.Page(c.inbound);
            page.SearchBills(c.query.keyword);
            if (!g_prompt->shown.empty()) *error = g_prompt->shown[0].text.toStdString();
            else if (page.grid->RowCount() != c.rows) *error = "the page listed another row count";
            return error->empty();
          }};
}

// Floor, statement and fill of one list on the connection as the program opens it.
void BM_List(benchmark::State& state) {
  const ListCase& c = CaseOf(state);
  const auto t = RunLaps(state, {FloorLap("floor", kAsOpened, c), StatementLap("statement", kAsOpened, c),
                                 FillLap("fill", kAsOpened, c)});
  if (t[0] > 0) {
    state.counters["statement_x"] = t[1] / t[0];
    state.counters["fill_x"] = t[2] / t[0];
  }
  state.SetLabel(c.Name() + ", " + std::to_string(c.rows) + " rows");
}

// Floor and fill of one list with SQLite's default page cache and with 64 MB + mmap.
void BM_Cache(benchmark::State& state) {
  const ListCase& c = CaseOf(state);
  const auto t = RunLaps(state, {FloorLap("floor_2M", kDefaultCache, c), FillLap("fill_2M", kDefaultCache, c),
                                 FloorLap("floor_64M", kBigCache, c), FillLap("fill_64M", kBigCache, c)});
  if (t[3] > 0) state.counters["fill_2M_x_64M"] = t[1] / t[3];
  state.SetLabel(c.Name() + ", " + std::to_string(c.rows) + " rows");
}

// Deleting one bill with its lines, on a copy of the database (a different bill in
// every iteration).
struct DeleteFixture {
  QTemporaryDir tmp;
  Db db;
  std::vector<QString> keys;
  size_t next = 0;
};
DeleteFixture* g_delete = nullptr;

void BM_DeleteBill(benchmark::State& state) {
  if (!g_delete) {
    g_delete = new DeleteFixture;
    const QString copy = g_delete->tmp.filePath(QStringLiteral("delete.dll"));
    if (!QFile::copy(g.dbPath, copy) || !g_delete->db.Open(copy.toStdString())) {
      state.SkipWithError("cannot copy the database");
      return;
    }
    SQLite::Statement q(g_delete->db.raw(), "SELECT f_no FROM jy_kuf ORDER BY f_date, f_id");
    std::vector<QString> all;
    while (q.executeStep()) all.push_back(QString::fromStdString(q.getColumn(0).getString()));
    // Spread over the years, in a shuffled but fixed order.
    const size_t step = std::max<size_t>(1, all.size() / 5000);
    for (size_t i = 0; i < all.size(); i += step) g_delete->keys.push_back(all[i]);
    std::mt19937 rng(7);
    std::shuffle(g_delete->keys.begin(), g_delete->keys.end(), rng);
  }
  bills::BillListLogic logic(g_delete->db);
  for (auto _ : state) {
    if (g_delete->next >= g_delete->keys.size()) {
      state.SkipWithError("no bill left to delete");
      break;
    }
    logic.DeleteBill(g_delete->keys[g_delete->next]);
    ++g_delete->next;
  }
}

// ---- the command-line tool ---------------------------------------------------------

struct ToolFigure {
  double millis = NAN;  // per statement
  double perFloor = NAN;  // times the floor run in-process right after each process
};

// The statement in the tool, or NANs when it cannot run. Each pair of processes is
// followed by the same number of floor runs on the program's connection, and the ratio
// is taken per round, so it holds while the machine's load drifts.
ToolFigure ToolMillis(const ListCase& c, int repeat, const QString& scratch) {
  const benchfig::ToolStatement st{c.sql, c.params};
  if (const long long rows = benchfig::ToolRows(g.dbPath, st, scratch); rows != c.rows) {
    std::fprintf(stderr, "%s: sqlite3 gives %lld rows, we give %lld\n", c.Name().c_str(), rows, c.rows);
    return {};
  }
  const benchfig::ToolScripts tool = benchfig::ToolScriptsFor(g.dbPath, st, repeat, scratch);
  if (tool.repeat == 0) return {};
  sqlite3* h = Conn(kAsOpened).db.raw().getHandle();
  std::vector<double> per, ratio;
  double tq = tool.queryMs, tb = tool.baseMs;  // the first round: the last pair that set the count
  for (int i = 0; i < g.runs; ++i) {
    if (i > 0) {
      tq = benchfig::ToolProcessMillis(g.dbPath, tool.query);
      tb = benchfig::ToolProcessMillis(g.dbPath, tool.base);
      if (tq < 0 || tb < 0) return {};
    }
    const double floor = benchfig::Millis([&] {
      for (int k = 0; k < tool.repeat; ++k) FloorRun(h, c);
    });
    per.push_back((tq - tb) / tool.repeat);
    ratio.push_back((tq - tb) / floor);
  }
  return {benchfig::Median(per), benchfig::Median(ratio)};
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  // Widgets without a screen unless one was asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const benchfig::Options o = benchfig::ParseOptions(argc, argv, g.dir, g.runs);
  g.scale = o.scale;
  g.dir = o.dir;
  g.runs = o.runs;
  std::vector<char*> rest(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) repetitionsGiven = true;
  // Medians of several repetitions unless told otherwise.
  static char reps[] = "--benchmark_repetitions=7";
  static char aggr[] = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) {
    rest.push_back(reps);
    rest.push_back(aggr);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());

  g.opt = BenchDbOptions::Scaled(g.scale);
  std::printf("database: %d bills, %lld lines, %d products, %d partners (scale %g)\n", g.opt.bills, g.opt.lines,
              g.opt.products, g.opt.partners, g.scale);
  std::fflush(stdout);
  std::string err;
  const auto t0 = std::chrono::steady_clock::now();
  if (!EnsureBenchDatabase(g.dir, g.opt, &g.dbPath, &err)) Fail("cannot generate the database: " + err);
  // Absolute, so the command-line tool never reads the path as one of its options.
  g.dbPath = QFileInfo(g.dbPath).absoluteFilePath();
  std::printf("file: %s (ready in %.1f s)\n", g.dbPath.toLocal8Bit().constData(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  QTemporaryDir scratch;
  // No saved grid layout of this machine's program folder.
  SetGridLayoutFile(QDir(scratch.path()).filePath(QStringLiteral("gridset.ini")));
  ScriptedPrompt prompt;
  g_prompt = &prompt;
  BuildCases();

  const auto ms = benchmark::kMillisecond;
  for (size_t i = 0; i < g_cases.size(); ++i)
    benchmark::RegisterBenchmark("List", BM_List)->Arg(static_cast<int>(i))->Unit(ms);
  for (size_t i = 0; i < g_cases.size(); ++i)
    if (g_cases[i].fiveYears) benchmark::RegisterBenchmark("Cache", BM_Cache)->Arg(static_cast<int>(i))->Unit(ms);
  benchmark::RegisterBenchmark("DeleteBill", BM_DeleteBill)->Iterations(100)->Unit(ms);

  benchfig::CheckedReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nmedians in ms; x = times the C-API floor, timed in the same iterations; goal: fill within "
              "1.3 x the floor\n");
  std::printf("connection as opened: %s\n", CacheSettings(kAsOpened).c_str());
  std::printf("%-34s %7s %9s %6s %9s %9s %6s %9s %6s\n", "list", "rows", "sqlite3", "x", "floor", "statement", "x",
              "fill", "x");
  // Every figure of a benchmark that ran goes through the check: one missing is refused
  // as one of zero is.
  auto figure = [&reporter](const std::string& key) { return benchfig::Checked(reporter.Get(key), key); };
  for (size_t i = 0; i < g_cases.size(); ++i) {
    const ListCase& c = g_cases[i];
    const std::string name = "List/" + std::to_string(i), key = name + ":";
    if (!reporter.Ran(name)) continue;  // filtered out
    const double floor = figure(key + "floor");
    // Enough statements per process that start-up noise is small against them.
    const int repeat = std::clamp(static_cast<int>(std::ceil(400.0 / std::max(floor, 0.01))), 3, 3000);
    const ToolFigure tool = ToolMillis(c, repeat, scratch.path());
    std::printf("%-34s %7lld %9.3f %6.2f %9.3f %9.3f %6.2f %9.3f %6.2f\n", c.Name().c_str(), c.rows,
                benchfig::Checked(tool.millis, c.Name() + ": sqlite3"),
                benchfig::Checked(tool.perFloor, c.Name() + ": sqlite3 against the floor"), floor,
                figure(key + "statement"), figure(key + "statement_x"), figure(key + "fill"), figure(key + "fill_x"));
  }

  std::printf("\nfive-year lists: page cache 2 MB without mmap (SQLite's default) vs 64 MB with mmap\n");
  std::printf("2M: %s; 64M: %s\n", CacheSettings(kDefaultCache).c_str(), CacheSettings(kBigCache).c_str());
  std::printf("%-34s %7s %9s %9s %9s %9s %7s\n", "list", "rows", "floor 2M", "fill 2M", "floor 64M", "fill 64M",
              "2M/64M");
  for (size_t i = 0; i < g_cases.size(); ++i) {
    const ListCase& c = g_cases[i];
    const std::string name = "Cache/" + std::to_string(i), key = name + ":";
    if (!reporter.Ran(name)) continue;  // not a five-year list, or filtered out
    std::printf("%-34s %7lld %9.3f %9.3f %9.3f %9.3f %7.2f\n", c.Name().c_str(), c.rows, figure(key + "floor_2M"),
                figure(key + "fill_2M"), figure(key + "floor_64M"), figure(key + "fill_64M"),
                figure(key + "fill_2M_x_64M"));
  }
  if (reporter.Ran("DeleteBill/"))
    std::printf("\ndelete one bill (header and lines, one transaction): median %.3f ms\n", figure("DeleteBill/"));
  benchmark::Shutdown();
  g_conn = {};
  delete g_delete;
  return benchfig::Finish();
}
