// The three password windows driven like a user would, on a delivered database file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app_support.h"
#include "layout_check.h"
#include "core/helpers/helpers.h"
#include "core/login/click_label.h"
#include "core/login/login_logic.h"
#include "core/login/tf_login.h"
#include "core/login/tf_sys_lostx.h"
#include "core/login/tf_sys_pwd.h"
#include "core/settings/delivered_settings.h"
#include "prompt/prompt.h"
#include "core/security/secret_hash.h"
#include "core/startup/startup.h"
#include "core/test_support.h"
#include "core/data/tf_data.h"
#include "core/ui/scaling.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "core/ui/window_context.h"
#include "qt_text.h"

namespace {


// Wraps the shared helper under this suite's name; every test calls it before building any widget,
// so a QApplication exists first.
void EnsureApp() { testsupport::EnsureApp("login_tests"); }

// Each test gets its own temporary folder holding a delivered database file "mysys.dll", a data
// module opened over it and a ScriptedPrompt that records each message instead of showing it.
// TearDown destroys the module, so the next test's CreateDataModule starts from none.
struct WindowFixture : ::testing::Test {
  QTemporaryDir dir;
  ScriptedPrompt prompt;

  void SetUp() override {
    EnsureApp();
    // The file is written before the module is opened on it, with the folder as the module's
    // directory; checkOk is asserted so no test runs on a module that failed to open.
    testsupport::DatabaseFile(dir.filePath(QStringLiteral("mysys.dll")));
    CreateDataModule(dir.filePath(QStringLiteral("mysys.dll")), dir.path());
    ASSERT_TRUE(f_data->checkOk);
  }
  void TearDown() override { DestroyDataModule(); }

  // Each login window gets a key path inside the temporary folder, so nothing written for one test
  // is seen by another.
  QString key() const { return dir.filePath(QStringLiteral("user.key")); }
  void Sql(const std::string& s) { f_data->SQLconn.Exec(s); }
  // Reads one column of the single row s_id = 1. The name is pasted into the SQL text, so only
  // column names written in the tests go here; the row is taken to exist, since executeStep's
  // result is not checked.
  QString Column(const char* col) {
    SQLite::Statement q(f_data->SQLconn.raw(), std::string("SELECT ") + col + " FROM jy_sys WHERE s_id = 1");
    q.executeStep();
    return QString::fromStdString(q.getColumn(0).getString());
  }
  // Clearing first makes each call replace the field's text: typing " 726 " after "725" leaves
  // exactly " 726 ".
  static void Type(QLineEdit* e, const QString& text) {
    e->clear();
    // Qt Test types only ASCII keys; other text is put in as an input method would.
    bool ascii = true;
    // A single character at or above 128 turns the flag false for the whole text.
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii)
      QTest::keyClicks(e, text);
    else
      e->insert(text);
  }
};

