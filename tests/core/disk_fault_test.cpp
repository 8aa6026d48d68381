// Writes the disk refuses, provoked for real: past the file size limit (in a child
// under "ulimit -f", which leaves the signal of the limit ignored as the program does)
// and on a full small disk (a tmpfs in a child of its own). The user reads the cause,
// never a request to restore a backup, and the files stay as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "core/data/tf_data.h"
#include "core/export/spreadsheet_writer.h"
#include "core/test_support.h"
#include "prompt/db_error.h"
#include "prompt/prompt.h"
#include "size_limit.h"
#include "small_disk.h"

namespace {

// A bill header with a long note, saved as the editors save: in one transaction. The
// message the editor shows when it fails, or "saved"; then the file's own check.
QString SaveLargeBill(const QString& path) {
  Db db;
  if (!db.Open(path.toStdString())) return QStringLiteral("not opened");
  QString said = QStringLiteral("saved");
  try {
    TxGuard tx(db);
    SQLite::Statement q(db.raw(), "INSERT INTO jy_kuf (f_no, f_type, f_txt1) VALUES ('D1', 'ck', ?)");
    q.bind(1, std::string(256 * 1024, 'x'));
    q.exec();
    tx.Commit();
  } catch (const std::exception& e) {
    said = QStringLiteral("保存数据失败: ") + DbErrorText(e);
  }
  SQLite::Statement check(db.raw(), "SELECT (SELECT count(*) FROM jy_kuf) || ' ' || (SELECT * FROM pragma_integrity_check)");
  check.executeStep();
  return said + QLatin1Char('|') + QString::fromStdString(check.getColumn(0).getString());
}

TEST(DiskFault, ADatabaseWriteTheDiskRefusesNamesTheCauseAndDamagesNothing) {
  QTemporaryDir dir;
  const QString limited = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(limited);
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(QFileInfo(limited).size() + 8192, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    return SaveLargeBill(limited);
  });
  ASSERT_TRUE(run.ended) << "ended by signal " << run.signal;
  const QString tooLarge = run.result.section(QLatin1Char('|'), 0, 0);
  EXPECT_TRUE(tooLarge.startsWith(QStringLiteral("保存数据失败: ") + QString::fromUtf8(kMsgDbFileTooLarge)))
      << tooLarge.toStdString();
  EXPECT_FALSE(tooLarge.contains(QStringLiteral("还原"))) << tooLarge.toStdString();
  EXPECT_EQ(run.result.section(QLatin1Char('|'), 1), QStringLiteral("0 ok"));

  QTemporaryDir diskDir;
  std::string skip;
  const auto full = testsupport::OnSmallDisk(diskDir.path(), 2 << 20, [&] {
    const QString path = diskDir.filePath(QStringLiteral("mysys.dll"));
    testsupport::DatabaseFile(path);
    if (!testsupport::FillDisk(diskDir.path(), 16 << 10)) return QStringLiteral("not filled");
    return SaveLargeBill(path);
  }, &skip);
  if (!full) GTEST_SKIP() << "no small disk: " << skip;
  const QString said = full->section(QLatin1Char('|'), 0, 0);
  EXPECT_TRUE(said.startsWith(QStringLiteral("保存数据失败: 磁盘空间不足，数据未保存"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QStringLiteral("还原"))) << said.toStdString();
  EXPECT_EQ(full->section(QLatin1Char('|'), 1), QStringLiteral("0 ok"));
}

// The messages a settings write gives through the data module, one line each: the
// writes of a run that meet the same cause say it once.
QString SettingsWrites(const QString& db, const QString& folder) {
  ScriptedPrompt prompt;
  CreateDataModule(db, folder, Tf_data::CheckMode::Now, [](const QString& text) { ::prompt().Message(text); });
  const QString big(64 * 1024, QLatin1Char('F'));
  setini->WriteString(QStringLiteral("myset"), QStringLiteral("font"), big);
  setini->WriteString(QStringLiteral("myset"), QStringLiteral("font"), big + QLatin1Char('G'));
  DestroyDataModule();
  return prompt.Messages().join(QLatin1Char('#'));
}

TEST(DiskFault, ASettingsWriteTheDiskRefusesSaysItsCauseOnce) {
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(db);
  const QString folder = dir.filePath(QStringLiteral("prog"));
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    QFile ini(folder + QStringLiteral("/Tarvexset.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[myset]\nfontsize=30\n");
  }
  const QString head = QString::fromUtf8(kMsgSettingsUnsaved);
  const testsupport::LimitedRun run = testsupport::UnderFileSizeLimit(32 << 10, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    return SettingsWrites(db, folder);
  });
  ASSERT_TRUE(run.ended) << "ended by signal " << run.signal;
  EXPECT_EQ(run.result, head + WriteFaultText(EFBIG));
  QFile ini(folder + QStringLiteral("/Tarvexset.ini"));
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), QByteArray("[myset]\nfontsize=30\n"));
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tarvexset.ini")});

  QTemporaryDir diskDir;
  std::string skip;
  const auto full = testsupport::OnSmallDisk(diskDir.path(), 64 << 10, [&] {
    if (!testsupport::FillDisk(diskDir.path(), 8 << 10)) return QStringLiteral("not filled");
    return SettingsWrites(db, diskDir.path());
  }, &skip);
  if (!full) GTEST_SKIP() << "no small disk: " << skip;
  EXPECT_EQ(*full, head + WriteFaultText(ENOSPC));
}

}  // namespace
