// Backup and restore on a real database file in a temporary folder. File steps can be
// made to fail one at a time; whatever fails, the live database must stay as it was.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "core/backup/backup_logic.h"
#include "prompt/prompt.h"
#include "core/test_support.h"
#include "qt_text.h"
#include "platform/atomic_file.h"
#include "size_limit.h"
#include "small_disk.h"

#include <sys/stat.h>

namespace {


// A file that cannot be opened reads as empty, so a missing file and an empty one compare equal.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// When the file cannot be opened for writing, the ASSERT ends only this helper, not the calling
// test.
void WriteAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}

// Real file operations, any one of which a test can make fail.
struct ScriptedFiles : backup::FileOps {
  // Given the source and destination of each copy, returns true for the copy that must fail, so
  // one step of a restore can be picked out.
  std::function<bool(const QString& src, const QString& dst)> failCopy;
  bool failReplace = false;
  bool failMakePath = false;
  bool failKeep = false;
  std::optional<WriteTest> writeTest;
  qint64 freeBytes = -1;  // -1: unknown, never asks
  // Every copy asked for, failing or not, as source name -> destination name.
  QStringList copies;

  // A failing copy reports the text "disk full" and error code 0 without touching any file.
  bool CopyFile(const QString& src, const QString& dst, QString* error, int* errorCode = nullptr) override {
    copies << QFileInfo(src).fileName() + QStringLiteral("->") + QFileInfo(dst).fileName();
    if (failCopy && failCopy(src, dst)) {
      if (error) *error = QStringLiteral("disk full");
      if (errorCode) *errorCode = 0;
      return false;
    }
    return FileOps::CopyFile(src, dst, error, errorCode);
  }
  bool Replace(const QString& from, const QString& to, QString* error) override {
    if (failReplace) {
      if (error) *error = QStringLiteral("busy");
      return false;
    }
    return FileOps::Replace(from, to, error);
  }
  bool KeepAs(const QString& from, const QString& to, QString* error) override {
    if (failKeep) {
      if (error) *error = QStringLiteral("refused");
      return false;
    }
    return FileOps::KeepAs(from, to, error);
  }
  bool MakePath(const QString& dir, QString* error) override {
    if (failMakePath) {
      if (error) *error = QStringLiteral("read-only file system");
      return false;
    }
    return FileOps::MakePath(dir, error);
  }
  // When set, the chosen outcome is returned with an error text of its own, whatever that outcome
  // is; the switch test shows the text only for Failed.
  WriteTest TestWrite(const QString& path, QString* error) override {
    if (writeTest) {
      if (error) *error = QStringLiteral("i/o error");
      return *writeTest;
    }
    return FileOps::TestWrite(path, error);
  }
  // Never asks the file system: the free space the logic sees is always this field.
  qint64 FreeBytes(const QString&) const override { return freeBytes; }
};

// Records what the window would show.
struct RecordingView : backup::View {
  // Every status text in order; tests read the last one for the outcome.
  QStringList statuses;
  std::vector<bool> quietSwitch;
  void SetStatus(const QString& t) override { statuses << t; }
  void SetSwitchQuietly(bool on) override { quietSwitch.push_back(on); }
};

// Each test gets a live database file built by testsupport::DatabaseFile in its own temporary
// folder and opened by db. It also gets a BackupLogic that works on that connection, these files
// and prompt, and a clock fixed to one moment, so every stamped name a test expects is known
// beforehand.
struct BackupTest : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  ScriptedFiles files;
  RecordingView view;
  Tsysmain settings;
  Db db;
  QString live;
  std::unique_ptr<backup::BackupLogic> logic;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    live = path("mysys.dll");
    testsupport::DatabaseFile(live);
    ASSERT_TRUE(db.Open(live.toStdString()));
    logic = std::make_unique<backup::BackupLogic>(
        &db, settings, files, prompt, [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); }, live);
    logic->SetView(&view);
  }

  QString path(const QString& name) const { return dir.filePath(name); }
  QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

  void AddCompany(const char* name) {
    SQLite::Statement q(db.raw(), "INSERT INTO jy_company (f_type, f_com) VALUES ('kh', ?)");
    q.bind(1, name);
    q.exec();
  }
  QStringList Companies() {
    QStringList out;
    SQLite::Statement q(db.raw(), "SELECT f_com FROM jy_company ORDER BY f_id");
    while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
    return out;
  }
  // The stored switch and folder of the settings row, read back from the database rather than from
  // settings.
  std::pair<int, QString> StoredSwitch() {
    SQLite::Statement q(db.raw(), "SELECT s_isbackup, s_bakurl FROM jy_sys WHERE s_id = 1");
    q.executeStep();
    return {q.getColumn(0).getInt(), QString::fromStdString(q.getColumn(1).getString())};
  }
  // The live file as a user would find it after the program closes its connection.
  QByteArray LiveBytes() {
    // Closing first lets the file be read as it stands with no connection on it; the connection is
    // opened again so the test can go on.
    db.Close();
    QByteArray b = ReadAll(live);
    db.Open(live.toStdString());
    return b;
  }
};