// The title is stored encoded under the title key, so the window must decode it to show it. Each
// case pairs a configured font size with the size the window leaves in sysmain->fontsize.
TEST_F(WindowFixture, LoginWindowGeometryFontFitAndBranding) {
  sysmain->titlekey = QStringLiteral("Trvx26");
  const QString title = U("某某商贸 单据管理");
  SQLite::Statement up(f_data->SQLconn.raw(), "UPDATE jy_sys SET s_t = :t WHERE s_id = 1");
  up.bind(":t", EncodeText(title, sysmain->titlekey).toStdString());
  up.exec();

  struct Case {
    int fontsize, expected;
  } cases[] = {{28, 28}, {30, 30}, {31, 27}, {32, 27}, {40, 27}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fontsize);
    sysmain->fontsize = c.fontsize;
    // Reset on each pass so the 1440 x 810 size is checked at the design scale.
    sysmain->bei = 1.0;
    // A new window per case, because the font size is already adjusted once the constructor
    // returns, before show.
    Tf_login w(ProgramContext(), nullptr, key());
    EXPECT_EQ(sysmain->fontsize, c.expected);
    EXPECT_EQ(w.size(), QSize(1440, 810));
    EXPECT_EQ(w.s_pwd->maxLength(), 20);
    EXPECT_EQ(w.s_pwd->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.s_pwd->toolTip(), U("初始默认密码726"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.show();
    EXPECT_EQ(w.title(), title);
    EXPECT_EQ(sysmain->title, title);
    // The delivered file has no support picture: an empty box is never shown.
    w.Label5Click();
    EXPECT_FALSE(w.Image_wx->isVisible());
  }
  // Across all five windows and the picture clicks, nothing was said to the user.
  EXPECT_TRUE(prompt.shown.empty());
}

// A file that lacks a column the login reads cannot be logged into: the window offers
// the restore as it opens, as for any other damaged file, before a password is typed.
// A damaged title gives way to the delivered one.
TEST_F(WindowFixture, AMissingLoginColumnOffersTheRestoreAtOnce) {
  for (const char* column : {"s_pwd", "s_setjson", "s_bakurl"}) {
    SCOPED_TRACE(column);
    // The module on the previous file is closed before the next damaged copy is opened.
    DestroyDataModule();
    const QString path = dir.filePath(QStringLiteral("mysys_%1.dll").arg(QLatin1String(column)));
    testsupport::DatabaseFile(path);
    {
      SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE);
      raw.exec(std::string("ALTER TABLE jy_sys DROP COLUMN ") + column);
    }
    CreateDataModule(path, dir.path());
    // Cleared so that only this pass's messages are counted.
    prompt.shown.clear();
    Tf_login w(ProgramContext(), nullptr, key());
    w.show();
    // The offer arrives after show returns, so events are run until the first message appears,
    // giving up after 100 rounds.
    for (int i = 0; i < 100 && prompt.shown.empty(); ++i) QCoreApplication::processEvents();
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].kind, QStringLiteral("question"));
    // The text starts with the unreadable-file message and a newline, and ends with the restore
    // offer.
    EXPECT_TRUE(prompt.shown[0].text.startsWith(U(login::kMsgDbUnreadable) + '\n')) << prompt.shown[0].text.toStdString();
    EXPECT_TRUE(prompt.shown[0].text.endsWith(U(login::kMsgOfferRestore)));
    EXPECT_TRUE(w.lab_restore->isVisible());
    // The field is still empty, so the offer came before any password could be typed.
    EXPECT_TRUE(w.s_pwd->text().isEmpty());
  }
}

