// The stock statement, its periods and the grouping flags, on the delivered schema.
#include <gtest/gtest.h>

#include <map>

#include "bills/stock/stock_logic.h"
#include "core/data/sql_allow_list.h"
#include "stock_support.h"

using namespace bills;
using namespace stocktest;

namespace {

// Fixture giving each test a fresh in-memory database and settings read from that database's
// settings row, so flags changed in one test start over in the next.
class StockLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testsupport::MemoryDb();
    // LoadSettings reads the jy_sys row of this database, so it has to come after MemoryDb.
    LoadSettings(*db, settings);
  }

  // Product (and grouping values) -> "rksum/cksum/kusum".
  std::map<std::string, std::string> Run(StatPeriod period, const QDate& today = QDate(2024, 6, 30)) {
    // Today defaults to 2024-06-30, so the period ranges never depend on the real clock; every
    // line added here falls before it.
    auto st = StockQuery(*db, ReadFieldConfig(settings.setjson, "stitles"), period, today);
    std::map<std::string, std::string> out;
    // The last three columns are the sums. Each column before them is a grouping key, joined with
    // "|", so a product split by txt1 reads e.g. "螺丝|红".
    const int keys = st->getColumnCount() - 3;
    while (st->executeStep()) {
      std::string key;
      for (int i = 0; i < keys; ++i) key += (i ? "|" : "") + st->getColumn(i).getString();
      // QString::number prints at most six significant digits and drops trailing zeros: 8.0 gives
      // "8" and 12.5 gives "12.5", which is why the expected strings carry no ".0".
      auto n = [&](const char* c) { return QString::number(st->getColumn(c).getDouble()).toStdString(); };
      out[key] = n("rksum") + "/" + n("cksum") + "/" + n("kusum");
    }
    return out;
  }

  std::unique_ptr<Db> db;
  Tsysmain settings;
};

TEST_F(StockLogicTest, SumsInboundOutboundAndDifferenceOfTextQuantities) {
  AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", "10.5"});
  AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", " 2"});
  AddLine(*db, {"C1", "ck", "2024-06-02", "螺丝", "4"});
  AddLine(*db, {"C1", "ck", "2024-06-02", "螺母", "3"});
  AddLine(*db, {"R2", "rk", "2024-06-03", "螺母", "3"});
  // Neither inbound nor outbound: counts nothing, the product still has its row.
  AddLine(*db, {"P1", "pd", "2024-06-03", "垫片", "99"});
  // A quantity that is no number counts 0.
  AddLine(*db, {"R3", "rk", "2024-06-04", "垫片", "abc"});

  // With the delivered configuration only the product name groups, so each map key is a bare
  // product. Worked: 螺丝 takes 10.5 + " 2" = 12.5 in and 4 out, leaving 8.5. 螺母 takes 3 in and 3
  // out, leaving 0.
  const std::map<std::string, std::string> expected{
      {"螺丝", "12.5/4/8.5"}, {"螺母", "3/3/0"}, {"垫片", "0/0/0"}};
  // The statement sorts within SQLite's default cache; the connection's own comes back.
  db->raw().exec("PRAGMA cache_size=-65536");
  EXPECT_EQ(Run(StatPeriod::All), expected);
  // A query that changed the cache size and left it changed would read back something other than
  // the -65536 set before the run.
  EXPECT_EQ(db->raw().execAndGet("PRAGMA cache_size").getInt64(), -65536);
}

