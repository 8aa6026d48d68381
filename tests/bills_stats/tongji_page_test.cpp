// The grouped statistics pages and their setting dialog driven as a user would.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QToolButton>

#include "app_support.h"
#include "bills/stats/tf_tongji.h"
#include "core/export/export_grid.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "layout_check.h"
#include "stats_support.h"

using namespace statstest;

namespace {

// Every test opens pages on a fresh StatsDb with the settings loaded from it, and the scripted
// prompts record or answer each message.
class TongjiPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("bills_stats_tests");
    db = StatsDb();
    LoadSettings(*db, settings);
  }

  // Today is 2024-07-15: the pages open on 2024-04-16 .. 2024-07-15.
  template <class Page>
  std::unique_ptr<Page> Open() {
    // The date function fixes today at 2024-07-15, and the pages derive their default range from
    // it.
    const WindowContext ctx{*db, settings, nullptr, nullptr, [] { return QDate(2024, 7, 15); }};
    // The page is shown at a fixed size, so the tab positions and caption layout checks do not
    // depend on the screen.
    auto page = std::make_unique<Page>(nullptr, ctx);
    page->resize(1235, 750);
    page->show();
    return page;
  }

  static QStringList Column(const ListGrid& grid, const char* field) {
    QStringList cells;
    for (int r = 0; r < grid.RowCount(); ++r) cells << grid.Text(r, QString::fromUtf8(field));
    return cells;
  }

  static void Check(QListWidget* list, const QString& text) {
    // The item must match exactly once, so a missing or duplicated choice fails instead of
    // checking the wrong item.
    auto found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    found.first()->setCheckState(Qt::Checked);
  }

  std::unique_ptr<Db> db;
  Tsysmain settings;
  ScriptedPrompt prompts;
};

TEST_F(TongjiPageTest, AMonthlyStatisticPerCustomerIsDefinedRunAndDeleted) {
  auto page = Open<Tf_cktongji>();
  // With no stored statistics for this side, opening the page creates the storage and says so
  // once.
  EXPECT_EQ(prompts.Count(U("信息：未找到自定义设置，已创建新的设置存储。")), 1);
  EXPECT_TRUE(page->TabButtons().empty());
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_TRUE(prompts.shown.back().text.startsWith(U("当前没有自定义统计配置，请先创建自定义统计。")));

  bool saved = false;
  // The hook runs in place of the dialog's own loop, so the test can drive the dialog before it
  // closes.
  page->runDialog = [&](stats::StatisticSettingDialog& d) {
    QListWidget* list = d.GroupCheckList;
    const QString month = QStringLiteral("strftime('%Y-%m', f_date) - 按月分组");
    Check(list, month);
    Check(list, U("f_com - 客户名称"));
    // The month to the top: it becomes the first group and the sort key.
    list->setCurrentRow(list->row(list->findItems(month, Qt::MatchExactly).first()));
    // The up button is clicked as many times as there are items, which is enough to bring the
    // month to row 0 from any row.
    for (int i = 0; i < list->count(); ++i) QTest::mouseClick(d.btn_up, Qt::LeftButton);
    EXPECT_EQ(list->item(0)->text(), month);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);

    QTest::mouseClick(d.btn_preview, Qt::LeftButton);  // on the page behind, nothing stored
    // The preview runs on the page: with the range 2024-04-16 to 2024-07-15, month by customer
    // gives four rows (K1, K2, K3, K4), and K5 from 2025 is left out.
    EXPECT_EQ(page->Grid()->RowCount(), 4);
    EXPECT_EQ(page->Logic().SettingCount(), 0);

    d.SettingNameEdit->setText(U("月度客户"));
    QTest::mouseClick(d.btn_save, Qt::LeftButton);
    saved = d.result() == QDialog::Accepted;
  };
  QTest::mouseClick(page->btn_custom_stats, Qt::LeftButton);
  ASSERT_TRUE(saved);
  ASSERT_EQ(page->TabButtons().size(), 1u);
  EXPECT_FALSE(page->TabButtons()[0].TabButton->isChecked()) << "no tab is current yet";
  EXPECT_EQ(StoredConfig(*db)["tongjick"][0]["group"].dump(),
            U("{\"strftime('%Y-%m', f_date)\":\"按月分组\",\"f_com\":\"客户名称\"}").toStdString());

  // The grid is closed first, so the captions and rows checked next can only come from the tab
  // click's run.
  page->Grid()->Close();
  QTest::mouseClick(page->TabButtons()[0].TabButton, Qt::LeftButton);
  EXPECT_TRUE(page->TabButtons()[0].TabButton->isChecked());
  const ListGrid& grid = *page->Grid();
  EXPECT_EQ(grid.Caption(0), U("年月"));
  EXPECT_EQ(grid.Caption(1), U("客户名称"));
  EXPECT_EQ(Column(grid, "strftime('%Y-%m', f_date)"), (QStringList{"2024-05", "2024-06", "2024-06", "2024-07"}));
  // The footer is the exact sum 20 + 25.5 + 20 + 50 of the rows, shown with two decimals.
  EXPECT_EQ(grid.FooterText(grid.ColumnOfField(QStringLiteral("s_money"))), QStringLiteral("115.50"));

  // "搜索" applies the keyword; a tab click ignores it.
  page->edt_search->setText(QStringLiteral("O'Brien"));
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  // With the keyword applied, only O'Brien's May and June rows remain.
  EXPECT_EQ(Column(grid, "f_com"), (QStringList{"O'Brien", "O'Brien"}));
  QTest::mouseClick(page->TabButtons()[0].TabButton, Qt::LeftButton);
  EXPECT_EQ(grid.RowCount(), 4);

  // The scripted answer confirms the delete question that the close button raises.
  prompts.answers = {true};
  QTest::mouseClick(page->TabButtons()[0].TabCloseButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Count(U("确定要删除统计设置 \"月度客户\" 吗？")), 1);
  EXPECT_TRUE(page->TabButtons().empty());
  EXPECT_TRUE(prompts.shown.back().text.startsWith(U("当前没有自定义统计配置")));
  EXPECT_TRUE(StoredConfig(*db)["tongjick"].empty());
}

