// Login, password change and recovery on a delivered database (initial password "726").
#include <gtest/gtest.h>

#include <set>

#include <QFile>
#include <functional>
#include <optional>
#include <QTemporaryDir>

#include "core/helpers/helpers.h"
#include "core/login/login_logic.h"
#include "core/settings/delivered_settings.h"
#include <sqlite3.h>
#include "core/security/secret_hash.h"
#include "core/test_support.h"
#include "qt_text.h"

using namespace login;

namespace logintest {
inline std::string Stored(Db& db, const char* column) {
  // Builds the query by pasting the column name into the text, so only fixed column names from the
  // tests belong here; row 1 is the single settings row these tests read.
  SQLite::Statement q(db.raw(), std::string("SELECT ") + column + " FROM jy_sys WHERE s_id = 1");
  // Yields an empty string both when there is no row and when the column is NULL, so callers
  // cannot tell the two apart.
  return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getString() : std::string();
}
}  // namespace logintest

namespace {


// Each test gets a fresh in-memory database, a blank Tsysmain and an INI file and key store under
// a temporary directory. The directory is declared first because members are built in declaration
// order, and the INI and key paths are derived from it.
struct LoginFixture : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain sys;
  // The INI path sits in the temporary directory, so remembered-password entries never leak
  // between tests.
  IniFile ini{dir.filePath(QStringLiteral("Tarvexset.ini"))};
  platform::SecretStore store{dir.filePath(QStringLiteral("key/user.key"))};

