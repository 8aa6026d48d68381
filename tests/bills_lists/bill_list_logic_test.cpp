// The list query, the grid columns and deleting a bill, on the delivered schema.
#include <gtest/gtest.h>

#include <QStringList>

#include "bills/lists/bill_list_logic.h"
#include "lists_support.h"

using namespace bills;
using namespace liststest;

namespace {

// Four outbound bills, K1 to K4, and two inbound, R1 and R2. Quotes, "%", "_" and "500" appear in
// names and texts to show that keywords match literally.
class BillListLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testsupport::MemoryDb();
    AddBill(*db, {"K1", "ck", "O'Brien 商贸", "2024-06-01", "100"});
    AddBill(*db, {"K2", "ck", "打折50%公司", "2024-06-15", "200"});
    AddBill(*db, {"K3", "ck", "打折500公司", "2024-06-30", "300"});
    AddBill(*db, {"K4", "ck", "a_b 公司", "2024-07-01", "400"});
    AddBill(*db, {"R1", "rk", "O'Brien 商贸", "2024-06-15", "500"});
    AddBill(*db, {"R2", "rk", "ab 公司", "2024-06-20", "600", "备注50%"});
    logic = std::make_unique<BillListLogic>(*db);
  }

  // Keys of the rows the query gives, in order.
  QStringList Keys(BillListQuery q) {
    // Keys steps the statement to the end, reading f_no from each row.
    auto st = logic->ListQuery(q);
    QStringList keys;
    while (st->executeStep()) keys << QString::fromStdString(st->getColumn("f_no").getString());
    return keys;
  }

  // June 1 to June 30, searched over f_number, f_com and f_txt1, ascending. Tests change single
  // fields of the result.
  BillListQuery Query(const char* side, const QString& keyword = {}) {
    BillListQuery q;
    q.side = QString::fromLatin1(side);
    q.from = QDate(2024, 6, 1);
    q.to = QDate(2024, 6, 30);
    q.keyword = keyword;
    q.searchColumns = {QStringLiteral("f_number"), QStringLiteral("f_com"), QStringLiteral("f_txt1")};
    q.xsort = QStringLiteral("asc");
    return q;
  }

  std::unique_ptr<Db> db;
  std::unique_ptr<BillListLogic> logic;
};

TEST_F(BillListLogicTest, EachSideListsOnlyItsOwnBillsWithinInclusiveDates) {
  // K1 lies on the first day, K3 on the last, K4 one day after the range.
  EXPECT_EQ(Keys(Query("ck")), (QStringList{"K1", "K2", "K3"}));
  EXPECT_EQ(Keys(Query("rk")), (QStringList{"R1", "R2"}));
  EXPECT_EQ(Keys(Query("ck", QStringLiteral("O'Brien"))), QStringList{"K1"});
  EXPECT_EQ(Keys(Query("rk", QStringLiteral("O'Brien"))), QStringList{"R1"});

  auto q = Query("ck");
  q.to = QDate(2024, 7, 1);
  EXPECT_EQ(Keys(q), (QStringList{"K1", "K2", "K3", "K4"}));
  // With from equal to to, the single day is still included at both ends.
  q.from = q.to = QDate(2024, 6, 15);
  EXPECT_EQ(Keys(q), QStringList{"K2"});
}

TEST_F(BillListLogicTest, KeywordsMatchLiterally) {
  struct Case {
    const char* side;
    QString keyword;
    QStringList keys;
  } cases[] = {
      {"ck", QStringLiteral("50%"), {"K2"}},          // not "500"
      {"ck", QStringLiteral("O'Brien"), {"K1"}},      // a quote is bound, not spliced
      {"ck", QStringLiteral("o'brien"), {"K1"}},      // LIKE ignores ASCII case
      {"ck", QStringLiteral("%"), {"K2"}},
      {"ck", QStringLiteral("   "), {"K1", "K2", "K3"}},  // blanks: no keyword
      {"ck", QStringLiteral("nothing"), {}},
      {"rk", QStringLiteral("50%"), {"R2"}},          // found in a text field
      {"rk", QStringLiteral("NR1"), {"R1"}},          // the shown number
  };
  for (const auto& c : cases)
    EXPECT_EQ(Keys(Query(c.side, c.keyword)), c.keys) << c.side << " " << c.keyword.toStdString();

  // "_" is no wildcard either: "a_b" is found, "ab" does not match it.
  auto q = Query("ck", QStringLiteral("a_b"));
  // Widened to include K4 on 2024-07-01.
  q.to = QDate(2024, 7, 31);
  EXPECT_EQ(Keys(q), QStringList{"K4"});
  // "ab 公司" does not match "a_b", so "_" is not treated as a wildcard.
  auto r = Query("rk", QStringLiteral("a_b"));
  EXPECT_EQ(Keys(r), QStringList{});
}

TEST_F(BillListLogicTest, SortDirectionIsOnlyEverAscOrDesc) {
  EXPECT_STREQ(SortKeyword(QStringLiteral("desc")), "DESC");
  EXPECT_STREQ(SortKeyword(QStringLiteral("asc")), "ASC");
  EXPECT_STREQ(SortKeyword(QStringLiteral("")), "ASC");
  // Only exactly "desc" gives DESC; anything else, empty text included, gives ASC. ToggledSort
  // likewise turns everything but "desc" into "desc".
  EXPECT_STREQ(SortKeyword(QStringLiteral("desc; DROP TABLE jy_kuf")), "ASC");
  EXPECT_EQ(ToggledSort(QStringLiteral("desc")), QStringLiteral("asc"));
  EXPECT_EQ(ToggledSort(QStringLiteral("asc")), QStringLiteral("desc"));
  EXPECT_EQ(ToggledSort(QStringLiteral("whatever")), QStringLiteral("desc"));

  auto q = Query("ck");
  q.xsort = QStringLiteral("desc");
  EXPECT_EQ(Keys(q), (QStringList{"K3", "K2", "K1"}));
  q.xsort = QStringLiteral("desc, (SELECT 1)");
  // An unrecognised xsort sorts ascending, and its text never reaches the SQL.
  EXPECT_EQ(Keys(q), (QStringList{"K1", "K2", "K3"}));
  EXPECT_EQ(logic->ListSql(q).find("SELECT 1"), std::string::npos);

  // Same date: the key decides, in the same direction.
  AddBill(*db, {"K5", "ck", "x", "2024-06-15", "1"});
  q.xsort = QStringLiteral("desc");
  EXPECT_EQ(Keys(q), (QStringList{"K3", "K5", "K2", "K1"}));
}

