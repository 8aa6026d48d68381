// The program's connection and the background check share one file: a write never
// waits for the check, a second writer waits for the first instead of failing, and a
// write that fails says why in words the user can act on.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <future>
#include <thread>

#include "core/data/db.h"
#include "core/data/db_check.h"
#include "core/test_support.h"
#include "prompt/db_error.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "qt_text.h"

namespace {


// A check that never ends on its own and holds its read lock while it runs.
constexpr const char* kEndlessCheck =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT 'x' FROM n, jy_sys";

void SaveBill(Db& db, const char* no) {
  TxGuard tx(db);
  SQLite::Statement q(db.raw(), "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
                                "VALUES (?, ?, 'ck', '客户', '2025-06-01', '1')");
  q.bind(1, no);
  q.bind(2, no);
  q.exec();
  tx.Commit();
}

int Bills(Db& db) { return db.raw().execAndGet("SELECT count(*) FROM jy_kuf").getInt(); }

template <class F>
bool WaitFor(F done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct LockTest : ::testing::Test {
  QTemporaryDir dir;
  std::string path;
  Db db;
  void SetUp() override {
    path = dir.filePath(QStringLiteral("mysys.dll")).toStdString();
    testsupport::DatabaseFile(QString::fromStdString(path));
    ASSERT_TRUE(db.Open(path));
  }
  // True while some reader holds the file: a writer of its own cannot take it whole.
  // Any other failure is the test's own fault and must not pass for a hold.
  bool FileHeld() {
    SQLite::Database probe(path, SQLite::OPEN_READWRITE);
    try {
      probe.exec("BEGIN EXCLUSIVE");
      probe.exec("ROLLBACK");
      return false;
    } catch (const SQLite::Exception& e) {
      const int code = e.getErrorCode() & 0xff;
      if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return true;
      throw;
    }
  }
};

TEST_F(LockTest, SaveStopsTheRunningCheckWhichStartsAgainOnceWritesPause) {
  BackgroundCheck check;
  check.quietMs = 200;
  check.Start(path, 2000, kEndlessCheck);
  // A hold seen from outside proves nothing: the schema read while the check prepares
  // its statement holds the file for a moment too. The check's own statement, once
  // stepping, holds it until a write stops it.
  ASSERT_TRUE(WaitFor([&] { return check.Reading() == 1; }));
  EXPECT_TRUE(FileHeld());

  // Without being told, the program would wait for the check and give up.
  db.SetBusyTimeout(100);
  ScriptedPrompt prompt;
  EXPECT_FALSE(Guarded(U("保存失败："), [&] { SaveBill(db, "D1"); }));
  EXPECT_EQ(prompt.Messages(), QStringList{U("保存失败：数据库文件正在被其他程序使用\ndatabase is locked")});

  // Told, the check steps aside at once and the save goes through.
  db.SetBusyTimeout(3000);
  db.SetNeighbour(&check);
  struct Untell {
    Db& db;
    ~Untell() { db.SetNeighbour(nullptr); }
  } untell{db};
  SaveBill(db, "D2");
  SaveBill(db, "D3");
  EXPECT_EQ(Bills(db), 2);
  EXPECT_GE(check.Interruptions(), 1);
  EXPECT_FALSE(check.Ready()) << "a stopped check must not answer";
  // Quiet for a while: the check starts again from the beginning.
  ASSERT_TRUE(WaitFor([&] { return check.Reading() >= 2; }));
  EXPECT_TRUE(FileHeld());
  const int second = check.Reading();
  SaveBill(db, "D4");
  EXPECT_EQ(Bills(db), 3);
  // A backup or restore closes the connection: the check lets go of the file as well.
  ASSERT_TRUE(WaitFor([&] { return check.Reading() > second; }));
  const int stops = check.Interruptions();
  const int last = check.Reading();
  // Keeps the check from starting again while the file is looked at.
  check.quietMs = 600000;
  db.Close();
  EXPECT_EQ(check.Interruptions(), stops + 1);
  ASSERT_TRUE(WaitFor([&] { return check.Reading() == 0; }));
  EXPECT_EQ(check.Starts(), last);
  EXPECT_FALSE(FileHeld());
  ASSERT_TRUE(db.Open(path));
  check.Cancel();
  EXPECT_FALSE(check.Ready());
}

TEST_F(LockTest, SecondWriterWaitsForTheFirstInsteadOfFailing) {
  Db other;
  ASSERT_TRUE(other.Open(path));
  // The first writer holds on until the second is known to be waiting for it.
  struct Waiting : LockNeighbour {
    std::promise<void> asked;
    bool told = false;
    void LockWanted() override {
      if (!told) asked.set_value();
      told = true;
    }
    void Wrote() override {}
  } waiting;
  db.SetNeighbour(&waiting);
  struct Untell {
    Db& db;
    ~Untell() { db.SetNeighbour(nullptr); }
  } untell{db};
  std::promise<void> holding;
  std::thread first([&, asked = waiting.asked.get_future()] {
    TxGuard tx(other);
    other.Exec("INSERT INTO jy_kuf (f_no, f_type) VALUES ('A', 'ck')");
    holding.set_value();
    asked.wait_for(std::chrono::seconds(20));
    tx.Commit();
  });
  holding.get_future().wait();
  // Reads before it writes, as a bill save does: started as a deferred transaction,
  // the write would fail at once with "database is locked".
  std::string error;
  int before = -1;
  try {
    TxGuard tx(db);
    before = Bills(db);
    db.Exec("INSERT INTO jy_kuf (f_no, f_type) VALUES ('B', 'ck')");
    tx.Commit();
  } catch (const std::exception& e) {
    error = e.what();
  }
  first.join();
  EXPECT_TRUE(waiting.told);
  EXPECT_EQ(error, "");
  EXPECT_EQ(before, 1);
  EXPECT_EQ(Bills(db), 2);
}

// The common causes of a failed write, each in Chinese with SQLite's text after it;
// a caller's own text stays in front, and other errors stay as SQLite gives them.
TEST_F(LockTest, FailedWritesSayWhy) {
  Db locker;
  ASSERT_TRUE(locker.Open(path));
  const struct {
    const char* name;
    std::function<void()> make;
    const char* expected;
  } cases[] = {
      {"disk full",
       [&] {
         const int pages = db.raw().execAndGet("PRAGMA page_count").getInt();
         db.Exec("PRAGMA max_page_count = " + std::to_string(pages));
       },
       "保存失败：磁盘空间不足，数据未保存\ndatabase or disk is full"},
      {"read-only", [&] { db.Exec("PRAGMA query_only = 1"); },
       "保存失败：数据库文件为只读，数据未保存\nattempt to write a readonly database"},
      {"in use", [&] { locker.Exec("BEGIN EXCLUSIVE"); },
       "保存失败：数据库文件正在被其他程序使用\ndatabase is locked"},
      // What a read-only program folder does: the journal beside the file cannot be
      // made (a link to nowhere in its place refuses it even to the superuser).
      {"program folder read-only",
       [&] { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/x")), QString::fromStdString(path + "-journal"))); },
       "保存失败：程序文件夹为只读，数据未保存\nunable to open database file"},
      {"other", [&] { db.Exec("DROP VIEW v_kuall"); db.Exec("DROP TABLE jy_kus"); db.Exec("DROP TABLE jy_kuf"); },
       "保存失败：数据库结构与本软件不符或操作有误，数据未能读写；如数据库文件已损坏，请还原备份文件。\nno such table: jy_kuf"},
  };
  db.SetBusyTimeout(50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.Open(path));
    c.make();
    ScriptedPrompt prompt;
    EXPECT_FALSE(Guarded(U("保存失败："), [&] {
      // Enough rows to need new pages.
      for (int i = 0; i < 200; ++i) SaveBill(db, ("X" + std::to_string(i) + std::string(200, 'x')).c_str());
    }));
    EXPECT_EQ(prompt.Messages(), QStringList{U(c.expected)});
    if (std::string(c.name) == "in use") locker.Exec("ROLLBACK");
    QFile::remove(QString::fromStdString(path + "-journal"));
  }
}

// Every primary result code of the engine, and its extended codes through it, reaches the
// user as one Chinese sentence, the engine's own words on the line after it.
TEST(DbErrorText, EveryResultCodeIsSaidInChinese) {
  std::vector<int> codes;
  for (int c = SQLITE_OK; c <= SQLITE_WARNING; ++c) codes.push_back(c);
  codes.insert(codes.end(), {SQLITE_ROW, SQLITE_DONE, SQLITE_IOERR_SHORT_READ, SQLITE_CORRUPT_INDEX,
                             SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY_SNAPSHOT, 1000});
  const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  const QRegularExpression han(QStringLiteral("\\p{Han}{4}"));
  for (int code : codes) {
    SCOPED_TRACE(code);
    const char* engine = sqlite3_errstr(code);
    const QStringList lines = DbErrorText(SQLite::Exception(engine, code)).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(han)) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(latin)) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QString::fromUtf8(engine));
    if (code > 0xff) {
      EXPECT_EQ(lines[0], DbErrorCause(code & 0xff));
    }
  }
  // A damaged file asks for the backup.
  for (int code : {SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FORMAT}) {
    EXPECT_TRUE(DbErrorCause(code).endsWith(U("请还原备份文件。"))) << code;
  }

  // The wrapper's own checks, as the engine's file meets them.
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("x.db")).toStdString();
  {
    SQLite::Database d(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    d.exec("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('1')");
    SQLite::Statement q(d, "SELECT a FROM t");
    ASSERT_TRUE(q.executeStep());
    try {
      q.getColumn("s_setjson");
      ADD_FAILURE() << "no such column";
    } catch (const std::exception& e) {
      EXPECT_EQ(DbErrorText(e), U(kMsgDbMissingColumn) + U("\nUnknown column name."));
    }
  }
  EXPECT_EQ(DbErrorText(SQLite::Exception("Column index out of range.")),
            U(kMsgDbWrapperFailed) + U("\nColumn index out of range."));
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QByteArray(4096, '\x77'));
  f.close();
  try {
    SQLite::Database d(path, SQLite::OPEN_READONLY);
    d.exec("SELECT * FROM t");
    ADD_FAILURE() << "read a file of no database";
  } catch (const std::exception& e) {
    EXPECT_EQ(DbErrorText(e), U("该文件不是数据库文件，或数据库文件已损坏，请还原备份文件。\nfile is not a database"));
  }
}

TEST(DbErrorText, AFolderThatRefusesTheJournalIsNamedAsSuch) {
  // SQLite tells a read-only folder apart only where the system lets it look.
  const SQLite::Exception readonlyDir("attempt to write a readonly database", SQLITE_READONLY_DIRECTORY);
  EXPECT_EQ(DbErrorText(readonlyDir), U("程序文件夹为只读，数据未保存\nattempt to write a readonly database"));
  const SQLite::Exception readonlyFile("attempt to write a readonly database", SQLITE_READONLY);
  EXPECT_EQ(DbErrorText(readonlyFile), U("数据库文件为只读，数据未保存\nattempt to write a readonly database"));
}

}  // namespace
