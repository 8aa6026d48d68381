// What start-up installs into the toolkit (its Chinese texts), and start-up itself on
// small database files: a damaged file is said to be damaged and the program still
// opens, so that the user can restore a backup.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app_support.h"
#include "core/backup/backup_logic.h"
#include "core/data/tf_data.h"
#include "core/login/tf_login.h"
#include "core/startup/startup.h"
#include "core/test_support.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "qt_text.h"

namespace {


// A file whose settings row reads fine but whose full check fails: an index that no
// longer matches its table.
void DamageIndex(const QString& path) {
  SQLite::Database d(path.toStdString(), SQLite::OPEN_READWRITE);
  d.exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
         "VALUES ('D1', 'N1', 'ck', 'A', '2025-01-01', '1'), ('D2', 'N2', 'ck', 'B', '2025-01-02', '2')");
  d.exec("CREATE INDEX t_damage ON jy_kuf (f_com)");
  d.exec("PRAGMA writable_schema = ON");
  d.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX t_damage ON jy_kuf (f_money)' WHERE name = 't_damage'");
}

QWidget* TopLevel(const char* objectName) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(objectName)) return w;
  return nullptr;
}

// Runs start-up in this process on the files of a temporary folder; a timer calls tick
// while the main window's event loop runs, until it returns true or 10 s have passed.
struct StartupRun : ::testing::Test {
  QTemporaryDir dir;
  QString db, settings;
  ScriptedPrompt prompt;
  bool mainShown = false;
  QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");

  void SetUp() override {
    testsupport::EnsureApp("core_tests");
    // One running instance per runtime folder: each test has its own.
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    settings = dir.filePath(QStringLiteral("prog"));
    QDir().mkpath(settings);
    db = dir.filePath(QStringLiteral("mysys.dll"));
  }
  void TearDown() override {
    startupWindows() = {};
    DestroyDataModule();
    if (runtimeBefore.isNull()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", runtimeBefore);
  }

  int Start(std::function<bool()> login, std::function<bool()> tick) {
    mainShown = false;
    startupWindows().createMain = [] {
      auto* w = new QWidget;
      w->setObjectName(QStringLiteral("main"));
      return w;
    };
    startupWindows().showLogin = std::move(login);
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (TopLevel("main")) mainShown = true;
      if (tick() || clock.elapsed() > 10000) qApp->quit();
    });
    timer.start(10);
    const int rc = RunTarvex(*qApp, StartupFiles{db, settings});
    DestroyDataModule();
    return rc;
  }
};

// The real login window, answered with the delivered password.
bool LogInWithDeliveredPassword() {
  QTimer::singleShot(0, [] {
    QWidget* login = TopLevel("Tf_login");
    if (!login) return;
    login->findChild<QLineEdit*>(QStringLiteral("s_pwd"))->setText(QStringLiteral("726"));
    login->findChild<QPushButton*>(QStringLiteral("btn_save"))->click();
  });
  return ShowLogin();
}

TEST_F(StartupRun, DamagedFileIsSaidToBeDamagedAndTheUserCanStillRestore) {
  testsupport::DatabaseFile(db);
  const QString good = dir.filePath(QStringLiteral("good.db"));
  ASSERT_TRUE(QFile::copy(db, good));
  DamageIndex(db);
  const QString damaged = U(kMsgDbDamaged);

  bool restored = false;
  Start(LogInWithDeliveredPassword, [&] {
    if (!mainShown || prompt.Count(damaged) == 0) return false;
    // The backup page's logic, on the running program's connection.
    backup::FileOps files;
    backup::BackupLogic logic(&f_data->SQLconn, *sysmain, files, prompt, {}, db);
    prompt.files = {good};
    prompt.answers = {true};
    logic.Restore(true);
    restored = true;
    return true;
  });
  EXPECT_TRUE(mainShown);
  EXPECT_EQ(prompt.Count(damaged), 1);
  EXPECT_TRUE(restored);
  EXPECT_EQ(prompt.Count(U("数据库还原成功！\n请重启软件以使更改生效。")), 1)
      << prompt.Messages().join(QStringLiteral(" | ")).toStdString();

  // The next start finds a sound file: its check ends without a word.
  prompt.shown.clear();
  bool answered = false;
  Start([] { return true; }, [&] { return answered = !f_data->IntegrityPending(); });
  EXPECT_TRUE(answered);
  EXPECT_TRUE(mainShown);
  EXPECT_TRUE(prompt.shown.empty()) << prompt.Messages().join(QStringLiteral(" | ")).toStdString();
}

