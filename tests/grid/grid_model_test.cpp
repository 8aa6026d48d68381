/*
 * Tests the grid's data layer: GridRows packs each row's cells as text, common::DecimalSum adds
 * cell texts for footers, and FixedTwoDecimals and AppendNumberText write numbers back as text.
 * GridModel is given its columns and its data fields separately, through SetColumns and SetRows or
 * LoadFromStatement, so a column may name a field the data lacks and a data field may have no
 * column. Footers and cells are read back through FooterText, CellText and Text. StatementFill
 * runs the model against a small in-memory SQLite table.
 */
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <random>

#include "common/decimal_sum.h"
#include "common/money_text.h"
#include "common/number_text.h"
#include "core/grid/grid_model.h"
#include "core/grid/grid_rows.h"

namespace {

TEST(GridRows, PackedCellsKeepEmptyAndMultibyteTextAndReadPastTheEndAsEmpty) {
  GridRows rows;
  // The four cells include empty ones and multibyte text. Reading a fifth index, and cell 0 of the
  // empty row, gives empty text rather than failing.
  rows.Append({"", "出库单", "", "12.5"});
  rows.Append({});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.Cell(0, 0), "");
  EXPECT_EQ(rows.Cell(0, 1), "出库单");
  EXPECT_EQ(rows.Cell(0, 2), "");
  EXPECT_EQ(rows.Cell(0, 3), "12.5");
  EXPECT_EQ(rows.Cell(0, 4), "");
  EXPECT_EQ(rows.CellCount(1), 0u);
  EXPECT_EQ(rows.Cell(1, 0), "");
}

TEST(GridRows, RowsSurviveManyReplacementsAndRemovals) {
  // Enough rewriting to make the store reclaim the space of replaced rows repeatedly.
  GridRows rows;
  const std::string big(3000, 'x');
  for (int i = 0; i < 500; ++i) rows.Append({std::to_string(i), big});
  for (int round = 0; round < 8; ++round)
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string_view keep = rows.Cell(i, 0);  // a view into the row being replaced
      const std::string tag = std::to_string(round);
      const std::string_view cells[] = {keep, big, tag};
      rows.Replace(i, cells);
    }
  // Each erase shifts the later rows down. Index 0 removes "0", then index 1 removes the original
  // "2", and so on, leaving the odd numbers checked as 2 * i + 1. The last round's tag is "7".
  for (size_t i = 0; i < 250; ++i) rows.Erase(i);  // every other row
  ASSERT_EQ(rows.size(), 250u);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows.Cell(i, 0), std::to_string(2 * i + 1));
    ASSERT_EQ(rows.Cell(i, 1), big);
    ASSERT_EQ(rows.Cell(i, 2), "7");
  }
}

TEST(GridRows, AFooterAddsPlainNumbersOnly) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"12.5", 12.5},  {" -3 ", -3},  {"+4", 4},     {".5", 0.5},     {"1e3", 1000},
               {"", 0},         {"abc", 0},    {"12abc", 0},  {"inf", 0},      {"nan", 0},
               {"-", 0},        {"1e999", 0},  {"1,5", 0},    {"十", 0},       {"-0.25", -0.25}};
  for (const auto& c : cases) {
    common::DecimalSum s;
    s.Add(c.text);
    EXPECT_DOUBLE_EQ(s.Value(), c.value) << c.text;
  }
}

TEST(GridRows, FooterMoneyGivesTwoDecimalsAsTheUserReadsThem) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "0.00"},           {-0.0, "0.00"},         {-0.001, "0.00"},      {1, "1.00"},
               {2.675, "2.68"},       {0.125, "0.13"},        {1.005, "1.01"},       {-2.5, "-2.50"},
               {-0.005, "-0.01"},     {99.995, "100.00"},     {0.1 + 0.2, "0.30"},   {1234567.891, "1234567.89"},
               {2.625, "2.63"},       {-1.005, "-1.01"},      {12345678901234.56, "12345678901234.56"},
               {-12345678901234.56, "-12345678901234.56"}, {1e15, "1000000000000000.00"},
               {1e20, "100000000000000000000.00"}};
  for (const auto& c : cases) EXPECT_EQ(common::FixedTwoDecimals(c.v), c.text) << c.v;
  EXPECT_EQ(common::FixedTwoDecimals(std::numeric_limits<double>::quiet_NaN()), "0.00");
}

