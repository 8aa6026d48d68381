// Names from the settings against the real columns of the tables and views.
#include <gtest/gtest.h>

#include "core/data/sql_allow_list.h"
#include "core/test_support.h"

namespace {

// Each test gets its own in-memory database built from the schema script, so every allow list is
// checked against the columns that the tables and views really have.
struct AllowList : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
};

// Calls Quoted and returns the refusal's text. It also checks that the refusal carries the exact
// name asked for. If Quoted returns without throwing SqlNameRefused, the result is "<allowed>",
// which no expected message matches, so the test fails and shows why.
QString Refusal(const SqlAllowList& list, const QString& name, const QString& message) {
  try {
    list.Quoted(name, message);
  } catch (const SqlNameRefused& e) {
    EXPECT_EQ(e.Name(), name);
    return QString::fromUtf8(e.what());
  }
  return QStringLiteral("<allowed>");
}

TEST_F(AllowList, RealColumnsAreQuotedAndAnythingElseIsRefusedWithTheCallersWords) {
  const struct {
    const char* what;
    SqlAllowList list;
    const char* name;
    const char* sql;  // nullptr: refused
  } cases[] = {
      {"product column", SqlAllowList::Products(*db), "s_txt12", "\"s_txt12\""},
      {"product key", SqlAllowList::Products(*db), "s_id", "\"s_id\""},
      {"bill line column is no product column", SqlAllowList::Products(*db), "s_fno", nullptr},
      {"partner column", SqlAllowList::Partners(*db), "f_com", "\"f_com\""},
      {"the partner's key is the program's own", SqlAllowList::Partners(*db), "f_id", nullptr},
      {"so is its side", SqlAllowList::Partners(*db), "f_type", nullptr},
      {"bill header column", SqlAllowList::BillHeaders(*db), "f_txt12", "\"f_txt12\""},
      {"bill line column", SqlAllowList::BillLines(*db), "s_cbprice", "\"s_cbprice\""},
      {"view column from the header", SqlAllowList::StockLines(*db), "f_date", "\"f_date\""},
      {"view column from the line", SqlAllowList::StockLines(*db), "s_spname", "\"s_spname\""},
      {"month grouping", SqlAllowList::StockLines(*db), "strftime('%Y-%m', f_date)", "strftime('%Y-%m', f_date)"},
      {"year grouping", SqlAllowList::StockLines(*db), "strftime('%Y', f_date)", "strftime('%Y', f_date)"},
      {"a grouping the statistics do not offer", SqlAllowList::StockLines(*db), "strftime('%Y-%m-%d', f_date)",
       nullptr},
      {"the expressions belong to the view only", SqlAllowList::BillHeaders(*db), "strftime('%Y', f_date)", nullptr},
      {"account book column", SqlAllowList::AccountBook(*db), "f_zhangtao", "\"f_zhangtao\""},
      {"case matters", SqlAllowList::Products(*db), "S_SPNAME", nullptr},
      {"blank", SqlAllowList::Products(*db), " s_spname", nullptr},
      {"empty", SqlAllowList::Products(*db), "", nullptr},
      {"injection", SqlAllowList::Products(*db), "s_spname\" FROM x; --", nullptr},
      {"unknown table allows nothing", SqlAllowList(*db, "no_such_table"), "s_spname", nullptr},
  };
  // Allows and Quoted must agree for each case. An allowed column comes back wrapped in double
  // quotes, while the two strftime groupings come back exactly as written. A refused name throws,
  // and its text is the caller's message with the name appended unchanged, so the empty case reads
  // as the bare message.
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(c.list.Allows(name), c.sql != nullptr) << c.what;
    if (c.sql) {
      EXPECT_EQ(c.list.Quoted(name, QStringLiteral("x")), c.sql) << c.what;
    } else {
      EXPECT_EQ(Refusal(c.list, name, QStringLiteral("无效的查询字段：")), QStringLiteral("无效的查询字段：") + name)
          << c.what;
    }
  }
}

TEST_F(AllowList, ExpressionsAreNoColumnsAndLongRefusedNamesAreShortened) {
  // The stock view allows the month and year groupings, yet IsColumn rejects them and Columns
  // lists f_date exactly once, so expressions and columns stay in separate sets.
  const SqlAllowList view = SqlAllowList::StockLines(*db);
  EXPECT_FALSE(view.IsColumn(QString::fromUtf8(kMonthOfDate)));
  EXPECT_EQ(view.Columns().count("f_date"), 1u);
  EXPECT_EQ(view.Table(), "v_kuall");

  // A refused name of 5000 characters still yields a text that starts with the caller's words and
  // the start of the name, but stays under 100 characters.
  const QString longName(5000, QChar(u'x'));
  const QString shown = Refusal(view, longName, QStringLiteral("坏："));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("坏：xxxx")));
  EXPECT_LT(shown.size(), 100);
}

// QuoteIdent doubles any embedded double quote before wrapping the name, so a"b becomes "a""b".
// The std::string and QString overloads behave alike.
TEST(QuoteIdent, DoublesEmbeddedQuotes) {
  EXPECT_EQ(QuoteIdent(std::string("a\"b")), "\"a\"\"b\"");
  EXPECT_EQ(QuoteIdent(QStringLiteral("名称")), QStringLiteral("\"名称\""));
}

}  // namespace