TEST_F(WindowFixture, ADamagedTitleShowsTheDeliveredOne) {
  // 'ZZ00' does not decode to a title under the key; the window shows the delivered title instead,
  // shows no restore link and says nothing.
  Sql("UPDATE jy_sys SET s_t = 'ZZ00' WHERE s_id = 1");
  Tf_login w(ProgramContext(), nullptr, key());
  w.show();
  EXPECT_EQ(w.title(), U(kDeliveredTitle));
  EXPECT_EQ(w.windowTitle(), U(kDeliveredTitle));
  EXPECT_FALSE(w.lab_restore->isVisible());
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(WindowFixture, SupportPictureCoversNoControl) {
  // A 40 x 40 PNG is encoded in memory and stored as a blob in s_wtx, so the support picture
  // exists.
  QImage img(40, 40, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  SQLite::Statement up(f_data->SQLconn.raw(), "UPDATE jy_sys SET s_wtx = ? WHERE s_id = 1");
  up.bind(1, png.constData(), png.size());
  up.exec();

  // At each of three scales the shown picture must not overlap any of the five controls listed
  // below.
  for (double bei : {0.8, 1.0, 1.2}) {
    SCOPED_TRACE(bei);
    sysmain->bei = bei;
    Tf_login w(ProgramContext(), nullptr, key());
    w.show();
    w.Label5Click();
    ASSERT_TRUE(w.Image_wx->isVisible());
    const QRect pic = w.Image_wx->geometry();
    for (QWidget* c : std::initializer_list<QWidget*>{w.s_pwd, w.ck_ispwd, w.btn_save, w.lab_wmima, w.Label5})
      EXPECT_FALSE(pic.intersects(c->geometry())) << c->objectName().toStdString();
    // Clicking the picture hides it again.
    w.Image_wxClick();
    EXPECT_FALSE(w.Image_wx->isVisible());
  }
}

TEST_F(WindowFixture, AtTheLargestTextTheLoginStaysInsideACommonScreen) {
  // At 1.2 the window is 1728 px wide: more than a 1600 x 1000 screen.
  sysmain->bei = 1.2;
  Tf_login w(ProgramContext(), nullptr, key());
  const QRect screen(0, 0, 1600, 1000);
  // An explicit screen rectangle keeps the check independent of the real screen the tests run on.
  w.PlaceOnScreen(screen);
  // Activating the layout gives the child widgets their final geometry before it is checked.
  w.layout()->activate();
  EXPECT_TRUE(screen.contains(w.geometry())) << w.x() << "," << w.y() << " " << w.width() << "x" << w.height();
  // The password column still lies whole inside the narrower window.
  const QStringList faults = layoutcheck::CaptionFaults(w.body());
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
  // Placing it again (the window is shown once more) changes nothing.
  const QRect placed = w.geometry();
  const QRect pwd = w.s_pwd->geometry();
  w.PlaceOnScreen(screen);
  EXPECT_EQ(w.geometry(), placed);
  EXPECT_EQ(w.s_pwd->geometry(), pwd);
}

TEST_F(WindowFixture, LoginByKeyboardAndRememberedPassword) {
  {
    Tf_login w(ProgramContext(), nullptr, key());
    w.show();
    EXPECT_TRUE(w.s_pwd->text().isEmpty());
    EXPECT_FALSE(w.ck_ispwd->isChecked());

    // An empty field gives only the enter-password message.
    QTest::mouseClick(w.btn_save, Qt::LeftButton);
    EXPECT_EQ(prompt.Messages(), QStringList{U(login::kMsgEnterPassword)});
    // "725" is one off the default "726": the wrong-password message follows and the dialog is not
    // accepted.
    Type(w.s_pwd, QStringLiteral("725"));
    QTest::keyClick(w.s_pwd, Qt::Key_Return);
    EXPECT_EQ(prompt.Messages().last(), U(login::kMsgWrongPassword));
    EXPECT_EQ(w.result(), QDialog::Rejected);

    prompt.shown.clear();
    // Spaces around the password are dropped: " 726 " logs in and "726" is what is stored.
    Type(w.s_pwd, QStringLiteral(" 726 "));
    // The box is ticked before Enter so that accepting writes the remembered flag.
    w.ck_ispwd->setChecked(true);
    QTest::keyClick(w.s_pwd, Qt::Key_Return);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.shown.empty()) << "Enter logs in without a message";
    EXPECT_EQ(sysmain->pwd, QStringLiteral("726"));
  }
  EXPECT_TRUE(setini->ReadBool(QStringLiteral("login"), QStringLiteral("ispwd"), false));

  // The next start fills in the remembered password and ticks the box.
  Tf_login again(ProgramContext(), nullptr, key());
  again.show();
  // A second window on the same settings fills the remembered password and ticks the box.
  EXPECT_EQ(again.s_pwd->text(), QStringLiteral("726"));
  EXPECT_TRUE(again.ck_ispwd->isChecked());
}

TEST_F(WindowFixture, DamagedSettingsTextsAreNamedOnceAndTheLoginGoesOn) {
  // s_mobck is cut to its first 40 characters and s_setjson becomes 80 opening brackets, so
  // neither text can be read.
  Sql("UPDATE jy_sys SET s_mobck = substr(s_mobck, 1, 40), s_setjson = '" + std::string(80, '[') + "'");
  Tf_login w(ProgramContext(), nullptr, key());
  w.show();
  Type(w.s_pwd, QStringLiteral("726"));
  QTest::keyClick(w.s_pwd, Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // One warning names both damaged texts, field settings first, then the print template.
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Warning);
  EXPECT_EQ(prompt.shown[0].text,
            login::DamagedSettingsNotice({U("字段配置（s_setjson）"), U("出库单打印模板（s_mobck）")}));
  ASSERT_TRUE(sysmain->setjson.has_value());
  // Each damaged text is replaced by its delivered default, while the untouched s_mobrk is still
  // loaded.
  EXPECT_EQ(*sysmain->setjson, *DeliveredSettings("s_setjson")) << "the run goes on with the delivered texts";
  ASSERT_TRUE(sysmain->mobck.has_value());
  EXPECT_EQ(*sysmain->mobck, *DeliveredSettings("s_mobck"));
  EXPECT_TRUE(sysmain->mobrk.has_value());
}

TEST_F(WindowFixture, StartupHookRunsTheLogin) {
  // The hook runs the dialog in its own modal loop, so each action is queued with singleShot(0) to
  // run inside that loop.
  RegisterLoginWindow();
  ASSERT_TRUE(static_cast<bool>(startupWindows().showLogin));
  // Close the dialog from inside its modal loop: the program then ends.
  QTimer::singleShot(0, [] {
    // The hook builds its window itself, so it is found among the top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<Tf_login*>(w)) l->fcloseClick();
  });
  // Closing the window makes the hook return false.
  EXPECT_FALSE(startupWindows().showLogin());

  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* l = qobject_cast<Tf_login*>(w)) {
        // A correct password and the save button make it return true.
        l->s_pwd->setText(QStringLiteral("726"));
        l->btn_saveClick();
      }
  });
  EXPECT_TRUE(startupWindows().showLogin());
  // Cleared so later tests never run a login.
  startupWindows().showLogin = nullptr;
}

