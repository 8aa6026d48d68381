// Qt's model tester watches the grid model while rows are loaded, reloaded in another
// order, added, changed and removed: every change must be announced the way views
// rely on.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QStringList>

#include "core/grid/grid_model.h"
#include "grid_app.h"

namespace {

QStringList* g_reports = nullptr;
QtMessageHandler g_previous = nullptr;

void Collect(QtMsgType type, const QMessageLogContext& ctx, const QString& text) {
  if (g_reports && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest")) {
    g_reports->append(text);
    return;
  }
  if (g_previous) g_previous(type, ctx, text);
}

// Everything the tester reports while it lives.
class TesterReports {
 public:
  TesterReports() {
    g_reports = &reports;
    g_previous = qInstallMessageHandler(Collect);
  }
  ~TesterReports() {
    qInstallMessageHandler(g_previous);
    g_reports = nullptr;
  }
  QStringList reports;
};

TEST(GridModelTester, EveryRowChangeIsAnnouncedAsViewsExpect) {
  EnsureApp();
  TesterReports out;
  GridModel m;
  QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Warning);

  m.SetColumns({{"f_id", "ID", 60, false, false}, {"f_money", "金额", 90, true, true}});
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE t (f_id INTEGER PRIMARY KEY, f_no TEXT, f_money REAL)");
  for (int i = 1; i <= 20; ++i)
    db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 'D" + std::to_string(i) + "', " + std::to_string(i) +
            ".5)");
  for (const char* order : {"ASC", "DESC"}) {  // the page sorts by loading again
    SQLite::Statement q(db, std::string("SELECT * FROM t ORDER BY f_id ") + order);
    m.LoadFromStatement(q);
  }
  ASSERT_EQ(m.RowCount(), 20);
  EXPECT_EQ(m.Text(0, "f_no"), "D20");

  m.AppendRow({{"f_no", "D21"}, {"f_money", "1"}});
  m.ReplaceRow(3, {{"f_money", "7"}});
  m.RemoveRow(0);
  m.RemoveRow(m.RowCount() - 1);
  m.SetCaption(1, "合计");
  m.SetColumns({{"f_no", "单号", 90, true, false}});  // new columns over the same rows
  m.ReplaceRow(0, {{"f_no", "X"}});
  m.SetColumns({});  // rows without any column
  m.ReplaceRow(0, {{"f_no", "Y"}});
  m.RemoveRow(0);
  m.Close();
  m.AppendRow({{"f_no", "after close"}});
  m.SetRows({"f_no"}, {{"a"}, {"b"}});

  EXPECT_TRUE(out.reports.isEmpty()) << out.reports.join('\n').toStdString();
}

}  // namespace