  void Sql(const std::string& s) { db->Exec(s); }
  // Reads one column of the settings row as text; a NULL column gives a null QString.
  QString Column(const char* col) {
    SQLite::Statement q(db->raw(), std::string("SELECT ") + col + " FROM jy_sys WHERE s_id = 1");
    q.executeStep();
    return q.getColumn(0).isNull() ? QString() : QString::fromStdString(q.getColumn(0).getString());
  }
  // Builds a new LoginService for every attempt, so only the database, sys, the INI file and the
  // key store carry state from one attempt to the next.
  Outcome Login(const QString& typed, bool remember = false) {
    LoginService s(*db, sys, ini, store);
    return s.Attempt(typed, remember);
  }
  // Returns the raw INI bytes, or an empty array if the file was never written, so tests can
  // search for the password in any form.
  QByteArray IniBytes() {
    QFile f(ini.Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

// ----- login ---------------------------------------------------------------

TEST_F(LoginFixture, AttemptTable) {
  // Gives the row a small valid s_mobck, an empty s_mobrk and backup values that differ from a
  // blank Tsysmain. That makes it visible whether the row was copied into sys.
  Sql("UPDATE jy_sys SET s_mobck = '{\"v_module\":\"ck\"}', s_mobrk = '', s_isbackup = 1, s_bakurl = '/srv/bak'");
  struct Case {
    const char* typed;
    const char* message;  // nullptr: logged in
    bool settingsRead;    // the row reached Tsysmain
  } cases[] = {
      {"", kMsgEnterPassword, false},
      {"   ", kMsgEnterPassword, false},
      {"72", kMsgTooShort, false},
      {" 72 ", kMsgTooShort, false},
      {"727", kMsgWrongPassword, true},
      {"7260", kMsgWrongPassword, true},
      {"726", nullptr, true},
      {"  726\t", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // sys is reset for every case and bakurl gets a marker. A case that stops before the database
    // is read leaves "untouched" in place.
    sys = Tsysmain();
    sys.bakurl = QStringLiteral("untouched");
    // Input is trimmed before any check. " 72 " becomes two characters and is refused as too
    // short, while "  726\t" becomes "726" and logs in. Three characters are enough to reach the
    // stored-password comparison, as "727" shows.
    const Outcome o = Login(U(c.typed));
    EXPECT_EQ(o.ok, c.message == nullptr);
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.message, c.message ? U(c.message) : QString());
    if (c.message) {
      EXPECT_EQ(o.focus, Focus::Password);
    }
    // sys.pwd holds the trimmed password only after a successful login and stays empty after any
    // refusal.
    EXPECT_EQ(sys.pwd, c.message ? QString() : QStringLiteral("726"));
    if (c.settingsRead) {
      EXPECT_EQ(sys.bakurl, QStringLiteral("/srv/bak"));
      EXPECT_TRUE(sys.isbackup);
      ASSERT_TRUE(sys.setjson.has_value());
      EXPECT_TRUE(sys.setjson->contains("stitles"));
      ASSERT_TRUE(sys.mobck.has_value());
      EXPECT_EQ((*sys.mobck)["v_module"], "ck");
      // An empty s_mobrk is not reported as damaged, because the successful cases expect an empty
      // message. It simply leaves the optional unset.
      EXPECT_FALSE(sys.mobrk.has_value()) << "an empty template text is an absent object";
    } else {
      EXPECT_EQ(sys.bakurl, QStringLiteral("untouched")) << "refused before the database is read";
      EXPECT_FALSE(sys.setjson.has_value());
    }
  }
  // After the successful cases the delivered password is no longer stored as typed but as a hash.
  EXPECT_TRUE(secret_hash::IsHash(Column("s_pwd")));
}

TEST_F(LoginFixture, TypedFormPasswordIsReplacedByItsHashAfterOneLogin) {
  // Puts the password back in its typed form to check the upgrade path.
  Sql("UPDATE jy_sys SET s_pwd = 'abc123'");
  EXPECT_EQ(Login(QStringLiteral("abc124")).message, U(kMsgWrongPassword));
  EXPECT_EQ(Column("s_pwd"), QStringLiteral("abc123")) << "a failed attempt changes nothing";

  // The spaces are trimmed before the comparison, and the successful login rewrites s_pwd as an
  // argon2id hash of the trimmed text.
  ASSERT_TRUE(Login(QStringLiteral(" abc123 ")).ok);
  const QString stored = Column("s_pwd");
  EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
  EXPECT_TRUE(secret_hash::Verify(stored, QStringLiteral("abc123")));
  EXPECT_TRUE(Login(QStringLiteral("abc123")).ok) << "the hash still logs in";
  // The stored text is compared for equality, which shows that a login against a hash leaves the
  // column as it was.
  EXPECT_EQ(Column("s_pwd"), stored) << "a hash is not rewritten at every login";
}

TEST_F(LoginFixture, BrokenRowStopsTheAttempt) {
  struct Case {
    const char* name;
    const char* sql;
    const char* message;  // nullptr: the database cannot be read, in Chinese, with the restore offered
  } cases[] = {
      {"no row", "DELETE FROM jy_sys", kMsgNoSettingsRow},
      {"missing table", "DROP TABLE jy_sys", nullptr},
      {"dropped column the login reads", "ALTER TABLE jy_sys DROP COLUMN s_setjson", nullptr},
      {"dropped password column", "ALTER TABLE jy_sys DROP COLUMN s_pwd", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages the schema, so every case needs its own fresh database.
    db = testsupport::MemoryDb();
    sys = Tsysmain();
    Sql(c.sql);
    // Asks to remember the password, so the final check shows that a refused attempt writes
    // nothing to the INI.
    const Outcome o = Login(QStringLiteral("726"), true);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.message.isEmpty());
    // A missing row is an ordinary refusal. A missing table or column is an error marked
    // unreadable, and its message begins with the unreadable text and a newline, followed by the
    // detail.
    if (c.message) {
      EXPECT_EQ(o.message, U(c.message));
      EXPECT_FALSE(o.error);
      EXPECT_FALSE(o.unreadable);
    } else {
      EXPECT_TRUE(o.error);
      EXPECT_TRUE(o.unreadable);
      EXPECT_TRUE(o.message.startsWith(U(kMsgDbUnreadable) + '\n')) << o.message.toStdString();
    }
    EXPECT_TRUE(sys.pwd.isEmpty());
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("login"), QStringLiteral("ispwd"))) << "nothing is remembered";
  }
}

// Sorts read errors into those that point at a damaged file (a restore is offered) and those that
// are passing conditions such as busy, locked, out of memory or interrupted.
TEST(ReadFailure, OnlyADamagedFileIsOfferedARestore) {
  struct Case {
    int code;
    bool damage;
  } cases[] = {{SQLITE_NOTADB, true},  {SQLITE_CORRUPT, true}, {SQLITE_ERROR, true}, {SQLITE_IOERR_SHORT_READ, true},
               {SQLITE_CANTOPEN, true}, {SQLITE_BUSY, false},  {SQLITE_LOCKED, false}, {SQLITE_NOMEM, false},
               {SQLITE_INTERRUPT, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Each exception carries only the result code, so the outcome depends on the code alone.
    EXPECT_EQ(ReadFailureIsDamage(SQLite::Exception("x", c.code)), c.damage);
  }
  // An exception without a result code still counts as damage when its text is the unknown-column
  // message.
  EXPECT_TRUE(ReadFailureIsDamage(SQLite::Exception("Unknown column name.")));
  // A plain runtime_error counts only when its text is kMsgDbClosed; any other text does not.
  EXPECT_TRUE(ReadFailureIsDamage(std::runtime_error(kMsgDbClosed)));
  EXPECT_FALSE(ReadFailureIsDamage(std::runtime_error("something else")));
}

TEST_F(LoginFixture, ADamagedOrMisshapenSettingsTextRunsOnTheDeliveredOneAndIsNamedOnce) {
  // Sixty-five opening brackets followed by sixty-five closing ones is well-formed JSON nested 65
  // deep, and the test expects it to be treated as damaged.
  const std::string deep = std::string(65, '[') + std::string(65, ']');
  // A template cut off in the middle of an item, so it does not parse.
  const std::string cut = R"({"v_module":"F","qalpr_item":[{"v_itemtype":)";
  struct Case {
    const char* column;
    std::optional<ojson> Tsysmain::*field;
    const char* named;
    std::string text;
  } cases[] = {
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", R"({"stitles":[{"title":"商品)"},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", deep},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", "5"},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", ""},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", R"({"stitles":5,"cktitles":[{}],"rktitles":[{}]})"},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", R"({"stitles":[1,2],"cktitles":[{}],"rktitles":[{}]})"},
      // What an earlier caption dialog saved over a damaged text: no fields at all.
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）", R"({"stitles":[],"cktitles":[]})"},
      {"s_setjson", &Tsysmain::setjson, "字段配置（s_setjson）",
       R"({"stitles":[{}],"cktitles":[{}],"rktitles":[{}],"tongjick":7})"},
      {"s_mobck", &Tsysmain::mobck, "出库单打印模板（s_mobck）", cut},
      {"s_mobck", &Tsysmain::mobck, "出库单打印模板（s_mobck）", deep},
      {"s_mobck", &Tsysmain::mobck, "出库单打印模板（s_mobck）", "5"},
      {"s_mobrk", &Tsysmain::mobrk, "入库单打印模板（s_mobrk）", cut},
      {"s_mobrk", &Tsysmain::mobrk, "入库单打印模板（s_mobrk）", R"({"a":)" + deep + "}"},
      {"s_mobrk", &Tsysmain::mobrk, "入库单打印模板（s_mobrk）", R"({"qalpr_item":[]})"},
  };
  // Each case stores one bad text in one column. It then checks that login succeeds on the
  // delivered text, that the message names the column, and that the stored text is left alone. An
  // empty s_setjson counts as damaged, unlike the empty s_mobrk earlier; values such as "5",
  // stitles of numbers, a missing rktitles or a numeric tongjick parse but have the wrong shape.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " = " + c.text.substr(0, 30));
    db = testsupport::MemoryDb();
    // The delivered text is captured before the column is overwritten, so it is the reference for
    // what login falls back to.
    const std::string delivered = logintest::Stored(*db, c.column);
    sys = Tsysmain();
    // A bound parameter stores the text exactly, quotes and brackets included.
    SQLite::Statement up(db->raw(), std::string("UPDATE jy_sys SET ") + c.column + " = ?");
    up.bind(1, c.text);
    up.exec();

    // A damaged settings text must not weaken the password check.
    EXPECT_EQ(Login(QStringLiteral("727")).message, U(kMsgWrongPassword)) << "a wrong password stays wrong";
    const Outcome o = Login(QStringLiteral("726"));
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(o.error);
    // The notice is a fixed head line, one line per damaged column caption, and a fixed tail line.
    EXPECT_EQ(o.message, U(kMsgDamagedHead) + '\n' + U(c.named) + '\n' + U(kMsgDamagedTail));
    ASSERT_TRUE((sys.*c.field).has_value()) << "runs on the delivered text";
    // Both sides are re-serialised through ojson, so spacing or key formatting in the stored text
    // does not matter.
    EXPECT_EQ((sys.*c.field)->dump(), ojson::parse(delivered).dump());
    // The other texts are read as ever.
    for (auto other : {&Tsysmain::setjson, &Tsysmain::mobck, &Tsysmain::mobrk}) {
      if (other == c.field) continue;
      EXPECT_TRUE((sys.*other).has_value());
    }
    EXPECT_EQ(sys.pwd, QStringLiteral("726"));
    // Login reads the fallback into memory only; the column keeps the damaged text.
    EXPECT_EQ(Column(c.column).toStdString(), c.text) << "the stored text waits for the next save";
  }

  // Two damaged texts: one message names both, in the row's order.
  db = testsupport::MemoryDb();
  // The UPDATE lists s_mobck before s_setjson, yet the expected message names s_setjson first. The
  // order follows the row's columns, not the statement.
  Sql("UPDATE jy_sys SET s_mobck = '{\"v_mod', s_setjson = '" + deep + "'");
  const Outcome o = Login(QStringLiteral("726"));
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.message, U(kMsgDamagedHead) + U("\n字段配置（s_setjson）\n出库单打印模板（s_mobck）\n") + U(kMsgDamagedTail));
  // A second login on the same damaged row still succeeds.
  EXPECT_TRUE(Login(QStringLiteral("726")).ok);
  // With no damaged columns the notice is empty, so no message is shown.
  EXPECT_TRUE(DamagedSettingsNotice({}).isEmpty());

  // A configuration of a shape the program reads is kept as stored, whatever it holds.
  db = testsupport::MemoryDb();
  // Here tongjick is an array rather than the number 7 that was refused above, and an stitles
  // entry holds only a name. Both are accepted and kept.
  Sql(R"(UPDATE jy_sys SET s_setjson = '{"stitles":[{"name":"s_spname"}],"cktitles":[{}],"rktitles":[{}],"tongjick":[]}')");
  ASSERT_EQ(Login(QStringLiteral("726")).message, QString());
  EXPECT_EQ(sys.setjson->dump(), R"({"stitles":[{"name":"s_spname"}],"cktitles":[{}],"rktitles":[{}],"tongjick":[]})");
}

TEST(DeliveredSettings, AreWhatAFreshDatabaseHolds) {
  auto db = testsupport::MemoryDb();
  // The six delivered texts must match the seeded row exactly, so a change to one without the
  // other fails here.
  for (const char* column : {"s_setjson", "s_mobck", "s_mobrk", "s_jzb", "s_mobsr", "s_mobzc"}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(DeliveredSettingsText(column), logintest::Stored(*db, column));
  }
  ASSERT_TRUE(DeliveredSettings("s_setjson").has_value());
  EXPECT_TRUE(FieldConfigShapeOk(*DeliveredSettings("s_setjson")));
  EXPECT_TRUE(TemplateShapeOk(*DeliveredSettings("s_mobck")));
  EXPECT_TRUE(TemplateShapeOk(*DeliveredSettings("s_mobrk")));
}

// The entry templates a new set is given: titled by their type, and every data item
// bound to a master-data key of an entry, which is a title of the delivered entry
// fields; the amount is printed in figures and in capitals.
TEST(DeliveredSettings, EntryTemplatesBindTheEntryFieldTitles) {
  // The entry field titles from s_jzb are the only names a template data item may bind to.
  const std::optional<ojson> entrySettings = DeliveredSettings("s_jzb");
  ASSERT_TRUE(entrySettings.has_value());
  std::set<std::string> titles;
  for (const ojson& f : entrySettings->at("jzbtitles")) titles.insert(f.at("title").get<std::string>());
  for (const auto& [column, title] : {std::pair{"s_mobsr", "收入单"}, std::pair{"s_mobzc", "支出单"}}) {
    SCOPED_TRACE(column);
    const std::optional<ojson> t = DeliveredSettings(column);
    ASSERT_TRUE(t.has_value());
    ASSERT_TRUE(TemplateShapeOk(*t));
    EXPECT_EQ(t->at("v_name"), title);
    std::set<std::string> bound;
    std::vector<int> amountSources;
    for (const ojson& item : t->at("qalpr_item")) {
      // Items whose data source is 0 bind no field and are skipped.
      if (item.at("v_textDataSource") == 0) continue;
      EXPECT_EQ(item.at("v_textTable"), "主表");
      const std::string field = item.at("v_textField");
      EXPECT_TRUE(titles.count(field)) << field;
      bound.insert(field);
      // Packs source and sum type into one number. Source 1 with sum type 0 gives 10, and source 2
      // with sum type 1 gives 21. The expected {10, 21} therefore needs exactly those two amount
      // items, in that order.
      if (field == "金额") amountSources.push_back(item.at("v_textDataSource").get<int>() * 10 + item.at("v_textSumtype").get<int>());
    }
    EXPECT_EQ(bound, (std::set<std::string>{"单号", "日期", "名称", "金额"}));
    EXPECT_EQ(amountSources, (std::vector<int>{10, 21})) << "the amount as stored, then its sum in capitals";
    // The first item's caption carries the template title.
    EXPECT_EQ(t->at("qalpr_item")[0].at("v_textCaption"), title);
  }
}

TEST_F(LoginFixture, BrandingComesFromTheSettingsRow) {
  // The title is enciphered under this key, and LoadBranding deciphers it with sys.titlekey, so
  // the key must be set first.
  sys.titlekey = QStringLiteral("Trvx26");
  const QString title = U("某某商贸 出入库");
  SQLite::Statement up(db->raw(), "UPDATE jy_sys SET s_t = :t, s_wtx = :w WHERE s_id = 1");
  up.bind(":t", EncodeText(title, sys.titlekey).toStdString());
  // The length is given explicitly so all nine bytes are bound as a blob, the leading 0x89 byte
  // included.
  const QByteArray png("\x89PNG fake", 9);
  up.bind(":w", png.constData(), static_cast<int>(png.size()));
  up.exec();

  LoginService s(*db, sys, ini, store);
  const auto b = s.LoadBranding();
  EXPECT_EQ(b.title, title);
  // LoadBranding also copies the title into sys, not only into its result.
  EXPECT_EQ(sys.title, title);
  EXPECT_EQ(b.picture, png);

  Sql("UPDATE jy_sys SET s_wtx = NULL");
  // A NULL picture column gives an empty picture rather than an error.
  EXPECT_TRUE(s.LoadBranding().picture.isEmpty());
}

// A title text that does not decipher never reaches the captions as the cipher's "0" or
// as broken characters: the delivered title stands in.
TEST_F(LoginFixture, ADamagedTitleGivesTheDeliveredOne) {
  sys.titlekey = QStringLiteral("Trvx26");
  const QString delivered = U(kDeliveredTitle);
  // Enciphered under another key: bytes that are no UTF-8 text.
  const QString otherKey = EncodeTextWithSeed(U("某某商贸"), QStringLiteral("Zq9wXy"), 0x10);
  // Guards the case below: if this decode did not produce replacement characters, the "another
  // key" case would test nothing.
  ASSERT_TRUE(DecodeText(otherKey, sys.titlekey).contains(QChar::ReplacementCharacter));
  const struct {
    const char* what;
    std::optional<QString> stored;  // none: NULL
    QString title;
  } cases[] = {
      {"sound", EncodeText(U("某某商贸 出入库"), sys.titlekey), U("某某商贸 出入库")},
      {"a title of one character", EncodeText(QStringLiteral("0"), sys.titlekey), QStringLiteral("0")},
      {"not hexadecimal", QStringLiteral("ZZ00"), delivered},
      {"one pair", QStringLiteral("1F"), delivered},
      {"cut inside a pair", QStringLiteral("1"), delivered},
      {"empty", QString(), delivered},
      {"NULL", std::nullopt, delivered},
      {"another key", otherKey, delivered},
      {"blank", EncodeText(QStringLiteral("  "), sys.titlekey), delivered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SQLite::Statement up(db->raw(), "UPDATE jy_sys SET s_t = :t WHERE s_id = 1");
    // With no value bound, the parameter is written as NULL.
    if (c.stored) up.bind(":t", c.stored->toStdString());
    else up.bind(":t");
    up.exec();
    // Cleared so that each case shows LoadBranding writing sys.title again.
    sys.title.clear();
    LoginService s(*db, sys, ini, store);
    EXPECT_EQ(s.LoadBranding().title, c.title);
    EXPECT_EQ(sys.title, c.title);
  }
}

// ----- remembered password ---------------------------------------------------

TEST_F(LoginFixture, RememberedPasswordRoundTripNeverStoresThePassword) {
  const QString pwd = U("密码726");
  SQLite::Statement up(db->raw(), "UPDATE jy_sys SET s_pwd = :p");
  // The stored password is a hash of a password containing non-ASCII characters, so the remembered
  // form is exercised beyond ASCII.
  up.bind(":p", secret_hash::Hash(pwd).toStdString());
  up.exec();

  ASSERT_TRUE(Login(pwd, true).ok);
  const QString p = ini.ReadString(QStringLiteral("login"), QStringLiteral("p"));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("login"), QStringLiteral("ispwd"), false));
  EXPECT_FALSE(p.isEmpty());
  // Neither the UTF-8 bytes nor their Base64 appear anywhere in the INI file, so the older Base64
  // form was not written.
  EXPECT_FALSE(IniBytes().contains(pwd.toUtf8()));
  EXPECT_FALSE(IniBytes().contains(pwd.toUtf8().toBase64()));

