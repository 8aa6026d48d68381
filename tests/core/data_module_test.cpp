// Start-up checks of the database: every way the file can be unusable ends in one
// message and nothing is created on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/ui/prompt.h"
#include "core/test_support.h"
#include "core/data/tf_data.h"

namespace {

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
    CreateDataModule(db, dir.path());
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

  CreateDataModule(db, path(QStringLiteral("prog")));
  EXPECT_TRUE(f_data->checkOk);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_DOUBLE_EQ(sysmain->bei, 1.2);
  EXPECT_EQ(sysmain->fontsize, 30);
  EXPECT_EQ(def_width, 1440);
  EXPECT_EQ(def_height, 854);
}

TEST(IntegrityCheck, AnyRowReadingExactlyOkPasses) {
  auto db = testsupport::MemoryDb();
  EXPECT_TRUE(IntegrityCheckOk(*db));
  const struct {
    const char* sql;
    bool ok;
  } cases[] = {
      {"SELECT 'page 3 is broken' UNION ALL SELECT 'ok' UNION ALL SELECT 'row 9 missing'", true},
      {"SELECT 'page 3 is broken' UNION ALL SELECT 'OK'", false},
      {"SELECT 'ok ' UNION ALL SELECT ' ok'", false},
      {"SELECT 'x' WHERE 0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegrityCheckOk(*db, c.sql), c.ok) << c.sql;
  Db closed;
  EXPECT_FALSE(IntegrityCheckOk(closed));
}

}  // namespace