TEST(GridRows, NumbersAreWrittenWithoutExponent) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{100.0, "100"}, {12.5, "12.5"}, {-0.0, "0"}, {1e20, "100000000000000000000"}, {1.5e-7, "0.00000015"},
               {0.1 + 0.2, "0.3"}};
  for (const auto& c : cases) {
    std::string s;
    AppendNumberText(s, c.v);
    EXPECT_EQ(s, c.text);
  }
  // The grid's fast writer agrees with the program's number text everywhere.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-9, 18);
  std::uniform_int_distribution<int> cents(-10000000, 10000000);
  for (int i = 0; i < 20000; ++i) {
    const double v = i % 2 ? mantissa(rng) * std::pow(10.0, exponent(rng)) : cents(rng) / 100.0;
    std::string s;
    AppendNumberText(s, v);
    ASSERT_EQ(s, FormatNumber(v).toStdString()) << v;
  }
}

std::vector<GridColumn> BillColumns() {
  return {{"f_id", "ID", 60, false, false},
          {"f_date", "日期", 100, true, false},
          {"f_money", "金额", 90, true, true},
          {"f_number", "单号", 120, true, false},
          {"f_txt1", "备注", 80, true, true}};
}

TEST(GridModel, FooterSumsParseCellsAndShowTwoDecimals) {
  GridModel m;
  m.SetColumns(BillColumns());
  m.SetRows({"f_id", "f_no", "f_date", "f_money", "f_txt1"},
            {{"1", "D1", "2024-01-02", "10.005", "abc"},
             {"2", "D2", "2024-01-03", "", "2"},
             {"3", "D3", "2024-01-04", "-0.5", "x1"}});
  // The money sum is 10.005 + 0 (the empty cell) - 0.5 = 9.505, shown as 9.51. In f_txt1, "abc"
  // and "x1" add nothing and "2" gives 2.00.
  EXPECT_EQ(m.FooterText(m.ColumnOfField("f_money")), "9.51");
  EXPECT_EQ(m.FooterText(m.ColumnOfField("f_txt1")), "2.00");
  EXPECT_EQ(m.FooterText(m.ColumnOfField("f_date")), "");  // not a sum column
  // A sum column whose field the data lacks shows an empty column summing to 0.
  m.SetColumns({{"f_money", "金额", 90, true, true}, {"s_price", "单价", 90, true, true}});
  EXPECT_EQ(m.FooterText(1), "0.00");
  EXPECT_EQ(m.CellText(0, 1), "");
  // Sums follow edits and removals.
  m.ReplaceRow(1, {{"f_money", "100"}});
  EXPECT_EQ(m.FooterText(0), "109.51");
  m.RemoveRow(0);
  EXPECT_EQ(m.FooterText(0), "99.50");
}

