// Account sets: stored texts, the cache, the open set, create/copy/delete.
#include <gtest/gtest.h>

#include "../core/test_support.h"
#include "core/settings/tsysmain.h"
#include "ledger/sets/account_sets.h"
#include "ledger/sets/set_names.h"

namespace {

// Runs a one-value query and returns its first column as an int; every use here is a COUNT(*)
// check on the database state.
int Count(Db& db, const std::string& sql) { return db.raw().execAndGet(sql).getInt(); }

// Adds a value row of type 'f_txt1' tied to a set only through f_zt, so the copy and delete tests
// can see whether such rows follow the set.
void AddValue(Db& db, const char* set, const char* value) {
  SQLite::Statement q(db.raw(), "INSERT INTO jy_fenlei (fname, ftype, f_zt) VALUES (?, 'f_txt1', ?)");
  q.bind(1, value);
  q.bind(2, set);
  q.exec();
}

// Adds one income entry owned by the set; copies are expected to leave it behind and deletes to
// remove it.
void AddEntry(Db& db, const char* set) {
  SQLite::Statement q(db.raw(), "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_money) VALUES (?, '收入', '2024-01-05', '5')");
  q.bind(1, set);
  q.exec();
}

// Each test gets a fresh in-memory database and an empty Tsysmain, which stands for the in-memory
// state of the one open set.
class AccountSets : public ::testing::Test {
 protected:
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain s;
};

TEST_F(AccountSets, CreateTakesDefaultsAndCacheFollowsRowsInIdOrder) {
  // The seed row holds the defaults a new set takes; "zz" comes before "aa" on purpose, so a
  // sorted dump would fail the later key-order check.
  db->Exec("UPDATE jy_sys SET s_jzb = '{\"jzbtitles\":[{\"title\":\"日期\",\"name\":\"f_date\"}],\"zz\":1,\"aa\":2}', "
           "s_mobsr = '{\"v_module\":\"sr\"}', s_mobzc = '' WHERE s_id = 1");
  CreateAccountSet(*db, QStringLiteral("家庭"));
  CreateAccountSet(*db, QStringLiteral("公司"));
  db->Exec("INSERT INTO jy_fenlei (fname, ftype) VALUES ('', 'f_zhangtao')");  // nameless rows get no element
  // The cache lists sets in row-id order, so the first created is index 0, and the nameless row
  // adds nothing.
  auto list = ReadAccountSets(*db);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].fname, QStringLiteral("家庭"));
  EXPECT_EQ(list[1].fname, QStringLiteral("公司"));
  EXPECT_EQ(list[0].mobsr, QStringLiteral("{\"v_module\":\"sr\"}"));
  // The set's own row carries its name in f_zt as well, which is why later counts by f_zt include
  // it.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = '家庭' AND fname = '家庭'"), 1);

  // Open, change in place, store back: the key order survives the round trip.
  OpenAccountSet(s, list, QStringLiteral("家庭"));
  ASSERT_TRUE(s.jzbset);
  // An empty stored text leaves that setting unset rather than parsed as an empty object.
  EXPECT_FALSE(s.mobzc);
  (*s.jzbset)["new"] = 3;
  // Writes the open set's objects back into its cache entry; 0 here, -1 when the open name is not
  // in the list.
  EXPECT_EQ(StoreAccountSetJson(s, list), 0);
  EXPECT_EQ(list[0].jzbset,
            QStringLiteral("{\"jzbtitles\":[{\"title\":\"日期\",\"name\":\"f_date\"}],\"zz\":1,\"aa\":2,\"new\":3}"));
  // An unset setting is stored back as a null string, not as "null" or "{}".
  EXPECT_EQ(list[0].mobzc, QString());

  // Another set and back again: the stored change comes back from the cache.
  OpenAccountSet(s, list, QStringLiteral("公司"));
  // Opening another set replaces the in-memory objects with that set's cached text, which never
  // had "new".
  EXPECT_FALSE(s.jzbset->contains("new"));
  OpenAccountSet(s, list, QStringLiteral("家庭"));
  EXPECT_EQ((*s.jzbset)["new"], 3);
}