TEST_F(TongjiPageTest, TheDialogRefusesWhatCannotBeSaved) {
  auto page = Open<Tf_rktongji>();
  // The trigger aborts every update of jy_sys, so the final save in the dialog fails in the
  // database.
  db->Exec("CREATE TRIGGER no_write BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  bool accepted = true;
  page->runDialog = [&](stats::StatisticSettingDialog& d) {
    QTest::mouseClick(d.btn_save, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.back().text, U("请输入统计名称！"));
    d.SettingNameEdit->setText(QStringLiteral("  "));
    QTest::mouseClick(d.btn_save, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.back().text, U("请输入统计名称！"));
    d.SettingNameEdit->setText(QStringLiteral("A"));
    QTest::mouseClick(d.btn_save, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.back().text, U("请至少选择一项分组列！"));
    // Preview has its own message for an empty group choice, separate from the save message.
    QTest::mouseClick(d.btn_preview, Qt::LeftButton);
    EXPECT_EQ(prompts.shown.back().text, U("请至少选择一个分组字段！"));
    Check(d.GroupCheckList, U("f_com - 供应商"));
    QTest::mouseClick(d.btn_save, Qt::LeftButton);
    // A failed save shows the database cause and the trigger text; the dialog is then not
    // accepted.
    EXPECT_TRUE(prompts.shown.back().text.startsWith(U("保存失败：") + DbErrorCause(SQLITE_CONSTRAINT) + U("\ndisk full")));
    accepted = d.result() == QDialog::Accepted;
  };
  page->ShowStatisticSettingDialog();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(page->Logic().SettingCount(), 0);
  EXPECT_TRUE(page->TabButtons().empty());
}

TEST_F(TongjiPageTest, AStoredKeyOutsideTheViewRunsNothing) {
  // The group key holds text that is not a column of the view, so the first tab's run must refuse
  // it.
  settings.setjson->operator[]("tongjick") = ojson::parse(
      R"([{"title":"坏","group":{"f_com) FROM jy_sys; --":"x"},"sum":{"s_number":"数量","s_money":"金额"}}])");
  auto page = Open<Tf_cktongji>();
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_TRUE(prompts.shown.back().text.startsWith(U("应用分组查询失败：统计设置中的列不能用于查询：f_com) FROM")))
      << prompts.shown.back().text.toStdString();
  // The refused run builds no columns.
  EXPECT_EQ(page->Grid()->ColumnCount(), 0);
}