TEST(GridModel, FootersAddTheCellTextsExactly) {
  GridModel m;
  std::vector<GridColumn> cols = {{"s_number", "数量", 90, true, true}, {"s_money", "金额", 90, true, true},
                                  {"shown", "收支差额", 90, true, true}};
  cols[0].sumPlain = true;
  cols[2].twoDecimals = true;
  m.SetColumns(cols);
  std::vector<std::vector<std::string>> rows(10000, {"0.1", "0.1", "0.1"});
  m.SetRows({"s_number", "s_money", "shown"}, rows);
  EXPECT_EQ(m.FooterText(0), "1000");  // the binary sum shows 1000.00000000016
  EXPECT_EQ(m.FooterText(1), "1000.00");
  EXPECT_EQ(m.FooterText(2), "1000.00");

  // 4669.735 - 3705.3 is 964.434999999999 in binary, 964.435 exactly: to the fen 964.44.
  m.SetRows({"s_number", "s_money", "shown"}, {{"4669.735", "4669.735", "964.435"}, {"-3705.3", "-3705.3", "1.005"}});
  EXPECT_EQ(m.FooterText(0), "964.435");
  EXPECT_EQ(m.FooterText(1), "964.44");
  EXPECT_EQ(m.CellText(0, 2), "964.44");
  EXPECT_EQ(m.CellText(1, 2), "1.01");
  // The exact sum rounded once, not the sum of the figures shown (965.45): the total
  // does not depend on how the rows were grouped.
  EXPECT_EQ(m.FooterText(2), "965.44");
  EXPECT_DOUBLE_EQ(m.Sum(0), 964.435);
}

TEST(GridModel, OpenPropertyDistinguishesNoDataFromNoRows) {
  GridModel m;
  m.SetColumns(BillColumns());
  // "open" is read as a Qt property. It is true once any SetRows runs, even with no rows, and only
  // Close clears it.
  EXPECT_FALSE(m.property("open").toBool());
  m.SetRows({"f_id"}, std::vector<std::vector<std::string>>{});
  EXPECT_TRUE(m.property("open").toBool());
  EXPECT_EQ(m.RowCount(), 0);
  m.SetColumns(BillColumns());  // rebuilding the columns keeps the data
  EXPECT_TRUE(m.IsOpen());
  m.Close();
  EXPECT_FALSE(m.property("open").toBool());
}

TEST(GridModel, FindRowAndReplaceRowWorkOnFieldsNotColumns) {
  GridModel m;
  m.SetColumns(BillColumns());
  // "f_no" is data only (no column), the way pages keep a key alias.
  m.SetRows({"f_id", "f_no", "f_date", "f_money"},
            {{"1", "D1", "2024-01-02", "5"}, {"2", "D2", "2024-01-03", "7"}, {"3", "D2x", "2024-01-03", "9"}});
  EXPECT_EQ(m.FindRow("f_no", "D2"), 1);
  EXPECT_EQ(m.FindRow("f_no", "d2"), -1);  // exact match
  EXPECT_EQ(m.FindRow("f_no", "D"), -1);
  EXPECT_EQ(m.FindRow("nofield", "D2"), -1);
  // The third argument starts the search at row 2, passing row 1, which has the same date.
  EXPECT_EQ(m.FindRow("f_date", "2024-01-03", 2), 2);

  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  // The count is of fields written: f_unknown is skipped, giving 2. The whole replacement raises a
  // single dataChanged.
  EXPECT_EQ(m.ReplaceRow(1, {{"f_money", "70.5"}, {"f_date", "2024-02-01"}, {"f_unknown", "x"}}), 2);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(m.Text(1, "f_money"), "70.5");
  EXPECT_EQ(m.Text(1, "f_date"), "2024-02-01");
  EXPECT_EQ(m.Text(1, "f_no"), "D2");  // untouched fields stay
  EXPECT_EQ(m.Text(0, "f_money"), "5");
  EXPECT_EQ(m.Text(2, "f_money"), "9");
  EXPECT_EQ(m.ReplaceRow(1, {{"f_unknown", "x"}}), 0);
  EXPECT_EQ(m.ReplaceRow(7, {{"f_money", "1"}}), 0);
  EXPECT_EQ(m.Text(9, "f_money"), "");
}

