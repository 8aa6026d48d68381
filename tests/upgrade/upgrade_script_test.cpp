// The local upgrade's script run for real against a stand-in program in a temporary
// folder, with paths no script text could hold safely.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/upgrade_script.h"
#include "upgrade/process_watch.h"

namespace {

using namespace upgradetest;

void Write(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  f.setPermissions(permissions);
}

// Each stand-in program leaves a marker named after itself when it runs.
QByteArray StandIn(const char* which) {
  return QByteArray("#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran-") + which + "\"\n";
}

struct ScriptRun {
  QString folder, program, kept, package, script;
  qint64 waitedFor = 0;
};

class UpgradeScriptTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The program folder named folderName, holding the old program and the new one
  // beside it; the script is started while a process it must wait for still runs.
  ScriptRun Start(const QString& folderName, bool packageMissing) {
    ScriptRun r;
    r.folder = root.filePath(folderName);
    EXPECT_TRUE(QDir().mkpath(r.folder));
    r.program = QDir(r.folder).filePath("tarvex");
    r.kept = QDir(r.folder).filePath("tarvex.bak");
    r.package = QDir(r.folder).filePath(folderName + " 新程序");
    r.script = QDir(r.folder).filePath(QString::fromLatin1(platform::kUpgradeScriptName));
    Write(r.program, StandIn("old"),
          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    // Not executable: the script gives it the program's permissions.
    if (!packageMissing) Write(r.package, StandIn("new"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(platform::WriteUpgradeScript(r.script));
    // The program the script waits for runs until the test ends it.
    sleeper.start("sleep", {"60"});
    EXPECT_TRUE(sleeper.waitForStarted());
    r.waitedFor = sleeper.processId();
    QString error;
    EXPECT_TRUE(platform::StartUpgradeScript(r.script, r.waitedFor, r.program, r.kept, r.package, r.folder, &error))
        << error.toStdString();
    return r;
  }

  // Once the script waits in its loop, ends the program it waits for, then waits for
  // the script and whatever it started to end.
  void Finish(const ScriptRun& r) {
    qint64 script = 0;
    ASSERT_TRUE(WaitFor([&] { return (script = ProcessNaming(r.script)) != 0 && HasChild(script); }))
        << "the script never waited for the program";
    // Nothing may happen while the program still runs.
    EXPECT_EQ(Read(r.program), StandIn("old"));
    sleeper.kill();
    EXPECT_TRUE(sleeper.waitForFinished(5000));
    EXPECT_TRUE(WaitForScriptAndWhatItStarted(r.script, r.program))
        << "the script or the program it started did not end, or the script did not delete itself";
  }

  static QStringList Entries(const ScriptRun& r) {
    QStringList e = QDir(r.folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    e.sort();
    return e;
  }
  static QStringList Sorted(QStringList l) {
    l.sort();
    return l;
  }

  QTemporaryDir root;
  QProcess sleeper;
};

TEST_P(UpgradeScriptTest, ReplacesKeepsTheOldFileAndStartsTheNewProgram) {
  const ScriptRun r = Start(QString::fromUtf8(GetParam()), false);
  Finish(r);
  EXPECT_EQ(Read(r.program), StandIn("new"));
  EXPECT_EQ(Read(r.kept), StandIn("old"));
  EXPECT_TRUE(QFileInfo(r.program).isExecutable());
  // The new program ran (and has ended), the old one never did; the new file was
  // moved into place, not copied.
  EXPECT_EQ(Entries(r), Sorted({"ran-new", "tarvex", "tarvex.bak"}));
  // Nothing the names hold was run as a command.
  EXPECT_FALSE(QFile::exists(QDir(r.folder).filePath("pwned")));
  EXPECT_FALSE(QFile::exists(root.filePath("pwned")));
}

TEST_P(UpgradeScriptTest, AFailedCopyPutsTheOldProgramBackAndStartsNothing) {
  const ScriptRun r = Start(QString::fromUtf8(GetParam()), true);
  Finish(r);
  EXPECT_EQ(Read(r.program), StandIn("old"));
  EXPECT_TRUE(QFileInfo(r.program).isExecutable());
  EXPECT_EQ(Read(r.kept), StandIn("old"));
  // The script and all it started have ended: a program it had started would have
  // left its marker.
  EXPECT_EQ(Entries(r), Sorted({"tarvex", "tarvex.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, UpgradeScriptTest,
                         ::testing::Values("plain", "a folder with spaces", "quotes \" ' $(touch pwned) `touch pwned`",
                                           "中文 目录 -x"));

}  // namespace
