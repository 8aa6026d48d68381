// The upgrade window's two buttons with the processes replaced: what is asked, what is
// written and started, and when the program ends.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/window_context.h"
#include "core/upgrade/tf_up.h"
#include "platform/upgrade_script.h"

namespace {

struct Started {
  QStringList script;  // script, program, kept copy, package, working folder
  QString program;
  QStringList args;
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
    f.write("old");
  }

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

  std::unique_ptr<TF_up> Window() { return std::make_unique<TF_up>(ctx, program, Ops()); }

  QString Package(qint64 size) {
    const QString p = dir.filePath("新 版本.fmy");
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return p;
  }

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
  EXPECT_EQ(started.program, dir.filePath("Kestrup"));
  EXPECT_EQ(started.args, QStringList{"https://dl.example/tarvexdoc.fmy@tarvex"});
  EXPECT_EQ(started.ended, 1);
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(UpgradeWindowTest, LocalUpgradeWritesTheScriptStartsItAndEnds) {
  const QString pkg = Package(102400);
  prompt.files = {pkg};
  prompt.answers = {true};
  auto w = Window();
  QTest::mouseClick(w->btn_bendi, Qt::LeftButton);
  EXPECT_TRUE(settings.upgrading);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].kind, "open");
  EXPECT_EQ(prompt.shown[0].text, "选择升级包文件");
  EXPECT_EQ(prompt.shown[1].caption, "确认升级");
  EXPECT_EQ(prompt.shown[1].text, "即将使用以下文件进行升级：\n" + pkg + "\n\n当前程序将被备份为：\n" +
                                      dir.filePath("tarvex.bak") + "\n\n确定要继续升级吗？");
  const QString script = dir.filePath("upgrade_temp.sh");
  EXPECT_EQ(started.script, (QStringList{script, program, dir.filePath("tarvex.bak"), pkg, dir.path()}));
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
  const Case cases[] = {
      {102399, {false}, {"警告"}, false},
      {102399, {true, false}, {"警告", "确认升级"}, false},
      {102399, {true, true}, {"警告", "确认升级"}, true},
      {102400, {false}, {"确认升级"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    prompt.shown.clear();
    started = {};
    QFile::remove(dir.filePath("upgrade_temp.sh"));
    prompt.files = {Package(c.size)};
    prompt.answers = c.answers;
    auto w = Window();
    w->btn_bendiClick();
    EXPECT_EQ(Shown("question", true), c.questions);
    if (c.size < 102400) {
      EXPECT_EQ(prompt.shown[1].text, "选择的文件可能不是有效的程序文件，文件大小过小。\n确定要继续升级吗？");
    }
    EXPECT_EQ(started.ended, c.starts ? 1 : 0);
    EXPECT_EQ(QFile::exists(dir.filePath("upgrade_temp.sh")), c.starts);
  }
}

TEST_F(UpgradeWindowTest, LocalUpgradeStopsWithItsMessages) {
  struct Case {
    const char* what;
    QString file;
    bool scriptBlocked;
    QString startError;
    QString message;  // empty: nothing shown after the dialog
  };
  const QString pkg = Package(200000);
  const Case cases[] = {
      {"cancelled", "", false, "", ""},
      {"missing file", dir.filePath("gone.fmy"), false, "", "选择的升级包文件不存在！"},
      {"script not written", pkg, true, "", "创建升级脚本失败！"},
      {"script not started", pkg, false, "execve failed",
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
    const QString script = dir.filePath("upgrade_temp.sh");
    QFile::remove(script);
    QDir(dir.path()).rmdir("upgrade_temp.sh");
    if (c.scriptBlocked) QDir(dir.path()).mkdir("upgrade_temp.sh");
    auto w = Window();
    w->btn_bendiClick();
    EXPECT_TRUE(settings.upgrading);
    EXPECT_EQ(Shown("message", false), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    EXPECT_EQ(started.ended, 0);
  }
}

}  // namespace