TEST_F(BackupTest, BackupChangeRestoreGivesBackTheBackedUpRowsAndTheBakFileGivesBackTheLatest) {
  AddCompany("甲");
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  EXPECT_TRUE(db.IsOpen()) << "the connection is reopened after the copy";
  AddCompany("乙");

  // The copy was taken before 乙 was added, so only 甲 comes back.
  ASSERT_TRUE(logic->RestoreDatabaseFrom(copy));
  ASSERT_TRUE(db.IsOpen());
  EXPECT_EQ(Companies(), QStringList({U("甲")}));
  EXPECT_FALSE(QFile::exists(live + ".restoring"));

  // The file replaced was kept as ".bak"; restoring from it brings the latest rows back.
  ASSERT_TRUE(logic->RestoreDatabaseFrom(live + ".bak"));
  EXPECT_EQ(Companies(), QStringList({U("甲"), U("乙")}));
  // ...and ".bak" now holds the file it replaced.
  Db bak;
  // Restoring from .bak swapped the files again, so .bak now holds the one-row database that came
  // from the backup.
  ASSERT_TRUE(bak.Open((live + ".bak").toStdString()));
  SQLite::Statement q(bak.raw(), "SELECT COUNT(*) FROM jy_company");
  q.executeStep();
  EXPECT_EQ(q.getColumn(0).getInt(), 1);
}