  LoginService s(*db, sys, ini, store);
  auto r = s.LoadRemembered();
  EXPECT_TRUE(r.ispwd);
  EXPECT_EQ(r.password, pwd);

  // Another user's key cannot read it, and it is not mistaken for the older form.
  platform::SecretStore other(dir.filePath(QStringLiteral("other/user.key")));
  // Protect gives the other store a key of its own, so the failure below comes from reading with
  // the wrong key and not from a missing key.
  other.Protect("x");  // gives that user a key
  // ReadRemembered also does not fall back to reading the older Base64 form.
  EXPECT_FALSE(ReadRemembered(other, p).has_value());

  // A later login without remember turns ispwd off and empties the p entry; the key itself stays
  // in the file.
  ASSERT_TRUE(Login(pwd, false).ok);
  r = s.LoadRemembered();
  EXPECT_FALSE(r.ispwd);
  EXPECT_TRUE(r.password.isEmpty());
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("login"), QStringLiteral("p")));
  EXPECT_TRUE(ini.ReadString(QStringLiteral("login"), QStringLiteral("p")).isEmpty());
}

TEST_F(LoginFixture, OlderBase64FormIsReadAndReplacedAtTheNextLogin) {
  ini.WriteString(QStringLiteral("login"), QStringLiteral("ispwd"), QStringLiteral("1"));
  // Writes the older form: plain Base64 of the password.
  ini.WriteString(QStringLiteral("login"), QStringLiteral("p"), QString::fromLatin1(QByteArray("726").toBase64()));
  LoginService s(*db, sys, ini, store);
  auto r = s.LoadRemembered();
  EXPECT_TRUE(r.ispwd);
  EXPECT_EQ(r.password, QStringLiteral("726"));

  // A remembered login rewrites p in the protected form even though the old value was read
  // successfully.
  ASSERT_TRUE(Login(r.password, true).ok);
  const QString p = ini.ReadString(QStringLiteral("login"), QStringLiteral("p"));
  EXPECT_NE(p, QString::fromLatin1(QByteArray("726").toBase64()));
  // The new value opens with this store's key, so it is in the protected form.
  EXPECT_TRUE(store.Unprotect(p).has_value()) << "now in the protected form";
  EXPECT_EQ(s.LoadRemembered().password, QStringLiteral("726"));

  // Values that are neither form fill in nothing, and no error escapes.
  for (const char* bad : {"%%%not base64%%%", "AAEC", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadRemembered(store, U(bad)).has_value());
  }
}