class StatementFill : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so every test starts from the same three rows.
  SQLite::Database db{":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
  void SetUp() override {
    db.exec("CREATE TABLE jy_kuf (f_id INTEGER PRIMARY KEY, f_no TEXT, f_money REAL, f_txt1 TEXT, f_blank TEXT)");
    db.exec("INSERT INTO jy_kuf VALUES (1, 'D1', 100.0, '客户甲', NULL)");
    db.exec("INSERT INTO jy_kuf VALUES (2, 'D2', 0.1, '', NULL)");
    db.exec("INSERT INTO jy_kuf VALUES (3, 'D3', 1e20, 'x', 'y')");
  }
};

TEST_F(StatementFill, TakesEveryResultColumnByItsNameInTheProgramsNumberForm) {
  GridModel m;
  m.SetColumns({{"f_money", "金额", 90, true, true}, {"sid", "ID", 60, false, false}});
  SQLite::Statement q(db, "SELECT *, f_id AS sid FROM jy_kuf WHERE f_id >= :from ORDER BY f_id");
  q.bind(":from", 1);
  m.LoadFromStatement(q);
  ASSERT_EQ(m.RowCount(), 3);
  EXPECT_TRUE(m.IsOpen());
  // Fields follow the result columns in order, the alias sid included. REAL 100.0 comes out as
  // "100", 1e20 without an exponent, and NULL as empty.
  EXPECT_EQ(m.Fields(), (std::vector<std::string>{"f_id", "f_no", "f_money", "f_txt1", "f_blank", "sid"}));
  EXPECT_EQ(m.Text(0, "f_money"), "100");
  EXPECT_EQ(m.Text(1, "f_money"), "0.1");
  EXPECT_EQ(m.Text(2, "f_money"), "100000000000000000000");
  EXPECT_EQ(m.Text(0, "f_txt1"), "客户甲");
  EXPECT_EQ(m.Text(0, "f_blank"), "");
  EXPECT_EQ(m.Text(2, "sid"), "3");
  EXPECT_EQ(m.CellText(1, 1), "2");
  EXPECT_EQ(m.FooterText(0), "100000000000000000000.00");
}

TEST_F(StatementFill, AFailingStatementLeavesThePreviousRows) {
  GridModel m;
  m.SetRows({"f_no"}, {{"old"}});
  // abs() of the smallest integer overflows when the third row is stepped.
  SQLite::Statement q(db,
                      "SELECT CASE WHEN f_id < 3 THEN f_no ELSE abs(-9223372036854775807 - 1) END AS f_no "
                      "FROM jy_kuf ORDER BY f_id");
  EXPECT_THROW(m.LoadFromStatement(q), SQLite::Exception);
  ASSERT_EQ(m.RowCount(), 1);
  EXPECT_EQ(m.Text(0, "f_no"), "old");
}

TEST_F(StatementFill, ReplaceRowFromAStatementRefreshesOneRowByKey) {
  GridModel m;
  SQLite::Statement all(db, "SELECT * FROM jy_kuf ORDER BY f_id");
  m.LoadFromStatement(all);
  db.exec("UPDATE jy_kuf SET f_money = 12.25, f_txt1 = NULL WHERE f_no = 'D2'");
  // not_in_grid is not a model field, so only f_no, f_money and f_txt1 are written, hence 3. The
  // NULL f_txt1 becomes empty, and f_id is left at 2.
  SQLite::Statement one(db, "SELECT f_no, f_money, f_txt1, 'z' AS not_in_grid FROM jy_kuf WHERE f_no = :f_no");
  one.bind(":f_no", "D2");
  // The statement must already stand on its row when ReplaceRow reads it.
  ASSERT_TRUE(one.executeStep());
  const int row = m.FindRow("f_no", "D2");
  EXPECT_EQ(m.ReplaceRow(row, one), 3);
  EXPECT_EQ(m.Text(row, "f_money"), "12.25");
  EXPECT_EQ(m.Text(row, "f_txt1"), "");
  EXPECT_EQ(m.Text(row, "f_id"), "2");
  EXPECT_EQ(m.Text(0, "f_money"), "100");
}

}  // namespace