TEST_F(AccountSets, ReopeningTheOpenSetKeepsChangesInMemory) {
  // Fields are name, jzbset, mobsr, mobzc in that order, as the broken-text test below fills them.
  std::vector<TZhangtaoConfig> list{{QStringLiteral("A"), QStringLiteral("{\"k\":1}"), {}, {}}};
  OpenAccountSet(s, list, QStringLiteral("A"));
  (*s.jzbset)["k"] = 2;
  // Reopening the name already open does not reparse the cache, so the unsaved 2 survives although
  // the cache still says 1.
  OpenAccountSet(s, list, QStringLiteral("A"));
  EXPECT_EQ((*s.jzbset)["k"], 2);
}

// Matching is exact: no case folding ("home") and no width folding (full-width ＡＢ against AB); a
// miss gives -1.
TEST_F(AccountSets, FindIsExact) {
  std::vector<TZhangtaoConfig> list{{QStringLiteral("Home"), {}, {}, {}}, {QStringLiteral("ＡＢ"), {}, {}, {}}};
  EXPECT_EQ(FindAccountSet(list, QStringLiteral("Home")), 0);
  EXPECT_EQ(FindAccountSet(list, QStringLiteral("home")), -1);
  EXPECT_EQ(FindAccountSet(list, QStringLiteral("AB")), -1);
  EXPECT_EQ(FindAccountSet(list, QStringLiteral("ＡＢ")), 1);
}

TEST_F(AccountSets, BrokenStoredTextLeavesOpenSetInPlace) {
  std::vector<TZhangtaoConfig> list{{QStringLiteral("good"), QStringLiteral("{\"a\":1}"), QStringLiteral("{\"t\":1}"), {}}};
  // A hundred unclosed brackets, one of the texts that must fail to parse.
  const std::string deep(100, '[');
  const struct {
    const char* jzbset;
    const char* mobsr;
    const char* mobzc;
  } broken[] = {{"{\"a\":", "", ""}, {"[1,2]", "", ""}, {"{}", "not json", ""}, {"{}", "{}", "\"text\""},
                {"{}", "{}", "{}x"}, {"{}", deep.c_str(), ""}};
  for (const auto& b : broken) {
    list.push_back({QStringLiteral("bad"), QString::fromUtf8(b.jzbset), QString::fromUtf8(b.mobsr), QString::fromUtf8(b.mobzc)});
    // Closing first makes the next open parse "good" afresh instead of keeping the previous
    // round's objects.
    CloseAccountSet(s);
    OpenAccountSet(s, list, QStringLiteral("good"));
    EXPECT_ANY_THROW(OpenAccountSet(s, list, QStringLiteral("bad"))) << b.jzbset << " " << b.mobsr << " " << b.mobzc;
    EXPECT_EQ(s.zhangtao, QStringLiteral("good"));
    EXPECT_EQ(s.jzbset->dump(), "{\"a\":1}");
    EXPECT_EQ(s.mobsr->dump(), "{\"t\":1}");
    // The good set's mobzc text is empty, so it stays unset after the failed open.
    EXPECT_FALSE(s.mobzc);
    // Removing "bad" makes every round start from the one-entry list.
    list.pop_back();
  }
}

TEST_F(AccountSets, EmptyTextsOpenWithoutSettings) {
  CreateAccountSet(*db, QStringLiteral("空"));  // the seed's defaults may be anything: blank them
  // Blank, NULL and empty all count as no text.
  db->Exec("UPDATE jy_fenlei SET f_jzbset = '', f_mobsr = NULL, f_mobzc = ''");
  // Giving jzbset a value first proves the open clears it rather than leaving it alone.
  s.jzbset = ojson::object();
  OpenAccountSet(s, ReadAccountSets(*db), QStringLiteral("空"));
  EXPECT_FALSE(s.jzbset);
  EXPECT_FALSE(s.mobsr);
  EXPECT_FALSE(s.mobzc);
}

TEST_F(AccountSets, StoreForUnknownSetChangesNothing) {
  std::vector<TZhangtaoConfig> list{{QStringLiteral("A"), QStringLiteral("{}"), {}, {}}};
  s.zhangtao = QStringLiteral("B");
  s.jzbset = ojson{{"x", 1}};
  // The open name B is absent, so -1 comes back and the cached text is untouched.
  EXPECT_EQ(StoreAccountSetJson(s, list), -1);
  EXPECT_EQ(list[0].jzbset, QStringLiteral("{}"));
}

