// The upgrade window's two buttons with the processes replaced: what is asked, what is
// checked, written and started, and when the program ends; and one local upgrade run
// through to its end with the real script.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sodium.h>

#include "app_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/window_context.h"
#include "core/upgrade/tf_up.h"
#include "platform/signed_package.h"
#include "platform/upgrade_script.h"
#include "upgrade/process_watch.h"

namespace {

using namespace upgradetest;

// Reads the publisher's test secret key from the source tree named by TARVEX_SOURCE_DIR; a missing
// or unreadable file records a test failure.
platform::SecretKey TestKey() {
  const auto sk =
      platform::ReadSecretKeyFile(qEnvironmentVariable("TARVEX_SOURCE_DIR") + "/tests/updater/test_publisher.key");
  EXPECT_TRUE(sk.has_value());
  return sk.value_or(platform::SecretKey{});
}

// Makes a fresh libsodium key pair on every call and keeps only the secret half. Packages signed
// with it must fail against the test publisher's public key.
platform::SecretKey OtherKey() {
  platform::PublicKey pk{};
  platform::SecretKey sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  return sk;
}

// A new program that runs: it leaves a marker beside itself and ends; its padding
// never runs.
QByteArray NewProgram(qsizetype size) {
  // The trailing "#" turns everything after it into a shell comment, so the 'x' padding never
  // runs. A size below the header's length returns the header alone.
  QByteArray p = "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran-new\"\nexit 0\n#";
  return p + QByteArray(std::max<qsizetype>(0, size - p.size()), 'x');
}

struct Started {
  // Order of the five arguments startScript receives, as the window passes them.
  QStringList script;  // script, program, kept copy, package, working folder
  QString program;
  QStringList args;
  // Counts endProgram calls; each successful hand-off must end the program exactly once.
  int ended = 0;
};

class UpgradeWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("upgrade_tests");
    settings.upurl = "https://dl.example/tarvexdoc.fmy";
    program = dir.filePath("tarvex");
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "old" is the content every failing path must leave untouched.
    f.write("old");
  }

  // startScript records its five arguments and, when scriptError is set, reports it and returns
  // false. startDetached records the program and its arguments. endProgram only counts, so no test
  // actually exits.
  upgrade::ProcessOps Ops() {
    upgrade::ProcessOps ops;
    ops.startScript = [this](const QString& script, const QString& prog, const QString& kept, const QString& pkg,
                             const QString& workDir, QString* error) {
      started.script = {script, prog, kept, pkg, workDir};
      if (!scriptError.isEmpty()) *error = scriptError;
      return scriptError.isEmpty();
    };
    ops.startDetached = [this](const QString& prog, const QStringList& args) {
      started.program = prog;
      started.args = args;
    };
    ops.endProgram = [this] { ++started.ended; };
    return ops;
  }

  std::unique_ptr<TF_up> Window() {
    // The window verifies packages against the test publisher's public key, so only packages from
    // SignBytes with TestKey() pass.
    return std::make_unique<TF_up>(ctx, program, Ops(), platform::PublicKeyOf(TestKey()));
  }

  QString Package(const QByteArray& bytes) {
    const QString p = dir.filePath("新 版本.fmy");
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return p;
  }
  // A package of size bytes signed by the publisher.
  QString Package(qint64 size) {
    // The payload is shortened by kTrailerSize so the signed package is exactly size bytes. For
    // example, 102400 gives a package of exactly 102400 bytes, the boundary the small-package
    // warning tests around.
    return Package(platform::SignBytes(NewProgram(size - platform::kTrailerSize), TestKey()));
  }

  QByteArray ProgramBytes() const { return Read(program); }
  QString Staged() const { return dir.filePath("tarvex.new"); }

  // Filters the recorded prompts by kind, returning their captions when captions is true and their
  // texts otherwise.
  QStringList Shown(const char* kind, bool captions) const {
    QStringList q;
    for (const auto& s : prompt.shown)
      if (s.kind == kind) q << (captions ? s.caption : s.text);
    return q;
  }

  QTemporaryDir dir;
  QString program;
  Tsysmain settings;
  Db db;
  WindowContext ctx{db, settings, nullptr, nullptr, {}};
  ScriptedPrompt prompt;
  Started started;
  QString scriptError;
};

TEST_F(UpgradeWindowTest, OpensWithItsTextsAndTheFourthOpeningAsksToForce) {
  auto w = Window();
  EXPECT_EQ(w->title(), "软件升级");
  EXPECT_EQ(w->meo_msg->toPlainText(), "当前版本：KiravoV2.15\n感谢你的使用");
  EXPECT_TRUE(w->meo_msg->isReadOnly());
  EXPECT_EQ(w->btn_bendi->text(), "加载本地升级包");

  for (int clicks : {3, 4}) {
    QString caption;
    // The zero-delay timer fires inside ShowUpgradeWindow's modal loop. It reads the online
    // button's caption and closes the dialog so the call returns; with 3 clicks the plain caption
    // is expected, with 4 the forced one.
    QTimer::singleShot(0, [&] {
      if (auto* up = qobject_cast<TF_up*>(QApplication::activeModalWidget())) {
        caption = up->btn_save->text();
        up->done(0);
      }
    });
    ShowUpgradeWindow(ctx, clicks);
    EXPECT_EQ(caption, clicks < 4 ? "联网升级" : "立即强制升级修复");
  }
}

