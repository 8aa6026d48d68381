// "保存并打印" after the save: the print data read back for the stored entry, the print
// library loaded and its preview shown modally with its first page painted (the unload
// after closing is not timed); target under 500 ms. The entry sits among 20,000
// entries of one account set; the template holds one item of each kind.
//
//   bench_ledger_print [--runs=N] [--library=PATH] [--template=FILE]
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "common/print_library.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"
#include "ledger/entries/entry_logic.h"
#include "ledger/entries/entry_print.h"
#include "schema/seed.h"
#include "platform/memory_tuning.h"

namespace {

constexpr int kEntries = 20000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  platform::ApplyProcessSettings();  // the program's own, as it makes them at start
  int runs = benchfig::Sized(10, 1);
  QString library = QStringLiteral(BENCH_PRINT_LIBRARY);
  QString templateFile = QStringLiteral(BENCH_TEMPLATE);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::stoi(a.substr(7)));
    if (a.rfind("--library=", 0) == 0) library = QString::fromStdString(a.substr(10));
    if (a.rfind("--template=", 0) == 0) templateFile = QString::fromStdString(a.substr(11));
  }
  QApplication app(argc, argv);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  Db db;
  std::string err;
  if (!BuildDatabaseFile(path, SeedOptions{}, {}, &err) || !db.Open(path.toStdString(), &err))
    Fail("cannot build the database: " + err);
  QFile tf(templateFile);
  if (!tf.open(QIODevice::ReadOnly)) Fail("cannot read the template " + templateFile.toStdString());

  Tsysmain settings;
  settings.zhangtao = QStringLiteral("店铺");
  settings.jzbset = ojson::parse(db.raw().execAndGet("SELECT s_jzb FROM jy_sys WHERE s_id = 1").getString());
  settings.mobzc = ojson::parse(tf.readAll().toStdString());
  // The entries before it go in as one transaction; the entry itself is saved as the
  // editor saves it (in a transaction of its own).
  const int entries = benchfig::Sized(kEntries, 200);
  {
    TxGuard tx(db);
    SQLite::Statement ins(db.raw(), "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_com, f_no, f_money, f_txt1) "
                                    "VALUES (?, '支出', '2025-06-30', ?, ?, ?, ?)");
    for (int i = 0; i < entries - 1; ++i) {
      ins.reset();
      ins.bind(1, settings.zhangtao.toStdString());
      ins.bind(2, "往来单位" + std::to_string(i % 300));
      ins.bind(3, "JZ" + std::to_string(i));
      ins.bind(4, "-" + std::to_string(i % 1000) + ".5");
      ins.bind(5, "备注" + std::to_string(i));
      ins.exec();
    }
    tx.Commit();
  }
  const int last = entries - 1;
  const ledger::EntryValues v{{QStringLiteral("f_no"), QStringLiteral("JZ%1").arg(last)},
                              {QStringLiteral("f_date"), QStringLiteral("2025-06-30")},
                              {QStringLiteral("f_com"), QStringLiteral("往来单位%1").arg(last % 300)},
                              {QStringLiteral("f_money"), QStringLiteral("%1.5").arg(last % 1000)},
                              {QStringLiteral("f_txt1"), QStringLiteral("备注%1").arg(last)}};
  const QString id = ledger::SaveEntry(db, settings, QStringLiteral("支出"), v);

  std::vector<double> shown;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!w || w->objectName() != QLatin1String("TFrmPreview")) return;
      w->repaint();  // the first page on screen
      shown.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
      watch.stop();
      w->reject();
    });
    t.start();
    watch.start();
    const std::optional<std::string> master = ledger::EntryPrintMasterJson(db, settings, id);
    if (!master) Fail("the entry is gone");
    common::PrintLibraryCall call;
    call.templateJson = QByteArray::fromStdString(ledger::HeldEntryTemplateText(settings, QStringLiteral("支出")));
    call.masterJson = QByteArray::fromStdString(*master);
    call.detailJson = "[]";
    call.mode = QStringLiteral("ShowPreview");
    const common::PrintLibraryResult res = common::CallPrintLibrary(call, library);
    if (!res.Ok()) Fail("the library call failed: " + res.detail.toStdString());
  }
  if (shown.size() != size_t(runs)) Fail("the preview did not show every time");
  // The first run loads the library from disk; later loads find it kept in memory.
  std::printf("entry preview shown (print data + SetInit to page 1 painted, library loaded): "
              "first %.1f ms, median %.1f ms, max %.1f ms over %d runs (target < 500 ms)\n",
              benchfig::Checked(shown.front(), "first preview"), benchfig::Checked(benchfig::Median(shown), "median preview"),
              benchfig::Checked(*std::max_element(shown.begin(), shown.end()), "slowest preview"), runs);
  return benchfig::Finish();
}
