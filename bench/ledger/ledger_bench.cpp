// The account book on a database file holding 200,000 entries over five years in
// three account sets:
//   statement  the entry list's statement for one set and one year stepped to its end,
//              every cell read as text;
//   fill       the list page's own search: the statement and the rows into its grid;
//   sqlite3    the same statement (parameters bound as text) run R times by one
//              sqlite3 process with output to /dev/null, less a process that runs
//              "SELECT 1;" R times, divided by R; median of 5 processes;
//   save       one new entry saved and committed (target: under 20 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateEdit>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/stock/bench_figures.h"
#include "core/data/db.h"
#include "core/grid/list_grid.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/entries/tf_jzb.h"
#include "schema/seed.h"
#include "platform/memory_tuning.h"

namespace {

const int kEntries = benchfig::Sized(200000, 2000);
const char* const kSets[] = {"家庭", "店铺", "工作室"};
const QDate kLastDay(2025, 6, 30);

struct Fixture {
  QTemporaryDir dir;
  QString path;
  Db db;
  Tsysmain settings;
  ledger::EntrySearch search;
  std::unique_ptr<Tf_jzb> page;
  ScriptedPrompt prompt;

  Fixture() {
    path = dir.filePath(QStringLiteral("mysys.dll"));
    std::string err;
    if (!BuildDatabaseFile(path, SeedOptions{}, {}, &err) || !db.Open(path.toStdString(), &err)) {
      std::fprintf(stderr, "cannot build the database: %s\n", err.c_str());
      std::exit(1);
    }
    Fill();
    settings.zhangtao = QString::fromUtf8(kSets[0]);
    settings.jzbset = ojson::parse(db.raw().execAndGet("SELECT s_jzb FROM jy_sys WHERE s_id = 1").getString());
    settings.xsort = QStringLiteral("desc");
    search = {kLastDay.addYears(-1).addDays(1), kLastDay, QStringLiteral("全部"), QString(), true};
    page = std::make_unique<Tf_jzb>(nullptr, WindowContext{db, settings, nullptr, nullptr, [] { return kLastDay; }});
    page->show();
    page->dates->setDate(search.from);
    page->datee->setDate(search.to);
    QCoreApplication::processEvents();
  }

  void Fill() {
    TxGuard tx(db);
    for (const char* set : kSets) {
      SQLite::Statement s(db.raw(), "INSERT INTO jy_fenlei (fname, ftype, f_jzbset) "
                                    "SELECT ?, 'f_zhangtao', s_jzb FROM jy_sys WHERE s_id = 1");
      s.bind(1, set);
      s.exec();
    }
    std::mt19937_64 rnd(20250630);
    const QDate first = kLastDay.addYears(-5).addDays(1);
    const qint64 days = first.daysTo(kLastDay) + 1;
    SQLite::Statement ins(db.raw(), "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_com, f_no, f_money, f_txt1) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kEntries; ++i) {
      const bool income = rnd() % 3 == 0;
      const double amount = double(rnd() % 100000) / 100.0;
      ins.reset();
      ins.bind(1, kSets[rnd() % 3]);
      ins.bind(2, income ? "收入" : "支出");
      ins.bind(3, first.addDays(qint64(rnd() % quint64(days))).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
      ins.bind(4, "往来单位" + std::to_string(rnd() % 300));
      ins.bind(5, "JZ" + std::to_string(i));
      ins.bind(6, ledger::SignedAmount(QString::number(amount), income ? "收入" : "支出").toStdString());
      ins.bind(7, "备注" + std::to_string(rnd() % 50));
      ins.exec();
    }
    tx.Commit();
  }
};

// Held until main ends it: its windows must go before the application object.
std::unique_ptr<Fixture>& Held() {
  static std::unique_ptr<Fixture> f;
  return f;
}

Fixture& F() {
  if (!Held()) Held() = std::make_unique<Fixture>();
  return *Held();
}

void BM_EntryListStatement(benchmark::State& state) {
  Fixture& f = F();
  long long rows = 0;
  for (auto _ : state) {
    SQLite::Statement st(f.db.raw(), ledger::SearchSql(f.search).toStdString());
    ledger::PrepareSearch(st, f.settings.zhangtao, f.search);
    rows = 0;
    while (st.executeStep()) {
      for (int c = 0; c < st.getColumnCount(); ++c) benchmark::DoNotOptimize(st.getColumn(c).getText());
      ++rows;
    }
  }
  state.counters["rows"] = double(rows);
}

void BM_EntryListFill(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) f.page->SearchEntries();
  state.counters["rows"] = f.page->Grid()->RowCount();
}

void BM_EntryListSqlite3Tool(benchmark::State& state) {
  Fixture& f = F();
  const benchfig::ToolStatement tool{ledger::SearchSql(f.search).toStdString(),
                                     {{":zt", f.settings.zhangtao.toStdString()},
                                      {":d1", f.search.from.toString(Qt::ISODate).toStdString()},
                                      {":d2", f.search.to.toString(Qt::ISODate).toStdString()}}};
  for (auto _ : state) {
    const double ms = benchfig::ToolMillis(f.path, tool, 10, 5, f.dir.path());
    if (std::isnan(ms) || ms < 0) {
      state.SkipWithError("the sqlite3 tool failed");
      break;
    }
    state.SetIterationTime(ms / 1000.0);
  }
}

void BM_EntrySave(benchmark::State& state) {
  Fixture& f = F();
  const ledger::EntryValues v{{"f_com", "超市"}, {"f_no", "JZNEW"}, {"f_date", "2025-06-30"}, {"f_money", "12.5"}};
  // As the editor saves: the save is its own transaction.
  for (auto _ : state) ledger::SaveEntry(f.db, f.settings, QStringLiteral("支出"), v);
}

}  // namespace

BENCHMARK(BM_EntryListStatement)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(5, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_EntryListFill)->Unit(benchmark::kMillisecond)->Repetitions(benchfig::Sized(5, 1))->ReportAggregatesOnly(true);
BENCHMARK(BM_EntryListSqlite3Tool)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(benchfig::Sized(3, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EntrySave)->Unit(benchmark::kMillisecond)->Iterations(benchfig::Sized(20, 1))->Repetitions(benchfig::Sized(15, 1))->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  QApplication app(argc, argv);
  const int rc = benchfig::RunBenchmarks(argc, argv);
  Held().reset();
  return rc;
}
