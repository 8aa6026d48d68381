// The delivered database: tables, view, seed row and its field configuration.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#include <map>
#include <nlohmann/json.hpp>

#include "core/helpers/helpers.h"
#include "core/security/secret_hash.h"
#include "core/test_support.h"
#include "core/settings/tsysmain.h"

namespace {

std::vector<std::string> Columns(Db& db, const std::string& table) {
  std::vector<std::string> out;
  SQLite::Statement q(db.raw(), "PRAGMA table_info(" + table + ")");
  while (q.executeStep()) out.push_back(q.getColumn(1).getString());
  return out;
}

// Inclusive at both ends: Seq("s_txt", 1, 12) gives s_txt1 through s_txt12, twelve names.
std::vector<std::string> Seq(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Appends the lists in the order given and keeps duplicates, so an expected list reads as the
// columns are declared.
std::vector<std::string> Cat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(Schema, EveryTableAndTheViewHaveTheirColumns) {
  auto db = testsupport::MemoryDb();
  // The view's expected columns are every jy_kus column followed by the jy_kuf header columns, and
  // any change in that order fails the test.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"jy_sys", {"s_id", "s_pwd", "s_wt1", "s_wt2", "s_wt3", "s_da1", "s_da2", "s_da3", "s_setjson", "s_mobck",
                  "s_mobrk", "s_isbackup", "s_bakurl", "s_t", "s_wtx", "s_jzb", "s_mobsr", "s_mobzc"}},
      {"jy_spbase", Cat({{"s_id", "s_spname"}, Seq("s_txt", 1, 12), {"s_rkprice", "s_cbprice", "s_ckprice"}})},
      {"jy_company", Cat({{"f_id", "f_type", "f_com"}, Seq("f_txt", 1, 11)})},
      {"jy_kuf", Cat({{"f_id", "f_no", "f_number", "f_type", "f_com", "f_date", "f_money"}, Seq("f_txt", 1, 12)})},
      {"jy_kus", Cat({{"s_id", "s_fno", "s_ftype", "s_spname", "s_number", "s_price", "s_money", "s_cbprice"},
                      Seq("s_txt", 1, 12)})},
      {"jy_jzb", Cat({{"f_id", "f_zhangtao", "f_s2z", "f_date", "f_com", "f_no", "f_money"}, Seq("f_txt", 1, 15)})},
      {"jy_fenlei", {"id", "fname", "ftype", "f_zt", "f_mobsr", "f_mobzc", "f_jzbset", "f_jzbdef"}},
      {"order_number_rules", {"id", "module_code", "module_name", "prefix", "date_format", "sequence_length",
                              "sequence_type", "current_sequence", "last_generate_date", "is_enabled"}},
      {"v_kuall", Cat({{"s_id", "s_fno", "s_ftype", "s_spname", "s_number", "s_price", "s_money", "s_cbprice"},
                       Seq("s_txt", 1, 12),
                       {"f_id", "f_no", "f_number", "f_type", "f_com", "f_date", "f_money"},
                       Seq("f_txt", 1, 12)})},
  };
  for (const auto& [table, cols] : expected) EXPECT_EQ(Columns(*db, table), cols) << table;
}

