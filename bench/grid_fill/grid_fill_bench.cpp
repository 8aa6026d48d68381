// Prints the median time to fill the list grid with 100,000 rows of 20 fields, from
// prepared texts and from an SQLite statement, next to the time bare SQLite needs to
// step the same statement and read every cell as text; and the time to take one row
// out of such a list with its footer sum. The grid is the one every list page uses,
// its table view attached and shown (off screen), so the view's handling of a reset
// with 100,000 rows is part of the figure. Then the two fills once more in copies of
// this program started in turns, with the program's process settings and without any
// malloc setting, and the CPU ratio of the two (goal: within 1.1 times).
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "core/grid/list_grid.h"
#include "platform/memory_tuning.h"

namespace {

const int kRows = benchfig::Sized(100000, 1000);
constexpr int kFields = 20;

std::vector<std::string> FieldNames() {
  std::vector<std::string> f;
  for (int i = 0; i < kFields; ++i) f.push_back("f_" + std::to_string(i));
  return f;
}

// Cells shaped like a bill list: keys, dates, names, numbers with decimals, short texts.
std::string CellText(std::mt19937& rng, int row, int field) {
  switch (field % 5) {
    case 0:
      return "D24" + std::to_string(1000000000000 + row * 7919LL) + std::to_string(1000 + rng() % 9000);
    case 1:
      return "202" + std::to_string(rng() % 5) + "-" + std::to_string(10 + rng() % 3) + "-" +
             std::to_string(10 + rng() % 18);
    case 2:
      return "客户" + std::to_string(rng() % 500) + "号商贸有限公司";
    case 3:
      return std::to_string(rng() % 100000) + "." + std::to_string(10 + rng() % 90);
    default:
      return rng() % 3 == 0 ? std::string() : "备注" + std::to_string(rng() % 100);
  }
}

const std::vector<std::vector<std::string>>& Texts() {
  static const auto rows = [] {
    std::mt19937 rng(42);
    std::vector<std::vector<std::string>> r(kRows);
    for (int i = 0; i < kRows; ++i)
      for (int f = 0; f < kFields; ++f) r[size_t(i)].push_back(CellText(rng, i, f));
    return r;
  }();
  return rows;
}

SQLite::Database& Database() {
  static SQLite::Database db = [] {
    SQLite::Database d(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    std::string create = "CREATE TABLE jy_kuf (";
    std::string insert = "INSERT INTO jy_kuf VALUES (";
    for (int f = 0; f < kFields; ++f) {
      create += (f ? ", f_" : "f_") + std::to_string(f) + (f % 5 == 3 ? " REAL" : " TEXT");
      insert += f ? ", ?" : "?";
    }
    d.exec(create + ")");
    SQLite::Transaction tx(d);
    SQLite::Statement ins(d, insert + ")");
    for (const auto& row : Texts()) {
      for (int f = 0; f < kFields; ++f) {
        const std::string& t = row[size_t(f)];
        if (f % 5 == 3)
          ins.bind(f + 1, std::stod(t));
        else if (t.empty())
          ins.bind(f + 1);
        else
          ins.bind(f + 1, t);
      }
      ins.exec();
      ins.reset();
    }
    tx.commit();
    return d;
  }();
  return db;
}

// The grid as a page holds it: shown, so the view lays out and reacts to each reset.
ListGrid& Grid() {
  static ListGrid* grid = [] {
    auto* g = new ListGrid;
    g->SetColumns({{"f_0", "单号", 100, true, false}, {"f_3", "金额", 90, true, true}});
    g->resize(1000, 600);
    g->show();
    QCoreApplication::processEvents();
    return g;
  }();
  return *grid;
}

// The repaint a reset asks for waits for the event loop: outside the timing, and never
// left to pile up across iterations.
void Settle(benchmark::State& state) {
  state.PauseTiming();
  QCoreApplication::processEvents();
  state.ResumeTiming();
}

void BM_FillFromTexts(benchmark::State& state) {
  const auto& rows = Texts();
  ListGrid& grid = Grid();
  for (auto _ : state) {
    grid.SetRows(FieldNames(), rows);
    benchmark::DoNotOptimize(grid.RowCount());
    Settle(state);
  }
}

void BM_FillFromStatement(benchmark::State& state) {
  SQLite::Database& db = Database();
  ListGrid& grid = Grid();
  for (auto _ : state) {
    SQLite::Statement q(db, "SELECT * FROM jy_kuf ORDER BY rowid");
    grid.LoadFromStatement(q);
    benchmark::DoNotOptimize(grid.RowCount());
    Settle(state);
  }
}

// What bare SQLite costs for the same statement, every cell read as text: the floor
// the grid adds to.
void BM_SqliteStepOnly(benchmark::State& state) {
  sqlite3* db = Database().getHandle();
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM jy_kuf ORDER BY rowid", -1, &st, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int i = 0; i < kFields; ++i) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, i));
        bytes += size_t(sqlite3_column_bytes(st, i));
      }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
  }
}

void BM_FooterSum(benchmark::State& state) {
  GridModel m;  // the sum alone, without a view
  m.SetColumns({{"f_3", "金额", 90, true, true}});
  m.SetRows(FieldNames(), Texts());
  for (auto _ : state) {
    m.ReplaceRow(0, {{"f_3", "1.5"}});  // drops the cached sum
    benchmark::DoNotOptimize(m.Sum(0));
  }
}

// What a list page does after deleting one bill: the row leaves the model and the
// footer sums again, in place of filling the whole list anew (BM_FillFromStatement).
void BM_RemoveRowAndSum(benchmark::State& state) {
  GridModel m;
  m.SetColumns({{"f_0", "单号", 100, true, false}, {"f_3", "金额", 90, true, true}});
  m.SetRows(FieldNames(), Texts());
  for (auto _ : state) {
    m.RemoveRow(m.RowCount() / 2);
    benchmark::DoNotOptimize(m.Sum(1));
  }
}

}  // namespace