// ----- password change -------------------------------------------------------

struct ChangeFixture : LoginFixture {
  // Only the first question and answer are set; the other two slots stay empty unless a test fills
  // them.
  PasswordChange::Entry Entry(const char* p1, const char* p2, const char* wt1 = "q1", const char* da1 = "a1") {
    PasswordChange::Entry e;
    e.pwd1 = U(p1);
    e.pwd2 = U(p2);
    e.wt = {U(wt1), {}, {}};
    e.da = {U(da1), {}, {}};
    return e;
  }
};

TEST_F(ChangeFixture, VerifyTheCurrentPassword) {
  Sql("UPDATE jy_sys SET s_wt1 = 'q1', s_wt3 = 'q3', s_da1 = 'secret'");
  PasswordChange c(*db, sys);
  // Store refuses until VerifyOld has succeeded, and writes nothing before that.
  EXPECT_EQ(c.Store(Entry("abc", "abc")).message, U(kMsgEnterOld)) << "nothing is stored before the check";

  struct Case {
    const char* old;
    const char* message;
    Focus focus;
  } cases[] = {
      {"", kMsgEnterOld, Focus::OldPassword},
      {"  ", kMsgEnterOld, Focus::OldPassword},
      {"72", kMsgOldWrong, Focus::OldPassword},
      {" 726 ", nullptr, Focus::None},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.old);
    const Outcome o = c.VerifyOld(U(k.old));
    EXPECT_EQ(o.ok, k.message == nullptr);
    EXPECT_EQ(o.message, k.message ? U(k.message) : QString());
    EXPECT_EQ(o.focus, k.focus);
  }
  // questions() is filled from the row during verification, and a NULL s_wt2 becomes an empty
  // string.
  EXPECT_EQ(c.questions()[0], QStringLiteral("q1"));
  EXPECT_EQ(c.questions()[1], QString());
  EXPECT_EQ(c.questions()[2], QStringLiteral("q3"));

  Sql("DELETE FROM jy_sys");
  // With the row gone, verification reports bad system data instead of a wrong password.
  EXPECT_EQ(c.VerifyOld(QStringLiteral("726")).message, U(kMsgSysDataBad));
}

