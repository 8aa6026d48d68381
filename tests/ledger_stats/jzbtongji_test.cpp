// The account-book statistics page driven as a user would, over the entries of two sets.
#include <gtest/gtest.h>

#include <QLabel>

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "../core/test_support.h"
#include "app_support.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "ledger/sets/account_sets.h"
#include "ledger/stats/tf_jzbtongji.h"

namespace {

// The open set's name holds both kinds of quote; "Other" shares its entries' names.
const char* const kSet = "O'Neil \"家\"";

// Binds the six values in column order, so names holding quotes are stored exactly; money is
// stored as text.
void AddEntry(Db& db, const char* set, const char* s2z, const char* date, const char* com, const char* txt1,
              const char* money) {
  SQLite::Statement q(db.raw(),
                      "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_com, f_txt1, f_money) VALUES (?, ?, ?, ?, ?, ?)");
  const char* values[] = {set, s2z, date, com, txt1, money};
  for (int i = 0; i < 6; ++i) q.bind(i + 1, values[i]);
  q.exec();
}

// Column titles without the outer braces so tests can wrap them with other keys; f_txt2 is hidden
// and, like it, is not offered as a group.
const char* const kTitles =
    R"("jzbtitles":[{"title":"对方","name":"f_com","visible":true},{"title":"类别","name":"f_txt1","visible":true},)"
    R"({"title":"备注","name":"f_txt2","visible":false},{"title":"日期","name":"f_date","visible":true}])";

class JzbTongji : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("ledger_stats_tests");
    // Four entries of the open set fall in June and July; expenses are stored negative.
    AddEntry(*db, kSet, "收入", "2024-06-03", "甲", "工资", "100");
    AddEntry(*db, kSet, "支出", "2024-06-20", "乙", "餐饮", "-30.5");
    AddEntry(*db, kSet, "收入", "2024-07-01", "甲", "奖金", "50");
    AddEntry(*db, kSet, "支出", "2024-07-10", "乙", "餐饮", "-20");
    // Dated 31 May, one day before the start the page is given, so its 999 must never appear.
    AddEntry(*db, kSet, "收入", "2024-05-31", "甲", "工资", "999");  // before the range
    AddEntry(*db, "Other", "收入", "2024-06-05", "甲", "工资", "1000");
    // A set whose name is the open name cut at its quote; its -1000 showing up would mean the name
    // was cut while querying.
    AddEntry(*db, "O'Neil", "支出", "2024-06-05", "乙", "餐饮", "-1000");
    SetStored(std::string("{") + kTitles + "}");
    // A second set that shares the entry names, so results must be limited to the open set.
    InsertAccountSet(*db, QStringLiteral("Other"), QString(), QString(), QString());
  }

  // The open set's stored settings, then the set opened from a fresh cache.
  void SetStored(const std::string& jzbset) {
    // The set row is replaced rather than updated, then the cache is reread.
    SQLite::Statement drop(db->raw(), "DELETE FROM jy_fenlei WHERE ftype = 'f_zhangtao' AND fname = ?");
    drop.bind(1, kSet);
    drop.exec();
    InsertAccountSet(*db, U(kSet), QString::fromStdString(jzbset), QString(), QString());
    sets = ReadAccountSets(*db);
    // Closing first forces the open to parse the new text, since reopening the same name keeps the
    // old objects.
    CloseAccountSet(settings);
    OpenAccountSet(settings, sets, U(kSet));
  }

  std::string Stored() {
    SQLite::Statement q(db->raw(), "SELECT f_jzbset FROM jy_fenlei WHERE ftype = 'f_zhangtao' AND fname = ?");
    q.bind(1, kSet);
    // An empty string means the set row is gone.
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
  }

  // Today is 2024-07-15; the range is widened to June and July.
  std::unique_ptr<Tf_jzbtongji> Open() {
    // The clock is fixed to 15 July 2024 so the date range does not depend on the day the test
    // runs.
    WindowContext ctx{*db, settings, nullptr, nullptr, [] { return QDate(2024, 7, 15); }};
    // The page gets the cache so stored settings also reach the cached text.
    ctx.accountSets = &sets;
    auto page = std::make_unique<Tf_jzbtongji>(nullptr, ctx);
    // Moving the start to 1 June brings June into the range and leaves 31 May out.
    page->dates->setDate(QDate(2024, 6, 1));
    page->resize(1235, 750);
    page->show();
    return page;
  }

  static QStringList Rows(const ListGrid& grid) {
    QStringList rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
      QStringList cells;
      // What the user sees: the value columns in "#0.00".
      for (int c = 0; c < grid.ColumnCount(); ++c) cells << grid.Model().index(r, c).data().toString();
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }

  static QStringList Footer(const ListGrid& grid) {
    QStringList cells;
    for (int c = 0; c < grid.ColumnCount(); ++c) cells << grid.FooterText(c);
    return cells;
  }

  // Saves a setting through the dialog: the name typed, the listed choices checked.
  void Save(Tf_jzbtongji& page, const QString& name, const QStringList& checks) {
    // The page calls this in place of running the dialog modally; an ASSERT failure inside returns
    // only from the lambda.
    page.runDialog = [&](stats::StatisticSettingDialog& d) {
      d.SettingNameEdit->setText(name);
      for (const QString& c : checks) {
        auto found = d.GroupCheckList->findItems(c, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << c.toStdString();
        found.first()->setCheckState(Qt::Checked);
      }
      QTest::mouseClick(d.btn_save, Qt::LeftButton);
    };
    QTest::mouseClick(page.btn_custom_stats, Qt::LeftButton);
  }

  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  std::vector<TZhangtaoConfig> sets;
  ScriptedPrompt prompts;
};