TEST_F(UpgradeWindowTest, OnlineUpgradeHandsTheAddressAndNameToTheUpdaterAndEnds) {
  auto w = Window();
  QTest::mouseClick(w->btn_save, Qt::LeftButton);
  // The updater is looked for in the program's own folder.
  EXPECT_EQ(started.program, dir.filePath("Kestrup"));
  // The argument joins upurl and the program's file name with "@", the form the updater's resolver
  // splits at its first "@".
  EXPECT_EQ(started.args, QStringList{"https://dl.example/tarvexdoc.fmy@tarvex"});
  EXPECT_EQ(started.ended, 1);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(UpgradeWindowTest, LocalUpgradeChecksThePackageWritesTheScriptStartsItAndEnds) {
  const QString pkg = Package(102400);
  prompt.files = {pkg};
  prompt.answers = {true};
  auto w = Window();
  QTest::mouseClick(w->btn_bendi, Qt::LeftButton);
  // upgrading is set only once the script has been started.
  EXPECT_TRUE(settings.upgrading);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].kind, "open");
  EXPECT_EQ(prompt.shown[0].text, "选择升级包文件");
  EXPECT_EQ(prompt.shown[1].caption, "确认升级");
  EXPECT_EQ(prompt.shown[1].text, "即将使用以下文件进行升级：\n" + pkg + "\n\n当前程序将被备份为：\n" +
                                      dir.filePath("tarvex.bak") + "\n\n确定要继续升级吗？");
  const QString script = dir.filePath("upgrade_temp.sh");
  // The script is handed the checked program without its signature, beside the
  // running one; the program itself is not touched yet.
  EXPECT_EQ(started.script, (QStringList{script, program, dir.filePath("tarvex.bak"), Staged(), dir.path()}));
  // The staged file must equal the payload exactly: the package minus its kTrailerSize-byte
  // signature trailer.
  EXPECT_EQ(Read(Staged()), NewProgram(102400 - platform::kTrailerSize));
  EXPECT_EQ(ProgramBytes(), "old");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), platform::UpgradeScriptText());
  EXPECT_TRUE(QFileInfo(script).isExecutable());
  EXPECT_EQ(started.ended, 1);
}