TEST(Schema, ViewJoinsOnlyMatchingRowsAndLinesKeepInsertionOrder) {
  auto db = testsupport::MemoryDb();
  db->Exec(
      "INSERT INTO jy_kuf (f_no, f_type, f_date) VALUES ('D1', 'ck', '2026-01-02'), ('D2', 'ck', '2026-01-03');"
      "INSERT INTO jy_kus (s_fno, s_spname) VALUES ('D1', 'c'), ('D1', 'a'), ('D9', 'orphan'), ('D1', 'b');");
  // Bill D2 has no lines and the D9 line has no bill, so both drop out; only the three D1 rows
  // remain, in s_id order.
  SQLite::Statement q(db->raw(), "SELECT f_no, s_spname FROM v_kuall ORDER BY s_id");
  std::vector<std::string> got;
  while (q.executeStep()) got.push_back(q.getColumn(0).getString() + ":" + q.getColumn(1).getString());
  EXPECT_EQ(got, (std::vector<std::string>{"D1:c", "D1:a", "D1:b"}));

  // s_id follows insertion, so reading by s_id gives c, a, b rather than the sorted a, b, c.
  SQLite::Statement lines(db->raw(), "SELECT s_spname FROM jy_kus WHERE s_fno = 'D1' ORDER BY s_id");
  std::string order;
  while (lines.executeStep()) order += lines.getColumn(0).getString();
  EXPECT_EQ(order, "cab");

  // The view is flattened: the line lookup of one bill uses the line index.
  SQLite::Statement plan(db->raw(), "EXPLAIN QUERY PLAN SELECT * FROM v_kuall WHERE s_fno = 'D1'");
  std::string detail;
  while (plan.executeStep()) detail += plan.getColumn(3).getString() + "\n";
  EXPECT_NE(detail.find("ix_kus_fno_id"), std::string::npos) << detail;
}

TEST(Schema, SeedRowHoldsHashedPasswordTitleAndFieldConfiguration) {
  auto db = testsupport::MemoryDb();
  // The seed row is s_id 1; this column order fixes the indexes below: 0 password, 1 title, 2
  // field configuration, 3 s_jzb, 4 backup flag, 5 backup location.
  SQLite::Statement q(db->raw(), "SELECT s_pwd, s_t, s_setjson, s_jzb, s_isbackup, s_bakurl FROM jy_sys WHERE s_id = 1");
  ASSERT_TRUE(q.executeStep());
  const QString pwd = QString::fromStdString(q.getColumn(0).getString());
  // The password is stored as a hash, not as text, and it verifies for the seed value only, as the
  // near miss just after shows.
  EXPECT_TRUE(secret_hash::IsHash(pwd));
  EXPECT_TRUE(secret_hash::Verify(pwd, QStringLiteral("726")));
  EXPECT_FALSE(secret_hash::Verify(pwd, QStringLiteral("727")));
  // The title is stored encoded with the text cipher under kTitleKey and must decode to the
  // default title of SeedOptions.
  EXPECT_EQ(DecodeText(QString::fromStdString(q.getColumn(1).getString()),
                       QString::fromLatin1(tarvex_defaults::kTitleKey)),
            SeedOptions().title);
  // Backup starts off, with an empty location.
  EXPECT_EQ(q.getColumn(4).getInt(), 0);
  EXPECT_EQ(q.getColumn(5).getString(), "");

  // ordered_json keeps keys in file order; plain json sorts them, and the key-order check below
  // could not be made.
  const auto cfg = nlohmann::ordered_json::parse(q.getColumn(2).getString());
  auto names = [](const nlohmann::ordered_json& arr) {
    std::vector<std::string> v;
    for (const auto& e : arr) v.push_back(e.at("name").get<std::string>());
    return v;
  };
  // Line fields are five fixed columns then s_txt1 to s_txt12, 17 entries; the header list is four
  // fixed columns then f_txt1 to f_txt11, 15 entries, the same for cktitles and rktitles.
  EXPECT_EQ(names(cfg.at("stitles")),
            Cat({{"s_spname", "s_number", "s_price", "s_money", "s_cbprice"}, Seq("s_txt", 1, 12)}));
  const auto header = Cat({{"f_number", "f_com", "f_date", "f_money"}, Seq("f_txt", 1, 11)});
  EXPECT_EQ(names(cfg.at("cktitles")), header);
  EXPECT_EQ(names(cfg.at("rktitles")), header);
  const std::vector<std::string> keyOrder = {"title", "name", "visible", "width", "isheji", "oldname"};
  // Each entry must carry exactly these keys in this order, with line entries adding iskucun at
  // the end, and in the seed its title must equal oldname.
  for (const char* side : {"stitles", "cktitles", "rktitles"}) {
    for (const auto& e : cfg.at(side)) {
      std::vector<std::string> keys;
      for (auto it = e.begin(); it != e.end(); ++it) keys.push_back(it.key());
      auto want = keyOrder;
      if (std::string(side) == "stitles") want.push_back("iskucun");
      EXPECT_EQ(keys, want) << side;
      EXPECT_EQ(e.at("title"), e.at("oldname"));
    }
  }
  EXPECT_EQ(cfg["stitles"][0]["title"], "商品名称");
  EXPECT_EQ(cfg["stitles"][1]["title"], "数量");
  EXPECT_EQ(cfg["cktitles"][1]["title"], "客户名称");
  // Index 5 is the first free field, s_txt1, right after the five fixed line columns.
  EXPECT_EQ(cfg["stitles"][5]["title"], "字段1");

  const auto jzb = nlohmann::ordered_json::parse(q.getColumn(3).getString());
  // s_jzb is a separate JSON document; only the length of its jzbtitles list is checked here.
  EXPECT_EQ(jzb.at("jzbtitles").size(), 19u);
}

}  // namespace

