// One transaction per file, one savepoint per row: refused rows are skipped with their
// reason, the rest land, and a file whose commit fails leaves nothing behind.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include "core/data/sql_allow_list.h"
#include "core/import/import_helper.h"
#include "core/import/sheet_reader.h"
#include "core/test_support.h"
#include "import/fail_as.h"
#include "prompt/prompt.h"

namespace {

// Each test gets its own fixture object, so the database from testsupport::MemoryDb, the allow
// list built over it and the list of heard failures start anew per test.
struct ImportHelper : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  SqlAllowList products = SqlAllowList::Products(*db);
  // Row failures in the order the import's callback reported them; a test that runs several
  // imports clears it between them.
  std::vector<importer::RowFailure> heard;

  // Stays null for imports without progress; the cancel test points it at a scripted progress and
  // sets it back to null before its last import.
  WorkProgress* progress = nullptr;

  // Builds a sheet of a header row plus the given rows and imports it into s_spname and s_txt1,
  // recording each row failure in heard; the refusal text is the prefix the field check puts
  // before a refused field name.
  importer::Result Run(const std::vector<QStringList>& rows) {
    SheetData sheet;
    // The header takes the first place, so the rows a test passes begin at the sheet's second row;
    // the refused second data row below is reported as row 2.
    sheet.rows = {{"name", "spec"}};
    sheet.rows.insert(sheet.rows.end(), rows.begin(), rows.end());
    importer::Target t;
    t.table = &products;
    t.fields = {"s_spname", "s_txt1"};
    t.refusal = QStringLiteral("bad field: ");
    t.progress = progress;
    return importer::ImportRows(*db, sheet, t, [this](const importer::RowFailure& f) { heard.push_back(f); });
  }

  // Reads back every product as name/spec in s_id order, so trimming, skipping and what survived a
  // rollback show in one list.
  QStringList Stored() {
    SQLite::Statement q(db->raw(), "SELECT s_spname || '/' || s_txt1 FROM jy_spbase ORDER BY s_id");
    QStringList out;
    while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
    return out;
  }

  // sqlite3_get_autocommit returns zero while a transaction is open, so this is true when the
  // import left a BEGIN or savepoint unended.
  bool InTransaction() { return !sqlite3_get_autocommit(db->raw().getHandle()); }
};

TEST_F(ImportHelper, RefusedRowIsReportedAndSkippedTheOthersLand) {
  // The refused row also wrote to a log before its insert was refused: the savepoint
  // takes that back with it.
  db->Exec("CREATE TABLE import_log (name TEXT)");
  // Writes a log row for each attempted insert; only the rows that land keep theirs, which the
  // count of 2 below checks.
  db->Exec("CREATE TRIGGER log_it BEFORE INSERT ON jy_spbase BEGIN INSERT INTO import_log VALUES (NEW.s_spname); END");
  // RAISE(ABORT) fails only the current statement with SQLITE_CONSTRAINT and the text 'no', which
  // is why the expected message is that code's cause text, a newline, then 'no'.
  db->Exec("CREATE TRIGGER refuse BEFORE INSERT ON jy_spbase WHEN NEW.s_spname = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'no'); END");
  // Of four data rows, the blank one is counted neither as ok nor as failed: 2 ok plus 1 failed.
  const importer::Result r = Run({{" a ", "1"}, {"bad", "2"}, {"", ""}, {"c", " 3 "}});
  EXPECT_EQ(r.ok, 2);
  EXPECT_EQ(r.failed, 1);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].row, 2);
  EXPECT_EQ(heard[0].message, DbErrorCause(SQLITE_CONSTRAINT) + QStringLiteral("\nno"));
  EXPECT_FALSE(heard[0].tooLong);
  EXPECT_EQ(Stored(), QStringList({"a/1", "c/3"})) << "trimmed texts, the blank row skipped";
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM import_log").getInt(), 2);
  EXPECT_FALSE(InTransaction());
}

