// Grouped statistics: the statement over v_kuall, the settings saved, replaced and
// deleted in the field configuration, and the refusals.
#include <gtest/gtest.h>

#include <QStringList>

#include "bills/linequery/line_query_logic.h"
#include "bills/lists/bill_list_logic.h"
#include "bills/stats/grouped_stats.h"
#include "core/helpers/u8.h"
#include "stats_support.h"

using namespace stats;
using namespace statstest;

namespace {

// A group choice is written as an expression, " - ", and a caption; the part before " - " is what
// becomes the group column.
const QString kMonth = QStringLiteral("strftime('%Y-%m', f_date) - 按月分组");
const QString kYear = QStringLiteral("strftime('%Y', f_date) - 按年分组");

class GroupedStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = StatsDb();
    // The settings are read from jy_sys as the login reads them, so the logic and the stored text
    // start out equal.
    LoadSettings(*db, settings);
  }

  GroupedStats Logic(const char* module = "ck") {
    // The module code picks the side (ck or rk), and the allow list limits which stored names may
    // reach the statement.
    return GroupedStats(*db, settings, BillStatsSource(QString::fromLatin1(module)), SqlAllowList::StockLines(*db));
  }

  // Each result row as its cells joined by "|"; sums as numbers.
  QStringList Run(GroupedStats& logic, const QStringList& items, QDate from, QDate to, const QString& keyword = {},
                  const QStringList& search = {}) {
    // The statement's parameters are bound by position from 1, in the order the query lists them.
    const GroupQuery q = logic.BuildGroupQuery(items, search, keyword, from, to);
    SQLite::Statement st(db->raw(), q.sql);
    for (size_t i = 0; i < q.params.size(); ++i) st.bind(static_cast<int>(i) + 1, q.params[i]);
    QStringList rows;
    while (st.executeStep()) {
      QStringList cells;
      for (int c = 0; c < st.getColumnCount(); ++c)
        cells << (st.getColumn(c).isText() ? QString::fromStdString(st.getColumn(c).getString())
                                           : QString::number(st.getColumn(c).getDouble()));
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }

  std::unique_ptr<Db> db;
  Tsysmain settings;
};

// Traced from StatsDb: in 2024-06, K2 gives 1+3 pieces and 10+15.5, and K3 gives 4 and 20, so the
// month row is 2024-06|8|45.5. K1 (05-31) and K4 (07-01) fall just outside June. The pattern "50%"
// also matches 500商贸, and a blank keyword is ignored. Reversed dates give no rows.
TEST_F(GroupedStatsTest, GroupsSumsOverInclusiveDatesOfOneSide) {
  const QDate all0(2024, 1, 1), all1(2025, 12, 31), jun0(2024, 6, 1), jun1(2024, 6, 30);
  struct Case {
    const char* module;
    QStringList items;
    QDate from, to;
    QString keyword;
    QStringList rows;
  } cases[] = {
      // One row per month, sorted by the month text.
      {"ck", {kMonth}, all0, all1, {}, {"2024-05|2|20", "2024-06|8|45.5", "2024-07|5|50", "2025-01|1|10"}},
      {"ck", {kYear}, all0, all1, {}, {"2024|15|115.5", "2025|1|10"}},
      // The first and the last day of the range count; the days around it do not.
      {"ck", {U("f_com - 客户名称")}, jun0, jun1, {}, {U("50%商贸|4|20"), U("O'Brien|4|25.5")}},
      {"rk", {U("f_com - 供应商")}, all0, all1, {}, {U("O'Brien|100|800")}},
      // A quote is plain text; "%" is a wildcard inside the pattern.
      {"ck", {QStringLiteral("f_com")}, all0, all1, QStringLiteral("O'Brien"), {U("O'Brien|7|55.5")}},
      {"ck", {QStringLiteral("f_com")}, jun0, all1, QStringLiteral("50%"), {U("50%商贸|4|20"), U("500商贸|5|50")}},
      // The keyword looks at each line before grouping: only the 15.5 line of K2.
      {"ck", {QStringLiteral("f_com")}, jun0, jun1, QStringLiteral("15.5"), {U("O'Brien|3|15.5")}},
      {"ck", {QStringLiteral("f_com")}, jun0, jun1, QStringLiteral("   "), {U("50%商贸|4|20"), U("O'Brien|4|25.5")}},
      {"ck", {QStringLiteral("f_com")}, jun1, jun0, {}, {}},
  };
  for (const auto& c : cases) {
    auto logic = Logic(c.module);
    QStringList rows = Run(logic, c.items, c.from, c.to, c.keyword);
    // Except for the month case, the rows are sorted here, so the expected lists do not depend on
    // the order the statement returns.
    if (c.items.first() != kMonth) rows.sort();  // ordered by the first group only
    EXPECT_EQ(rows, c.rows) << c.items.join(',').toStdString() << " / " << c.keyword.toStdString();
  }
}

