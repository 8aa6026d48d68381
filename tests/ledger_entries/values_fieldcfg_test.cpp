/*
 * Checks the value lists and the entry field configuration with no window. Value lists are rows
 * kept per set and field and found by substring. Field configuration goes from LoadFieldRows
 * through row edits and MoveFieldRow to SaveLedgerFieldConfig. That call writes the set's f_jzbset
 * in jy_fenlei and replaces s.jzbset only when the write succeeds. Each test builds its own
 * in-memory database.
 */
#include <gtest/gtest.h>

#include "ledger/fieldcfg/entry_field_config.h"
#include "ledger/values/value_list.h"
#include "ledger_support.h"

using namespace ledger;
using namespace ledgertest;

namespace {

// Keeps only the names, so lists compare without their ids.
std::vector<QString> Names(const std::vector<ListedValue>& v) {
  std::vector<QString> out;
  for (const auto& x : v) out.push_back(x.name);
  return out;
}

// The filter "ab" finds the trimmed " abc " and xab in 家庭's f_com, but not 家庭's f_txt1 or 店铺's
// values. "%" matches only the literal 50%, so it is no wildcard. A second zz is kept as its own
// row, and deleting by id removes one.
TEST(ValueLists, FilterPerSetAndFieldAddTwiceAndDelete) {
  auto db = testsupport::MemoryDb();
  const QString home = QStringLiteral("家庭"), shop = QStringLiteral("店铺");
  AddValue(*db, home, "f_com", QStringLiteral(" abc "));
  AddValue(*db, home, "f_com", QStringLiteral("xab"));
  AddValue(*db, home, "f_com", QStringLiteral("zz"));
  AddValue(*db, home, "f_txt1", QStringLiteral("ab1"));
  AddValue(*db, shop, "f_com", QStringLiteral("ab2"));
  AddValue(*db, home, "f_com", QStringLiteral("50%"));
  EXPECT_EQ(Names(ListValues(*db, home, "f_com", "ab")), (std::vector<QString>{"abc", "xab"}));
  EXPECT_EQ(Names(ListValues(*db, home, "f_com", "")).size(), 4u);
  EXPECT_EQ(Names(ListValues(*db, home, "f_com", "%")), (std::vector<QString>{"50%"}));

  AddValue(*db, home, "f_com", QStringLiteral("zz"));
  auto all = ListValues(*db, home, "f_com", "zz");
  ASSERT_EQ(all.size(), 2u);
  DeleteValue(*db, all[0].id);
  EXPECT_EQ(ListValues(*db, home, "f_com", "zz").size(), 1u);
}

TEST(ValueLists, OnlyTheNameAndTheFreeTextsHaveOne) {
  for (const char* f : {"f_com", "f_txt1", "f_txt15"}) EXPECT_TRUE(HasValueList(f)) << f;
  // f_txt16, f_txt0 and f_txt01 fall outside the accepted names and have no list.
  for (const char* f : {"f_no", "f_date", "f_money", "f_txt16", "f_txt0", "f_txt01"}) EXPECT_FALSE(HasValueList(f)) << f;
}

class FieldConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testsupport::MemoryDb();
    AddSet(*db, "家庭");
    OpenSet(*db, s, "家庭");
    (*s.jzbset)["tongjijzb"] = ojson::array();  // another member that must stay
  }
  std::string Stored() {
    return db->raw().execAndGet("SELECT f_jzbset FROM jy_fenlei WHERE fname = '家庭'").getString();
  }
  std::unique_ptr<Db> db;
  Tsysmain s;
};

// Column 1 is the caption, 2 the visible flag, 3 the width and 5 the field name. Saving turns an
// empty caption into 字段 plus the row's number (row 2 becomes 字段3) and a non-integer width into
// 120. It drops a row whose column 0 is blank, so 19 rows save as 18.
TEST_F(FieldConfig, RowsRoundTripWithDefaultsForEmptyCells) {
  auto rows = LoadFieldRows(s);
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[3], (FieldRow{"金额", "金额", "1", "120", "1", "f_money"}));
  rows[2][1] = "";      // caption cleared -> 字段3
  rows[3][2] = "0";     // amount hidden
  rows[4][3] = "wide";  // no integer -> 120
  rows[5][0] = " ";     // no fixed label: dropped
  SaveLedgerFieldConfig(*db, s, rows);
  const ojson stored = ojson::parse(Stored());
  EXPECT_EQ(stored.begin().key(), "tongjijzb");  // other members kept, the array moves last
  const ojson& t = stored["jzbtitles"];
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(t[2]["title"], "字段3");
  EXPECT_EQ(t[3]["visible"], false);
  EXPECT_EQ(t[4]["width"], 120);
  EXPECT_EQ(t[0].dump(), R"({"title":"名称","name":"f_com","visible":true,"width":200,"isheji":false,"oldname":"名称"})");
  EXPECT_EQ(*s.jzbset, stored);
}

// With no titles, LoadFieldRows gives 14 empty rows, and they save as an empty array; with jzbset
// absent it gives none.
TEST_F(FieldConfig, WithoutTitlesFourteenEmptyRowsSaveAnEmptyArray) {
  s.jzbset = ojson::object();
  auto rows = LoadFieldRows(s);
  EXPECT_EQ(rows.size(), 14u);
  SaveLedgerFieldConfig(*db, s, rows);
  EXPECT_EQ((*s.jzbset)["jzbtitles"], ojson::array());
  s.jzbset.reset();
  EXPECT_TRUE(LoadFieldRows(s).empty());
}

// The save throws once jy_fenlei is gone, and s.jzbset keeps its earlier value.
TEST_F(FieldConfig, AFailedSaveLeavesMemoryAsItWas) {
  const ojson before = *s.jzbset;
  auto rows = LoadFieldRows(s);
  rows[0][1] = "改";
  db->Exec("DROP TABLE jy_fenlei");
  EXPECT_THROW(SaveLedgerFieldConfig(*db, s, rows), std::exception);
  EXPECT_EQ(*s.jzbset, before);
}

// A move past either end returns false; moving row 1 up brings f_no to row 0.
TEST_F(FieldConfig, MovingStopsAtTheEdges) {
  auto rows = LoadFieldRows(s);
  EXPECT_FALSE(MoveFieldRow(rows, 0, -1));
  EXPECT_FALSE(MoveFieldRow(rows, int(rows.size()) - 1, 1));
  EXPECT_TRUE(MoveFieldRow(rows, 1, -1));
  EXPECT_EQ(rows[0][5], "f_no");
}

}  // namespace
