// Prints the median time to load a stored 30-line bill into an editor's line set and
// save it back (delete and re-insert its lines, update its header, commit), and to
// save a new 30-line bill, on a database file that already holds 20,000 bills with
// 200,000 lines. Target: a 30-line bill saved in under 20 ms.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_report.h"
#include "bills/editor/bill_logic.h"
#include "core/data/db.h"
#include "core/settings/fieldconfig.h"
#include "schema/seed.h"
#include "platform/memory_tuning.h"

namespace {

constexpr int kLines = 30;
const int kStoredBills = benchfig::Sized(20000, 200);
constexpr int kLinesPerStoredBill = 10;

struct Fixture {
  QTemporaryDir dir;
  Db db;
  TFieldConfigArray stitles;
  QString key = QStringLiteral("DBENCH0001");
  int next = 0;
  int edits = 0;  // edits of the stored bill so far

  Fixture() {
    const QString path = dir.filePath(QStringLiteral("mysys.dll"));
    std::string err;
    if (!BuildDatabaseFile(path, SeedOptions{}, {}, &err) || !db.Open(path.toStdString(), &err)) {
      std::fprintf(stderr, "cannot build the database: %s\n", err.c_str());
      std::exit(1);
    }
    SQLite::Statement q(db.raw(), "SELECT s_setjson FROM jy_sys WHERE s_id = 1");
    q.executeStep();
    stitles = ReadFieldConfig(ojson::parse(q.getColumn(0).getString()), "stitles");
    Fill();
    bills::BillDocument doc(bills::OutboundSide());
    doc.lines = Lines();
    doc.header = Header();
    doc.Save(db, [this] { return key; });
  }

  // Other bills around the one we edit, so the indexes have work to do.
  void Fill() {
    TxGuard tx(db);
    SQLite::Statement h(db.raw(), "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
                                  "VALUES (?, ?, ?, '客户', '2025-06-01', '100.00')");
    SQLite::Statement l(db.raw(), "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) "
                                  "VALUES (?, ?, '商品', '2', '5', '10')");
    for (int b = 0; b < kStoredBills; ++b) {
      const std::string no = "DOLD" + std::to_string(b), type = b % 2 ? "ck" : "rk";
      h.reset();
      h.bind(1, no);
      h.bind(2, "N" + std::to_string(b));
      h.bind(3, type);
      h.exec();
      for (int i = 0; i < kLinesPerStoredBill; ++i) {
        l.reset();
        l.bind(1, no);
        l.bind(2, type);
        l.exec();
      }
    }
    tx.Commit();
  }

  bills::BillLines Lines() const {
    bills::BillLines lines;
    lines.Define(stitles);
    for (int i = 0; i < kLines; ++i) {
      const int r = lines.AppendBlank();
      lines.SetValue(r, QStringLiteral("s_spname"), QStringLiteral("商品%1").arg(i));
      lines.SetValue(r, QStringLiteral("s_number"), QString::number(i + 1));
      lines.SetValue(r, QStringLiteral("s_price"), QStringLiteral("12.5"));
      lines.SetValue(r, QStringLiteral("s_txt1"), QStringLiteral("规格%1").arg(i));
      lines.UpdateAmount(r);
    }
    lines.AppendBlanks(bills::kBlankLines);
    return lines;
  }

  static bills::HeaderValues Header() {
    return {{QStringLiteral("f_number"), QStringLiteral("CK0001")},
            {QStringLiteral("f_com"), QStringLiteral("甲公司")},
            {QStringLiteral("f_date"), QStringLiteral("2026-03-01")},
            {QStringLiteral("f_money"), QStringLiteral("5812.50")}};
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_LoadAndSave30LineBill(benchmark::State& state) {
  Fixture& f = F();
  for (auto _ : state) {
    bills::BillDocument doc(bills::OutboundSide());
    doc.lines.Define(f.stitles);
    doc.EditMode = 1;
    doc.EditKey = f.key;
    if (!doc.Load(f.db)) state.SkipWithError("bill not found");
    // Every save stores a quantity other than the one loaded: an unchanged bill would
    // end at the editor's untouched check, and the figure would time no save at all.
    // The stored bill starts at 1; the edits run 2..8 and round again, never repeating
    // the one before.
    doc.lines.SetValue(0, QStringLiteral("s_number"), QString::number(f.edits++ % 7 + 2));
    doc.lines.UpdateAmount(0);
    if (doc.Untouched()) {
      state.SkipWithError("the edit left the bill as stored: nothing would be saved");
      break;
    }
    const bills::SaveResult r = doc.Save(f.db);
    if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
  }
}

void BM_SaveNew30LineBill(benchmark::State& state) {
  Fixture& f = F();
  const bills::BillLines lines = f.Lines();
  for (auto _ : state) {
    const QString key = QStringLiteral("DNEW%1").arg(++f.next);
    const bills::SaveResult r =
        bills::SaveBill(f.db, bills::OutboundSide(), 0, {}, Fixture::Header(), lines, [&] { return key; });
    if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
  }
}

}  // namespace

BENCHMARK(BM_LoadAndSave30LineBill)->Unit(benchmark::kMillisecond)->Iterations(benchfig::Sized(20, 1))->Repetitions(benchfig::Sized(15, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveNew30LineBill)->Unit(benchmark::kMillisecond)->Iterations(benchfig::Sized(20, 1))->Repetitions(benchfig::Sized(15, 1))
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  return benchfig::RunBenchmarks(argc, argv);
}