TEST_F(WindowFixture, PasswordChangeWindowFlow) {
  sysmain->bei = 1.0;
  // The window works in two stages: the old password in group_yanzheng, then the new password and
  // questions in group_edit.
  TF_sys_pwd w(ProgramContext());
  EXPECT_EQ(w.size(), QSize(861, 532));
  EXPECT_EQ(w.windowTitle(), U("管理员密码和密保邮箱修改"));
  EXPECT_EQ(w.title(), U("管理员密码和密保修改"));
  w.show();
  EXPECT_TRUE(w.group_yanzheng->isVisible());
  EXPECT_FALSE(w.group_edit->isVisible());

  // "000" is not the default password, so the edit stage stays hidden.
  Type(w.edt_sys_pwdold, QStringLiteral("000"));
  QTest::mouseClick(w.btn_ok2, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgOldWrong));
  EXPECT_FALSE(w.group_edit->isVisible());

  Type(w.edt_sys_pwdold, QStringLiteral("726"));
  // Enter in the old-password field does what btn_ok2 does.
  QTest::keyClick(w.edt_sys_pwdold, Qt::Key_Return);
  EXPECT_FALSE(w.group_yanzheng->isVisible());
  EXPECT_TRUE(w.group_edit->isVisible());

  Type(w.edt_sys_pwd1, QStringLiteral("newpass"));
  Type(w.edt_sys_pwd2, QStringLiteral("newpasz"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgNewDiffer));

  Type(w.edt_sys_pwd2, QStringLiteral("newpass"));
  // With only the second question and answer filled, saving is refused: the first pair is
  // required.
  Type(w.s_wt2, U("宠物"));
  Type(w.s_da2, U("猫"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgNeedQuestion));

  Type(w.s_wt1, U("城市"));
  Type(w.s_da1, U("上海"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgChangeOk));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // After a successful save the answer field is emptied.
  EXPECT_TRUE(w.s_da1->text().isEmpty());
  EXPECT_EQ(sysmain->pwd, QStringLiteral("newpass"));
  // The database keeps hashes: the stored password and second answer are checked through
  // secret_hash::Verify, not compared as text.
  EXPECT_TRUE(secret_hash::Verify(Column("s_pwd"), QStringLiteral("newpass")));
  EXPECT_TRUE(secret_hash::Verify(Column("s_da2"), U("猫")));
}

