// Prints the median time to fill the list grid with 100,000 rows of 20 fields, from
// prepared texts and from an SQLite statement, next to the time bare SQLite needs to
// step the same statement and read every cell as text; and the time to take one row
// out of such a list with its footer sum. The grid is the one every list page uses,
// its table view attached and shown (off screen), so the view's handling of a reset
// with 100,000 rows is part of the figure.
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>

#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "core/grid/list_grid.h"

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

int main(int argc, char** argv) {
  // Widgets without a screen unless one was asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return benchfig::RunBenchmarks(argc, argv);
}