// The seed tool's command line never turns an option into a file name.
TEST(SeedCommandLine, OptionsAreRecognisedOrRefused) {
  // The refused cases cover a misspelled option, an unknown short option, --schema with no value,
  // two output files and no arguments at all.
  struct Case {
    QStringList args;
    bool help;
    const char* out;  // expected output file; nullptr: refused (unless help)
  } cases[] = {
      {{"--help"}, true, ""},
      {{"-h"}, true, ""},
      {{"mysys.dll", "--help"}, true, "mysys.dll"},
      {{"mysys.dll"}, false, "mysys.dll"},
      {{"--password", "secret", "out.dll", "--title", "T"}, false, "out.dll"},
      {{"--pasword", "x", "out.dll"}, false, nullptr},
      {{"-o", "out.dll"}, false, nullptr},
      {{"out.dll", "--schema"}, false, nullptr},
      {{"a.dll", "b.dll"}, false, nullptr},
      {{}, false, nullptr},
  };
  // Help wins wherever it appears, even after a file name, and the case then skips the output
  // check; any other case either parses cleanly to the expected file or carries an error message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const SeedCommand cmd = ParseSeedArgs(c.args);
    EXPECT_EQ(cmd.help, c.help);
    if (c.help) continue;
    if (c.out) {
      EXPECT_TRUE(cmd.error.isEmpty()) << cmd.error.toStdString();
      EXPECT_EQ(cmd.out, QString::fromUtf8(c.out));
    } else {
      EXPECT_FALSE(cmd.error.isEmpty());
    }
  }
  // All three value options, --title-key included, land in cmd.opt, and options may come before or
  // after the single output name.
  const SeedCommand full = ParseSeedArgs({"--password", "secret", "out.dll", "--title", "T", "--title-key", "K"});
  EXPECT_EQ(full.opt.password, QStringLiteral("secret"));
  EXPECT_EQ(full.opt.title, QStringLiteral("T"));
  EXPECT_EQ(full.opt.titleKey, QStringLiteral("K"));
}

TEST(SeedCommandLine, AnExistingFileIsNeverReplaced) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("mysys.dll"));
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's data");
  }
  std::string err;
  // An output that already exists is refused, the reason is reported through err, and its bytes
  // stay as they were.
  EXPECT_FALSE(BuildDatabaseFile(out, {}, {}, &err));
  EXPECT_FALSE(err.empty());
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("the user's data"));
}