TEST_F(BillListLogicTest, SearchColumnsOutsideTheTableAreRefused) {
  auto q = Query("ck", QStringLiteral("x"));
  // The second name carries a quote and OR. The exception must name it, and the query must not
  // run.
  q.searchColumns = {QStringLiteral("f_com"), QStringLiteral("f_com\" OR 1=1 OR \"f_com")};
  try {
    logic->ListQuery(q);
    FAIL() << "a column that is not in jy_kuf reached the query";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("OR 1=1"), std::string::npos);
  }
  // Without a keyword no search column is used at all.
  q.keyword.clear();
  // Without a keyword the bad column is never checked, and K1 to K3 are listed.
  EXPECT_EQ(Keys(q).size(), 3);
  // Real columns are quoted.
  q.keyword = QStringLiteral("x");
  q.searchColumns = {QStringLiteral("f_com")};
  // Real columns are double-quoted and matched with a bound :kw using backslash as the escape
  // character, which keeps "%" and "_" literal.
  EXPECT_NE(logic->ListSql(q).find("\"f_com\" LIKE :kw ESCAPE '\\'"), std::string::npos);
}

TEST_F(BillListLogicTest, OutboundAliasAndOneRowRead) {
  auto q = Query("ck");
  // fidAlias adds a fid column holding the same value as f_id.
  q.fidAlias = true;
  auto st = logic->ListQuery(q);
  ASSERT_TRUE(st->executeStep());
  EXPECT_EQ(st->getColumn("fid").getInt64(), st->getColumn("f_id").getInt64());

  // RowQuery by key gives exactly one row, and none for an unknown key.
  auto row = logic->RowQuery(QStringLiteral("R2"));
  ASSERT_TRUE(row->executeStep());
  EXPECT_EQ(row->getColumn("f_com").getString(), "ab 公司");
  EXPECT_FALSE(row->executeStep());
  EXPECT_FALSE(logic->RowQuery(QStringLiteral("nope"))->executeStep());
}

TEST_F(BillListLogicTest, ColumnsFollowTheSettings) {
  Tsysmain s;
  LoadSettings(*db, s);
  auto titles = ReadFieldConfig(s.setjson, "cktitles", QStringLiteral("f_txt"));
  for (auto& t : titles)
    if (t.name == QLatin1String("f_com") || t.name == QLatin1String("f_date")) t.visible = false;
  const auto cols = BillListLogic::ListColumns(titles);
  // One hidden leading f_id column (caption ID, width 60), then one column per title in order,
  // copying its name, title, width and isheji.
  ASSERT_EQ(cols.size(), titles.size() + 1);
  EXPECT_EQ(cols[0].field, QStringLiteral("f_id"));
  EXPECT_EQ(cols[0].caption, QStringLiteral("ID"));
  EXPECT_EQ(cols[0].width, 60);
  EXPECT_FALSE(cols[0].visible);
  for (size_t i = 0; i < titles.size(); ++i) {
    const auto& c = cols[i + 1];
    EXPECT_EQ(c.field, titles[i].name);
    EXPECT_EQ(c.caption, titles[i].title);
    EXPECT_EQ(c.width, titles[i].width);
    EXPECT_EQ(c.sum, titles[i].isheji);
  }
  auto col = [&](const char* f) {
    for (const auto& c : cols)
      if (c.field == QLatin1String(f)) return c;
    return GridColumn{};
  };
  EXPECT_TRUE(col("f_com").visible);  // always shown, whatever the settings say
  EXPECT_TRUE(col("f_date").visible);
  EXPECT_TRUE(col("f_number").visible);
  EXPECT_TRUE(col("f_money").sum);
  // f_txt1 keeps the visibility read from the settings.
  EXPECT_FALSE(col("f_txt1").visible);
}

TEST_F(BillListLogicTest, DeleteRemovesHeaderAndLinesTogether) {
  logic->DeleteBill(QStringLiteral("K2"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'K2'"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus WHERE s_fno = 'K2'"), 0);
  // K2's header and all its lines are gone; the other five bills and their lines remain.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 5);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus"), 10);

  // The lines cannot go: the header stays too, and the error reaches the caller.
  db->Exec(
      "CREATE TRIGGER keep_lines BEFORE DELETE ON jy_kus WHEN old.s_fno = 'K3' "
      "BEGIN SELECT RAISE(ABORT, 'lines locked'); END");
  // The trigger aborts deleting K3's lines, so DeleteBill throws and the header stays as well.
  // Header and lines are removed together or not at all.
  EXPECT_THROW(logic->DeleteBill(QStringLiteral("K3")), std::exception);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf WHERE f_no = 'K3'"), 1);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kus WHERE s_fno = 'K3'"), 2);
  // ... and the connection is usable afterwards (no transaction left open).
  logic->DeleteBill(QStringLiteral("K1"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 4);
}

}  // namespace