TEST_F(GroupedStatsTest, QuantitiesAndAmountsAddUpExactly) {
  {
    // The 10000 inserts run inside one transaction and are committed together.
    SQLite::Transaction tx(db->raw());
    AddBill(*db, "T1", "ck", "十分", "2024-08-01", std::vector<Line>(10000, Line{"钉子", "0.1", "0.1"}));
    tx.commit();
  }
  auto logic = Logic();
  // A binary SUM() gives 1000.00000000016 for both.
  EXPECT_EQ(Run(logic, {QStringLiteral("f_com")}, QDate(2024, 8, 1), QDate(2024, 8, 1)), QStringList{U("十分|1000|1000")});
}

TEST_F(GroupedStatsTest, ColumnsFollowTheGroupOrderWithCaptions) {
  auto logic = Logic();
  // Three group fields are given in this order: a year expression, a column named with a caption,
  // and a bare column.
  const GroupQuery q = logic.BuildGroupQuery({kYear, U("s_spname - 商品名称"), QStringLiteral("f_date")}, {}, {},
                                             QDate(2024, 1, 1), QDate(2024, 12, 31));
  QStringList fields, captions;
  for (const auto& c : q.columns) fields << c.field, captions << c.caption;
  // The group columns come first in the chosen order, followed by the two summed columns; the year
  // expression takes the caption 年度, not the text after " - ".
  EXPECT_EQ(fields, (QStringList{"strftime('%Y', f_date)", "s_spname", "f_date", "s_number", "s_money"}));
  EXPECT_EQ(captions, (QStringList{U("年度"), U("商品名称"), U("日期"), U("数量"), U("金额")}));
  EXPECT_TRUE(q.columns[3].sum && q.columns[4].sum && !q.columns[0].sum);
  // The result columns carry the grid's field names.
  SQLite::Statement st(db->raw(), q.sql);
  // The result column names are the field names, so a grid can find each column by field.
  EXPECT_EQ(std::string(st.getColumnName(0)), "strftime('%Y', f_date)");
  EXPECT_EQ(std::string(st.getColumnName(1)), "s_spname");
}

TEST_F(GroupedStatsTest, StoredNamesOutsideTheViewAreRefused) {
  auto logic = Logic();
  const QDate d(2024, 6, 1);
  // The refused names are a quoted injection, a strftime grouping that is not among the offered
  // ones, an unknown column and a subquery.
  for (const QString& bad : {QStringLiteral("f_com\" OR 1=1 --"), QStringLiteral("strftime('%m', f_date)"),
                             QStringLiteral("no_such_column"), QStringLiteral("(SELECT s_pwd FROM jy_sys)")}) {
    EXPECT_THROW(logic.BuildGroupQuery({bad}, {}, {}, d, d), SqlNameRefused) << bad.toStdString();
    // The same names are refused when passed as search columns together with a keyword.
    EXPECT_THROW(logic.BuildGroupQuery({QStringLiteral("f_com")}, {bad}, QStringLiteral("x"), d, d), SqlNameRefused)
        << bad.toStdString();
  }
}