// Ten thousand lines of 0.1 reach exactly 1000 only if the sum is kept in decimal. The transaction
// puts all the inserts into a single commit.
TEST_F(StockLogicTest, QuantitiesAddUpExactlyAsTheyWereEntered) {
  {
    SQLite::Transaction tx(db->raw());
    for (int i = 0; i < 10000; ++i) AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", "0.1"});
    AddLine(*db, {"C1", "ck", "2024-06-02", "螺丝", "0.7"});
    AddLine(*db, {"C1", "ck", "2024-06-02", "螺丝", "-0.2"});  // a return counts against the outbound
    tx.commit();
  }
  // The columns are read as text here rather than through Run, because Run's six-digit formatting
  // would round a binary error away and hide it.
  auto st = StockQuery(*db, ReadFieldConfig(settings.setjson, "stitles"), StatPeriod::All, QDate(2024, 6, 30));
  // No field is flagged and there is one product, so the statement yields exactly one row.
  // Outbound is 0.7 + (-0.2) = 0.5, and stock is 1000 - 0.5 = 999.5.
  ASSERT_TRUE(st->executeStep());
  // A binary sum shows 1000.00000000016 and 999.50000000016.
  EXPECT_EQ(st->getColumn("rksum").getString() + "/" + st->getColumn("cksum").getString() + "/" +
                st->getColumn("kusum").getString(),
            "1000/0.5/999.5");
}

TEST_F(StockLogicTest, FlaggedFieldSplitsProductsButPriceAndQuantityNeverGroup) {
  AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", "5", "红"});
  AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", "7", "蓝"});
  AddLine(*db, {"C1", "ck", "2024-06-02", "螺丝", "2", "红"});
  // Price and quantity are flagged as well as s_txt1, yet only s_txt1 may join the product among
  // the keys.
  Entry(settings, "s_txt1")["iskucun"] = true;
  Entry(settings, "s_price")["iskucun"] = true;
  Entry(settings, "s_number")["iskucun"] = true;
  Entry(settings, "s_spname")["iskucun"] = false;  // the product name groups whatever its flag

  const TFieldConfigArray stitles = ReadFieldConfig(settings.setjson, "stitles");
  EXPECT_EQ(StockKeys(stitles), (QStringList{"s_spname", "s_txt1"}));
  // Worked: 螺丝|红 has 5 in and 2 out, leaving 3. 螺丝|蓝 has 7 in and none out, leaving 7.
  const std::map<std::string, std::string> expected{{"螺丝|红", "5/2/3"}, {"螺丝|蓝", "7/0/7"}};
  EXPECT_EQ(Run(StatPeriod::All), expected);

  // The grid still shows a column for the flagged price (it stays empty) and the product.
  QStringList fields;
  for (const GridColumn& c : StockColumns(stitles)) fields << c.field;
  // The three sum columns come after every configured field.
  EXPECT_EQ(fields, (QStringList{"s_spname", "s_number", "s_price", "s_txt1", "rksum", "cksum", "kusum"}));
}

TEST_F(StockLogicTest, ProductColumnAddedWhenNoEntryNamesIt) {
  // With only s_txt1 configured, the product column is added after it, then the three sums follow,
  // five columns in all. The product column gets its own caption and a width of 150.
  const std::vector<GridColumn> cols = StockColumns({TFieldConfig{"备注", "s_txt1", true, 90, false, "", true}});
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[1].field, "s_spname");
  EXPECT_EQ(cols[1].caption, QString::fromUtf8("商品名称"));
  EXPECT_EQ(cols[1].width, 150);
  EXPECT_EQ(cols[2].caption, QString::fromUtf8("入库总数"));
}