namespace {

QStringList FolderFiles(const QString& dir) {
  // QDir::Hidden and QDir::System also list dot files and broken links, so a leftover journal or
  // temporary file beside the output is counted.
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString SeedTool() {
  // When TARVEX_BIN_DIR is unset the path is empty, and the tests that need the built tool skip
  // instead of failing.
  const QString bin = qEnvironmentVariable("TARVEX_BIN_DIR");
  return bin.isEmpty() ? QString() : QDir(bin).filePath(QStringLiteral("tarvex-seed"));
}

}  // namespace

// A schema script that never ends (a device) or is far too large is refused before
// anything is created: the tool ends at once and leaves no file behind.
TEST(SeedCommandLine, AnEndlessSchemaIsRefusedAndLeavesNothing) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("x.db"));
  const QString big = dir.filePath(QStringLiteral("big.sql"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize makes the file one byte over kMaxSchemaBytes without writing its contents, so the
    // size check is reached without a real large write.
    ASSERT_TRUE(f.resize(kMaxSchemaBytes + 1));
  }
  // /dev/zero never ends, so only a cap on bytes read can refuse it; both sources must fail before
  // the output is made, leaving big.sql alone in the folder.
  for (const QString& schema : {QStringLiteral("/dev/zero"), big}) {
    SCOPED_TRACE(schema.toStdString());
    std::string err;
    EXPECT_FALSE(BuildDatabaseFile(out, {}, schema, &err));
    EXPECT_NE(err.find("larger than"), std::string::npos) << err;
    EXPECT_EQ(FolderFiles(dir.path()), QStringList{QStringLiteral("big.sql")});
  }
  const QString tool = SeedTool();
  if (tool.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  QProcess p;
  // The same refusal through the built tool: a normal exit with code 1 and the reason on standard
  // error, not a crash or a hang until the 60-second wait runs out.
  p.start(tool, {out, QStringLiteral("--schema"), QStringLiteral("/dev/zero")});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("larger than"));
  EXPECT_EQ(FolderFiles(dir.path()), QStringList{QStringLiteral("big.sql")});
}

// Ended by a signal while it builds, the tool takes its half-built file and journal
// with it.
TEST(SeedCommandLine, ASignalLeavesNoHalfBuiltFile) {
  const QString tool = SeedTool();
  if (tool.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  QTemporaryDir dir;
  // A script that writes, then counts for ever: the tool is stopped in the middle.
  const QString schema = dir.filePath(QStringLiteral("slow.sql"));
  {
    QFile f(schema);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The CREATE and INSERT inside an open transaction put a journal on disk, and the recursive
    // count never finishes, so the tool is caught mid-build.
    f.write("CREATE TABLE t (x); BEGIN; INSERT INTO t VALUES (1);\n"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n;\n");
  }
  const QString out = dir.filePath(QStringLiteral("x.db"));
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    QProcess p;
    p.start(tool, {out, QStringLiteral("--schema"), schema});
    ASSERT_TRUE(p.waitForStarted());
    QDeadlineTimer deadline(30000);
    // Polls every 5 ms until the seeding file's journal appears, 30 s pass or the tool exits; the
    // assertion after it separates a slow start from a tool that never began building.
    while (!QFile::exists(SeedingPath(out) + QStringLiteral("-journal")) && !deadline.hasExpired() &&
           p.state() == QProcess::Running)
      QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(SeedingPath(out))) << "the tool was to be building by now";
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "ended by the signal, as it was sent";
    // Neither the output, the seeding file nor its journal may remain, only the script.
    EXPECT_EQ(FolderFiles(dir.path()), QStringList{QStringLiteral("slow.sql")});
  }
}

// Under a file size limit smaller than a fresh database, the tool (which leaves the
// signal of the limit as it comes) says why, ends with its own error and leaves no
// half-built file.
TEST(SeedCommandLine, AFileSizeLimitIsToldAndLeavesNothing) {
  const QString tool = SeedTool();
  if (tool.isEmpty()) GTEST_SKIP() << "TARVEX_BIN_DIR is not set (run through CTest)";
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("x.db"));
  QProcess p;
  // Runs in the child between fork and exec: SIGXFSZ gets its default action back, since an
  // ignored one would be inherited, and only the soft limit drops to 8192 bytes, leaving the hard
  // limit as read.
  p.setChildProcessModifier([] {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 8192;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  p.start(tool, {out});
  ASSERT_TRUE(p.waitForFinished(60000));
  // Under the default action a tool that did not handle the limit itself would be killed by
  // SIGXFSZ; a normal exit with code 1 and a message naming "ulimit -f" show that it did.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "ended by a signal";
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("ulimit -f"));
  // Not even the output file may be left.
  EXPECT_EQ(FolderFiles(dir.path()), QStringList{});
}