TEST_F(GroupedStatsTest, SettingsAreSavedReplacedByTitleAndDeleted) {
  auto logic = Logic();
  // The first load creates the settings storage and the second finds it; neither adds a setting.
  EXPECT_EQ(logic.LoadStatisticSettings(), GroupedStats::Load::Created);
  EXPECT_EQ(logic.LoadStatisticSettings(), GroupedStats::Load::Found);
  EXPECT_EQ(logic.SettingCount(), 0);

  logic.SaveSetting(U("年客户"), {kYear, U("f_com - 客户名称")});
  const std::string stored = db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  // A save writes indented JSON, and the delete further down writes it compact; the two format
  // checks rely on that difference.
  EXPECT_NE(stored.find("\n  \""), std::string::npos) << "a save is written with an indent of two";
  // Key order carries meaning: title, group (in the chosen order, the first sorts), sum.
  EXPECT_EQ(StoredConfig(*db)["tongjick"].dump(),
            U("[{\"title\":\"年客户\",\"group\":{\"strftime('%Y', f_date)\":\"按年分组\",\"f_com\":\"客户名称\"},"
              "\"sum\":{\"s_number\":\"数量\",\"s_money\":\"金额\"}}]")
                .toStdString());
  // After a save, the settings in memory and the stored text are equal.
  EXPECT_EQ(StoredConfig(*db), *settings.setjson);

  // Titles are compared as typed: " A " and "A" are two settings.
  logic.SaveSetting(QStringLiteral(" A "), {QStringLiteral("f_com")});
  logic.SaveSetting(QStringLiteral("A"), {QStringLiteral("f_date")});
  // Saving an existing title replaces that entry and moves it to the end, so the order becomes " A
  // ", "A", 年客户.
  logic.SaveSetting(U("年客户"), {kMonth});
  EXPECT_EQ(logic.SettingCount(), 3);
  EXPECT_EQ(logic.SettingTitle(0), QStringLiteral(" A "));
  EXPECT_EQ(logic.SettingTitle(2), U("年客户"));  // replaced, and moved to the end
  EXPECT_EQ(logic.SettingGroups(2), QStringList{QStringLiteral("strftime('%Y-%m', f_date)")});

  // Of two settings with one title, the later goes.
  (*settings.setjson)["tongjick"].push_back((*settings.setjson)["tongjick"][0]);
  // The delete removes the later " A ", so the first one stays at index 0 and the count returns to
  // 3.
  EXPECT_TRUE(logic.DeleteSetting(QStringLiteral(" A ")));
  EXPECT_EQ(logic.SettingCount(), 3);
  EXPECT_EQ(logic.SettingTitle(0), QStringLiteral(" A "));
  EXPECT_EQ(logic.SettingTitle(2), U("年客户"));
  EXPECT_FALSE(logic.DeleteSetting(QStringLiteral("none")));
  const std::string compact = db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  EXPECT_EQ(compact.find('\n'), std::string::npos) << "a delete is written compact";
  EXPECT_EQ(StoredConfig(*db), *settings.setjson);

  // The inbound side keeps its own array.
  auto in = Logic("rk");
  in.SaveSetting(QStringLiteral("B"), {QStringLiteral("f_com")});
  EXPECT_EQ(in.SettingCount(), 1);
  // The outbound logic still counts 3, so the inbound save went into a separate array.
  EXPECT_EQ(logic.SettingCount(), 3);
}

