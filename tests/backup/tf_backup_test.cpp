// The backup window driven with mouse clicks: its switch runs the checks and the
// store once per click, however often the store fails.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app_support.h"
#include "core/backup/tf_backup.h"
#include "prompt/prompt.h"
#include "core/test_support.h"
#include "qt_text.h"

namespace {


// Every test calls this first, because widgets cannot be built before a QApplication exists.
QApplication* App() { return testsupport::EnsureApp("tf_backup_test"); }

// Each test gets its own temporary folder, holding a database file named mysys.dll that the
// fixture opens.
struct BackupWindowTest : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;
  backup::FileOps files;
  Tsysmain settings;
  Db db;
  QString live;

  void SetUp() override {
    App();
    live = dir.filePath("mysys.dll");
    testsupport::DatabaseFile(live);
    ASSERT_TRUE(db.Open(live.toStdString()));
  }
  // The clock is fixed, and the window gets the fixture's settings, so tests can check what the
  // window wrote into them.
  std::unique_ptr<TF_backup> Window() {
    auto w = std::make_unique<TF_backup>(nullptr, &db, settings, files,
                                         [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); }, live);
    return w;
  }
  // Reads the switch the window saved in row 1 of jy_sys, not the in-memory settings.
  int StoredSwitch() {
    SQLite::Statement q(db.raw(), "SELECT s_isbackup FROM jy_sys WHERE s_id = 1");
    q.executeStep();
    return q.getColumn(0).getInt();
  }
};

TEST_F(BackupWindowTest, OpensWithTheStoredSettingsAndReady) {
  auto w = Window();
  w->show();
  EXPECT_EQ(w->title(), U("数据库备份还原"));
  EXPECT_FALSE(w->ck_isbackup->isChecked());
  EXPECT_EQ(w->StatusLabel->text(), U("准备就绪"));
  EXPECT_FALSE(w->ProgressBar1->isVisible());
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(BackupWindowTest, AStoreThatKeepsFailingShowsOneMessagePerClick) {
  QDir().mkpath(dir.filePath("bk"));
  // The trigger aborts every UPDATE of jy_sys, so each store fails; RAISE(ABORT) reports
  // SQLITE_CONSTRAINT, which is why the expected message pairs that cause with the trigger's text.
  db.Exec("CREATE TRIGGER no_store BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
  auto w = Window();
  w->show();
  w->edt_backup_path->setText(dir.filePath("bk"));
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    // Cleared before each click, so the second click is judged only on its own messages and a
    // repeated report would show as a size of 2.
    prompt.shown.clear();
    QTest::mouseClick(w->ck_isbackup, Qt::LeftButton);
    EXPECT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Count(U("保存备份设置失败：") + DbErrorCause(SQLITE_CONSTRAINT) + U("\ndisk I/O error")), 1);
    EXPECT_FALSE(w->ck_isbackup->isChecked());
    EXPECT_FALSE(settings.isbackup);
  }
}

// The parent folder gone/ is never created, so the check fails while the window opens and the
// switch is turned off in memory and in the database.
TEST_F(BackupWindowTest, AStoredFolderThatHasGoneIsReportedAsTheWindowOpensAndSwitchedOff) {
  settings.isbackup = true;
  settings.bakurl = dir.filePath("gone/backups");
  auto w = Window();
  w->show();
  EXPECT_EQ(prompt.Count(U("备份路径格式无效或父目录不存在！")), 1);
  EXPECT_FALSE(w->ck_isbackup->isChecked());
  EXPECT_FALSE(settings.isbackup);
  EXPECT_EQ(StoredSwitch(), 0);
  EXPECT_EQ(w->StatusLabel->text(), U("准备就绪"));
}

TEST_F(BackupWindowTest, SwitchOnThenBackupButtonWritesTheFile) {
  auto w = Window();
  w->show();
  w->edt_backup_path->setText(dir.filePath("auto"));
  QTest::mouseClick(w->ck_isbackup, Qt::LeftButton);
  EXPECT_TRUE(w->ck_isbackup->isChecked());
  EXPECT_EQ(StoredSwitch(), 1);
  EXPECT_EQ(w->StatusLabel->text(), U("自动备份已启用，备份路径：") + dir.filePath("auto"));

  // Scripts the answer of the save-file prompt that the backup button asks for.
  prompt.files = {dir.filePath("manual.db")};
  QTest::mouseClick(w->btn_backup, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(dir.filePath("manual.db")));
  EXPECT_EQ(w->StatusLabel->text(), U("数据库备份成功！"));
  EXPECT_TRUE(w->btn_backup->isEnabled());
  EXPECT_TRUE(w->btn_restore->isEnabled());
  EXPECT_FALSE(w->ProgressBar1->isVisible());
}

}  // namespace