// Only the second question is set, with its answer hashed as the program stores it.
TEST_F(WindowFixture, RecoveryWindowWithOnlyTheSecondQuestion) {
  SQLite::Statement up(f_data->SQLconn.raw(), "UPDATE jy_sys SET s_wt2 = :q, s_da2 = :h WHERE s_id = 1");
  up.bind(":q", U("母校").toStdString());
  up.bind(":h", secret_hash::Hash(U("一中")).toStdString());
  up.exec();

  sysmain->bei = 1.0;
  TF_sys_lostx w(ProgramContext());
  EXPECT_EQ(w.size(), QSize(861, 547));
  EXPECT_EQ(w.windowTitle(), U("找回管理员密码"));
  EXPECT_EQ(w.title(), U("管理密码重置"));
  // The note's font is 2 px smaller than the question label's.
  EXPECT_EQ(FontPixelHeight(w.lab_note), FontPixelHeight(w.lab_wenti) - 2);
  w.show();
  // The list holds only questions that were set: one here.
  ASSERT_EQ(w.Com_wenti->count(), 1);
  EXPECT_EQ(w.Com_wenti->currentText(), U("母校"));
  EXPECT_EQ(w.edt_daan->placeholderText(), U("请输入密码提示答案"));

  Type(w.edt_daan, U("二中"));
  Type(w.s_pwd, QStringLiteral("abc"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgAnswerWrong));

  // The answer is accepted with its spaces dropped, but the two-letter password "ab" is refused
  // while "abc" is accepted below.
  Type(w.edt_daan, U(" 一中 "));
  Type(w.s_pwd, QStringLiteral("ab"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgResetTooShort));
  EXPECT_NE(w.result(), QDialog::Accepted);

  Type(w.s_pwd, QStringLiteral("abc"));
  QTest::mouseClick(w.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgResetOk));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_TRUE(secret_hash::Verify(Column("s_pwd"), QStringLiteral("abc")));
}

// On a database where no security question was ever set, "忘记密码？" says that the
// password cannot be recovered this way and what helps instead; it opens no window with
// an empty list. The recovery window, opened all the same, says the same on "确定".
TEST_F(WindowFixture, ForgottenPasswordWithoutAnyQuestionSaysWhatHelps) {
  sysmain->bei = 1.0;
  Tf_login w(ProgramContext(), nullptr, key());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A recovery window that opens anyway is recorded and closed, so the test goes on.
  QStringList opened;
  // A modal window would block the click below; this timer checks every 5 ms for a recovery
  // window, records its question count and rejects it.
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<TF_sys_lostx*>(QApplication::activeModalWidget())) {
      opened << QString::number(d->Com_wenti->count());
      d->reject();
    }
  });
  closer.start();
  // The click on "忘记密码？" runs while the timer is active.
  QTest::mouseClick(w.lab_wmima, Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty()) << "a recovery window opened with " << opened.join(u',').toStdString() << " questions";
  const QStringList said = prompt.Messages();
  ASSERT_EQ(said.size(), 1);
  EXPECT_EQ(said[0], U(login::kMsgNoQuestionSet));
  EXPECT_TRUE(said[0].contains(U("尚未设置密保问题")));
  EXPECT_TRUE(said[0].contains(U("管理员")));
  EXPECT_TRUE(said[0].contains(U("备份")));

  // Built directly, the window has an empty question list and "确定" gives the same message without
  // accepting.
  TF_sys_lostx recovery(ProgramContext());
  recovery.show();
  ASSERT_EQ(recovery.Com_wenti->count(), 0);
  QTest::mouseClick(recovery.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgNoQuestionSet));
  EXPECT_NE(recovery.result(), QDialog::Accepted);

  // Once a question is set the window opens as before.
  Sql("UPDATE jy_sys SET s_wt1 = 'pet' WHERE s_id = 1");
  prompt.shown.clear();
  QTest::mouseClick(w.lab_wmima, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("1")});
  EXPECT_TRUE(prompt.shown.empty());
}