TEST_F(GroupedStatsTest, AFailedStoreChangesNeitherMemoryNorDatabase) {
  auto logic = Logic();
  logic.SaveSetting(QStringLiteral("A"), {QStringLiteral("f_com")});
  const ojson before = *settings.setjson;
  // The trigger aborts every update of jy_sys, so any attempt to store the settings throws.
  db->Exec("CREATE TRIGGER no_write BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THROW(logic.SaveSetting(QStringLiteral("A"), {QStringLiteral("f_date")}), std::exception);
  EXPECT_THROW(logic.SaveSetting(QStringLiteral("B"), {QStringLiteral("f_date")}), std::exception);
  EXPECT_THROW(logic.DeleteSetting(QStringLiteral("A")), std::exception);
  // A replace, an add and a delete all failed, and memory is still equal to the snapshot taken
  // before them.
  EXPECT_EQ(*settings.setjson, before);
  EXPECT_EQ(StoredConfig(*db), before);
}

TEST_F(GroupedStatsTest, BuildingASettingRefusesWhatHasNoGroup) {
  auto logic = Logic();
  struct Case {
    QString title;
    QStringList items;
    const char* error;
  } cases[] = {
      {QStringLiteral("  "), {QStringLiteral("f_com")}, "创建设置对象失败：设置名称不能为空"},
      {QStringLiteral("t"), {}, "创建设置对象失败：必须至少包含一个分组字段"},
      {QStringLiteral("t"), {QStringLiteral("  "), QStringLiteral("\t")}, "创建设置对象失败：没有有效的分组字段被添加到设置中"},
  };
  for (const auto& c : cases) {
    try {
      // Each case must throw; reaching the next line means the check was missed.
      logic.BuildStatisticSetting(c.title, c.items);
      ADD_FAILURE() << c.error;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // A column checked twice keeps its first place and the later caption.
  const ojson s = logic.BuildStatisticSetting(QStringLiteral("t"), {U("f_com - 甲"), U(" f_date - 日期 "), U("f_com - 乙")});
  EXPECT_EQ(s["group"].dump(), U("{\"f_com\":\"乙\",\"f_date\":\"日期\"}").toStdString());
}

TEST_F(GroupedStatsTest, ChoicesComeFromTheAllowedFieldsThenTheDateGroupings) {
  const QStringList ck = Logic("ck").GroupChoices();
  EXPECT_TRUE(ck.contains(U("f_com - 客户名称")));
  // Choices include bill-header and line columns along with their captions from the field
  // configuration.
  EXPECT_TRUE(ck.contains(U("f_txt11 - 字段11")));
  EXPECT_TRUE(ck.contains(U("s_spname - 商品名称")));
  EXPECT_TRUE(ck.contains(U("s_txt12 - 字段12")));
  // None of the numeric columns, meaning quantities, prices and amounts, is offered as a group
  // choice.
  for (const QString& c : ck)
    for (const char* never : {"f_number", "f_money", "s_number", "s_price", "s_money", "s_cbprice"})
      EXPECT_FALSE(c.startsWith(QString::fromLatin1(never) + " ")) << c.toStdString();
  EXPECT_EQ(ck.indexOf(U("f_com - 客户名称")), 0);
  // The two date groupings always come last, after the fields.
  EXPECT_EQ(ck.mid(ck.size() - 2), (QStringList{kMonth, kYear}));
  EXPECT_TRUE(Logic("rk").GroupChoices().contains(U("f_com - 供应商")));
  EXPECT_EQ(Logic("rk").FieldTitle(QStringLiteral("f_com")), U("供应商"));
  EXPECT_EQ(Logic().FieldTitle(QStringLiteral("s_money")), U("金额"));
  EXPECT_EQ(Logic().FieldTitle(QStringLiteral("strftime('%Y-%m', f_date)")), U("年月"));
  // A field without a caption comes back as its own name.
  EXPECT_EQ(Logic().FieldTitle(QStringLiteral("f_txt12")), QStringLiteral("f_txt12"));

  (*settings.setjson)["cktitles"].push_back(42);
  EXPECT_THROW(Logic().GroupChoices(), std::exception);
  settings.setjson.reset();
  // With no configuration at all, only the two date groupings are offered; loading the settings
  // then throws.
  EXPECT_EQ(Logic().GroupChoices(), (QStringList{kMonth, kYear}));
  EXPECT_THROW(Logic().LoadStatisticSettings(), std::exception);
}

}  // namespace

// The three dated pages over one range agree, a bill stored with a time of day on
// the end date included: the bill list's total, the line query's and the grouped sum.
TEST(DatedPages, EndDateCountsWholeOnEveryPage) {
  auto db = StatsDb();
  // K6 is stored with a time on the end date, and K7 at midnight on the day after; only K6 may
  // count.
  AddBill(*db, "K6", "ck", "晚到", "2024-06-30 09:30:00", {{"梨", "1", "10"}});
  AddBill(*db, "K7", "ck", "次日", "2024-07-01 00:00:00", {{"梨", "1", "1000"}});
  // AddBill leaves the header amount unset, so it is filled from the sum of each bill's lines for
  // the bill list to total.
  db->raw().exec("UPDATE jy_kuf SET f_money = (SELECT SUM(s_money) FROM jy_kus WHERE s_fno = f_no)");
  Tsysmain settings;
  LoadSettings(*db, settings);
  const QDate from(2024, 6, 1), to(2024, 6, 30);

  bills::BillListLogic list(*db);
  bills::BillListQuery lq;
  lq.side = QStringLiteral("ck");
  lq.from = from;
  lq.to = to;
  auto st = list.ListQuery(lq);
  double listTotal = 0;
  while (st->executeStep()) listTotal += st->getColumn("f_money").getDouble();

  bills::LineQuery q;
  q.side = QStringLiteral("ck");
  q.from = from;
  q.to = to;
  q.columns = {QStringLiteral("s_money")};
  auto lines = bills::LineQueryStatement(*db, q);
  double lineTotal = 0;
  while (lines->executeStep()) lineTotal += lines->getColumn("s_money").getDouble();

  GroupedStats grouped(*db, settings, BillStatsSource(QStringLiteral("ck")), SqlAllowList::StockLines(*db));
  // Grouping by year puts the whole June range in one row, so its single s_money cell is the range
  // total.
  const GroupQuery g = grouped.BuildGroupQuery({kYear}, {}, {}, from, to);
  SQLite::Statement sum(db->raw(), g.sql);
  for (size_t i = 0; i < g.params.size(); ++i) sum.bind(static_cast<int>(i) + 1, g.params[i]);
  ASSERT_TRUE(sum.executeStep());
  const double groupedTotal = sum.getColumn("s_money").getDouble();

  // K2 (25.5), K3 (20) and K6 (10): the bill of 09:30 on the end date counts, the
  // next day's midnight does not.
  EXPECT_DOUBLE_EQ(listTotal, 55.5);
  EXPECT_DOUBLE_EQ(lineTotal, 55.5);
  // All three pages reach 55.5; K7's 1000 would show up in any page that counted the day after the
  // range.
  EXPECT_DOUBLE_EQ(groupedTotal, 55.5);
}
