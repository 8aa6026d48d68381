// Start-up checks of the database: every way the file can be unusable ends in one
// message and nothing is created on disk.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

#include "app_support.h"
#include "prompt/prompt.h"
#include "core/test_support.h"
#include "core/data/tf_data.h"

namespace {

// What the data module says goes to the recording prompt.
void Create(const QString& db, const QString& settingsDir, Tf_data::CheckMode mode = Tf_data::CheckMode::Now) {
  CreateDataModule(db, settingsDir, mode, [](const QString& text) { prompt().Message(text); });
}

struct DataModuleTest : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  void TearDown() override { DestroyDataModule(); }
  QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(DataModuleTest, UnusableFilesGiveTheOneMessageAndCreateNothing) {
  const QString damaged = QString::fromUtf8(kMsgDbDamaged);
  struct Case {
    const char* name;
    QByteArray content;  // empty: no file at all
  } cases[] = {
      {"missing", {}},
      {"random bytes", QByteArray(4096, '\x5a')},
      {"text file", QByteArray("this is not a database\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString db = path(QStringLiteral("mysys_%1.dll").arg(QString::fromLatin1(c.name).replace(' ', '_')));
    if (!c.content.isEmpty()) {
      QFile f(db);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    prompt.shown.clear();
    Create(db, dir.path());
    EXPECT_FALSE(f_data->checkOk);
    EXPECT_EQ(prompt.Count(damaged), 1);
    EXPECT_EQ(QFile::exists(db), !c.content.isEmpty());
    if (!c.content.isEmpty()) {
      QFile f(db);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), c.content) << "the damaged file must stay as it was";
    }
    // The first query then fails with SQLite's own error instead of crashing.
    EXPECT_THROW(f_data->SQLconn.Exec("SELECT s_id FROM jy_sys"), std::exception);
    DestroyDataModule();
  }
}

TEST_F(DataModuleTest, DeliveredDatabaseOpensWithoutMessageAndSettingsComeFromTheSettingsFolder) {
  const QString db = path(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(db);
  QDir().mkpath(path(QStringLiteral("prog")));
  QFile ini(path(QStringLiteral("prog/Tarvexset.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[myset]\nbei=1.2\nfontsize=30\n");
  ini.close();

  Create(db, path(QStringLiteral("prog")));
  EXPECT_TRUE(f_data->checkOk);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_DOUBLE_EQ(sysmain->bei, 1.2);
  EXPECT_EQ(sysmain->fontsize, 30);
  EXPECT_EQ(def_width, 1440);
  EXPECT_EQ(def_height, 854);
}

// A file the program cannot use tells the user what is wrong with it, once; a file in
// use is not called damaged, and settings that cannot be saved are said to be so.
TEST_F(DataModuleTest, StartUpMessagesForUnusableFiles) {
  const QString damaged = QString::fromUtf8(kMsgDbDamaged), inUse = QString::fromUtf8(kMsgDbInUse),
                readOnly = QString::fromUtf8(kMsgSettingsReadOnly);
  std::unique_ptr<SQLite::Database> locker;
  struct Case {
    const char* name;
    std::function<void(const QString& db, const QString& folder)> make;
    QString message;  // the one message expected; empty: none
    bool checkOk;
  } cases[] = {
      {"empty file", [](const QString& db, const QString&) { QFile f(db); f.open(QIODevice::WriteOnly); },
       damaged, false},
      {"another program's database",
       [](const QString& db, const QString&) {
         SQLite::Database other(db.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
         other.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'x')");
       },
       damaged, false},
      {"settings row missing",
       [](const QString& db, const QString&) {
         testsupport::DatabaseFile(db);
         SQLite::Database(db.toStdString(), SQLite::OPEN_READWRITE).exec("DELETE FROM jy_sys");
       },
       damaged, false},
      {"locked by another connection",
       [&locker](const QString& db, const QString&) {
         testsupport::DatabaseFile(db);
         locker = std::make_unique<SQLite::Database>(db.toStdString(), SQLite::OPEN_READWRITE);
         locker->exec("BEGIN EXCLUSIVE");
       },
       inUse, false},
      {"settings folder gone",
       [](const QString& db, const QString& folder) {
         testsupport::DatabaseFile(db);
         QDir(folder).removeRecursively();
       },
       readOnly, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir caseDir;
    const QString folder = caseDir.filePath(QStringLiteral("prog")), data = caseDir.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    QDir().mkpath(data);
    const QString db = data + QStringLiteral("/mysys.dll");
    c.make(db, folder);
    prompt.shown.clear();
    f_data = new Tf_data();
    f_data->lockWaitMs = 50;
    Create(db, folder);
    EXPECT_EQ(f_data->checkOk, c.checkOk);
    EXPECT_EQ(prompt.Messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    // Writes that do not reach the file are not said again and again.
    setini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 30);
    setini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 31);
    EXPECT_LE(prompt.Count(readOnly), 1);
    locker.reset();
    DestroyDataModule();
    for (const QString& d : {data, folder}) QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

// File modes do not stop root: run as root, the test named runs again in a copy of this
// program that has given root up, and the copy's outcome is the test's. *itself: the
// caller is no root and runs the test itself.
void AsOrdinaryUser(const char* test, bool* itself) {
  *itself = ::geteuid() != 0;
  if (*itself) return;
  const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  if (setpriv.isEmpty()) GTEST_SKIP() << "run as root, and setpriv (util-linux) is not installed to give root up";
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("--"), self,
                        QStringLiteral("--gtest_filter=DataModuleTest.") + QString::fromLatin1(test)});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  // setpriv's own code when the program cannot be started, e.g. from a folder an
  // unprivileged user may not enter.
  if (child.exitCode() == 126 || child.exitCode() == 127)
    GTEST_SKIP() << "run as root, and this program cannot run as an unprivileged user from where it lies: "
                 << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

// A read-only database opens, says once that settings cannot be saved, and the full
// check still passes: in a read-only folder, and in a folder that takes new files,
// where only the file itself tells.
TEST_F(DataModuleTest, ReadOnlyDatabaseIsSaidOnceWhateverItsFolder) {
  bool itself = false;
  AsOrdinaryUser("ReadOnlyDatabaseIsSaidOnceWhateverItsFolder", &itself);
  if (!itself) return;
  for (const bool folderWritable : {false, true}) {
    SCOPED_TRACE(folderWritable ? "writable folders" : "read-only folders");
    QTemporaryDir caseDir;
    const QString folder = caseDir.filePath(QStringLiteral("prog")), data = caseDir.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    QDir().mkpath(data);
    const QString db = data + QStringLiteral("/mysys.dll");
    testsupport::DatabaseFile(db);
    QFile::setPermissions(db, QFile::ReadOwner);
    if (!folderWritable)
      for (const QString& d : {data, folder}) QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner);
    prompt.shown.clear();
    Create(db, folder);
    EXPECT_TRUE(f_data->checkOk);
    const QString readOnly = QString::fromUtf8(kMsgSettingsReadOnly);
    EXPECT_EQ(prompt.Messages(), QStringList{readOnly});
    setini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 30);
    setini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 31);
    EXPECT_EQ(prompt.Count(readOnly), 1);
    EXPECT_EQ(QFile::exists(folder + QStringLiteral("/Tarvexset.ini")), folderWritable);
    EXPECT_THROW(f_data->SQLconn.Exec("UPDATE jy_sys SET s_bakurl = 'x'"), std::exception);
    DestroyDataModule();
    for (const QString& d : {data, folder})
      QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

// A settings file that is no settings file the program writes (a font name of
// megabytes, a file of hundreds) gives the one warning and the defaults, and is kept.
TEST_F(DataModuleTest, AnOversizedSettingsFileIsSaidOnceAndKept) {
  const QString db = path(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(db);
  const QString ini = path(QStringLiteral("Tarvexset.ini"));
  const QByteArray text = "[myset]\nfontsize=30\nfont=" + QByteArray(2 * kMaxIniBytes, 'F') + "\n";
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  Create(db, dir.path());
  EXPECT_EQ(prompt.Messages(), QStringList{QString::fromUtf8(kMsgIniUnread)});
  EXPECT_EQ(sysmain->font, QStringLiteral("Segoe UI"));
  EXPECT_EQ(sysmain->fontsize, 28);
  setini->WriteInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 31);
  EXPECT_EQ(prompt.Messages().size(), 1) << "no second word for the writes";
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), text);
}

TEST_F(DataModuleTest, BackgroundCheckAnswersThroughTheEventLoopAndCanBeStopped) {
  testsupport::EnsureApp("core_tests");
  const QString db = path(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(db);
  Create(db, dir.path(), Tf_data::CheckMode::Background);
  EXPECT_TRUE(prompt.shown.empty());
  QElapsedTimer clock;
  clock.start();
  while (f_data->IntegrityPending() && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(f_data->IntegrityPending());
  EXPECT_TRUE(f_data->checkOk);
  EXPECT_TRUE(prompt.shown.empty());

  // A failing full check is said when it ends, in the one message.
  BackgroundCheck bad;
  DbState said = DbState::Ok;
  bad.Start(db.toStdString(), 50, "SELECT 'page 3 is broken'", [&said](DbState s) { said = s; });
  EXPECT_EQ(bad.Wait(), DbState::Damaged);
  EXPECT_EQ(said, DbState::Damaged);
  // A check that is no longer wanted stops without an answer.
  BackgroundCheck slow;
  slow.Start(db.toStdString(), 50, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT 'x' FROM n");
  slow.Cancel();
  EXPECT_FALSE(slow.Ready());
}

TEST(IntegrityCheck, AnyRowReadingExactlyOkPasses) {
  QTemporaryDir dir;
  const std::string db = dir.filePath(QStringLiteral("mysys.dll")).toStdString();
  testsupport::DatabaseFile(QString::fromStdString(db));
  EXPECT_EQ(CheckDatabaseFile(db, 50), DbState::Ok);
  const struct {
    const char* sql;
    bool ok;
  } cases[] = {
      {"SELECT 'page 3 is broken' UNION ALL SELECT 'ok' UNION ALL SELECT 'row 9 missing'", true},
      {"SELECT 'page 3 is broken' UNION ALL SELECT 'OK'", false},
      {"SELECT 'ok ' UNION ALL SELECT ' ok'", false},
      {"SELECT 'x' WHERE 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckDatabaseFile(db, 50, c.sql) == DbState::Ok, c.ok) << c.sql;
  EXPECT_EQ(CheckDatabaseFile(dir.filePath(QStringLiteral("missing.dll")).toStdString(), 50), DbState::Damaged);
}

}  // namespace