TEST_F(TongjiPageTest, EachSideLoadsAndOffersChoicesItsOwnWay) {
  // A field entry that is no object: outbound offers the two fixed choices, inbound
  // refuses to open the dialog.
  settings.setjson->operator[]("cktitles").push_back(1);
  settings.setjson->operator[]("rktitles").push_back(1);
  QStringList offered;
  auto out = Open<Tf_cktongji>();
  out->runDialog = [&](stats::StatisticSettingDialog& d) {
    for (int i = 0; i < d.GroupCheckList->count(); ++i) offered << d.GroupCheckList->item(i)->text();
  };
  out->ShowStatisticSettingDialog();
  // The outbound page falls back to these two fixed choices.
  EXPECT_EQ(offered, (QStringList{U("f_com - 客户名称"), U("f_date - 日期")}));

  auto in = Open<Tf_rktongji>();
  bool opened = false;
  in->runDialog = [&](stats::StatisticSettingDialog&) { opened = true; };
  const size_t before = prompts.shown.size();
  in->ShowStatisticSettingDialog();
  // The inbound page shows one message instead of opening the dialog.
  EXPECT_FALSE(opened);
  EXPECT_EQ(prompts.shown.size(), before + 1);

  settings.setjson.reset();
  auto noConfigIn = Open<Tf_rktongji>();
  // Without any configuration, the inbound page warns that it is missing, while the outbound page
  // reports a load error for its own key.
  EXPECT_EQ(prompts.shown.back().text, U("警告：系统配置JSON未初始化！"));
  auto noConfigOut = Open<Tf_cktongji>();
  EXPECT_TRUE(prompts.shown.back().text.startsWith(U("加载tongjick配置时出错：")));
}

TEST_F(TongjiPageTest, F5InTheGridRerunsOnlyOnTheInboundPage) {
  for (const char* key : {"tongjick", "tongjirk"})
    (*settings.setjson)[key] = ojson::parse(R"([{"title":"T","group":{"f_com":"c"},"sum":{}}])");
  auto out = Open<Tf_cktongji>();
  auto in = Open<Tf_rktongji>();
  // The first tab ran when each page was shown: three customers in the outbound range and one
  // supplier inbound.
  ASSERT_EQ(out->Grid()->RowCount(), 3);  // the first tab ran when the page was shown
  ASSERT_EQ(in->Grid()->RowCount(), 1);
  AddBill(*db, "K9", "ck", "新客户", "2024-07-02", {{"梨", "1", "1"}});
  AddBill(*db, "R9", "rk", "新供应", "2024-07-02", {{"梨", "1", "1"}});
  QTest::keyClick(out->Grid()->View(), Qt::Key_F5);
  QTest::keyClick(in->Grid()->View(), Qt::Key_F5);
  // F5 left the outbound grid at three rows although a new customer was added; the inbound grid
  // grew to two.
  EXPECT_EQ(out->Grid()->RowCount(), 3);
  EXPECT_EQ(in->Grid()->RowCount(), 2);
}

TEST_F(TongjiPageTest, TabsScrollOnlyWhileSomeAreOutOfSight) {
  auto page = Open<Tf_cktongji>();
  auto firstLeft = [&] { return page->TabButtons().front().TabButton->x(); };
  page->Logic().SaveSetting(QStringLiteral("A"), {QStringLiteral("f_com")});
  page->RefreshTabButtons();
  // While every tab fits, scrolling leaves the first tab at its starting x of 10.
  page->ScrollTabs(-120);  // everything fits
  EXPECT_EQ(firstLeft(), 10);
  for (int i = 0; i < 30; ++i) page->Logic().SaveSetting(QStringLiteral("长长的统计名称 %1").arg(i), {QStringLiteral("f_com")});
  page->RefreshTabButtons();
  // Scrolling right from the start is held at x 10.
  page->ScrollTabs(120);  // the first tab already starts at 10
  EXPECT_EQ(firstLeft(), 10);
  page->ScrollTabs(-120);
  // One step of -120 moves the tabs 120 pixels left, from 10 to -110; the next step brings them
  // back.
  EXPECT_EQ(firstLeft(), -110);
  page->ScrollTabs(120);
  EXPECT_EQ(firstLeft(), 10);
}