// Files the login cannot read far enough to check the password: start-up says the file
// is damaged, the login window says it cannot be opened and offers a backup, the backup
// takes the file's place with the damaged file kept beside it, and the login starts over
// on the backup's own password.
TEST_F(StartupRun, AnUnreadableFileReachesTheRestoreFromTheLoginWindow) {
  const QString good = dir.filePath(QStringLiteral("good.db"));
  SeedOptions own;
  own.password = QStringLiteral("abc1");
  testsupport::DatabaseFile(good, own);
  auto fresh = [](const QString& p) { testsupport::DatabaseFile(p); };
  auto bytes = [](const QString& p, const QByteArray& b) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
  };
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
  } cases[] = {
      {"random bytes",
       [&](const QString& p) {
         QByteArray b(64 * 1024, '\0');
         quint32 x = 12345;
         for (char& c : b) c = char((x = x * 1103515245u + 12345u) >> 24);
         bytes(p, b);
       }},
      {"truncated",
       [&](const QString& p) {
         fresh(p);
         QFile f(p);
         ASSERT_TRUE(f.resize(3000));
       }},
      {"broken header",
       [&](const QString& p) {
         fresh(p);
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.write(QByteArray(100, 'x'));
       }},
      {"dropped column",
       [&](const QString& p) {
         fresh(p);
         SQLite::Database(p.toStdString(), SQLite::OPEN_READWRITE).exec("ALTER TABLE jy_sys DROP COLUMN s_setjson");
       }},
      {"empty file", [&](const QString& p) { bytes(p, {}); }},
      {"another program's database",
       [](const QString& p) {
         SQLite::Database(p.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
             .exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("mysys.dll*")}, QDir::Files))
      QFile::remove(dir.filePath(f));
    c.make(db);
    QFile damagedFile(db);
    ASSERT_TRUE(damagedFile.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = damagedFile.readAll();
    damagedFile.close();
    prompt.shown.clear();
    prompt.answers = {true};
    prompt.files = {good};

    const QString restoredSaid = U("数据库还原成功！");
    QStringList typed;
    const int rc = Start(
        [&] {
          // Types the delivered password first; once the backup is in place, its own.
          QTimer typing;
          QObject::connect(&typing, &QTimer::timeout, [&] {
            QWidget* login = TopLevel("Tf_login");
            if (!login) return;
            const bool restored = std::any_of(prompt.shown.begin(), prompt.shown.end(),
                                              [&](const auto& m) { return m.text.startsWith(restoredSaid); });
            const QString pwd = restored ? QStringLiteral("abc1") : QStringLiteral("726");
            if (typed.size() >= 3 || (!typed.isEmpty() && typed.back() == pwd && pwd == QLatin1String("abc1")))
              return;
            typed << pwd;
            login->findChild<QLineEdit*>(QStringLiteral("s_pwd"))->setText(pwd);
            login->findChild<QPushButton*>(QStringLiteral("btn_save"))->click();
          });
          typing.start(10);
          return ShowLogin();
        },
        [&] { return mainShown; });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(mainShown) << prompt.Messages().join(QStringLiteral(" | ")).toStdString();

    // Said: the start-up's word, then the login window's question, in Chinese alone.
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_EQ(prompt.shown[0].text, U(kMsgDbDamaged));
    int offers = 0;
    for (const auto& m : prompt.shown) {
      if (m.kind == QLatin1String("question")) {
        ++offers;
        EXPECT_TRUE(m.text.startsWith(U("数据库文件已损坏，无法打开。\n"))) << m.text.toStdString();
      }
      // No English from the engine; only the kept file's name has Latin letters.
      if (m.kind == QLatin1String("question") || m.kind == QLatin1String("message")) {
        EXPECT_FALSE(m.text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))) &&
                     !m.text.contains(QStringLiteral("mysys.dll")))
            << m.text.toStdString();
      }
    }
    EXPECT_EQ(offers, 1);
    EXPECT_TRUE(typed.contains(QStringLiteral("abc1"))) << "logged in with the backup's own password";

    // The damaged file is kept beside the database, byte for byte.
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("mysys.dll.damaged_*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile k(dir.filePath(kept[0]));
    ASSERT_TRUE(k.open(QIODevice::ReadOnly));
    EXPECT_TRUE(k.readAll() == damagedBytes);
    EXPECT_TRUE(backup::IsSoundDatabaseFile(db));
  }
}

TEST(Startup, ToolkitDialogsSpeakChinese) {
  testsupport::EnsureApp("core_tests");
  ASSERT_TRUE(LoadToolkitTranslations(*QCoreApplication::instance()))
      << "qtbase_zh_CN.qm is missing: the package qt6-translations-l10n is not installed";
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().left(1), QStringLiteral("是"));
}

// The seeded list columns were laid out for the Windows face: at the default text size
// a full date and a full bill number fit their columns, Chinese captions included.
TEST(Startup, SubstitutedFaceFitsTheSeededColumnWidths) {
  testsupport::EnsureApp("core_tests");
  InstallFontSubstitutions();
  const int padding = 8;  // the grid's cell margins
  for (const char* family : {"Segoe UI", "微软雅黑"}) {
    SCOPED_TRACE(family);
    QFont f(QString::fromUtf8(family));
    SetFontHeight(f, 28);
    const QFontMetrics m(f);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("2026-12-31")) + padding, 120);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("CK20261231003")) + padding, 160);
    EXPECT_LE(m.horizontalAdvance(QStringLiteral("客户名称")) + padding, 200);
  }
}

}  // namespace