TEST_F(BackupTest, AFailingStepLeavesTheLiveDatabaseByteIdentical) {
  AddCompany("甲");
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  AddCompany("乙");
  const QByteArray before = LiveBytes();

  // Each case makes exactly one file step fail on the live file that holds 甲 and 乙. Whatever the
  // step, the logic reports that the copy failed, reopens the connection, keeps both rows and
  // leaves the live file byte for byte as it was.
  struct Case {
    const char* name;
    std::function<void(ScriptedFiles&)> arm;
    bool restore;
  } cases[] = {
      {"restore: copying the backup aside", [](ScriptedFiles& f) {
         // Fails the copy whose source is the backup, that is, the staging copy made before
         // anything is replaced.
         f.failCopy = [](const QString& s, const QString&) { return s.endsWith("backup_1.db"); };
       }, true},
      {"restore: keeping the live file as .bak", [](ScriptedFiles& f) {
         // Fails the copy that keeps the live file under the .bak name.
         f.failCopy = [](const QString&, const QString& d) { return d.endsWith(".bak"); };
       }, true},
      {"restore: putting the copy in place", [](ScriptedFiles& f) { f.failReplace = true; }, true},
      {"backup: copying to the target", [](ScriptedFiles& f) {
         f.failCopy = [](const QString&, const QString&) { return true; };
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh ScriptedFiles per case, so a failure armed for one case does not carry into the
    // next.
    files = ScriptedFiles();
    c.arm(files);
    view.statuses.clear();
    const bool ok = c.restore ? logic->RestoreDatabaseFrom(copy) : logic->BackupDatabaseTo(path("backup_2.db"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(view.statuses.value(view.statuses.size() - 1), U("文件复制失败！"));
    ASSERT_TRUE(db.IsOpen()) << "reopened after the failure";
    EXPECT_EQ(Companies(), QStringList({U("甲"), U("乙")}));
    EXPECT_EQ(LiveBytes(), before);
    EXPECT_FALSE(QFile::exists(live + ".restoring"));
  }
  // The failed backup case leaves no partial target behind.
  EXPECT_FALSE(QFile::exists(path("backup_2.db")));
}

// Under a file size limit smaller than the database, in a process that leaves the
// signal of the limit as it comes, every copy fails with the cause in Chinese, the
// process goes on, and no file is changed or left behind: whether the first part of
// the copy crosses the limit, or only its last, which the file still buffers when
// the copy is done. The database is grown to a few pages past one part of a copy.
TEST_F(BackupTest, AFileSizeLimitIsToldAndChangesNoFile) {
  AddCompany("甲");
  constexpr qint64 kPart = 1 << 20;  // what a copy reads and writes at a time
  {
    SQLite::Statement add(db.raw(), "INSERT INTO jy_company (f_type, f_com) VALUES ('kh', ?)");
    const std::string name(900, 'x');
    auto fileSize = [&] {
      return db.raw().execAndGet("PRAGMA page_count").getInt64() * db.raw().execAndGet("PRAGMA page_size").getInt64();
    };
    SQLite::Transaction grow(db.raw());
    // Rows with 900-character names are added until the file, page count times page size, passes
    // kPart.
    while (fileSize() <= kPart) {
      add.bind(1, name);
      add.exec();
      add.reset();
    }
    grow.commit();
  }
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  const QByteArray before = LiveBytes();
  ASSERT_GT(before.size(), kPart);
  // The file is between 1 MiB + 1 and 1 MiB + 8192 bytes, so the copy's last part is at most 8192
  // bytes.
  ASSERT_LE(before.size(), kPart + 8192) << "the last part must fit the file's buffer";
  const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  const QString cause = U("文件超过了系统允许的大小");
  struct Case {
    const char* name;
    std::function<void()> run;
    QString said;
  } cases[] = {
      {"manual backup",
       [&] {
         // prompt.files answers the file dialog; prompt.answers answers the yes/no questions.
         prompt.files = {path("backup_x.db")};
         logic->ManualBackup();
       },
       U("数据库备份失败！请检查路径和权限。\n") + cause},
      {"backup on close",
       [&] {
         settings.isbackup = true;
         settings.bakurl = dir.path();
         // No to the force-close question, so AutoBackupOnExit must return false.
         prompt.answers = {false};
         EXPECT_FALSE(logic->AutoBackupOnExit({}));
       },
       U("备份") + cause + U("，备份未完成。\n自动备份失败，是否强制关闭程序？\n选择\"否\"将取消关闭操作。")},
      {"restore",
       [&] {
         prompt.files = {copy};
         prompt.answers = {true};
         logic->Restore(true);
       },
       U("数据库还原失败！请检查文件格式和权限。\n") + cause},
      {"restore from the login",
       [&] {
         prompt.files = {copy};
         logic->RestoreFromLogin();
       },
       U("数据库还原失败！") + cause + U("，当前文件保持不变。")},
  };
  // Two limits are tried. Half the file is already crossed by the first 1 MiB part. kPart + 512
  // fits the first part, so only the last part, still buffered, crosses it when the copy is done.
  for (const rlim_t limit : {rlim_t(before.size() / 2), rlim_t(kPart + 512)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(limit));
      // Runs the case under the limit and hands back the last message shown, or an empty string
      // when there was none.
      const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(limit, [&] {
        c.run();
        return prompt.shown.empty() ? QString() : prompt.shown.back().text;
      });
      // The case must run to its end; on failure, the signal that stopped it is printed.
      EXPECT_TRUE(run.ended) << "ended by signal " << run.signal;
      EXPECT_EQ(run.result, c.said);
      EXPECT_EQ(LiveBytes(), before);
      // No file appears or goes, hidden ones included, so no partial copy or staging file remains.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
  }
}

// The login's restore over a file it cannot read: the damaged file is kept under a name of
// its own, never written over, and any failing step leaves every file as it was.
TEST_F(BackupTest, RestoreOverADamagedFileKeepsItAndAFailingStepChangesNoFile) {
  AddCompany("甲");
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  // The connection is closed before the live file is overwritten, so the login's restore meets a
  // file that no connection holds.
  db.Close();
  const QByteArray damaged = QByteArray(4096, '\x42');
  auto writeLive = [&] {
    QFile f(live);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(damaged);
  };
  writeLive();
  const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

  struct Case {
    const char* name;
    std::function<void(ScriptedFiles&)> arm;
  } cases[] = {
      {"copying the backup aside", [](ScriptedFiles& f) { f.failCopy = [](const QString&, const QString&) { return true; }; }},
      {"keeping the damaged file", [](ScriptedFiles& f) { f.failKeep = true; }},
      {"putting the copy in place", [](ScriptedFiles& f) { f.failReplace = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files = ScriptedFiles();
    c.arm(files);
    // Set beforehand so the test can see a failed restore clear it.
    QString kept = QStringLiteral("x");
    EXPECT_FALSE(logic->RestoreOverDamaged(copy, &kept));
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_EQ(ReadAll(live), damaged);
    // No kept copy, staging file or other file appears after any failing step.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore);
  }

  // Twice within one second: the second damaged file gets a name of its own.
  files = ScriptedFiles();
  // Two successful restores under the fixed clock: both kept names carry the same stamp, so the
  // second gets _2 appended.
  QStringList kept(2);
  for (QString& k : kept) {
    // The previous pass left the connection open on the restored file, so it is closed before the
    // file is damaged again.
    db.Close();
    writeLive();
    ASSERT_TRUE(logic->RestoreOverDamaged(copy, &k));
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(Companies(), QStringList({U("甲")}));
  }
  EXPECT_EQ(kept[0], live + U(".damaged_20240102_030405"));
  EXPECT_EQ(kept[1], live + U(".damaged_20240102_030405_2"));
  for (const QString& k : kept) EXPECT_EQ(ReadAll(k), damaged);
}

TEST_F(BackupTest, BackupOntoTheLiveFileItselfIsRefused) {
  const QByteArray before = LiveBytes();
  // The same file named twice: plainly, and with /./ in the path, which still names the live file.
  for (const QString& target : {live, dir.path() + "/./mysys.dll"}) {
    EXPECT_FALSE(logic->BackupDatabaseTo(target));
    EXPECT_EQ(view.statuses.last(), U("文件复制失败！"));
  }
  // Refused before any copy was even attempted.
  EXPECT_TRUE(files.copies.isEmpty());
  EXPECT_EQ(LiveBytes(), before);
  EXPECT_TRUE(db.IsOpen());
}

TEST_F(BackupTest, MissingSourceDatabaseIsReported) {
  // A logic pointed at a file that does not exist; the backup stops with the missing-source
  // status.
  backup::BackupLogic noFile(&db, settings, files, prompt, {}, path("absent.dll"));
  noFile.SetView(&view);
  EXPECT_FALSE(noFile.BackupDatabaseTo(path("b.db")));
  EXPECT_EQ(view.statuses.last(), U("源数据库文件不存在！"));
}

TEST_F(BackupTest, AFileThatIsNoSoundDatabaseIsRefusedBeforeAnythingIsReplaced) {
  AddCompany("甲");
  // A real database with its pages overwritten past the header: opens, fails the check.
  const QString damaged = path("damaged.db");
  // The backup here is a real database of more than 8192 bytes. Everything past its first 4096
  // bytes is overwritten, so it still opens but fails the soundness check.
  ASSERT_TRUE(logic->BackupDatabaseTo(damaged));
  {
    QByteArray b = ReadAll(damaged);
    ASSERT_GT(b.size(), 8192);
    for (int i = 4096; i < b.size(); ++i) b[i] = char(0xA5);
    WriteAll(damaged, b);
  }
  WriteAll(path("text.db"), "this is not a database\n");
  WriteAll(path("empty.db"), QByteArray());
  WriteAll(path("noise.db"), QByteArray(8192, '\x5a'));
  // Sound SQLite files that are not this program's database.
  SQLite::Database(path("foreign.db").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
      .exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x')");
  // The program's own schema with the jy_sys rows deleted.
  testsupport::DatabaseFile(path("norow.db"));
  SQLite::Database(path("norow.db").toStdString(), SQLite::OPEN_READWRITE).exec("DELETE FROM jy_sys");

  const QByteArray before = LiveBytes();
  // Six files, none of them the program's sound database. Each is refused by IsSoundDatabaseFile,
  // and a restore from it fails with one message, replaces nothing and keeps no .bak.
  for (const char* name : {"damaged.db", "text.db", "empty.db", "noise.db", "foreign.db", "norow.db"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(backup::IsSoundDatabaseFile(path(name)));
    prompt.shown.clear();
    prompt.files = {path(name)};
    // Yes to the overwrite question, so the refusal comes from the file check, not from the user.
    prompt.answers = {true};
    logic->Restore(true);
    EXPECT_EQ(prompt.Count(U("数据库还原失败！请检查文件格式和权限。")), 1);
    EXPECT_TRUE(view.statuses.contains(U("文件复制失败！")));
    EXPECT_EQ(view.statuses.last(), U("数据库还原失败！"));
    EXPECT_EQ(LiveBytes(), before);
    EXPECT_FALSE(QFile::exists(live + ".bak")) << "nothing was replaced, so nothing was kept";
    EXPECT_FALSE(QFile::exists(live + ".restoring"));
    EXPECT_EQ(Companies(), QStringList({U("甲")}));
  }
}

// The file at RestoreStagingPath is the live name with .restoring appended, as the check below
// shows; removing it leaves the live file alone.
TEST_F(BackupTest, StagingCopyLeftByAnInterruptedRestoreIsRemovedAtStart) {
  const QByteArray before = LiveBytes();
  WriteAll(backup::RestoreStagingPath(live), QByteArray("half a copy"));
  backup::RemoveRestoreLeftovers(live);
  EXPECT_FALSE(QFile::exists(live + ".restoring"));
  EXPECT_EQ(LiveBytes(), before);
  backup::RemoveRestoreLeftovers(live);  // nothing left: no harm
  EXPECT_EQ(LiveBytes(), before);
}

TEST_F(BackupTest, RestoreButtonAsksInOrderAndStopsAtEachRefusal) {
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  AddCompany("乙");
  // The cases follow the order of the checks: the acknowledgement, then the file, then the
  // question. Each stops at its own message and leaves the one company in place.
  struct Case {
    const char* name;
    bool acknowledged;
    QString file;
    bool yes;
    QString message;  // last thing shown
    bool restored;
  } cases[] = {
      {"not acknowledged", false, copy, true, U("请先勾选【我已知晓...】"), false},
      {"missing file", true, path("absent.db"), true, U("选择的文件不存在！"), false},
      {"answered no", true, copy, false,
       U("还原数据库将覆盖当前所有数据，此操作不可恢复！\n确定要继续吗？"), false},
      {"answered yes", true, copy, true, U("数据库还原成功！\n请重启软件以使更改生效。"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.shown.clear();
    prompt.files = {c.file};
    prompt.answers = {c.yes};
    logic->Restore(c.acknowledged);
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown.back().text, c.message);
    // The backup was taken before 乙 was added, so a restore leaves no company and every refusal
    // leaves one.
    EXPECT_EQ(Companies().size(), c.restored ? 0 : 1);
  }
}

TEST_F(BackupTest, ManualBackupProposesTheStampedNameAndCreatesTheFolder) {
  AddCompany("甲");
  // Two folders that do not exist yet; the backup creates both.
  const QString target = path("new/sub/backup_20240102_030405.db");
  prompt.files = {target};
  logic->ManualBackup();
  // The first thing shown is the save dialog, proposed with the stamped file name.
  ASSERT_EQ(prompt.shown.front().kind, "save");
  EXPECT_EQ(prompt.shown.front().caption, "backup_20240102_030405.db");
  EXPECT_EQ(prompt.shown.back().text, U("数据库备份成功！\n备份文件：") + target);
  EXPECT_EQ(view.statuses.last(), U("数据库备份成功！"));
  Db copy;
  ASSERT_TRUE(copy.Open(target.toStdString()));
  SQLite::Statement q(copy.raw(), "SELECT f_com FROM jy_company");
  ASSERT_TRUE(q.executeStep());
  EXPECT_EQ(q.getColumn(0).getString(), "甲");

  // Cancelled: nothing at all.
  prompt.shown.clear();
  logic->ManualBackup();
  // No file is left to answer the dialog, so the backup is cancelled and the dialog is the only
  // thing shown.
  EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(BackupTest, AFailedBackupSaysWhyAndAFullDiskSaysSo) {
  const qint64 size = QFileInfo(live).size();
  // The full-disk message is chosen only when the free space is known and smaller than the
  // database. size - 1 gives it; size * 10 and -1 (unknown) give the copy's own error, "disk
  // full".
  struct Case {
    const char* name;
    qint64 freeBytes;
    QString message;
  } cases[] = {
      {"the disk has less room than the database", size - 1,
       U("数据库备份失败！\n备份位置所在的磁盘已满，放不下数据库文件，备份未完成。请清理磁盘或选择其他位置。")},
      {"room enough: the copy's own error", size * 10, U("数据库备份失败！请检查路径和权限。\ndisk full")},
      {"free space unknown", -1, U("数据库备份失败！请检查路径和权限。\ndisk full")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files = ScriptedFiles();
    files.failCopy = [](const QString&, const QString&) { return true; };
    files.freeBytes = c.freeBytes;
    prompt.shown.clear();
    prompt.files = {path("backup_x.db")};
    logic->ManualBackup();
    // The save dialog, then the one message.
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.shown.back().text, c.message);
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_TRUE(db.IsOpen());
  }

  // On close the full disk is named before the question.
  files = ScriptedFiles();
  files.failCopy = [](const QString&, const QString&) { return true; };
  // Zero free bytes is smaller than any database, so the full disk is named.
  files.freeBytes = 0;
  settings.isbackup = true;
  settings.bakurl = path("auto");
  prompt.shown.clear();
  prompt.answers = {false};
  // The question is answered no, so the window may not close.
  EXPECT_FALSE(logic->AutoBackupOnExit({}));
  EXPECT_EQ(prompt.shown.back().text,
            U("备份位置所在的磁盘已满，放不下数据库文件，备份未完成。请清理磁盘或选择其他位置。\n"
              "自动备份失败，是否强制关闭程序？\n选择\"否\"将取消关闭操作。"));
}

// The database, its backups and the restore's copies are their owner's alone, whatever
// the umask; files made to be shared keep it.
TEST_F(BackupTest, TheDatabaseAndEveryCopyOfItAreTheOwnersAlone) {
  // With umask 022 a plain new file would get 0644, yet the database files must still come out
  // 0600. The struct below puts the old umask back however the test ends.
  const mode_t old = ::umask(022);
  struct RestoreUmask {
    mode_t m;
    ~RestoreUmask() { ::umask(m); }
  } restoreUmask{old};
  auto mode = [](const QString& p) {
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  const QString fresh = path("fresh.dll");
  testsupport::DatabaseFile(fresh);
  EXPECT_EQ(mode(fresh), 0600) << "a new database";
  // The live file is made 0644 first, so a backup that copied its mode would show 0644, not 0600.
  ASSERT_TRUE(QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  const QString copy = path("backup_1.db");
  ASSERT_TRUE(logic->BackupDatabaseTo(copy));
  EXPECT_EQ(mode(copy), 0600) << "a backup";
  ASSERT_TRUE(logic->RestoreDatabaseFrom(copy));
  EXPECT_EQ(mode(live), 0600) << "the restored database";
  EXPECT_EQ(mode(live + ".bak"), 0600) << "the file a restore keeps";
  // Exports and other shared files keep the umask.
  const QString shared = path("shared.txt");
  ASSERT_TRUE(platform::WriteFileAtomic(shared, "x"));
  // 0666 masked by 022.
  EXPECT_EQ(mode(shared), 0644);
  ASSERT_TRUE(platform::CopyFileAtomic(shared, path("shared2.txt")));
  EXPECT_EQ(mode(path("shared2.txt")), 0644);
}

// What the window shows while a message is up: the bar's value and whether it shows.
struct ProgressView : RecordingView {
  int progress = 0;
  bool visible = false;
  void SetProgress(int v) override { progress = v; }
  // Hiding the bar also puts its value back to 0, so hiding counts as a reset.
  void ShowProgress(bool on) override {
    visible = on;
    if (!on) progress = 0;
  }
};
// Notes the bar's value and visibility at the moment each message is shown.
struct ProgressAtMessage : ScriptedPrompt {
  const ProgressView* view = nullptr;
  std::vector<std::pair<int, bool>> seen;
  void Message(const QString& text, const QString& caption, Icon icon) override {
    seen.emplace_back(view->progress, view->visible);
    ScriptedPrompt::Message(text, caption, icon);
  }
};

// A backup to a place that reports no free space but takes no files (/proc) says the
// cause the write met, not a full disk; the bar is back at 0 before the user reads it.
TEST_F(BackupTest, AFailedCopySaysTheCauseItMetAndResetsTheBar) {
  ProgressAtMessage said;
  ProgressView bar;
  said.view = &bar;
  // Real file operations, so the copy meets what /proc really does.
  backup::FileOps real;
  backup::BackupLogic own(&db, settings, real, said, [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); },
                          live);
  own.SetView(&bar);
  // Zero free space here does not mean a full disk: the text must give the cause the write met
  // instead.
  ASSERT_EQ(real.FreeBytes(QStringLiteral("/proc")), 0) << "/proc reports no free space";
  said.files = {QStringLiteral("/proc/backup_x.db")};
  own.ManualBackup();
  ASSERT_FALSE(said.Messages().isEmpty());
  const QString text = said.Messages().last();
  EXPECT_TRUE(text.startsWith(U("数据库备份失败！请检查路径和权限。\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(U("磁盘已满"))) << text.toStdString();
  EXPECT_TRUE(text.contains(U("此位置不能新建文件"))) << text.toStdString();
  // Only one message, and the bar was already hidden at 0 when it came.
  ASSERT_EQ(said.seen.size(), 1u);
  EXPECT_EQ(said.seen[0], std::make_pair(0, false)) << "the bar stood at " << said.seen[0].first;
  EXPECT_TRUE(db.IsOpen());

  // A restore whose copy fails: the bar is reset before the message too.
  said.seen.clear();
  said.files = {path("nothing.db")};
  // The restore's copy fails on a file that is not a database.
  WriteAll(path("nothing.db"), "not a database");
  said.answers = {true};
  own.Restore(true);
  ASSERT_EQ(said.seen.size(), 1u);
  EXPECT_EQ(said.Messages().last(), U("数据库还原失败！请检查文件格式和权限。"));
  EXPECT_EQ(said.seen[0], std::make_pair(0, false)) << "the bar stood at " << said.seen[0].first;
}

// A backup to a full small disk says the disk is full, from what the write met.
TEST_F(BackupTest, ABackupToAFullDiskSaysSo) {
  QTemporaryDir disk;
  std::string skip;
  // A 64 KiB file system, far smaller than the database; when none can be made, the test is
  // skipped with the reason.
  const auto got = testsupport::OnSmallDisk(disk.path(), 64 << 10, [&] {
    ScriptedPrompt said;
    backup::FileOps real;
    backup::BackupLogic own(&db, settings, real, said, {}, live);
    said.files = {disk.filePath("backup_x.db")};
    own.ManualBackup();
    // The messages joined by #, then |, then the files left on the small disk. The expected text
    // ends at |, so no partial backup remains.
    return said.Messages().join(u'#') + QLatin1Char('|') +
           QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).join(u',');
  }, &skip);
  if (!got) GTEST_SKIP() << "no small disk: " << skip;
  EXPECT_EQ(*got, U("数据库备份失败！\n备份位置所在的磁盘已满，放不下数据库文件，备份未完成。请清理磁盘或选择其他位置。|"));
}

// ---- the automatic-backup switch ----------------------------------------------------

TEST_F(BackupTest, SwitchChecksRefuseInOrderAndStoreOff) {
  // A folder that exists, for the cases that pass the path checks.
  QDir().mkpath(path("ok"));
  struct Case {
    const char* name;
    QString folder;
    std::function<void(BackupTest&)> arm;
    QString message;
    bool storedOn;
  } cases[] = {
      {"empty path", "  ", {}, U("请先选择备份文件夹路径！"), false},
      {"parent missing", path("no/such"), {}, U("备份路径格式无效或父目录不存在！"), false},
      {"cannot create", path("newdir"), [](BackupTest& t) { t.files.failMakePath = true; },
       U("无法创建备份目录：read-only file system"), false},
      {"write refused", path("ok"), [](BackupTest& t) { t.files.writeTest = backup::FileOps::WriteTest::Refused; },
       U("备份目录没有写入权限，请选择其他目录或以管理员身份运行！"), false},
      {"write check failed", path("ok"),
       [](BackupTest& t) { t.files.writeTest = backup::FileOps::WriteTest::Failed; },
       U("备份目录权限检查失败：i/o error"), false},
      {"low space, no", path("ok"), [](BackupTest& t) { t.files.freeBytes = backup::kMinFreeBytes - 1; },
       U("备份目录所在磁盘空间不足100MB，可能导致备份失败。\n确定要继续吗？"), false},
      {"low space, yes", path("ok"),
       [](BackupTest& t) {
         // 1000 bytes is far below kMinFreeBytes, and the question is answered yes, so the switch
         // is stored on.
         t.files.freeBytes = 1000;
         t.prompt.answers = {true};
       },
       U("备份目录所在磁盘空间不足100MB，可能导致备份失败。\n确定要继续吗？"), true},
      {"new folder under an existing parent", path("ok/auto"), {}, QString(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files = ScriptedFiles();
    prompt.shown.clear();
    prompt.answers.clear();
    view.quietSwitch.clear();
    settings.isbackup = false;
    // Each case starts with the switch off, no answers and unarmed files, then arms its one
    // condition.
    if (c.arm) c.arm(*this);
    logic->SwitchChanged(true, c.folder);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_EQ(prompt.shown.size(), 1u);
      EXPECT_EQ(prompt.shown[0].text, c.message);
    }
    EXPECT_EQ(settings.isbackup, c.storedOn);
    EXPECT_EQ(StoredSwitch().first, c.storedOn ? 1 : 0);
    // The folder is stored trimmed, refused or not, so "  " is stored empty.
    EXPECT_EQ(StoredSwitch().second, c.folder.trimmed());
    if (c.storedOn) {
      EXPECT_TRUE(view.quietSwitch.empty());
      EXPECT_EQ(view.statuses.last(), U("自动备份已启用，备份路径：") + c.folder);
      EXPECT_TRUE(QDir(c.folder).exists());
      EXPECT_TRUE(QDir(c.folder).entryList(QDir::Files).isEmpty()) << "the write test leaves nothing behind";
    } else {
      // A refusal sets the switch back off once, quietly, and the status says it is off.
      EXPECT_EQ(view.quietSwitch, std::vector<bool>({false}));
      EXPECT_EQ(view.statuses.last(), U("自动备份已禁用"));
    }
  }
  // The real write test and free-space reading pass on a writable temporary folder.
  backup::FileOps real;
  QString err;
  EXPECT_EQ(real.TestWrite(path("ok/probe.tmp"), &err), backup::FileOps::WriteTest::Ok) << err.toStdString();
  EXPECT_FALSE(QFile::exists(path("ok/probe.tmp")));
  EXPECT_GT(real.FreeBytes(path("ok")), 0);
}

TEST_F(BackupTest, SwitchWithTheConnectionClosedIsRefused) {
  QDir().mkpath(path("ok"));
  db.Close();
  // The closed connection is the first thing named, and the switch stays off.
  logic->SwitchChanged(true, path("ok"));
  ASSERT_GE(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, U("数据库连接异常，无法保存备份设置！"));
  EXPECT_FALSE(settings.isbackup);
}

TEST_F(BackupTest, SwitchStoreFailingRevertsOnceWithoutCallingItselfAgain) {
  QDir().mkpath(path("ok"));
  // Every update of jy_sys now aborts. SQLite reports RAISE(ABORT) as SQLITE_CONSTRAINT, which is
  // why the expected message is built with that cause.
  db.Exec("CREATE TRIGGER no_store BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  const QString failed = U("保存备份设置失败：") + DbErrorCause(SQLITE_CONSTRAINT) + U("\ndisk I/O error");
  struct Case {
    const char* name;
    bool storedBefore;
    bool on;
    QString folder;
    int messages;  // a refused check shows its own message first
  } cases[] = {
      {"switching on", false, true, path("ok"), 1},
      {"switching on again", false, true, path("ok"), 1},
      {"switching off", true, false, path("ok"), 1},
      {"refused check, then storing off fails", false, true, "", 2},
  };
  // In every case the store fails once and its message is shown once. The switch then goes back to
  // what is stored, and the revert does not store again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompt.shown.clear();
    view.quietSwitch.clear();
    settings.isbackup = c.storedBefore;
    logic->SwitchChanged(c.on, c.folder);
    EXPECT_EQ(prompt.Count(failed), 1);
    EXPECT_EQ(static_cast<int>(prompt.shown.size()), c.messages);
    EXPECT_EQ(settings.isbackup, c.storedBefore);
    ASSERT_FALSE(view.quietSwitch.empty());
    EXPECT_EQ(view.quietSwitch.back(), c.storedBefore) << "the switch shows what is stored";
    // The trigger let nothing through, so the stored switch is still 0.
    EXPECT_EQ(StoredSwitch().first, 0);
  }
}

// ---- the close button ----------------------------------------------------------------

TEST_F(BackupTest, AutoBackupOnCloseWritesExactlyOneStampedFile) {
  AddCompany("甲");
  settings.isbackup = true;
  // The spaces around the folder are trimmed, and both missing folders are made.
  settings.bakurl = "  " + path("auto/daily") + " ";
  bool shown = false;
  EXPECT_TRUE(logic->AutoBackupOnExit([&] { shown = true; }));
  // With the switch on, the backup window callback is not called.
  EXPECT_FALSE(shown);
  EXPECT_TRUE(prompt.shown.empty());
  // The stamp from the fixed clock names exactly one file.
  EXPECT_EQ(QDir(path("auto/daily")).entryList(QDir::Files), QStringList({"AutoBackup_20240102_030405.db"}));
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(backup::IsSoundDatabaseFile(path("auto/daily/AutoBackup_20240102_030405.db")));
}

TEST_F(BackupTest, AutoBackupOnCloseDecidesWhetherTheWindowMayClose) {
  struct Case {
    const char* name;
    bool on;
    QString folder;
    bool copyFails;
    std::deque<bool> answers;
    bool mayClose;
    bool windowShown;
    QString lastShown;
  } cases[] = {
      {"off: the backup window instead", false, "", false, {}, true, true, QString()},
      {"no folder set", true, "  ", false, {}, false, false, U("备份路径未设置，无法执行自动备份！")},
      {"copy fails, close anyway", true, path("a"), true, {true}, true, false,
       U("自动备份失败，是否强制关闭程序？\n选择\"否\"将取消关闭操作。")},
      {"copy fails, stay open", true, path("a"), true, {false}, false, false,
       U("自动备份失败，是否强制关闭程序？\n选择\"否\"将取消关闭操作。")},
  };
  // For each case the test checks whether the window may close, whether the backup window callback
  // ran, and the last message; the connection stays open throughout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    files = ScriptedFiles();
    if (c.copyFails) files.failCopy = [](const QString&, const QString&) { return true; };
    prompt.shown.clear();
    prompt.answers = c.answers;
    settings.isbackup = c.on;
    settings.bakurl = c.folder;
    bool shown = false;
    EXPECT_EQ(logic->AutoBackupOnExit([&] { shown = true; }), c.mayClose);
    EXPECT_EQ(shown, c.windowShown);
    if (c.lastShown.isEmpty()) {
      EXPECT_TRUE(prompt.shown.empty());
    } else {
      ASSERT_FALSE(prompt.shown.empty());
      EXPECT_EQ(prompt.shown.back().text, c.lastShown);
    }
    EXPECT_TRUE(db.IsOpen());
  }
  // A window that cannot be shown still lets the program close.
  settings.isbackup = false;
  prompt.shown.clear();
  // The callback throws, yet the program may still close, and the exception's text is shown.
  EXPECT_TRUE(logic->AutoBackupOnExit([] { throw std::runtime_error("no display"); }));
  EXPECT_EQ(prompt.shown.back().text, U("显示备份窗体时发生错误：no display"));
}

}  // namespace
