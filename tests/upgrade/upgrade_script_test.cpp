// The local upgrade's script run for real against a stand-in program in a temporary
// folder, with paths no script text could hold safely.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/upgrade_script.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(50);
  }
  return true;
}

// The process running the script (its command line names the script), or 0.
qint64 ScriptProcess(const QString& script) {
  const QByteArray name = QFile::encodeName(script);
  for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = d.toLongLong(&number);
    if (number && Read("/proc/" + d + "/cmdline").split('\0').contains(name)) return pid;
  }
  return 0;
}

// Whether pid has a child: the script's loop sleeps in one while the program runs.
bool HasChild(qint64 pid) {
  for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = Read("/proc/" + d + "/stat");
    const qsizetype close = stat.lastIndexOf(')');
    if (close > 0 && stat.mid(close + 2).split(' ').value(1).toLongLong() == pid) return true;
  }
  return false;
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
  // The program folder named folderName, holding the old program and the package;
  // the script is started while a process it must wait for still runs.
  ScriptRun Start(const QString& folderName, bool packageMissing) {
    ScriptRun r;
    r.folder = root.filePath(folderName);
    EXPECT_TRUE(QDir().mkpath(r.folder));
    r.program = QDir(r.folder).filePath("tarvex");
    r.kept = QDir(r.folder).filePath("tarvex.bak");
    r.package = QDir(r.folder).filePath(folderName + " 升级包.fmy");
    r.script = QDir(r.folder).filePath(QString::fromLatin1(platform::kUpgradeScriptName));
    Write(r.program, StandIn("old"));
    if (!packageMissing) Write(r.package, StandIn("new"));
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
  // the script to end.
  void Finish(const ScriptRun& r) {
    qint64 script = 0;
    ASSERT_TRUE(WaitFor([&] { return (script = ScriptProcess(r.script)) != 0 && HasChild(script); }))
        << "the script never waited for the program";
    // Nothing may happen while the program still runs.
    EXPECT_EQ(Read(r.program), StandIn("old"));
    sleeper.kill();
    EXPECT_TRUE(sleeper.waitForFinished(5000));
    EXPECT_TRUE(WaitFor([&] { return !QFile::exists(r.script) && ScriptProcess(r.script) == 0; }))
        << "the script did not end and delete itself";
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
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(QDir(r.folder).filePath("ran-new")); }));
  EXPECT_FALSE(QFile::exists(QDir(r.folder).filePath("ran-old")));
  const QString pkgName = QFileInfo(r.package).fileName();
  EXPECT_EQ(Entries(r), Sorted({"ran-new", "tarvex", "tarvex.bak", pkgName}));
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
  // The script has ended: whatever it started would have left its marker by now.
  EXPECT_EQ(Entries(r), Sorted({"tarvex", "tarvex.bak"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, UpgradeScriptTest,
                         ::testing::Values("plain", "a folder with spaces", "quotes \" ' $(touch pwned) `touch pwned`",
                                           "中文 目录 -x"));

}  // namespace
