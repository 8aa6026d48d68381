// Prints the median time to import a generated .xlsx of 5,000 and 20,000 products and
// of 5,000 partners into a database file, reading the file included. Target: 5,000
// products in under 0.5 s.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_report.h"
#include "core/data/db.h"
#include "core/export/spreadsheet_writer.h"
#include "core/partners/partner_logic.h"
#include "core/products/product_logic.h"
#include "prompt/prompt.h"
#include "schema/seed.h"
#include "platform/memory_tuning.h"

namespace {

// Rows in the smaller and larger product sheets and in the partner sheet.
const int kFewProducts = benchfig::Sized(5000, 50), kManyProducts = benchfig::Sized(20000, 200),
          kPartners = benchfig::Sized(5000, 50);

// Fixture holds a temporary folder, a seeded database file inside it, that database's stored
// settings JSON and the generated sheets. F() builds it on first use, which is before any timed
// loop starts, so building the database and writing the sheets are never timed.
struct Fixture {
  QTemporaryDir dir;
  Db db;
  std::optional<ojson> config;
  std::map<int, QString> productFiles;
  QString partnerFile;

  Fixture() {
    const QString path = dir.filePath(QStringLiteral("mysys.dll"));
    std::string err;
    // A failure either to build or to open the database ends the process through Die with the
    // reported error.
    if (!BuildDatabaseFile(path, SeedOptions{}, {}, &err) || !db.Open(path.toStdString(), &err)) Die(err);
    config = ojson::parse(db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
    // The map is keyed by row count, and the Args registered for BM_ImportProducts are these same
    // two constants, so each lookup by state.range(0) finds a written file.
    for (int rows : {kFewProducts, kManyProducts}) productFiles[rows] = ProductSheet(rows);
    partnerFile = PartnerSheet(kPartners);
  }

  [[noreturn]] static void Die(const std::string& why) {
    std::fprintf(stderr, "cannot prepare the benchmark: %s\n", why.c_str());
    std::exit(1);
  }

  void Write(const QString& path, const QStringList& headers, const std::vector<QStringList>& rows) {
    QString err;
    // Every sheet gets the single name Sheet1; a failed write ends the process.
    if (!WriteSpreadsheet(path, QStringLiteral("Sheet1"), headers, rows, &err)) Die(err.toStdString());
  }

  // A name, three prices and five texts per product, as a user's price list would have.
  QString ProductSheet(int count) {
    const QString path = dir.filePath(QStringLiteral("products%1.xlsx").arg(count));
    std::vector<QStringList> rows;
    // Example row for i = 123: "商品123", inbound price 10 + 33 = "43.50", cost 8 + 53 = 61,
    // outbound 15 + 28 = 43, and code "6901234123", which differs for each row.
    for (int i = 0; i < count; ++i)
      rows.push_back({QStringLiteral("商品%1").arg(i), QString::number(10 + i % 90) + QStringLiteral(".50"),
                      QString::number(8 + i % 70), QString::number(15 + i % 95), QStringLiteral("规格%1").arg(i % 40),
                      QStringLiteral("个"), QStringLiteral("产地%1").arg(i % 12), QStringLiteral("6901234%1").arg(i),
                      QStringLiteral("备注")});
    // The header row mixes display titles with raw field names; which ones map to columns is
    // settled by the candidate list handed to the import.
    Write(path,
          {QStringLiteral("商品名称"), QStringLiteral("入库单价"), QStringLiteral("成本单价"),
           QStringLiteral("出库单价"), QStringLiteral("s_txt1"), QStringLiteral("s_txt2"), QStringLiteral("s_txt3"),
           QStringLiteral("s_txt4"), QStringLiteral("s_txt5")},
          rows);
    return path;
  }

  QString PartnerSheet(int count) {
    const QString path = dir.filePath(QStringLiteral("partners%1.xlsx").arg(count));
    std::vector<QStringList> rows;
    for (int i = 0; i < count; ++i)
      rows.push_back({QStringLiteral("客户%1有限公司").arg(i), QStringLiteral("0571-8%1").arg(1000000 + i),
                      QStringLiteral("联系人%1").arg(i % 300), QStringLiteral("杭州市某路%1号").arg(i)});
    Write(path, {QStringLiteral("f_com"), QStringLiteral("f_txt1"), QStringLiteral("f_txt2"), QStringLiteral("f_txt3")},
          rows);
    return path;
  }

  std::vector<GridColumn> ProductCandidates() {
    products::ProductStore store(db);
    std::vector<GridColumn> out;
    // s_id is dropped, so the id column is never offered as an import target.
    for (const auto& c : products::ListColumns(config, store.Columns()))
      if (c.field != QStringLiteral("s_id")) out.push_back(c);
    return out;
  }
};

Fixture& F() {
  static Fixture f;
  return f;
}

void BM_ImportProducts(benchmark::State& state) {
  Fixture& f = F();
  const int rows = static_cast<int>(state.range(0));
  // The candidate columns are worked out once, before the loop, so they stay out of the measured
  // time.
  const auto candidates = f.ProductCandidates();
  for (auto _ : state) {
    const products::ImportOutcome r = products::ImportProductsFile(f.db, f.productFiles[rows], candidates);
    // A short count marks the run as failed with the import's own message; the table is still
    // emptied below.
    if (r.count.ok != rows) state.SkipWithError(r.message.toStdString().c_str());
    state.PauseTiming();
    // Emptying the product table with the timer paused gives every repetition an empty table;
    // otherwise the next import would start on the rows this one left.
    f.db.Exec("DELETE FROM jy_spbase");
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_ImportPartners(benchmark::State& state) {
  Fixture& f = F();
  PartnerLogic ck(f.db, QStringLiteral("ck"));
  const auto columns = ck.ListColumns(PartnerLogic::SideFields(f.config, QStringLiteral("ck")));
  ScriptedPrompt prompt;
  for (auto _ : state) {
    if (ck.Import(f.partnerFile, columns, prompt) != kPartners) state.SkipWithError("partner rows missing");
    state.PauseTiming();
    // Notices and partner rows are both cleared, so each repetition starts from the same state.
    prompt.shown.clear();
    f.db.Exec("DELETE FROM jy_company");
    state.ResumeTiming();
  }
  state.counters["rows"] = kPartners;
}

}  // namespace

// Each repetition is a single import, and only the aggregates across repetitions are reported.
BENCHMARK(BM_ImportProducts)->Arg(kFewProducts)->Arg(kManyProducts)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(benchfig::Sized(7, 1))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportPartners)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(benchfig::Sized(7, 1))->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  return benchfig::RunBenchmarks(argc, argv);
}