TEST_F(ChangeFixture, StoreMessagesInTheirOrder) {
  PasswordChange c(*db, sys);
  // Store only proceeds past a successful verification of the current password.
  ASSERT_TRUE(c.VerifyOld(QStringLiteral("726")).ok);
  struct Case {
    PasswordChange::Entry e;
    const char* message;
    Focus focus;
  } cases[] = {
      // Every later fault is present too: only the first one is reported.
      {Entry("", "x", "", ""), kMsgEnterNew, Focus::NewPassword1},
      {Entry("  ", "", "", ""), kMsgEnterNew, Focus::NewPassword1},
      {Entry("ab", "x", "", ""), kMsgNewTooShort, Focus::NewPassword1},
      {Entry("abc", "abd", "", ""), kMsgNewDiffer, Focus::NewPassword2},
      {Entry("abc", " abc ", " ", ""), kMsgNeedQuestion, Focus::Question1},
      {Entry("abc", "abc", "q1", " "), kMsgNeedAnswer, Focus::Answer1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    const Outcome o = c.Store(k.e);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, U(k.message));
    EXPECT_EQ(o.focus, k.focus);
  }
  // None of the refused attempts touched s_pwd.
  EXPECT_TRUE(secret_hash::Verify(Column("s_pwd"), QStringLiteral("726"))) << "no refusal stored anything";

  // Every part is trimmed. " abc " matches "abc", and " q1 " and " a1 " are stored as "q1" and a
  // hash of "a1".
  const Outcome o = c.Store(Entry(" abc ", "abc", " q1 ", " a1 "));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.message, U(kMsgChangeOk));
  EXPECT_EQ(sys.pwd, QStringLiteral("abc"));
  EXPECT_TRUE(secret_hash::Verify(Column("s_pwd"), QStringLiteral("abc")));
  EXPECT_EQ(Column("s_wt1"), QStringLiteral("q1"));
  // The answer is stored as a hash, while the question is stored as plain text.
  EXPECT_TRUE(secret_hash::IsHash(Column("s_da1")));
  EXPECT_TRUE(secret_hash::Verify(Column("s_da1"), QStringLiteral("a1")));
  EXPECT_TRUE(Login(QStringLiteral("abc")).ok);
}