// Each period is a range of dates from its first day up to, but not including, the day after its
// last. A month or year end therefore needs no 23:59:59.
TEST_F(StockLogicTest, PeriodsAreHalfOpenLocalDayRanges) {
  const struct {
    StatPeriod period;
    QDate today;
    const char *from, *to;
  } cases[] = {
      {StatPeriod::Today, {2024, 3, 31}, "2024-03-31", "2024-04-01"},
      {StatPeriod::Yesterday, {2024, 1, 1}, "2023-12-31", "2024-01-01"},
      {StatPeriod::ThisMonth, {2024, 2, 10}, "2024-02-01", "2024-03-01"},
      // The 31st: last month is the previous calendar month, not 31 days back.
      {StatPeriod::LastMonth, {2024, 3, 31}, "2024-02-01", "2024-03-01"},
      {StatPeriod::LastMonth, {2024, 1, 1}, "2023-12-01", "2024-01-01"},
      {StatPeriod::ThisYear, {2024, 1, 1}, "2024-01-01", "2025-01-01"},
      {StatPeriod::LastYear, {2024, 1, 1}, "2023-01-01", "2024-01-01"},
  };
  for (const auto& c : cases) {
    const DayBounds b = PeriodBounds(c.period, c.today);
    EXPECT_EQ(b.from, c.from) << StockPeriodCaption(c.period).toStdString();
    EXPECT_EQ(b.to, c.to) << StockPeriodCaption(c.period).toStdString();
  }
  // The All period has no bounds, so the query filters no dates.
  EXPECT_FALSE(PeriodBounds(StatPeriod::All, QDate(2024, 1, 1)).Bounded());
}

// The amounts are powers of ten, so each inbound sum shows which lines a period took. For example
// ThisMonth on the 31st gives 11100: C, D and E.
TEST_F(StockLogicTest, EachPeriodCountsOnlyItsDaysOnTheProgramsClock) {
  // The time part stays inside its day. Line A falls in 2023, and line B at 18:00 counts in
  // February, which is last month as seen from the 31st.
  AddLine(*db, {"A", "rk", "2023-12-31 23:59:59", "甲", "1"});
  AddLine(*db, {"B", "rk", "2024-02-29 18:00", "甲", "10"});
  AddLine(*db, {"C", "rk", "2024-03-01", "甲", "100"});
  AddLine(*db, {"D", "rk", "2024-03-30", "甲", "1000"});
  AddLine(*db, {"E", "rk", "2024-03-31 08:15", "甲", "10000"});
  AddLine(*db, {"F", "rk", "2024-04-01", "甲", "100000"});

  const QDate the31st(2024, 3, 31);
  const struct {
    StatPeriod period;
    QDate today;
    const char* rk;
  } cases[] = {
      {StatPeriod::Today, the31st, "10000"},
      {StatPeriod::Yesterday, the31st, "1000"},
      {StatPeriod::ThisMonth, the31st, "11100"},
      {StatPeriod::LastMonth, the31st, "10"},
      {StatPeriod::ThisYear, the31st, "111110"},
      {StatPeriod::LastYear, the31st, "1"},
      {StatPeriod::Yesterday, QDate(2024, 1, 1), "1"},
      {StatPeriod::LastMonth, QDate(2024, 1, 1), "1"},
      {StatPeriod::All, the31st, "111111"},
  };
  for (const auto& c : cases) {
    const auto rows = Run(c.period, c.today);
    ASSERT_EQ(rows.count("甲"), 1u) << StockPeriodCaption(c.period).toStdString();
    // Only the inbound figure, the part before the first "/", is compared.
    EXPECT_EQ(rows.at("甲").substr(0, rows.at("甲").find('/')), c.rk)
        << StockPeriodCaption(c.period).toStdString() << " " << c.today.toString().toStdString();
  }
  // Pressing a period twice gives the same figures.
  EXPECT_EQ(Run(StatPeriod::ThisMonth, the31st), Run(StatPeriod::ThisMonth, the31st));
}

TEST_F(StockLogicTest, StoredKeyOutsideTheViewIsRefusedAndNothingRuns) {
  AddLine(*db, {"R1", "rk", "2024-06-01", "螺丝", "1"});
  // The three names are an unknown column, a name carrying a quote and a second statement, and an
  // expression. StockQuery must throw SqlNameRefused for each, before any statement runs.
  for (const char* bad : {"s_nosuch", "s_txt1\" FROM jy_sys; DROP TABLE jy_kus; --", "strftime('%Y', f_date)x"}) {
    TFieldConfigArray stitles = ReadFieldConfig(settings.setjson, "stitles");
    stitles.push_back(TFieldConfig{"坏", bad, true, 100, false, "坏", true});
    try {
      StockQuery(*db, stitles, StatPeriod::All, QDate(2024, 6, 30));
      ADD_FAILURE() << "ran with " << bad;
    } catch (const SqlNameRefused& e) {
      // The refusal text starts with a user-facing prefix, since it can reach the user.
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("统计字段无效："))) << e.what();
    }
  }
  // jy_kus still holds its single line, which shows that nothing ran.
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_kus").getInt(), 1);
}