TEST_F(ImportHelper, CancelWhileRowsAreWrittenTakesBackEveryRow) {
  // A row present before the import must be the only one left after each cancelled run.
  db->Exec("INSERT INTO jy_spbase (s_spname, s_txt1) VALUES ('old', '0')");
  db->Exec("CREATE TRIGGER refuse BEFORE INSERT ON jy_spbase WHEN NEW.s_spname = 'bad' "
           "BEGIN SELECT RAISE(ABORT, 'no'); END");
  // "取消" heard before the fourth data row, and at the very end as the rows are about
  // to become final.
  for (const bool atCommit : {false, true}) {
    SCOPED_TRACE(atCommit ? "at the commit" : "between rows");
    ScriptedPrompt prompt;
    // Cancels in the inserting stage: after 3 steps between rows, or, in the commit case, with a
    // count of 100 that five rows never reach plus cancelAtCommit.
    prompt.cancelIn = WorkProgress::Stage::Inserting;
    prompt.cancelAfter = atCommit ? 100 : 3;
    prompt.cancelAtCommit = atCommit;
    auto p = prompt.Progress(QStringLiteral("导入数据"));
    // Run reads the fixture's progress on each call, so it is set before the run.
    progress = p.get();
    // The 'bad' row is refused before the cancel, yet ok is 0: a cancel undoes the rows that had
    // landed too.
    const importer::Result r = Run({{"a", "1"}, {"bad", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.ok, 0);
    EXPECT_EQ(Stored(), QStringList({"old/0"})) << "the table as it was";
    EXPECT_FALSE(InTransaction()) << "rolled back, no savepoint left open";
    EXPECT_EQ(prompt.stages, std::vector<WorkProgress::Stage>{WorkProgress::Stage::Inserting});
  }
  // The same file without a cancel goes in.
  progress = nullptr;
  // Back to a null progress, the same rows without 'bad' insert in full.
  EXPECT_EQ(Run({{"a", "1"}, {"c", "3"}}).ok, 2);
  EXPECT_EQ(Stored(), QStringList({"old/0", "a/1", "c/3"}));
}

TEST_F(ImportHelper, FailingCommitOrWholeRollbackLeavesNothing) {
  // A deferred foreign key is checked only at the commit; a RAISE(ROLLBACK) ends the
  // transaction in the middle of the file.
  db->Exec("PRAGMA foreign_keys = ON");
  db->Exec("CREATE TABLE import_parent (id INTEGER PRIMARY KEY)");
  // The reference is checked only at the commit, and import_parent stays empty, so any child row
  // makes that commit fail.
  db->Exec("CREATE TABLE import_child (p INTEGER REFERENCES import_parent (id) DEFERRABLE INITIALLY DEFERRED)");
  // The product insert itself succeeds; the dangling child it adds surfaces only when the file
  // commits.
  db->Exec("CREATE TRIGGER dangling AFTER INSERT ON jy_spbase WHEN NEW.s_spname = 'orphan' "
           "BEGIN INSERT INTO import_child VALUES (42); END");
  // RAISE(ROLLBACK) ends the whole transaction, not just the row's savepoint, so the import cannot
  // go on with the next row.
  db->Exec("CREATE TRIGGER all_off BEFORE INSERT ON jy_spbase WHEN NEW.s_spname = 'stop' "
           "BEGIN SELECT RAISE(ROLLBACK, 'stopped'); END");
  const std::vector<QStringList> cases[] = {
      {{"a", "1"}, {"orphan", "2"}, {"c", "3"}},
      {{"a", "1"}, {"stop", "2"}, {"c", "3"}},
  };
  for (const auto& rows : cases) {
    // Both cases throw out of Run instead of reporting a row failure, and the row before the
    // poison is gone as well.
    EXPECT_THROW(Run(rows), std::exception) << rows[1][0].toStdString();
    EXPECT_TRUE(Stored().isEmpty()) << rows[1][0].toStdString();
    EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM import_child").getInt(), 0);
    EXPECT_FALSE(InTransaction()) << "the connection is usable again";
  }
  // The same file without its poison goes in whole.
  EXPECT_EQ(Run({{"a", "1"}, {"c", "3"}}).ok, 2);
  EXPECT_EQ(Stored(), QStringList({"a/1", "c/3"}));
}

TEST_F(ImportHelper, AFailureOfTheFileStopsAtOnceAndTakesBackTheRowsBeforeIt) {
  failas::Install(*db);
  // Per case: the code the trigger raises for rows named x..., whether the import stops, and the
  // expected start of the message, where an empty start accepts any text and null marks a case
  // that does not stop.
  const struct {
    int code;
    bool stops;
    const char* cause;  // the start of the text the user reads
  } cases[] = {
      {SQLITE_READONLY, true, "数据库文件为只读"},
      {SQLITE_READONLY_DIRECTORY, true, "程序文件夹为只读"},
      {SQLITE_FULL, true, "磁盘空间不足"},
      {SQLITE_BUSY, true, "数据库文件正在被其他程序使用"},
      {SQLITE_LOCKED, true, "数据库文件正在被其他程序使用"},
      {SQLITE_CANTOPEN, true, ""},
      {SQLITE_IOERR_WRITE, true, ""},
      {SQLITE_CORRUPT, true, ""},
      {SQLITE_CONSTRAINT, false, nullptr},
      {SQLITE_MISMATCH, false, nullptr},
      {SQLITE_TOOBIG, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The non-stopping cases leave a and b behind, so each case starts from an empty table and a
    // freshly made trigger.
    db->Exec("DELETE FROM jy_spbase; DROP TRIGGER IF EXISTS refuse");
    db->Exec("CREATE TRIGGER refuse BEFORE INSERT ON jy_spbase WHEN NEW.s_spname LIKE 'x%' "
             "BEGIN SELECT fail_as(" + std::to_string(c.code) + "); END");
    heard.clear();
    // Every row after the second fails alike: the import must not plough through them.
    const std::vector<QStringList> rows = {{"a", "1"}, {"b", "2"}, {"x1", "3"}, {"x2", "4"}, {"x3", "5"}};
    // A row-level code refuses each x row on its own: three failures are counted and a and b land.
    if (!c.stops) {
      const importer::Result r = Run(rows);
      EXPECT_EQ(r.ok, 2);
      EXPECT_EQ(r.failed, 3) << "one row's refusal is counted and the rest go on";
      EXPECT_EQ(Stored(), QStringList({"a/1", "b/2"}));
      continue;
    }
    try {
      Run(rows);
      ADD_FAILURE() << "the import went on";
    } catch (const importer::ImportStopped& e) {
      const QString text = QString::fromUtf8(e.what());
      EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.cause))) << text.toStdString();
      // The message ends by counting the undone rows, 2 here for a and b, which Undone() repeats.
      EXPECT_TRUE(text.endsWith(QStringLiteral("导入已停止：此前写入的 2 条记录已全部撤销，没有导入任何记录。")))
          << text.toStdString();
      EXPECT_EQ(e.Undone(), 2);
    }
    // A stop is no row's fault, so the failure callback never runs.
    EXPECT_TRUE(heard.empty()) << "no row is blamed for it";
    EXPECT_TRUE(Stored().isEmpty()) << "the message says nothing was kept";
    EXPECT_FALSE(InTransaction());
  }
}