TEST_F(ChangeFixture, EmptyAnswerKeepsItsStoredHashAndEmptyQuestionClearsIt) {
  PasswordChange c(*db, sys);
  ASSERT_TRUE(c.VerifyOld(QStringLiteral("726")).ok);
  auto e = Entry("abc", "abc", "q1", "a1");
  e.wt[1] = QStringLiteral("q2");
  e.da[1] = QStringLiteral("a2");
  e.wt[2] = QStringLiteral("q3");
  e.da[2] = QStringLiteral("a3");
  ASSERT_TRUE(c.Store(e).ok);
  // Keeps the first hashes so the second change can show they were left untouched.
  const QString da1 = Column("s_da1"), da2 = Column("s_da2");

  // Second change: answers 1 and 2 left empty, question 3 removed.
  PasswordChange c2(*db, sys);
  ASSERT_TRUE(c2.VerifyOld(QStringLiteral("abc")).ok);
  EXPECT_EQ(c2.questions()[1], QStringLiteral("q2"));
  // An empty answer under a question that is still present keeps the stored hash, even when the
  // question text changes, as question 2 does here.
  auto e2 = Entry("def", "def", "q1", "");
  e2.wt[1] = QStringLiteral("q2 changed");
  // An empty question clears both its question and answer columns and ignores any answer typed
  // beside it.
  e2.wt[2] = QString();
  e2.da[2] = QStringLiteral("typed but question gone");
  ASSERT_TRUE(c2.Store(e2).ok);
  EXPECT_EQ(Column("s_da1"), da1);
  EXPECT_EQ(Column("s_da2"), da2);
  EXPECT_EQ(Column("s_wt2"), QStringLiteral("q2 changed"));
  EXPECT_TRUE(Column("s_wt3").isEmpty());
  EXPECT_TRUE(Column("s_da3").isEmpty());
}