TEST_F(TongjiPageTest, AmountsShowAndExportToTheFenAndTheFooterRoundsTheExactSumOnce) {
  // Sixty lines of 0.10 sum to 5.99999999999999 in floating point; 1.005 is money
  // with a half fen.
  std::vector<Line> lines(60, Line{"苹果", "1", "0.1"});
  // This bill's 60 lines of 0.10 must show as 6.00, not as the floating-point sum just below 6.
  AddBill(*db, "K6", "ck", "零头商贸", "2024-07-02", lines);
  AddBill(*db, "K7", "ck", "半分商贸", "2024-07-03", {{"梨", "1.5", "1.005"}});
  auto page = Open<Tf_cktongji>();
  page->ApplyGroupQuery({U("f_com - 客户名称")}, QString());
  const ListGrid& grid = *page->Grid();
  const int money = grid.ColumnOfField(QStringLiteral("s_money"));
  const int number = grid.ColumnOfField(QStringLiteral("s_number"));
  const int customer = grid.ColumnOfField(QStringLiteral("f_com"));
  QStringList shown;
  for (int r = 0; r < grid.RowCount(); ++r) shown << grid.CellText(r, customer) + '=' + grid.CellText(r, money);
  // Rows are ordered by customer name. 1.005 shows as 1.01, and O'Brien's 45.50 is K1's 20 plus
  // K2's 25.5 inside the page range.
  EXPECT_EQ(shown, (QStringList{U("50%商贸=20.00"), U("500商贸=50.00"), QStringLiteral("O'Brien=45.50"),
                                U("半分商贸=1.01"), U("零头商贸=6.00")}));
  // The exact 50 + 20 + 45.5 + 1.005 + 6 = 122.505, rounded once.
  EXPECT_EQ(grid.FooterText(money), QStringLiteral("122.51"));
  // The quantity is no amount: its footer has no format.
  EXPECT_EQ(grid.FooterText(number), QStringLiteral("76.5"));

  const GridTexts exported = CollectGridTexts(*grid.View());
  const int moneyAt = static_cast<int>(exported.headers.indexOf(U("金额")));
  ASSERT_GE(moneyAt, 0);
  QStringList exportedMoney;
  for (const QStringList& row : exported.rows) exportedMoney << row[moneyAt];
  // The export carries the same two-decimal amount text as the grid shows.
  EXPECT_EQ(exportedMoney, (QStringList{"20.00", "50.00", "45.50", "1.01", "6.00"}));
}

}  // namespace

// A large font size is tried with three scale factors; each page is opened again, so it reads the
// factor in effect at that time.
TEST_F(TongjiPageTest, NoCaptionIsCutOrOverlappedAtAnyTextSize) {
  settings.fontsize = 28;
  for (double bei : {0.8, 1.0, 1.2}) {
    settings.bei = bei;
    auto page = Open<Tf_cktongji>();
    const QStringList faults = layoutcheck::CaptionFaults(page.get());
    EXPECT_TRUE(faults.isEmpty()) << bei << ": " << faults.join(QStringLiteral("; ")).toStdString();
    // Columns built by a statistic run after the page opened take the factor too.
    page->ApplyGroupQuery({U("f_com - 客户名称")}, QString());
    const ListGrid& grid = *page->Grid();
    // Column widths are the base widths 150 and 130 multiplied by the factor and rounded with
    // ScaleRound.
    EXPECT_EQ(grid.ColumnWidth(grid.ColumnOfField(QStringLiteral("f_com"))), ScaleRound(150 * bei)) << bei;
    EXPECT_EQ(grid.ColumnWidth(grid.ColumnOfField(QStringLiteral("s_money"))), ScaleRound(130 * bei)) << bei;
  }
}
