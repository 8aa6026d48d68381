/*
 * Tests the ledger entry functions against an in-memory database that holds two sets, 家庭 and 店铺,
 * with 家庭 opened into s. The tests cover CheckEntry's per-field messages with and without set
 * settings, how SignedAmount signs an amount by its type, and saving, loading and editing entries.
 * They also check that a save or delete refused by a trigger leaves every row and no open
 * transaction, the search SQL and its bound values, which columns the list shows, and how a set
 * name is escaped as an INI section.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ledger/sets/set_names.h"
#include "ledger/entries/entry_logic.h"
#include "ledger_support.h"

using namespace ledger;
using namespace ledgertest;

namespace {

class Entries : public ::testing::Test {
 protected:
  void SetUp() override {
    db = testsupport::MemoryDb();
    AddSet(*db, "家庭");
    AddSet(*db, "店铺");
    // Both sets must exist before OpenSet; s then carries the set name (s.zhangtao) and its
    // settings (s.jzbset) that the functions under test read.
    OpenSet(*db, s, "家庭");
  }
  // One valid value for each checked field; as the end of the first test shows, these pass
  // CheckEntry.
  EntryValues Filled() const {
    return {{"f_com", "张三"}, {"f_no", "JZ001"}, {"f_date", "2024-06-01"}, {"f_money", "12.5"}};
  }
  // Returns f_com values rather than ids, in the order the query yields them. PrepareSearch binds
  // the open set and q into the statement that SearchSql's text prepared.
  std::vector<QString> Ids(const EntrySearch& q) {
    SQLite::Statement st(db->raw(), SearchSql(q).toStdString());
    PrepareSearch(st, s.zhangtao, q);
    std::vector<QString> out;
    while (st.executeStep()) out.push_back(QString::fromStdString(st.getColumn("f_com").getString()));
    return out;
  }
  std::unique_ptr<Db> db;
  Tsysmain s;
};

TEST_F(Entries, ChecksReportTheFirstFailingVisibleFieldWithItsMessage) {
  struct Case {
    const char* field;
    const char* value;
    const char* message;
  } cases[] = {
      {"f_com", "  ", "名称 不能为空！"},
      {"f_no", "", "单号 不能为空！"},
      {"f_date", "", "日期 不能为空！"},
      {"f_money", "12x", "金额格式不正确！"},
      {"f_money", "nan", "金额格式不正确！"},
      {"f_money", "inf", "金额格式不正确！"},
      {"f_money", "1e999", "金额格式不正确！"},
      {"f_money", "1e13", "金额格式不正确！"},
      {"f_money", "-3", "金额不能为负数"},
  };
  // Each case changes one field of a valid entry, so the reported field must be that same field.
  for (const Case& c : cases) {
    EntryValues v = Filled();
    v[QString::fromUtf8(c.field)] = QString::fromUtf8(c.value);
    const EntryCheck r = CheckEntry(s, v);
    EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.field;
    EXPECT_EQ(r.field, QString::fromUtf8(c.field));
  }
  EXPECT_TRUE(CheckEntry(s, Filled()).message.isEmpty());
  EntryValues emptyAmount = Filled();
  // An empty amount is not an error, unlike an empty name, number or date.
  emptyAmount["f_money"] = "";
  EXPECT_TRUE(CheckEntry(s, emptyAmount).message.isEmpty());
}

TEST_F(Entries, HiddenFieldsAreNotCheckedAndNoSettingsUseTheFixedMessages) {
  (*s.jzbset)["jzbtitles"][0]["visible"] = false;  // the name
  EntryValues v = Filled();
  v["f_com"] = "";
  EXPECT_TRUE(CheckEntry(s, v).message.isEmpty());

  // Without settings, blank fields and bad amounts get the fixed messages below in place of the
  // per-field ones.
  s.jzbset.reset();
  v["f_no"] = " ";
  EXPECT_EQ(CheckEntry(s, v).message, QStringLiteral("请输入单号"));
  v = Filled();
  for (const char* amount : {"abc", "nan", "-inf", "1e308"}) {
    v["f_money"] = amount;
    EXPECT_EQ(CheckEntry(s, v).message, QStringLiteral("金额格式不正确，请输入有效的数字")) << amount;
  }
}

TEST_F(Entries, TheTypeSignsTheAmount) {
  EXPECT_EQ(SignedAmount("12.5", QStringLiteral("收入")), "12.5");
  EXPECT_EQ(SignedAmount("12.5", QStringLiteral("支出")), "-12.5");
  // The sign is put in front of the text as given, so "0" becomes "-0", while an empty amount
  // becomes "0".
  EXPECT_EQ(SignedAmount("0", QStringLiteral("支出")), "-0");
  EXPECT_EQ(SignedAmount("", QStringLiteral("收入")), "0");
}

TEST_F(Entries, SavingInsertsThenEditingKeepsTheKeyAndShowsTheAmountUnsigned) {
  // The stored amount is signed by the type (-12.5 for 支出), while LoadEntry gives it back
  // unsigned.
  const QString id = SaveEntry(*db, s, QStringLiteral("支出"), Filled());
  EXPECT_EQ(db->raw().execAndGet("SELECT f_money || '|' || f_zhangtao || '|' || f_s2z FROM jy_jzb").getString(),
            "-12.5|家庭|支出");
  auto loaded = LoadEntry(*db, id);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->at("f_money"), "12.5");
  EXPECT_EQ(loaded->at("f_com"), QStringLiteral("张三"));

  EntryValues changed = *loaded;
  changed["f_com"] = QStringLiteral("李四");
  // Passing an id updates that row and returns the same id; the row count stays 1.
  EXPECT_EQ(SaveEntry(*db, s, QStringLiteral("收入"), changed, id), id);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 1);
  EXPECT_EQ(db->raw().execAndGet("SELECT f_com || '|' || f_money FROM jy_jzb WHERE f_id = " + id.toStdString())
                .getString(),
            "李四|12.5");
  EXPECT_FALSE(LoadEntry(*db, QStringLiteral("999")));
}

TEST_F(Entries, ARefusedSaveLeavesTheDatabaseAsItWas) {
  ASSERT_EQ(SaveEntry(*db, s, QStringLiteral("支出"), Filled()), QStringLiteral("1"));
  // The triggers note the row, then refuse it: FAIL keeps what the statement did so far
  // unless the save's own transaction takes it back.
  db->Exec("CREATE TABLE refused_note (what TEXT)");
  // One trigger covers a new save (empty editId) and one covers an edit of row 1.
  for (const std::string when : {"INSERT", "UPDATE"})
    db->Exec("CREATE TRIGGER refuse_" + when + " AFTER " + when + " ON jy_jzb WHEN NEW.f_com = 'bad' " +
             "BEGIN INSERT INTO refused_note VALUES (NEW.f_com); SELECT RAISE(FAIL, 'entry refused'); END");
  EntryValues bad = Filled();
  bad["f_com"] = QStringLiteral("bad");
  for (const QString& editId : {QString(), QStringLiteral("1")}) {
    try {
      SaveEntry(*db, s, QStringLiteral("收入"), bad, editId);
      ADD_FAILURE() << "saved " << editId.toStdString();
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("entry refused"), std::string::npos) << e.what();
    }
    // After each refusal, row 1 is as first saved, the trigger's note was taken back with the
    // rest, and autocommit shows no transaction is left open.
    EXPECT_EQ(db->raw().execAndGet("SELECT group_concat(f_id || f_com || f_money) FROM jy_jzb").getString(),
              "1张三-12.5");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM refused_note"), 0);
    EXPECT_NE(sqlite3_get_autocommit(db->raw().getHandle()), 0) << "transaction left open";
  }
}

TEST_F(Entries, SearchKeepsTheOpenSetTheTypeTheRangeAndMatchesTheKeywordLiterally) {
  AddEntry(*db, "家庭", "收入", "2024-06-01", "10", "工资");
  AddEntry(*db, "家庭", "支出", "2024-06-02", "-3", "100%_满减");
  AddEntry(*db, "家庭", "支出", "2024-06-03", "-4", "100元");
  AddEntry(*db, "家庭", "收入", "2024-04-01", "5", "旧");
  AddEntry(*db, "店铺", "收入", "2024-06-01", "7", "工资");
  // May 31 to June 30 with type 全部 leaves out the April entry and the entry in the other set;
  // results run in date order.
  EntrySearch q{QDate(2024, 5, 31), QDate(2024, 6, 30), QStringLiteral("全部"), QString(), false};
  EXPECT_EQ(Ids(q), (std::vector<QString>{"工资", "100%_满减", "100元"}));
  // The end date counts whole, as on every dated page: a time of day on it is in.
  AddEntry(*db, "家庭", "支出", "2024-06-03 09:30:00", "-1", "晚到");
  q.to = QDate(2024, 6, 3);
  EXPECT_EQ(Ids(q), (std::vector<QString>{"工资", "100%_满减", "100元", "晚到"}));
  q.to = QDate(2024, 6, 2);
  EXPECT_EQ(Ids(q), (std::vector<QString>{"工资", "100%_满减"}));
  q.to = QDate(2024, 6, 30);
  db->raw().exec("DELETE FROM jy_jzb WHERE f_com = '晚到'");
  q.descending = true;
  // Descending puts the latest date, 06-03 (100元), first.
  EXPECT_EQ(Ids(q).front(), "100元");
  q.descending = false;
  q.type = QStringLiteral("收入");
  EXPECT_EQ(Ids(q), (std::vector<QString>{"工资"}));
  q.type = QStringLiteral("全部");
  // % and _ match only themselves, so 100元 is not found.
  q.keyword = QStringLiteral("0%_");
  EXPECT_EQ(Ids(q), (std::vector<QString>{"100%_满减"}));
  q.keyword = QStringLiteral("   ");  // blanks only: no keyword
  EXPECT_EQ(Ids(q).size(), 3u);
  q.keyword = QStringLiteral(" 元");  // a leading blank is part of the pattern
  EXPECT_TRUE(Ids(q).empty());
}

TEST_F(Entries, DeletingSeveralIsOneTransaction) {
  AddEntry(*db, "家庭", "收入", "2024-06-01", "10");
  AddEntry(*db, "家庭", "收入", "2024-06-02", "10");
  AddEntry(*db, "家庭", "收入", "2024-06-03", "10");
  EXPECT_EQ(DeleteEntries(*db, {"1", "3"}), 2);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 1);

  // A failure part-way leaves every row in place.
  db->Exec("CREATE TRIGGER no_del BEFORE DELETE ON jy_jzb WHEN old.f_id = 2 BEGIN SELECT RAISE(ABORT, 'locked'); END");
  AddEntry(*db, "家庭", "收入", "2024-06-04", "10");
  EXPECT_THROW(DeleteEntries(*db, {"4", "2"}), std::exception);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 2);
}

TEST_F(Entries, ListColumnsFollowTheVisibleSettingsWithTheAmountSummed) {
  auto cols = EntryColumns(s);
  // Five visible columns: the type first and the summed amount last.
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[0].field, "f_s2z");
  EXPECT_EQ(cols[0].caption, QStringLiteral("类型"));
  EXPECT_EQ(cols[4].field, "f_money");
  EXPECT_TRUE(cols[4].sum);
  (*s.jzbset)["jzbtitles"][3]["visible"] = false;
  cols = EntryColumns(s);
  EXPECT_EQ(cols.size(), 4u);
  for (const auto& c : cols) EXPECT_FALSE(c.sum);
}

// The entry list keeps its layout under the set's name as an INI section.
TEST(LayoutSection, NoSetNameReachesAnotherSection) {
  EXPECT_EQ(AccountSetSection(QStringLiteral("家庭")), QStringLiteral("家庭"));
  // ], newline and [ are percent-encoded, so a set name cannot close its own section and open
  // another.
  EXPECT_EQ(AccountSetSection(QStringLiteral("a]\n[b")), QStringLiteral("a%5D%0A%5Bb"));
}

}  // namespace