TEST_F(AccountSets, CopyTakesCachedTextsOnlyAndNeedsASource) {
  CreateAccountSet(*db, QStringLiteral("源"));
  AddValue(*db, "源", "早餐");
  AddEntry(*db, "源");
  auto list = ReadAccountSets(*db);
  // Only the cache is changed, so the database check below tells which source the copy reads.
  list[0].jzbset = QStringLiteral("{\"cached\":true}");
  ASSERT_TRUE(CopyAccountSet(*db, list, QStringLiteral("源"), QStringLiteral("副本")));
  // The copy gets just its own row: neither the value row nor the entry of the source follows it.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = '副本'"), 1);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb WHERE f_zhangtao = '副本'"), 0);
  EXPECT_EQ(db->raw().execAndGet("SELECT f_jzbset FROM jy_fenlei WHERE fname = '副本'").getString(), "{\"cached\":true}");

  EXPECT_FALSE(CopyAccountSet(*db, list, QStringLiteral("gone"), QStringLiteral("x")));
  // An empty cache with an empty name also fails, and neither failure writes a row.
  EXPECT_FALSE(CopyAccountSet(*db, {}, QString(), QStringLiteral("x")));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE fname = 'x'"), 0);
}

TEST_F(AccountSets, DeleteRemovesRowValuesAndEntriesTogetherAndClosesOpenSet) {
  CreateAccountSet(*db, QStringLiteral("甲"));
  CreateAccountSet(*db, QStringLiteral("乙"));
  AddValue(*db, "甲", "v1");
  AddValue(*db, "乙", "v2");
  AddEntry(*db, "甲");
  AddEntry(*db, "乙");
  db->Exec("INSERT INTO jy_fenlei (fname, ftype, f_zt) VALUES ('loose', 'f_txt1', '')");
  // An empty name does not match rows whose f_zt is empty, so the loose row survives.
  DeleteAccountSet(*db, s, QString());
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE fname = 'loose'"), 1);

  auto list = ReadAccountSets(*db);
  OpenAccountSet(s, list, QStringLiteral("乙"));
  DeleteAccountSet(*db, s, QStringLiteral("甲"));
  // Deleting a set other than the open one leaves the open set as it was.
  EXPECT_EQ(s.zhangtao, QStringLiteral("乙"));
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = '甲'"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb WHERE f_zhangtao = '甲'"), 0);
  // 乙 keeps its own row and its value row.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = '乙'"), 2);

  // A failing second statement takes the first back with it.
  db->Exec("CREATE TRIGGER no_delete BEFORE DELETE ON jy_jzb BEGIN SELECT RAISE(ABORT, 'locked'); END");
  EXPECT_ANY_THROW(DeleteAccountSet(*db, s, QStringLiteral("乙")));
  // The trigger fails the entry delete, and the row delete already run is undone with it.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = '乙'"), 2);
  EXPECT_EQ(s.zhangtao, QStringLiteral("乙"));
  db->Exec("DROP TRIGGER no_delete");

  DeleteAccountSet(*db, s, QStringLiteral("乙"));
  // Deleting the open set closes it: no name and no settings remain.
  EXPECT_EQ(s.zhangtao, QString());
  EXPECT_FALSE(s.jzbset);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 0);
}

// Section escaping covers brackets, newline, '=', ';', '#' and edge spaces; file escaping covers
// slashes, a whole "..", newline and edge spaces; both escape '%' so an escaped name cannot equal
// another name's raw form.
TEST(AccountSetNames, EscapedWhereTheyNameSectionsOrFiles) {
  const struct {
    const char* name;
    const char* section;
    const char* file;
  } cases[] = {
      {"家庭账本", "家庭账本", "家庭账本"},
      {"a]\n[b", "a%5D%0A%5Bb", "a]%0A[b"},
      {"x=1;#", "x%3D1%3B%23", "x=1;#"},
      {" pad ", "%20pad%20", "%20pad%20"},
      {"../up/家", "../up/家", "..%2Fup%2F家"},
      {"..", "..", "%2E%2E"},
      {"50%", "50%25", "50%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AccountSetSection(QString::fromUtf8(c.name)), QString::fromUtf8(c.section)) << c.name;
    EXPECT_EQ(AccountSetFilePart(QString::fromUtf8(c.name)), QString::fromUtf8(c.file)) << c.name;
  }
  // Different names never meet in one section.
  EXPECT_NE(AccountSetSection(QStringLiteral("a%5D")), AccountSetSection(QStringLiteral("a]")));
}

}  // namespace