BENCHMARK(BM_FillFromTexts)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_FillFromStatement)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_SqliteStepOnly)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_FooterSum)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_RemoveRowAndSum)->Unit(benchmark::kMillisecond)->Iterations(benchfig::Sized(500, 5))->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);

namespace {

// The fills again, with the program's process settings and without any malloc setting,
// each run in a copy of this program of its own (a setting of the allocator cannot be
// undone within a process), in turns so that both meet the same load. Neither copy
// inherits a malloc setting from the environment: they differ by the program's own
// settings alone.
constexpr const char* kCopyVariable = "TARVEX_BENCH_GRID_FILL_COPY";  // "program" or "bare"

bool BareCopy() { return qgetenv(kCopyVariable) == "bare"; }
bool AnyCopy() { return qEnvironmentVariableIsSet(kCopyVariable); }

// Median CPU time of each fill in one copy (ms), by benchmark name; empty on failure.
std::map<std::string, double> RunCopy(bool bare, const QString& scratch) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("GLIBC_TUNABLES"));
  for (const QString& key : env.keys())
    if (key.startsWith(QLatin1String("MALLOC_"))) env.remove(key);
  env.insert(QString::fromLatin1(kCopyVariable), bare ? QStringLiteral("bare") : QStringLiteral("program"));
  const QString out = QDir(scratch).filePath(bare ? QStringLiteral("bare.json") : QStringLiteral("program.json"));
  QStringList args{QStringLiteral("--benchmark_filter=^BM_FillFrom"), QStringLiteral("--benchmark_out_format=json"),
                   QStringLiteral("--benchmark_out=") + out};
  if (benchfig::Smoke()) args << QStringLiteral("--benchmark_min_time=0.01");
  QProcess copy;
  copy.setProcessEnvironment(env);
  copy.setStandardOutputFile(QProcess::nullDevice());  // its table: the figures are read from the file
  copy.setStandardErrorFile(QProcess::nullDevice());
  copy.start(QCoreApplication::applicationFilePath(), args);
  copy.waitForFinished(-1);
  std::map<std::string, double> cpu;
  if (copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0) {
    std::fprintf(stderr, "the copy %s the program's settings failed (exit code %d)\n", bare ? "without" : "with",
                 copy.exitCode());
    return cpu;
  }
  QFile file(out);
  if (!file.open(QIODevice::ReadOnly)) return cpu;
  for (const QJsonValue& b : QJsonDocument::fromJson(file.readAll())[QLatin1String("benchmarks")].toArray()) {
    const bool single = b[QLatin1String("run_type")].toString() == QLatin1String("iteration");
    if (!single && b[QLatin1String("aggregate_name")].toString() != QLatin1String("median")) continue;
    // "BM_FillFromTexts/repeats:7": the name before its run's settings.
    const std::string name = b[QLatin1String("run_name")].toString().section(QLatin1Char('/'), 0, 0).toStdString();
    // With repetitions the median comes after the runs and wins.
    if (single && cpu.count(name)) continue;
    double ms = b[QLatin1String("cpu_time")].toDouble();
    const QString unit = b[QLatin1String("time_unit")].toString();
    if (unit == QLatin1String("ns")) ms /= 1e6;
    if (unit == QLatin1String("us")) ms /= 1e3;
    if (unit == QLatin1String("s")) ms *= 1e3;
    cpu[name] = ms;
  }
  return cpu;
}

// Prints each fill's CPU time with the program's settings against the same binary
// without any malloc setting (goal: within 1.1 times), the medians over the pairs.
void CompareWithoutMallocSettings() {
  QTemporaryDir scratch;
  const int pairs = benchfig::Sized(3, 1);
  const std::vector<std::string> fills{"BM_FillFromTexts", "BM_FillFromStatement"};
  std::map<std::string, std::vector<double>> program, bare, ratio;
  for (int i = 0; i < pairs; ++i) {
    const auto withSettings = RunCopy(false, scratch.path());
    const auto without = RunCopy(true, scratch.path());
    for (const std::string& f : fills) {
      const auto a = withSettings.find(f), b = without.find(f);
      if (a == withSettings.end() || b == without.end()) continue;  // refused below as missing
      program[f].push_back(a->second);
      bare[f].push_back(b->second);
      ratio[f].push_back(a->second / b->second);
    }
  }
  std::printf("\nCPU per fill, the program's process settings against the same binary without any malloc setting\n"
              "(%d pairs of processes in turns, medians; goal: within 1.1 times)\n", pairs);
  for (const std::string& f : fills) {
    const double a = benchfig::Checked(benchfig::Median(program[f]), f + " CPU, the program's settings");
    const double b = benchfig::Checked(benchfig::Median(bare[f]), f + " CPU, no malloc setting");
    std::printf("  %-22s %8.1f ms  against %8.1f ms: %.2f times\n", f.c_str() + 3, a, b,
                benchfig::Checked(benchfig::Median(ratio[f]), f + " ratio"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's own process settings, as it makes them at start; the copy that
  // fills without them (above) leaves them out.
  if (!BareCopy()) platform::ApplyProcessSettings();
  // Widgets without a screen unless one was asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchfig::CheckedReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Only when this run timed the fills themselves, and never from a copy.
  if (!AnyCopy() && (reporter.Ran("BM_FillFromTexts/") || reporter.Ran("BM_FillFromStatement/")))
    CompareWithoutMallocSettings();
  return benchfig::Finish();
}