// The windows work on the context they are handed: no data module exists here.
TEST(LoginWindowsOnTheirContext, PasswordChangeAndRecoveryWithoutTheDataModule) {
  // No fixture: the context is built from an in-memory database, its own Tsysmain and an INI file
  // in a temporary folder, with the global data module absent.
  EnsureApp();
  ScriptedPrompt prompt;
  QTemporaryDir dir;
  ASSERT_EQ(f_data, nullptr);
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  IniFile ini(dir.filePath(QStringLiteral("Tarvexset.ini")));
  const WindowContext ctx{*db, settings, &ini, nullptr, {}};

  TF_sys_pwd change(ctx);
  change.show();
  // The in-memory database also starts with "726" as the password.
  WindowFixture::Type(change.edt_sys_pwdold, QStringLiteral("726"));
  QTest::mouseClick(change.btn_ok2, Qt::LeftButton);
  ASSERT_TRUE(change.group_edit->isVisible()) << prompt.Messages().join(u'|').toStdString();
  WindowFixture::Type(change.edt_sys_pwd1, QStringLiteral("abcd"));
  WindowFixture::Type(change.edt_sys_pwd2, QStringLiteral("abcd"));
  WindowFixture::Type(change.s_wt1, U("城市"));
  WindowFixture::Type(change.s_da1, U("上海"));
  QTest::mouseClick(change.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgChangeOk));
  // The new password lands in the settings object handed in through the context.
  EXPECT_EQ(settings.pwd, QStringLiteral("abcd"));

  TF_sys_lostx recovery(ctx);
  recovery.show();
  // The recovery window sees the question just saved through the same database.
  ASSERT_EQ(recovery.Com_wenti->count(), 1);
  WindowFixture::Type(recovery.edt_daan, U("上海"));
  WindowFixture::Type(recovery.s_pwd, QStringLiteral("xyz"));
  QTest::mouseClick(recovery.btn_ok1, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgResetOk));
  // The reset password is read straight from the handed database, not through any global.
  SQLite::Statement q(db->raw(), "SELECT s_pwd FROM jy_sys WHERE s_id = 1");
  ASSERT_TRUE(q.executeStep());
  EXPECT_TRUE(secret_hash::Verify(QString::fromStdString(q.getColumn(0).getString()), QStringLiteral("xyz")));
}

TEST(LoginWindowsOnTheirContext, PasswordWindowsTakeEnterAsTheirButton) {
  EnsureApp();
  ScriptedPrompt prompt;
  QTemporaryDir dir;
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  IniFile ini(dir.filePath(QStringLiteral("Tarvexset.ini")));
  const WindowContext ctx{*db, settings, &ini, nullptr, {}};
  // Keys go where the shown window puts the focus, as the user types them.
  auto typeAndEnter = [](QWidget& window, const QString& text) {
    QWidget* at = QApplication::focusWidget();
    ASSERT_TRUE(at && at->window() == &window);
    QTest::keyClicks(at, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };

  TF_sys_pwd change(ctx);
  change.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&change));
  // On show the focus is already in the old-password field.
  ASSERT_EQ(QApplication::focusWidget(), change.edt_sys_pwdold);
  typeAndEnter(change, QStringLiteral("726"));
  EXPECT_TRUE(change.group_edit->isVisible()) << prompt.Messages().join(u'|').toStdString();
  // The Enter that passes the check shows no message at all.
  EXPECT_TRUE(prompt.Messages().isEmpty());
  WindowFixture::Type(change.edt_sys_pwd1, QStringLiteral("abcd"));
  WindowFixture::Type(change.edt_sys_pwd2, QStringLiteral("abcd"));
  WindowFixture::Type(change.s_wt1, U("城市"));
  WindowFixture::Type(change.s_da1, U("上海"));
  QTest::mouseClick(change.btn_ok1, Qt::LeftButton);
  ASSERT_EQ(prompt.Messages().last(), U(login::kMsgChangeOk));

  TF_sys_lostx recovery(ctx);
  recovery.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&recovery));
  WindowFixture::Type(recovery.edt_daan, U("上海"));
  // The focus is moved by hand to the new-password field, so Enter is pressed there.
  recovery.s_pwd->setFocus();
  typeAndEnter(recovery, QStringLiteral("xyz"));
  EXPECT_EQ(prompt.Messages().last(), U(login::kMsgResetOk));
  EXPECT_EQ(recovery.result(), QDialog::Accepted);
}

}  // namespace

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison fails visibly rather than
// matching an empty file.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Truncate replaces any earlier contents completely.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

