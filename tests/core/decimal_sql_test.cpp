#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <string>
#include <vector>

#include "core/data/db.h"
#include "core/data/decimal_sql.h"
#include "test_support.h"

namespace {

// decimal_sum over the values (SQL literals) in a one-column table with no declared
// type, so each keeps its own storage class; "NULL" when the result is NULL.
std::string SumOf(Db& db, const std::vector<std::string>& values, const std::string& expr = "decimal_sum(v)") {
  db.Exec("DROP TABLE IF EXISTS t");
  db.Exec("CREATE TABLE t (v)");
  for (const std::string& v : values) db.Exec("INSERT INTO t VALUES (" + v + ")");
  SQLite::Statement q(db.raw(), "SELECT " + expr + " FROM t");
  q.executeStep();
  return q.getColumn(0).isNull() ? "NULL" : q.getColumn(0).getString();
}

TEST(DecimalSql, LeadingNumberReadsATextAsSQLiteDoes) {
  const struct {
    const char* text;
    const char* number;
  } cases[] = {{"12.5", "12.5"},   {" -3 ", "-3"},      {"12abc", "12"},   {"1.5e2x", "1.5e2"}, {"1e", "1"},
               {"abc", "0"},       {"", "0"},           {"-", "0"},        {".5", ".5"},        {"5.", "5."},
               {"0x10", "0"},      {"1,000", "1"},      {"\t+7", "+7"},    {"1e-3", "1e-3"}};
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.number) << c.text;
}

TEST(DecimalSql, SumsStoredTextsExactlyAndCountsWhatSQLiteCounts) {
  auto db = testsupport::MemoryDb();
  const struct {
    std::vector<std::string> values;
    const char* sum;
  } cases[] = {
      {{"'4669.735'", "'-3705.3'"}, "964.435"},  // binary: 964.434999999999
      {{"'12abc'", "' 3 '", "'abc'", "''"}, "15"},  // a word counts 0, as SUM and CAST count it
      {{"NULL", "'2'", "NULL"}, "2"},
      {{"NULL", "NULL"}, "NULL"},                 // no value at all: NULL, as SUM()
      {{"3", "0.25", "'1e3'"}, "1003.25"},        // integers and reals by their text
      {{"'1e999'", "'1'"}, "1"},                  // no finite number: adds nothing
      {{"'-0.5'", "'0.5'"}, "0"},
      {{"'99999999999999999.99'", "'0.01'"}, "100000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(SumOf(*db, c.values), c.sum) << c.values.front();

  std::vector<std::string> tenths(10000, "'0.1'");
  EXPECT_EQ(SumOf(*db, tenths), "1000");
  EXPECT_EQ(SumOf(*db, tenths, "SUM(v)"), "1000.00000000016");  // what the plain sum shows
}

TEST(DecimalSql, NegTurnsTheSignOfTheLeadingNumber) {
  auto db = testsupport::MemoryDb();
  const struct {
    const char* value;
    const char* neg;
  } cases[] = {{"'5'", "-5"}, {"'-5'", "5"}, {"'+5'", "-5"}, {"' 2.5kg'", "-2.5"}, {"'abc'", "-0"}, {"NULL", "NULL"}};
  for (const auto& c : cases) {
    SQLite::Statement q(db->raw(), std::string("SELECT decimal_neg(") + c.value + ")");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).isNull() ? "NULL" : q.getColumn(0).getString(), c.neg) << c.value;
  }
  EXPECT_EQ(SumOf(*db, {"'10.1'", "'0.2'"}, "decimal_sum(decimal_neg(v))"), "-10.3");
}

}  // namespace