TEST_F(ChangeFixture, KeptAnswerStillStoredAsTypedIsHashedOnStore) {
  // The first answer is stored as typed, as an older row may hold it.
  Sql("UPDATE jy_sys SET s_wt1 = 'q1', s_da1 = 'old answer'");
  PasswordChange c(*db, sys);
  ASSERT_TRUE(c.VerifyOld(QStringLiteral("726")).ok);
  // An empty answer keeps the stored answer, but Store hashes it on the way, so it verifies
  // against the old text.
  ASSERT_TRUE(c.Store(Entry("abc", "abc", "q1", "")).ok);
  EXPECT_TRUE(secret_hash::IsHash(Column("s_da1")));
  EXPECT_TRUE(secret_hash::Verify(Column("s_da1"), QStringLiteral("old answer")));
}

TEST_F(ChangeFixture, StoreFailureReportsOperationFailed) {
  PasswordChange c(*db, sys);
  ASSERT_TRUE(c.VerifyOld(QStringLiteral("726")).ok);
  // The trigger aborts every update of the row, so Store's write fails after verification has
  // passed.
  Sql("CREATE TRIGGER no_change BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'read only'); END");
  const Outcome o = c.Store(Entry("abc", "abc"));
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.error);
  // The message is the failure prefix followed by the database's own text.
  EXPECT_TRUE(o.message.startsWith(U(kMsgOperationFailed)));
  EXPECT_TRUE(o.message.contains(QStringLiteral("read only")));
  // sys.pwd changes only after a successful store.
  EXPECT_TRUE(sys.pwd.isEmpty());

  // A row that vanished in between is named in Chinese too.
  Sql("DROP TRIGGER no_change");
  Sql("DELETE FROM jy_sys");
  // A missing row adds the bad-data text directly after the prefix, with no separator.
  EXPECT_EQ(c.Store(Entry("abc", "abc")).message, U(kMsgOperationFailed) + U(kMsgSysDataBad));
}

// ----- recovery ----------------------------------------------------------------

TEST_F(LoginFixture, RecoveryWithOnlyTheSecondQuestionSet) {
  SQLite::Statement up(db->raw(), "UPDATE jy_sys SET s_wt2 = 'q2', s_da2 = :h");
  up.bind(":h", secret_hash::Hash(QStringLiteral("a2")).toStdString());
  up.exec();
  PasswordRecovery r(*db);
  // Only questions with text are listed, so a row with only the second question gives a list of
  // one.
  EXPECT_EQ(r.LoadSecurityQuestions(), QStringList{QStringLiteral("q2")});

  // A reset is refused until an answer has been checked successfully on this PasswordRecovery.
  EXPECT_EQ(r.ResetAdminPassword(QStringLiteral("newpw")).message, U(kMsgAnswerWrong))
      << "no reset without an answered question";

  struct Step {
    const char* question;
    const char* answer;
    const char* message;  // nullptr: answered
    Focus focus;
  } steps[] = {
      {"", "a2", kMsgPickQuestion, Focus::QuestionList},
      {"q2", "  ", kMsgEnterAnswer, Focus::Answer},
      {"q2", "a1", kMsgAnswerWrong, Focus::Answer},
      {"q1", "a2", kMsgAnswerWrong, Focus::Answer},
      {"q2", " a2 ", nullptr, Focus::None},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.answer);
    const Outcome o = r.CheckSecurityAnswer(U(s.question), U(s.answer));
    EXPECT_EQ(o.ok, s.message == nullptr);
    EXPECT_EQ(o.message, s.message ? U(s.message) : QString());
    EXPECT_EQ(o.focus, s.focus);
  }

  struct Reset {
    const char* pwd;
    const char* message;
  } resets[] = {{"", kMsgEnterNew}, {" ab ", kMsgResetTooShort}, {" newpw ", kMsgResetOk}};
  for (const auto& s : resets) {
    SCOPED_TRACE(s.pwd);
    EXPECT_EQ(r.ResetAdminPassword(U(s.pwd)).message, U(s.message));
  }
  EXPECT_EQ(Login(QStringLiteral("726")).message, U(kMsgWrongPassword));
  EXPECT_TRUE(Login(QStringLiteral("newpw")).ok);
  // A successful reset uses up the checked answer, so a second reset needs a new one.
  EXPECT_EQ(r.ResetAdminPassword(QStringLiteral("again")).message, U(kMsgAnswerWrong)) << "one answer, one reset";
}