TEST_F(UpgradeWindowTest, SmallPackageAsksFirstAndEveryNoStops) {
  struct Case {
    qint64 size;
    std::deque<bool> answers;
    QStringList questions;
    bool starts;
  };
  // 102399 bytes, one below 102400, adds a warning question before the confirmation, and each "no"
  // stops at once. At 102400 only the confirmation is asked.
  const Case cases[] = {
      {102399, {false}, {"警告"}, false},
      {102399, {true, false}, {"警告", "确认升级"}, false},
      {102399, {true, true}, {"警告", "确认升级"}, true},
      {102400, {false}, {"确认升级"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    prompt.shown.clear();
    // The fixture is reused across rows, so everything the previous row recorded or left on disk
    // is reset first.
    started = {};
    QFile::remove(dir.filePath("upgrade_temp.sh"));
    QFile::remove(Staged());
    settings.upgrading = false;
    prompt.files = {Package(c.size)};
    prompt.answers = c.answers;
    auto w = Window();
    w->btn_bendiClick();
    EXPECT_EQ(Shown("question", true), c.questions);
    EXPECT_EQ(settings.upgrading, c.starts);
    if (c.size < 102400) {
      // shown[0] is the file dialog, so shown[1] is the warning question.
      EXPECT_EQ(prompt.shown[1].text, "选择的文件可能不是有效的程序文件，文件大小过小。\n确定要继续升级吗？");
    }
    // A row that stops must leave neither the script nor the staged program behind.
    EXPECT_EQ(started.ended, c.starts ? 1 : 0);
    EXPECT_EQ(QFile::exists(dir.filePath("upgrade_temp.sh")), c.starts);
    EXPECT_EQ(QFile::exists(Staged()), c.starts);
  }
}

TEST_F(UpgradeWindowTest, LocalUpgradeStopsWithItsMessages) {
  struct Case {
    const char* what;
    QString file;
    QString blocked;  // a folder in the way of this file
    QString startError;
    QString message;  // empty: nothing shown after the dialog
  };
  const QString pkg = Package(200000);
  // An empty file name means the file dialog was cancelled. A blocked name has a folder created in
  // its place so that writing that file fails.
  const Case cases[] = {
      {"cancelled", "", "", "", ""},
      {"missing file", dir.filePath("gone.fmy"), "", "", "选择的升级包文件不存在！"},
      {"new program not written", pkg, "tarvex.new", "",
       upgrade::msg::kPackageFailed + "无法写入程序文件“" + Staged() + "”（磁盘已满或没有写入权限）"},
      {"script not written", pkg, "upgrade_temp.sh", "", "创建升级脚本失败！"},
      {"script not started", pkg, "", "execve failed",
       "启动升级脚本失败！\n错误详情：execve failed\n请联系技术支持或重新安装程序"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.upgrading = false;
    prompt.shown.clear();
    started = {};
    prompt.files = {c.file};
    prompt.answers = {true};
    scriptError = c.startError;
    // Clears leftovers of both kinds from the previous row: a file, or a folder made to block it.
    for (const char* name : {"upgrade_temp.sh", "tarvex.new"}) {
      QFile::remove(dir.filePath(name));
      QDir(dir.path()).rmdir(name);
    }
    if (!c.blocked.isEmpty()) QDir(dir.path()).mkdir(c.blocked);
    auto w = Window();
    w->btn_bendiClick();
    EXPECT_FALSE(settings.upgrading) << "the backup on exit stays";
    EXPECT_EQ(Shown("message", false), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    EXPECT_EQ(started.ended, 0);
    // A checked program the script never took is not left lying about.
    EXPECT_FALSE(QFileInfo(Staged()).isFile());
    EXPECT_EQ(ProgramBytes(), "old");
  }
}

TEST_F(UpgradeWindowTest, LocalUpgradeRefusesAPackageThePublisherDidNotSign) {
  const QByteArray payload = NewProgram(200000);
  QByteArray tampered = platform::SignBytes(payload, TestKey());
  // Flips the lowest bit of byte 1000, which falls inside the signed payload.
  tampered[1000] = char(tampered[1000] ^ 1);
  QByteArray badMarker = platform::SignBytes(payload, TestKey());
  // Changes the package's last byte, so only the trailing marker differs from a good package.
  badMarker[badMarker.size() - 1] = '2';
  const struct {
    const char* what;
    QByteArray package;
  } cases[] = {
      {"one byte changed after signing", tampered},
      {"unsigned program", payload},
      {"signed with another key", platform::SignBytes(payload, OtherKey())},
      {"marker not ours", badMarker},
      {"shorter than a signature", QByteArray(40, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prompt.shown.clear();
    started = {};
    prompt.files = {Package(c.package)};
    // Two "yes" answers are queued, so no question can be what stops the upgrade; the signature
    // check must stop it.
    prompt.answers = {true, true};
    auto w = Window();
    w->btn_bendiClick();
    ASSERT_EQ(Shown("message", false), QStringList{upgrade::msg::kBadPackage});
    EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
    EXPECT_FALSE(settings.upgrading);
    EXPECT_TRUE(started.script.isEmpty());
    EXPECT_EQ(started.ended, 0);
    EXPECT_EQ(ProgramBytes(), "old");
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    // Nothing may be staged and no script written: only the program and the chosen package remain.
    EXPECT_EQ(files, (QStringList{"tarvex", "新 版本.fmy"}));
  }
}

// The whole road with the real script: the program that ends up in place is the
// package's program exactly, without the signature.
TEST_F(UpgradeWindowTest, LocalUpgradeInstallsThePackagesProgramWithoutItsSignature) {
  // The program is executable by its owner only, so the final check shows the installed file gets
  // execute permission.
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray payload = NewProgram(300000);
  const QByteArray package = platform::SignBytes(payload, TestKey());
  prompt.files = {Package(package)};
  prompt.answers = {true};
  // The script waits for this stand-in of the running program.
  QProcess running;
  running.start("sleep", {"60"});
  ASSERT_TRUE(running.waitForStarted());
  upgrade::ProcessOps ops = Ops();
  // The real script is started, waiting on the sleep process's id instead of a running program.
  ops.startScript = [&](const QString& script, const QString& prog, const QString& kept, const QString& pkg,
                        const QString& workDir, QString* error) {
    return platform::StartUpgradeScript(script, running.processId(), prog, kept, pkg, workDir, error);
  };
  TF_up w(ctx, program, ops, platform::PublicKeyOf(TestKey()));
  w.btn_bendiClick();
  EXPECT_EQ(started.ended, 1);
  EXPECT_EQ(Shown("message", false), QStringList{});
  // Ending the waited-for process lets the script replace the program and start it.
  running.kill();
  ASSERT_TRUE(running.waitForFinished(5000));
  ASSERT_TRUE(WaitForScriptAndWhatItStarted(dir.filePath("upgrade_temp.sh"), program));

  // The installed program is the payload alone, so the script received the staged file and not the
  // package.
  EXPECT_EQ(ProgramBytes(), payload);
  EXPECT_EQ(Read(dir.filePath("tarvex.bak")), "old");
  EXPECT_TRUE(QFileInfo(program).isExecutable());
  EXPECT_EQ(Read(dir.filePath("新 版本.fmy")), package);
  QStringList files = QDir(dir.path()).entryList(QDir::Files);
  files.sort();
  QStringList expected{"ran-new", "tarvex", "tarvex.bak", "新 版本.fmy"};
  expected.sort();
  // ran-new shows the installed program ran; no staged file or script is left, and the package
  // itself is unchanged.
  EXPECT_EQ(files, expected);
}

}  // namespace
