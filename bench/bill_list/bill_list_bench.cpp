// Opening a bill list and deleting one bill on the seeded benchmark database, with the
// medians of the same SQL in the sqlite3 command-line tool beside ours.
//
//   bench_bill_list [--scale=F] [--dir=FOLDER] [--runs=N] [Google Benchmark flags]
//
// The size comes from --scale or TARVEX_BENCH_SCALE (1.0: 100,000 bills with
// 1,000,000 lines over five years); the database is generated once into --dir or
// TARVEX_BENCH_DIR (default /tmp/tarvex-bench) and reused.
//
// Our side: "statement" prepares, binds and steps the list query to its end, reading
// every cell as text (what the command-line tool does for its output); "fill" is the
// statement plus the list grid's model taking every row, as the page does.
// The tool's side: one process runs the same statement R times (parameters bound with
// .parameter set, output to /dev/null); the time of a process that runs "SELECT 1;" R
// times is subtracted and the rest divided by R. Median of --runs processes.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/gen/bench_db.h"
#include "bills/lists/bill_list_logic.h"
#include "core/data/db.h"
#include "core/settings/fieldconfig.h"
#include "core/grid/grid_model.h"

extern char** environ;

namespace {

struct Settings {
  double scale = 1.0;
  QString dir = QStringLiteral("/tmp/tarvex-bench");
  int runs = 7;
  BenchDbOptions opt;
  QString dbPath;
} g;

struct ListCase {
  std::string name;
  bills::BillListQuery query;
  std::string sql;
  std::vector<std::pair<std::string, std::string>> params;  // name -> text as bound
  long long rows = 0;
};
std::vector<ListCase> g_cases;

Db& Database() {
  static Db db;
  if (!db.IsOpen()) {
    std::string err;
    if (!db.Open(g.dbPath.toStdString(), &err)) {
      std::fprintf(stderr, "cannot open %s: %s\n", g.dbPath.toLocal8Bit().constData(), err.c_str());
      std::exit(1);
    }
  }
  return db;
}

TFieldConfigArray OutboundTitles(Db& db) {
  const std::string text = db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  return ReadFieldConfig(ojson::parse(text), "cktitles", QStringLiteral("f_txt"));
}

// The list queries of the outbound page as it builds them.
void BuildCases() {
  Db& db = Database();
  bills::BillListLogic logic(db);
  const auto titles = OutboundTitles(db);
  QStringList searchColumns;
  for (const auto& t : titles) searchColumns << t.name;

  auto make = [&](const std::string& name, QDate from, QDate to, const QString& keyword) {
    ListCase c;
    c.name = name;
    c.query.side = QStringLiteral("ck");
    c.query.from = from;
    c.query.to = to;
    c.query.keyword = keyword;
    if (!keyword.trimmed().isEmpty()) c.query.searchColumns = searchColumns;
    c.query.xsort = QStringLiteral("desc");
    c.query.fidAlias = true;
    c.sql = logic.ListSql(c.query);
    c.params = {{":side", "ck"},
                {":dates", bills::DateText(from).toStdString()},
                {":datee", bills::DateText(to).toStdString()}};
    if (!keyword.trimmed().isEmpty())
      c.params.push_back({":kw", ("%" + LikeEscape(keyword) + "%").toStdString()});
    auto st = logic.ListQuery(c.query);
    while (st->executeStep()) ++c.rows;
    g_cases.push_back(std::move(c));
  };
  const QDate last = g.opt.lastDay;
  make("30 days", last.addDays(-30), last, QString());
  make("5 years + keyword", BenchFirstDay(g.opt), last, QString::fromUtf8(kBenchKeyword));
  make("5 years", BenchFirstDay(g.opt), last, QString());
}

void BM_ListStatement(benchmark::State& state) {
  const ListCase& c = g_cases[static_cast<size_t>(state.range(0))];
  bills::BillListLogic logic(Database());
  size_t bytes = 0;
  for (auto _ : state) {
    auto st = logic.ListQuery(c.query);
    const int n = st->getColumnCount();
    while (st->executeStep())
      for (int i = 0; i < n; ++i) {
        const SQLite::Column col = st->getColumn(i);
        benchmark::DoNotOptimize(col.getText());
        bytes += static_cast<size_t>(col.getBytes());
      }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetLabel(c.name + ", " + std::to_string(c.rows) + " rows");
}

void BM_ListFill(benchmark::State& state) {
  const ListCase& c = g_cases[static_cast<size_t>(state.range(0))];
  Db& db = Database();
  bills::BillListLogic logic(db);
  GridModel model;
  model.SetColumns(bills::BillListLogic::ListColumns(OutboundTitles(db)));
  for (auto _ : state) {
    auto st = logic.ListQuery(c.query);
    model.LoadFromStatement(*st);
    benchmark::DoNotOptimize(model.RowCount());
  }
  state.SetLabel(c.name + ", " + std::to_string(model.RowCount()) + " rows");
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
    SQLite::Statement q(g_delete->db.raw(), "SELECT f_no FROM jy_kuf ORDER BY f_id");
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

std::string SqlQuote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  return out + "'";
}

// Wall time of one "sqlite3 -batch db < script" process, output to /dev/null.
double RunTool(const std::string& script) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, script.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const std::string db = g.dbPath.toStdString();
  char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), const_cast<char*>(db.c_str()),
                  nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sqlite3", &fa, nullptr, argv, environ) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return -1;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const auto t1 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&fa);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Milliseconds per statement in the tool, or NAN when it cannot run.
double ToolMillis(const ListCase& c, int repeat, const QString& scratch) {
  auto write = [&](const QString& name, const std::string& statement, int times = 1) {
    const std::string path = QDir(scratch).filePath(name).toStdString();
    std::ofstream f(path);
    f << ".parameter init\n";
    // The shell splits the line like a command line: the double quotes keep the SQL
    // literal in one piece, so the value is bound as text and not evaluated.
    for (const auto& [k, v] : c.params) f << ".parameter set " << k << " \"" << SqlQuote(v) << "\"\n";
    for (int i = 0; i < times; ++i) f << statement << ";\n";
    return path;
  };
  // The tool must see the same rows as we do, or its times mean nothing.
  {
    const std::string count = write(QStringLiteral("count.sql"), "SELECT count(*) FROM (" + c.sql + ")");
    const std::string cmd = "sqlite3 -batch '" + g.dbPath.toStdString() + "' < '" + count + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return NAN;
    long long rows = -1;
    if (std::fscanf(p, "%lld", &rows) != 1) rows = -1;
    pclose(p);
    if (rows != c.rows) {
      std::fprintf(stderr, "%s: sqlite3 gives %lld rows, we give %lld\n", c.name.c_str(), rows, c.rows);
      return NAN;
    }
  }
  const std::string withQuery = write(QStringLiteral("query.sql"), c.sql, repeat);
  const std::string baseline = write(QStringLiteral("baseline.sql"), "SELECT 1", repeat);
  std::vector<double> q, b;
  for (int i = 0; i < g.runs + 1; ++i) {
    const double tq = RunTool(withQuery), tb = RunTool(baseline);
    if (tq < 0 || tb < 0) return NAN;
    if (i == 0) continue;  // the first run warms the file cache
    q.push_back(tq);
    b.push_back(tb);
  }
  return std::max(0.0, Median(q) - Median(b)) / repeat;
}

double UnitToMillis(double v, benchmark::TimeUnit u) {
  switch (u) {
    case benchmark::kNanosecond: return v / 1e6;
    case benchmark::kMicrosecond: return v / 1e3;
    case benchmark::kMillisecond: return v;
    case benchmark::kSecond: return v * 1e3;
  }
  return v;
}

// Keeps the medians Google Benchmark reports, by benchmark name.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  std::map<std::string, double> millis;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median")
        millis[r.run_name.function_name + "/" + r.run_name.args] = UnitToMillis(r.GetAdjustedRealTime(), r.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (const char* s = std::getenv("TARVEX_BENCH_SCALE")) g.scale = std::atof(s);
  if (const char* d = std::getenv("TARVEX_BENCH_DIR")) g.dir = QString::fromLocal8Bit(d);
  std::vector<char*> rest{argv[0]};
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--scale=", 0) == 0) g.scale = std::atof(a.c_str() + 8);
    else if (a.rfind("--dir=", 0) == 0) g.dir = QString::fromLocal8Bit(a.c_str() + 6);
    else if (a.rfind("--runs=", 0) == 0) g.runs = std::max(1, std::atoi(a.c_str() + 7));
    else {
      if (a.rfind("--benchmark_repetitions", 0) == 0) repetitionsGiven = true;
      rest.push_back(argv[i]);
    }
  }
  // Medians of several repetitions unless told otherwise.
  static char reps[] = "--benchmark_repetitions=9";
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
  if (!EnsureBenchDatabase(g.dir, g.opt, &g.dbPath, &err)) {
    std::fprintf(stderr, "cannot generate the database: %s\n", err.c_str());
    return 1;
  }
  std::printf("file: %s (ready in %.1f s)\n", g.dbPath.toLocal8Bit().constData(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  BuildCases();
  for (size_t i = 0; i < g_cases.size(); ++i) {
    benchmark::RegisterBenchmark("ListStatement", BM_ListStatement)->Arg(static_cast<int>(i))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ListFill", BM_ListFill)->Arg(static_cast<int>(i))->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DeleteBill", BM_DeleteBill)->Iterations(100)->Unit(benchmark::kMillisecond);

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Beside the command-line tool.
  QTemporaryDir scratch;
  std::printf("\n%-20s %8s %12s %12s %7s %12s %7s\n", "list (outbound)", "rows", "sqlite3 ms", "statement", "x", "fill ms",
              "x");
  for (size_t i = 0; i < g_cases.size(); ++i) {
    const ListCase& c = g_cases[i];
    const double stmt = reporter.millis.count("ListStatement/" + std::to_string(i))
                            ? reporter.millis["ListStatement/" + std::to_string(i)]
                            : NAN;
    const double fill =
        reporter.millis.count("ListFill/" + std::to_string(i)) ? reporter.millis["ListFill/" + std::to_string(i)] : NAN;
    // Enough statements per process that start-up noise is small against them.
    const double per = std::isnan(stmt) ? 10.0 : std::max(stmt, 0.01);
    const int repeat = std::clamp(static_cast<int>(std::ceil(400.0 / per)), 3, 3000);
    const double tool = ToolMillis(c, repeat, scratch.path());
    std::printf("%-20s %8lld %12.3f %12.3f %7.2f %12.3f %7.2f\n", c.name.c_str(), c.rows, tool, stmt, stmt / tool, fill,
                fill / tool);
  }
  if (reporter.millis.count("DeleteBill/"))
    std::printf("\ndelete one bill (header and lines, one transaction): median %.3f ms\n", reporter.millis["DeleteBill/"]);
  std::printf("targets: statement within 1.2 x sqlite3, fill within 2 x sqlite3\n");
  benchmark::Shutdown();
  delete g_delete;
  return 0;
}