TEST_F(LoginFixture, RecoveryAnswerRules) {
  // Same question twice: either answer opens. A question without answer never does.
  Sql("UPDATE jy_sys SET s_wt1 = 'pet', s_da1 = 'cat', s_wt2 = 'pet', s_da2 = 'dog', s_wt3 = 'city', s_da3 = ''");
  PasswordRecovery r(*db);
  EXPECT_EQ(r.LoadSecurityQuestions(), (QStringList{QStringLiteral("pet"), QStringLiteral("pet"), QStringLiteral("city")}));
  EXPECT_TRUE(r.CheckSecurityAnswer(QStringLiteral("pet"), QStringLiteral("dog")).ok);
  // A matched answer stored as typed is rewritten as a hash; the other answers are left alone.
  EXPECT_TRUE(secret_hash::IsHash(Column("s_da2"))) << "a typed-form answer is hashed once matched";
  EXPECT_EQ(Column("s_da1"), QStringLiteral("cat")) << "only the matched answer is rewritten";
  EXPECT_TRUE(r.CheckSecurityAnswer(QStringLiteral("pet"), QStringLiteral("cat")).ok);
  EXPECT_TRUE(r.CheckSecurityAnswer(QStringLiteral("pet"), QStringLiteral("dog")).ok) << "the hash still matches";
  // An empty stored answer never matches, whatever is typed.
  EXPECT_FALSE(r.CheckSecurityAnswer(QStringLiteral("city"), QStringLiteral("x")).ok);

  Sql("DELETE FROM jy_sys");
  // With no row, the list is empty and a check reports that the row is missing.
  EXPECT_TRUE(r.LoadSecurityQuestions().isEmpty());
  EXPECT_EQ(r.CheckSecurityAnswer(QStringLiteral("pet"), QStringLiteral("cat")).message, U(kMsgNoRow));
}

}  // namespace

// ----- the remembered password follows the password ------------------------------

Outcome ChangeTo(LoginFixture& f, const QString& np) {
  // Passing a RememberedPassword lets a successful store also update the remembered entry in the
  // INI.
  PasswordChange c(*f.db, f.sys, RememberedPassword(f.ini, f.store));
  EXPECT_TRUE(c.VerifyOld(QStringLiteral("726")).ok);
  PasswordChange::Entry e;
  // Both new-password fields get the same value so the confirmation check passes.
  e.pwd1 = e.pwd2 = np;
  e.wt = {QStringLiteral("q1"), {}, {}};
  e.da = {QStringLiteral("a1"), {}, {}};
  return c.Store(e);
}

TEST_F(LoginFixture, RememberedPasswordFollowsAChangeAndAReset) {
  struct Case {
    const char* name;
    bool remembered;
    std::function<Outcome(LoginFixture&, const QString&)> change;
  } cases[] = {
      {"change", true, ChangeTo},
      {"reset", true,
       [](LoginFixture& f, const QString& np) {
         // Stores the answer as typed, so recovery matches it directly.
         f.Sql("UPDATE jy_sys SET s_wt1 = 'q1', s_da1 = 'a1'");
         // Recovery gets the same RememberedPassword hook as the change.
         PasswordRecovery r(*f.db, RememberedPassword(f.ini, f.store));
         EXPECT_TRUE(r.CheckSecurityAnswer(QStringLiteral("q1"), QStringLiteral("a1")).ok);
         return r.ResetAdminPassword(np);
       }},
      {"change, not remembered", false, ChangeTo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the delivered database, so the login with "726" succeeds before the
    // change.
    db = testsupport::MemoryDb();
    // The remember flag at login decides whether the INI has anything that must follow the change.
    ASSERT_TRUE(Login(QStringLiteral("726"), c.remembered).ok);
    const QString np = U("新密码123");
    ASSERT_TRUE(c.change(*this, np).ok);

    // The next start fills in what the INI remembers and logs in with it.
    const auto r = LoginService(*db, sys, ini, store).LoadRemembered();
    EXPECT_EQ(r.ispwd, c.remembered);
    if (c.remembered) {
      EXPECT_EQ(r.password, np);
      // The remembered new password logs in against the new hash.
      EXPECT_TRUE(Login(r.password, true).ok);
    } else {
      EXPECT_TRUE(r.password.isEmpty());
    }
    // Whatever the INI holds, the new password never appears in it as plain text.
    EXPECT_FALSE(IniBytes().contains(np.toUtf8()));
  }
}