TEST_F(ImportHelper, AFullDiskOrAReadOnlyFileStopsWithItsCause) {
  // The file may not grow past the pages it has: the rows fill the room left, then the
  // disk is "full".
  db->Exec("VACUUM");
  const int pages = db->raw().execAndGet("PRAGMA page_count").getInt();
  db->Exec("PRAGMA max_page_count = " + std::to_string(pages));
  std::vector<QStringList> rows;
  // 200 rows of 300 characters is some 60000 characters of text for a file that may not grow.
  for (int i = 0; i < 200; ++i) rows.push_back({QStringLiteral("p%1").arg(i), QString(300, QChar(u'x'))});
  try {
    Run(rows);
    ADD_FAILURE() << "200 rows of 300 characters fit a file that may not grow";
  } catch (const importer::ImportStopped& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("磁盘空间不足"))) << e.what();
  }
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(Stored().isEmpty());
  EXPECT_FALSE(InTransaction());

  // The page cap is lifted first so the read-only cause alone applies; query_only makes every
  // write fail.
  db->Exec("PRAGMA max_page_count = 1000000; PRAGMA query_only = 1");
  try {
    Run({{"a", "1"}});
    ADD_FAILURE() << "a read-only file took a row";
  } catch (const importer::ImportStopped& e) {
    // Nothing had landed before the first row failed, so Undone is 0 and the message takes the
    // ending without a count.
    EXPECT_EQ(e.Undone(), 0);
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("数据库文件为只读"))) << e.what();
    EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QStringLiteral("导入已停止，没有导入任何记录。"))) << e.what();
  }
  // With query_only cleared the next import lands, so the stopped one left the connection usable.
  db->Exec("PRAGMA query_only = 0");
  EXPECT_EQ(Run({{"a", "1"}}).ok, 1) << "the connection is usable again";
}

TEST_F(ImportHelper, FieldsAreCheckedBeforeAnyRow) {
  SheetData sheet;
  sheet.rows = {{"h"}, {"x"}};
  importer::Target t;
  t.table = &products;
  // A field holding SQL text is refused before any row is read or written, and the message is the
  // refusal prefix followed by the field exactly.
  t.fields = {"s_spname) VALUES ('x'); --"};
  t.refusal = QStringLiteral("无效的导入字段：");
  try {
    importer::ImportRows(*db, sheet, t);
    ADD_FAILURE() << "refused field was used";
  } catch (const SqlNameRefused& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("无效的导入字段：") + t.fields[0]);
  }
  // An empty field name is refused as well; here only a std::runtime_error is required.
  t.fields = {QString()};
  EXPECT_THROW(importer::ImportRows(*db, sheet, t), std::runtime_error);
  // Neither refused call wrote a row.
  EXPECT_TRUE(Stored().isEmpty());
}

}  // namespace