// The login window on a file it cannot read: the offer comes once the window stands; a
// backup that is itself damaged is refused and leaves every file as it was, and the way
// to a backup stays on the window until a sound one is in place.
TEST_F(WindowFixture, ADamagedBackupIsRefusedAndASoundOneTakesThePlaceOfTheUnreadableFile) {
  // The module on the delivered file is closed before that file is overwritten.
  DestroyDataModule();
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  // The bad backup starts with the 16-byte SQLite header and then has 8192 filler bytes, so it is
  // refused though it begins like a database; the main file has no header at all.
  const QByteArray garbage = QByteArray("SQLite format 3", 16) + QByteArray(8192, '\x5a');
  WriteAll(path, QByteArray(8192, '\x33'));
  const QString bad = dir.filePath(QStringLiteral("bad.db"));
  WriteAll(bad, garbage);
  const QString good = dir.filePath(QStringLiteral("good.db"));
  // The good backup has its own password "abc1", so a later login shows which file is in use.
  SeedOptions own;
  own.password = QStringLiteral("abc1");
  testsupport::DatabaseFile(good, own);
  CreateDataModule(path, dir.path());
  // The file's bytes and the folder's listing are kept to show that a refused restore changes
  // neither.
  const QByteArray before = ReadAll(path);
  const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

  // The offer is answered yes and the damaged backup is the file chosen.
  prompt.answers = {true};
  prompt.files = {bad};
  Tf_login w(ProgramContext(), nullptr, key());
  w.show();
  for (int i = 0; i < 100 && prompt.shown.empty(); ++i) QCoreApplication::processEvents();
  const QStringList said = prompt.Messages();
  // Two messages: the offer, then the failure shown with the error icon.
  ASSERT_EQ(said.size(), 2) << said.join(QStringLiteral(" | ")).toStdString();
  EXPECT_EQ(said[0], U("数据库文件已损坏，无法打开。\n该文件不是数据库文件，或数据库文件已损坏，请还原备份文件。\n\n") +
                         U(login::kMsgOfferRestore));
  EXPECT_TRUE(said[1].startsWith(U("数据库还原失败！")));
  EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
  EXPECT_EQ(ReadAll(path), before) << "the damaged file stays in place";
  EXPECT_EQ(ReadAll(bad), garbage);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), filesBefore) << "no file was added or taken away";
  EXPECT_TRUE(w.lab_restore->isVisible());

  // Nothing opens without a password that checks out.
  Type(w.s_pwd, QStringLiteral("726"));
  QTest::keyClick(w.s_pwd, Qt::Key_Return);
  EXPECT_NE(w.result(), QDialog::Accepted);

  prompt.shown.clear();
  prompt.answers.clear();
  prompt.files = {good};
  // The restore link is used again, now choosing the sound backup.
  w.lab_restoreClick();
  ASSERT_EQ(prompt.Messages().size(), 1);
  EXPECT_TRUE(prompt.Messages()[0].startsWith(U("数据库还原成功！\n损坏的数据库文件已保留为："))) << prompt.Messages()[0].toStdString();
  EXPECT_FALSE(w.lab_restore->isVisible());
  EXPECT_TRUE(w.s_pwd->text().isEmpty());
  // The damaged file is kept under a name starting "mysys.dll.damaged_" with its bytes unchanged.
  const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("mysys.dll.damaged_*")}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadAll(dir.filePath(kept[0])), before);

  Type(w.s_pwd, QStringLiteral("726"));
  QTest::keyClick(w.s_pwd, Qt::Key_Return);
  // "726" is now wrong and "abc1" logs in, so the backup took the file's place.
  EXPECT_EQ(prompt.Messages().back(), U(login::kMsgWrongPassword)) << "the backup keeps its own password";
  Type(w.s_pwd, QStringLiteral("abc1"));
  QTest::keyClick(w.s_pwd, Qt::Key_Return);
  EXPECT_EQ(w.result(), QDialog::Accepted);
}