TEST_F(StockLogicTest, FieldChoicesMapToTheirEntryByPositionNotByText) {
  // A caption that holds another field's "(name)" must not steer that field's flag.
  Entry(settings, "s_txt2")["title"] = "见 (s_txt1)";
  // s_txt2's flag is set to null and the first entry's flag is removed. The choices must still
  // build, and the save must still write a flag for each.
  Entry(settings, "s_txt2")["iskucun"] = nullptr;
  settings.setjson->at("stitles").at(0).erase("iskucun");
  std::vector<StockFieldChoice> choices = StockFieldChoices(settings.setjson);

  QStringList texts;
  for (const auto& c : choices) texts << c.text;
  // Quantity and money are not offered as choices. A choice's text is the caption followed by the
  // field name in parentheses, even when the caption already holds a parenthesised name.
  EXPECT_FALSE(texts.contains(QString::fromUtf8("数量 (s_number)")));
  EXPECT_FALSE(texts.contains(QString::fromUtf8("金额 (s_money)")));
  EXPECT_TRUE(texts.contains(QString::fromUtf8("见 (s_txt1) (s_txt2)")));

  for (auto& c : choices) {
    c.checked = c.text.endsWith(QStringLiteral("(s_txt2)"));  // also unchecks the product name
  }
  SaveStockFieldChoices(*db, settings, choices);

  // s_spname reads true although its choice was unchecked. s_txt1 reads false although s_txt2's
  // text contains "(s_txt1)".
  EXPECT_EQ(Entry(settings, "s_txt2").at("iskucun"), true);
  EXPECT_EQ(Entry(settings, "s_txt1").at("iskucun"), false);
  EXPECT_EQ(Entry(settings, "s_spname").at("iskucun"), true);
  // What is stored is what memory holds, keys in their order.
  const ojson stored = ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  EXPECT_EQ(stored, *settings.setjson);
  EXPECT_EQ(stored.at("stitles").at(0).begin().key(), "title");
}

// The trigger aborts every UPDATE of jy_sys, so the store fails. Both the settings in memory and
// the stored text must then equal the copies taken before.
TEST_F(StockLogicTest, FailedStoreLeavesMemoryAndDatabaseAsTheyWere) {
  const ojson before = *settings.setjson;
  const std::string storedBefore = db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  db->raw().exec("CREATE TRIGGER no_store BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  std::vector<StockFieldChoice> choices = StockFieldChoices(settings.setjson);
  for (auto& c : choices) c.checked = true;

  EXPECT_THROW(SaveStockFieldChoices(*db, settings, choices), std::exception);
  EXPECT_EQ(*settings.setjson, before);
  EXPECT_EQ(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString(), storedBefore);
}

TEST_F(StockLogicTest, NoFieldConfigurationGivesNoChoices) {
  // The reasons can reach a message box: they are the user's language.
  auto reason = [&] {
    try {
      StockFieldChoices(settings.setjson);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // A missing configuration and one without stitles each give their own message. Saving even an
  // empty choice list fails on the missing stitles.
  settings.setjson.reset();
  EXPECT_EQ(reason(), "字段配置不存在");
  settings.setjson = ojson::object();
  EXPECT_EQ(reason(), "字段配置中没有明细字段（stitles）");
  EXPECT_THROW(SaveStockFieldChoices(*db, settings, {}), std::exception);
}

}  // namespace