// Group items read "expression - caption"; the expression groups and the caption heads the column.
const QString kMonth = QStringLiteral("strftime('%Y-%m', f_date) - 年月");

TEST_F(JzbTongji, GroupsSumIncomeExpensesAndBalanceOfTheOpenSetOnly) {
  auto page = Open();
  struct Case {
    QStringList items;
    QStringList captions;
    QStringList rows;
  };
  const std::vector<Case> cases = {
      {{kMonth}, {U("年月"), U("收入"), U("支出"), U("收支差额")}, {"2024-06|100.00|30.50|69.50", "2024-07|50.00|20.00|30.00"}},
      {{U("f_txt1 - 类别")},
       {U("类别"), U("收入"), U("支出"), U("收支差额")},
       {U("奖金|50.00|0.00|50.00"), U("工资|100.00|0.00|100.00"), U("餐饮|0.00|50.50|-50.50")}},
      {{kMonth, U("f_com - 对方")},
       {U("年月"), U("对方"), U("收入"), U("支出"), U("收支差额")},
       {U("2024-06|乙|0.00|30.50|-30.50"), U("2024-06|甲|100.00|0.00|100.00"), U("2024-07|乙|0.00|20.00|-20.00"), U("2024-07|甲|50.00|0.00|50.00")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items.join(QLatin1Char(',')).toStdString());
    page->ApplyGroupQuery(c.items, QString());
    ListGrid& grid = *page->Grid();
    QStringList captions;
    for (int col = 0; col < grid.ColumnCount(); ++col) captions << grid.Caption(col);
    EXPECT_EQ(captions, c.captions);
    QStringList rows = Rows(grid);
    // Row order is not part of the check, so both lists are sorted.
    rows.sort();
    EXPECT_EQ(rows, c.rows);
    // Group columns have no footer; the footer totals cover the open set's range only: 150, 50.50,
    // 99.50.
    EXPECT_EQ(Footer(grid).mid(c.items.size()), (QStringList{"150.00", "50.50", "99.50"}));
  }
  // No prompt means every item was accepted.
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(JzbTongji, TheBalanceIsTheExactSumRoundedOnce) {
  // 4669.735 - 3705.3 is 964.434999999999 in binary and 964.435 exactly.
  AddEntry(*db, kSet, "收入", "2024-06-10", "丙", "货款", "4669.735");
  AddEntry(*db, kSet, "支出", "2024-06-11", "丙", "货款", "-3705.3");
  auto page = Open();
  page->ApplyGroupQuery({U("f_com - 对方")}, QString());
  ListGrid& grid = *page->Grid();
  // The balance is taken from the exact 964.435 and rounded once to 964.44, not from the binary
  // 964.4349… which would give 964.43.
  EXPECT_TRUE(Rows(grid).contains(U("丙|4669.74|3705.30|964.44"))) << Rows(grid).join(' ').toStdString();
  // Totals: 150 + 4669.735 = 4819.74, 50.5 + 3705.3 = 3755.80, balance 1063.935 rounded to
  // 1063.94.
  EXPECT_EQ(Footer(grid).mid(1), (QStringList{"4819.74", "3755.80", "1063.94"}));
}

// Half fen over many entries: rounding each row before adding gave another footer for
// each grouping (150.06 by name, 150.04 by month). The footer is the exact sum of the
// entries rounded once, the same on every tab.
TEST_F(JzbTongji, FootersAreTheSameExactSumsOnEveryGrouping) {
  // Distinct names put every half-fen entry in its own row when grouped by name.
  const char* june[] = {"丙1", "丙2", "丙3"};
  const char* july[] = {"丁1", "丁2", "丁3"};
  for (int i = 0; i < 3; ++i) {
    AddEntry(*db, kSet, "收入", "2024-06-12", june[i], "零头", "0.005");
    AddEntry(*db, kSet, "收入", "2024-07-12", july[i], "零头", "0.005");
  }
  AddEntry(*db, kSet, "支出", "2024-06-13", "戊1", "零头", "-0.005");
  AddEntry(*db, kSet, "支出", "2024-06-13", "戊2", "零头", "-0.005");
  auto page = Open();
  for (const QStringList& items : {QStringList{kMonth}, QStringList{U("f_com - 对方")}, QStringList{U("f_txt1 - 类别")},
                                   QStringList{kMonth, U("f_com - 对方")}, QStringList{U("f_date - 日期")}}) {
    SCOPED_TRACE(items.join(QLatin1Char(',')).toStdString());
    page->ApplyGroupQuery(items, QString());
    // 150.03 and 50.51 exactly; 150.03 - 50.51.
    EXPECT_EQ(Footer(*page->Grid()).mid(items.size()), (QStringList{"150.03", "50.51", "99.52"}));
  }
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(JzbTongji, KeywordNarrowsTheGroupedColumnsOnlyAndIsBound) {
  auto page = Open();
  const QStringList items = {U("f_com - 对方"), U("f_txt1 - 类别")};
  page->ApplyGroupQuery(items, U("餐"));
  // The keyword is matched against the grouped columns only: 餐 finds 乙's 餐饮 row.
  EXPECT_EQ(Rows(*page->Grid()), QStringList{U("乙|餐饮|0.00|50.50|-50.50")});
  page->ApplyGroupQuery({kMonth}, U("餐"));  // the category is no group column now
  EXPECT_EQ(page->Grid()->RowCount(), 0);
  // Quote and SQL text in the keyword find no row, so it is matched as plain text.
  page->ApplyGroupQuery(items, U("' OR 1=1 --"));
  EXPECT_EQ(page->Grid()->RowCount(), 0);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(JzbTongji, ColumnsOutsideTheExactListAreRefusedWithAWarning) {
  auto page = Open();
  // Only texts exactly in the offered list are taken; the warning names the part before " - ", or
  // the whole text when there is none.
  page->ApplyGroupQuery({U("f_txt16 - 字段16"), QStringLiteral("f_zhangtao"), QStringLiteral("strftime('%d', f_date)"),
                         U("f_com - 对方"), QStringLiteral("f_com\" FROM sqlite_master --")},
                        QString());
  EXPECT_EQ(prompts.Messages(),
            (QStringList{U("警告：字段 \"f_txt16\" 不存在于数据库中，已忽略。"),
                         U("警告：字段 \"f_zhangtao\" 不存在于数据库中，已忽略。"),
                         U("警告：字段 \"strftime('%d', f_date)\" 不存在于数据库中，已忽略。"),
                         U("警告：字段 \"f_com\" FROM sqlite_master --\" 不存在于数据库中，已忽略。")}));
  QStringList rows = Rows(*page->Grid());
  rows.sort();
  // Only 对方 survives, so the result groups by name.
  EXPECT_EQ(rows, (QStringList{U("乙|0.00|50.50|-50.50"), U("甲|150.00|0.00|150.00")}));

  prompts.shown.clear();
  // With no valid field left, an error is shown and the grid keeps its previous result.
  page->ApplyGroupQuery({QStringLiteral("f_txt17")}, QString());
  EXPECT_EQ(prompts.Messages().last(), U("错误：没有有效的分组字段可以进行统计！"));
  EXPECT_EQ(page->Grid()->RowCount(), 2);  // the earlier result stays
}

TEST_F(JzbTongji, SavedSettingsBecomeTabsAndATakenTitleIsRefused) {
  auto page = Open();
  EXPECT_TRUE(page->TabButtons().empty());
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  // Search needs at least one saved setting.
  EXPECT_EQ(prompts.Messages(), QStringList{U("请先创建自定义统计配置后再使用搜索功能！")});

  QStringList offered;
  page->runDialog = [&](stats::StatisticSettingDialog& d) {
    // Records what the dialog offers to group by.
    for (int i = 0; i < d.GroupCheckList->count(); ++i) offered << d.GroupCheckList->item(i)->text();
    EXPECT_EQ(d.SettingNameEdit->text(), U("新统计设置"));
    EXPECT_EQ(d.windowTitle(), U("记账本自定义分组统计设置"));
    // Placed in pixels: every caption ends before the control beside it and inside the window.
    for (const QLabel* l : d.findChildren<QLabel*>()) {
      SCOPED_TRACE(l->text().toStdString());
      // A label's real text extent comes from its size hint, not its widget width.
      const QRect text(l->pos(), l->sizeHint());
      EXPECT_LE(text.right(), d.width());
      // Only labels beside the name edit on its line must end before the edit starts.
      if (text.top() <= d.SettingNameEdit->geometry().bottom() && text.bottom() >= d.SettingNameEdit->y() &&
          text.left() < d.SettingNameEdit->x()) {
        EXPECT_LE(text.right(), d.SettingNameEdit->x());
      }
    }
    d.GroupCheckList->setCurrentRow(-1);
    QTest::mouseClick(d.btn_up, Qt::LeftButton);
    d.GroupCheckList->setCurrentRow(0);
    QTest::mouseClick(d.btn_up, Qt::LeftButton);
    d.GroupCheckList->setCurrentRow(d.GroupCheckList->count() - 1);
    QTest::mouseClick(d.btn_down, Qt::LeftButton);
    // mid(1) skips the search message still in the list; moving with nothing selected, the first
    // item up and the last item down each give their own message.
    EXPECT_EQ(prompts.Messages().mid(1), (QStringList{U("请先选择要移动的分组字段！"), U("已经是第一项，无法上移！"),
                                                      U("已经是最后一项，无法下移！")}));
  };
  QTest::mouseClick(page->btn_custom_stats, Qt::LeftButton);
  EXPECT_EQ(offered, (QStringList{U("f_com - 对方"), U("f_txt1 - 类别"), kMonth,
                                  QStringLiteral("strftime('%Y', f_date) - 年度"), U("f_date - 日期")}));

  Save(*page, U("按月"), {kMonth});
  ASSERT_EQ(page->TabButtons().size(), 1u);
  // The new tab is not checked, yet its result already fills the grid.
  EXPECT_FALSE(page->TabButtons()[0].TabButton->isChecked());
  EXPECT_EQ(page->Grid()->RowCount(), 2);  // the new setting's result shows at once
  const ojson stored = ojson::parse(Stored());
  // Each setting is stored as a title and a map from expression to caption.
  EXPECT_EQ(stored["tongjijzb"].dump(), R"j([{"title":"按月","group":{"strftime('%Y-%m', f_date)":"年月"}}])j");
  EXPECT_NE(Stored().find("\n  \""), std::string::npos);  // indented two spaces
  // The column titles are kept when the settings are rewritten.
  EXPECT_EQ(stored["jzbtitles"].size(), 4u);
  const auto& cached = sets[static_cast<size_t>(FindAccountSet(sets, U(kSet)))];
  // The page also updated the cached text it was given.
  EXPECT_EQ(ojson::parse(cached.jzbset.toStdString())["tongjijzb"].size(), 1u);  // the cache followed

  prompts.shown.clear();
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  // With tabs but none selected, search asks for a tab instead.
  EXPECT_EQ(prompts.Messages(), QStringList{U("请先选择一个自定义统计标签后再使用搜索功能！")});

  const std::string before = Stored();
  prompts.shown.clear();
  Save(*page, U("按月"), {U("f_com - 对方")});
  EXPECT_EQ(prompts.Messages(), QStringList{U("统计名称\"按月\"已存在，请使用其他名称！")});
  // The refused title leaves the stored text and the setting count as they were.
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(page->Logic().SettingCount(), 1);
}

TEST_F(JzbTongji, AFailedStoreChangesNothingInMemory) {
  auto page = Open();
  // With the set row gone the store must fail.
  db->Exec("DELETE FROM jy_fenlei WHERE ftype = 'f_zhangtao'");
  const ojson before = *settings.jzbset;
  Save(*page, U("按月"), {kMonth});
  ASSERT_FALSE(prompts.shown.empty());
  EXPECT_TRUE(prompts.shown.back().text.startsWith(U("保存失败：")));
  // The in-memory settings and tabs are kept only when the store succeeds.
  EXPECT_EQ(*settings.jzbset, before);
  EXPECT_TRUE(page->TabButtons().empty());
}

TEST_F(JzbTongji, DeletingTheMiddleOfThreeTabsKeepsTheOthersRunningTheirOwnSettings) {
  SetStored(std::string("{") + kTitles +
            R"(,"tongjijzb":[{"title":"A","group":{"f_com":"对方"}},{"title":"B","group":{"f_txt1":"类别"}},)"
            R"j({"title":"C","group":{"strftime('%Y-%m', f_date)":"年月"}}]})j");
  auto page = Open();
  ASSERT_EQ(page->TabButtons().size(), 3u);
  // On open the first tab is checked and its result shown; caption 0 is its first group's caption.
  EXPECT_TRUE(page->TabButtons()[0].TabButton->isChecked());
  EXPECT_EQ(page->Grid()->Caption(0), U("对方"));

  QTest::mouseClick(page->TabButtons()[2].TabButton, Qt::LeftButton);
  EXPECT_EQ(page->Grid()->Caption(0), U("年月"));
  prompts.answers.push_back(true);
  // The scripted answer confirms the delete prompt.
  QTest::mouseClick(page->TabButtons()[1].TabCloseButton, Qt::LeftButton);
  EXPECT_EQ(prompts.shown.back().text, U("确定要删除统计设置 \"B\" 吗？"));
  ASSERT_EQ(page->TabButtons().size(), 2u);
  // Deleting B shifts C from index 2 to 1, and it stays current and checked.
  EXPECT_EQ(page->CurrentTabIndex(), 1);
  EXPECT_TRUE(page->TabButtons()[1].TabButton->isChecked());
  EXPECT_EQ(page->Grid()->Caption(0), U("年月"));
  EXPECT_EQ(ojson::parse(Stored())["tongjijzb"].dump(),
            R"j([{"title":"A","group":{"f_com":"对方"}},{"title":"C","group":{"strftime('%Y-%m', f_date)":"年月"}}])j");

  QTest::mouseClick(page->TabButtons()[0].TabButton, Qt::LeftButton);
  EXPECT_EQ(page->Grid()->Caption(0), U("对方"));
  prompts.shown.clear();
  page->edt_search->setText(U("甲"));
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  // The keyword 甲 narrows A's name grouping to 甲's row: 100 + 50.
  EXPECT_EQ(Rows(*page->Grid()), QStringList{U("甲|150.00|0.00|150.00")});
  EXPECT_TRUE(prompts.shown.empty());

  // The strip scrolls without a stop and comes back step for step.
  const int x = page->TabButtons()[0].TabButton->x();
  for (int i = 0; i < 5; ++i) QTest::mouseClick(page->btn_scroll_right, Qt::LeftButton);
  // Each click moves the strip 120 px, with no stop even with only two tabs, and the same clicks
  // back return it exactly.
  EXPECT_EQ(page->TabButtons()[0].TabButton->x(), x + 600);
  for (int i = 0; i < 5; ++i) QTest::mouseClick(page->btn_scroll_left, Qt::LeftButton);
  EXPECT_EQ(page->TabButtons()[0].TabButton->x(), x);

  // Deleting the current tab makes the first one current.
  QTest::mouseClick(page->TabButtons()[1].TabButton, Qt::LeftButton);
  prompts.answers.push_back(true);
  QTest::mouseClick(page->TabButtons()[1].TabCloseButton, Qt::LeftButton);
  ASSERT_EQ(page->TabButtons().size(), 1u);
  // Deleting the current tab makes index 0 current and shows its result.
  EXPECT_EQ(page->CurrentTabIndex(), 0);
  EXPECT_TRUE(page->TabButtons()[0].TabButton->isChecked());
  EXPECT_EQ(page->Grid()->Caption(0), U("对方"));
}

TEST_F(JzbTongji, LoadFailuresAndFaultySettingsAreNamed) {
  struct Case {
    std::string stored;
    QStringList atOpen;
  };
  const std::vector<Case> cases = {
      {"", {U("加载自定义统计设置失败：账套设置不存在\n已创建空的设置数组。"), U("统计配置不存在，请检查系统配置。")}},
      {R"({"tongjijzb":{"title":"A"}})",
       {U("加载自定义统计设置失败：统计设置不是数组\n已创建空的设置数组。"), U("统计配置不存在，请检查系统配置。")}},
      // Two settings titled "A" and two without a title: the later ones get no tab.
      {R"({"tongjijzb":[{"title":"A","group":{"f_com":"对方"}},{"group":{"f_com":"对方"}},{"title":"x"},)"
       R"({"title":"A","group":{"f_txt1":"类别"}},5]})",
       {U("警告：设置项 1 缺少标题字段！"), U("警告：设置项 \"x\" 缺少分组或统计字段！"), U("警告：设置项 4 数据无效！"),
        U("标签名称 \"A\" 已存在！"), U("标签名称 \"\" 已存在！")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetStored(c.stored);
    prompts.shown.clear();
    auto page = Open();
    EXPECT_EQ(prompts.Messages(), c.atOpen);
    // Only the case that yields three tabs (A, the untitled one and x) goes on to the click check.
    if (page->TabButtons().size() != 3u) continue;
    prompts.shown.clear();
    QTest::mouseClick(page->TabButtons()[2].TabButton, Qt::LeftButton);  // "x" groups nothing
    // A setting with no group fields fails when its tab is clicked, not at open.
    EXPECT_EQ(prompts.Messages(), QStringList{U("错误：必须至少选择一个分组字段！")});
  }
  SetStored("");
  auto page = Open();
  prompts.shown.clear();
  // After an empty setting list, search again asks for a setting first.
  QTest::mouseClick(page->btn_search, Qt::LeftButton);
  EXPECT_EQ(prompts.Messages(), QStringList{U("请先创建自定义统计配置后再使用搜索功能！")});
}

}  // namespace
