// The main window's page host, module codes, size commands and close path.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <stdexcept>

#include "../core/test_support.h"
#include "app_support.h"
#include "layout_check.h"
#include "core/settings/inifile.h"
#include "core/main/calculator_dialog.h"
#include "core/main/main_hooks.h"
#include "core/main/tf_main.h"
#include "core/main/tf_welcom.h"
#include "core/upgrade/tf_up.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "core/ui/window_context.h"
#include "core/data/tf_data.h"

namespace {

// Returns the shared application, created on first use under this suite's name.
QApplication* App() { return testsupport::EnsureApp("main_tests"); }

// A page that switches to another page from its own handler and then still uses
// itself; it must not be deleted under its own feet.
class SwitchingPage : public QWidget {
 public:
  explicit SwitchingPage(Navigator* nav) : nav_(nav) {}
  bool survived = false;
  // OpenPage replaces this page as the current one, then the method still touches this; the test
  // checks the page lives until deferred deletes run.
  void SwitchAway() {
    nav_->OpenPage(QStringLiteral("Tf_kucun"), QStringLiteral("库存统计"));
    setObjectName(QStringLiteral("still-alive"));  // touches this after the switch
    survived = true;
  }

 private:
  // Not owned; the page only calls through it.
  Navigator* nav_;
};

// Each test gets a main window over an in-memory database, its own settings and INI file. The page
// table holds stub builders that count their builds in built, plus the real welcome page.
struct MainWindowTest : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  // The window's own settings and INI file; the program's globals stay unset, so the
  // window works from its context alone.
  Tsysmain settings;
  std::unique_ptr<IniFile> ini;
  ScriptedPrompt prompt;
  std::unique_ptr<TF_main> w;
  std::map<QString, int> built;

  void SetUp() override {
    App();
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    // The settings are filled from the new, empty INI file before the window reads them.
    LoadStartSettings(settings, *ini);
    // The global module code starts empty in each test.
    xmodule.clear();
    auto& pages = mainHooks().pages;
    pages.clear();
    for (const char* name : {"TF_company", "TF_spbase", "Tf_rklistf", "Tf_cklistf", "Tf_kucun", "Tf_jzbmain",
                             "Tf_cklists", "Tf_rklists", "Tf_cktongji", "Tf_rktongji"}) {
      const QString n = QString::fromLatin1(name);
      // Each stub records its build and returns a plain widget named after its class, which
      // CurrentPageClass reports.
      pages[n] = [this, n](const WindowContext&) {
        ++built[n];
        auto* p = new QWidget();
        p->setObjectName(n);
        return p;
      };
    }
    pages[QStringLiteral("TF_welcom")] = [](const WindowContext& ctx) { return new TF_welcom(ctx); };
    // The window is built after the page table is filled.
    w = std::make_unique<TF_main>(Ctx());
  }
  WindowContext Ctx() { return WindowContext{*db, settings, ini.get(), nullptr, {}}; }
  void TearDown() override {
    // The window goes before the hooks are reset to their defaults.
    w.reset();
    mainHooks() = MainHooks();
  }
};

// Each case calls a button with a given module code set beforehand, then checks the new code, the
// page class and the caption. The same button can open different pages: btn_cklistsClick opens
// Tf_rklists under "rk" but Tf_cklists under "jzb".
TEST_F(MainWindowTest, ButtonsSetTheModuleAndOpenTheirPages) {
  const struct {
    void (TF_main::*click)();
    const char* before;
    const char* module;
    const char* page;
    const char* caption;
  } cases[] = {
      {&TF_main::Lab_shoujiClick, "", "ck", "TF_company", "客户资料管理"},
      {&TF_main::JvXPBar6Items3Click, "ck", "rk", "TF_company", "供应商资料管理"},
      {&TF_main::JvXPBar6Items4Click, "jzb", "jzb", "TF_spbase", "商品资料管理"},
      {&TF_main::btn_rklistfClick, "ck", "rk", "Tf_rklistf", "入库单查询"},
      {&TF_main::btn_cklistfClick, "rk", "ck", "Tf_cklistf", "出库单查询"},
      {&TF_main::btn_kucunClick, "rk", "rk", "Tf_kucun", "库存统计"},
      {&TF_main::btn_kucun1Click, "ck", "jzb", "Tf_jzbmain", "记账本"},
      {&TF_main::btn_cklistsClick, "rk", "rk", "Tf_rklists", "入库明细查询"},
      {&TF_main::btn_cklistsClick, "jzb", "ck", "Tf_cklists", "出库明细查询"},
      {&TF_main::btn_rklistsClick, "rk", "rk", "Tf_rktongji", "入库统计汇总对账"},
      {&TF_main::btn_rklistsClick, "", "ck", "Tf_cktongji", "出库统计汇总对账"},
      {&TF_main::btn_indexClick, "rk", "rk", "TF_welcom", "我的主页"},
  };
  for (const auto& c : cases) {
    xmodule = QString::fromUtf8(c.before);
    (w.get()->*c.click)();
    EXPECT_EQ(xmodule, QString::fromUtf8(c.module)) << c.caption;
    EXPECT_EQ(w->CurrentPageClass(), QString::fromLatin1(c.page)) << c.caption;
    EXPECT_EQ(w->lab_title->text(), QString::fromUtf8(c.caption));
  }
}

TEST_F(MainWindowTest, SameClassAndCaptionReusesOtherCaptionReplaces) {
  w->btn_kucun1Click();
  QPointer<QWidget> first = w->CurrentPage();
  w->btn_kucun1Click();
  EXPECT_EQ(w->CurrentPage(), first.data());
  // The second click reuses the page with the same class and caption, so the stub was built once.
  EXPECT_EQ(built[QStringLiteral("Tf_jzbmain")], 1);

  w->btn_indexClick();
  QPointer<QWidget> home = w->CurrentPage();
  w->resize(640, 480);  // small enough to enlarge on the test screen
  // Enlarging moves the factor from 1.0 to 1.1 and reopens the welcome page under "欢迎页" instead of
  // "我的主页", so a new page replaces it.
  w->pop_daClick();  // rescale reopens the welcome page under another caption
  EXPECT_NEAR(settings.bei, 1.1, 1e-9);
  EXPECT_EQ(w->CurrentCaption(), QStringLiteral("欢迎页"));
  EXPECT_NE(w->CurrentPage(), home.data());
  // Replaced pages go through deferred deletion, so posted deletes are run before checking that
  // both are gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(home.isNull());
  EXPECT_TRUE(first.isNull());
}

TEST_F(MainWindowTest, IsTheProgramNavigatorAndPagesOpenPagesThroughIt) {
  Navigator* handed = nullptr;
  // This builder records the navigator the window puts in the page's context.
  mainHooks().pages[QStringLiteral("Tf_kucun")] = [&](const WindowContext& ctx) {
    handed = ctx.navigator;
    return new QWidget();
  };
  ASSERT_EQ(ProgramNavigator(), static_cast<Navigator*>(w.get()));
  w->btn_kucunClick();
  EXPECT_EQ(handed, static_cast<Navigator*>(w.get()));
  // A page's link sets the module code the main window's button would have set.
  xmodule = QStringLiteral("jzb");
  ProgramNavigator()->OpenPage(QStringLiteral("Tf_cklists"), QStringLiteral("出库明细查询"));
  EXPECT_EQ(xmodule, QStringLiteral("ck"));
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("Tf_cklists"));
  ProgramNavigator()->OpenPage(QStringLiteral("TF_company"), QStringLiteral("供应商资料管理"));
  EXPECT_EQ(xmodule, QStringLiteral("rk"));
  // Destroying the window clears the program navigator.
  w.reset();
  EXPECT_EQ(ProgramNavigator(), nullptr);
}

TEST_F(MainWindowTest, APageThatCannotBeBuiltOrIsMissingIsReportedAndTheCurrentPageStays) {
  // A builder that throws stands for a page that cannot be built.
  mainHooks().pages[QStringLiteral("Tf_kucun")] = [](const WindowContext&) -> QWidget* {
    throw std::runtime_error("库存数据损坏");
  };
  w->btn_rklistfClick();
  QPointer<QWidget> list = w->CurrentPage();
  w->btn_kucunClick();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("打开页面失败：库存数据损坏")});
  // Deferred deletes are run so a page wrongly scheduled for deletion would already be gone.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(list.isNull());
  EXPECT_EQ(w->CurrentPage(), list.data());
  EXPECT_EQ(list->parentWidget(), w->PageHost());
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("Tf_rklistf"));
  EXPECT_EQ(w->lab_title->text(), QStringLiteral("入库单查询"));
  // The right panel for the list page also stays as it was.
  EXPECT_FALSE(w->pnl_rightku->isHidden());

  // A name the table does not hold says so and keeps the page too.
  mainHooks().pages.erase(QStringLiteral("Tf_kucun"));
  prompt.shown.clear();
  w->btn_kucunClick();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("打开页面失败：没有页面 Tf_kucun")});
  EXPECT_EQ(w->CurrentPage(), list.data());
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("Tf_rklistf"));

  mainHooks().pages[QStringLiteral("Tf_kucun")] = [](const WindowContext&) { return new QWidget(); };
  w->btn_kucunClick();  // built once it can be
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("Tf_kucun"));
  EXPECT_EQ(w->lab_title->text(), QStringLiteral("库存统计"));
}

TEST_F(MainWindowTest, TheLitMenuItemIsThePageShownOrNone) {
  int backups = 0;
  // The backup dialog only counts, and the upgrade hook does nothing, so neither blocks the test.
  mainHooks().showBackup = [&backups](const WindowContext&) { ++backups; };
  mainHooks().showUpgrade = [](int) {};
  w->show();
  const QStringList items{"客户资料", "供应商资料", "商品资料", "备份与还原", "软件升级"};
  // Builds a step that finds a bar button by its object name, "bar_item_" plus its text, and
  // clicks it.
  auto click = [this](const char* item) {
    return [this, item] {
      auto* b = w->findChild<QPushButton*>(QStringLiteral("bar_item_") + QString::fromUtf8(item));
      ASSERT_NE(b, nullptr);
      QTest::mouseClick(b, Qt::LeftButton);
    };
  };
  // Replaces the product page's builder with one that throws.
  auto breakProducts = [] {
    mainHooks().pages[QStringLiteral("TF_spbase")] = [](const WindowContext&) -> QWidget* {
      throw std::runtime_error("坏了");
    };
  };
  const struct {
    const char* what;
    std::function<void()> act;
    // The item expected checked after the step; an empty text means none.
    const char* lit;  // "" : none
  } steps[] = {
      {"商品资料 opens its page", click("商品资料"), "商品资料"},
      {"入库单 from the shortcuts", [this] { w->btn_rklistfClick(); }, ""},
      {"客户资料", click("客户资料"), "客户资料"},
      {"备份与还原 only shows a dialog over the page", click("备份与还原"), "客户资料"},
      {"软件升级 the same", click("软件升级"), "客户资料"},
      {"供应商资料 shares the page class", click("供应商资料"), "供应商资料"},
      {"客户资料 again", click("客户资料"), "客户资料"},
      {"the home page", [this] { w->btn_indexClick(); }, ""},
      {"商品资料", click("商品资料"), "商品资料"},
      {"商品资料 again keeps it", click("商品资料"), "商品资料"},
      {"记账本", [this] { w->btn_kucun1Click(); }, ""},
      {"a 商品资料 page that cannot be built", [&] { breakProducts(); click("商品资料")(); }, ""},
  };
  // After each step exactly the named item is checked; dialogs leave the mark as it was and
  // shortcut buttons clear it.
  for (const auto& step : steps) {
    step.act();
    for (const QString& item : items) {
      auto* b = w->findChild<QPushButton*>(QStringLiteral("bar_item_") + item);
      EXPECT_EQ(b->isChecked(), item == QString::fromUtf8(step.lit)) << step.what << ": " << item.toStdString();
    }
  }
  // The backup item showed its dialog once.
  EXPECT_EQ(backups, 1);
}

TEST_F(MainWindowTest, SizeGripStopsAtTheMinimumSize) {
  auto* grip = w->findChild<QLabel*>(QStringLiteral("Image4"));
  ASSERT_NE(grip, nullptr);
  // Press at from, move to to with the left button held, release.
  auto drag = [grip](QPoint from, QPoint to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, grip->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grip, &press);
    QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grip, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, grip->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(grip, &release);
  };
  w->resize(1440, 854);
  // 1440 x 854 moved by -300, -200 would give 1140 x 654; the window stops at 1366 x 768.
  drag({5, 5}, {-295, -195});
  EXPECT_EQ(w->size(), QSize(1366, 768));
  // From the minimum, a move of +20, +10 gives 1386 x 778.
  drag({5, 5}, {25, 15});
  EXPECT_EQ(w->size(), QSize(1386, 778));
  // A window restored to a small screen's size is not pushed beyond it, only kept.
  w->resize(1000, 700);
  // A window already below the minimum is neither shrunk further nor pushed up to it.
  drag({5, 5}, {-95, -95});
  EXPECT_EQ(w->size(), QSize(1000, 700));
}

TEST_F(MainWindowTest, SizeAndTextCommandsRebuildTheWelcomePageAtTheNewSettings) {
  // Twice each: the second command finds the welcome page already under "欢迎页".
  for (void (TF_main::*command)() : {&TF_main::SpeedButton5Click, &TF_main::SpeedButton5Click,
                                     &TF_main::pop_xiaoClick, &TF_main::pop_xiaoClick}) {
    // The page before each command must be replaced by a newly built welcome page.
    QPointer<QWidget> before = w->CurrentPage();
    (w.get()->*command)();
    ASSERT_EQ(w->CurrentPageClass(), QStringLiteral("TF_welcom"));
    EXPECT_EQ(w->CurrentCaption(), QStringLiteral("欢迎页"));
    EXPECT_NE(w->CurrentPage(), before.data());
    // A welcome page built now on the window's context gives the font the rebuilt page must have.
    TF_welcom fresh(w->Context());
    EXPECT_EQ(FontPixelHeight(w->CurrentPage()), FontPixelHeight(&fresh));
    EXPECT_EQ(w->CurrentPage()->font().pixelSize(), fresh.font().pixelSize());
  }
  // The final font height is the one ScaledFontHeight gives for the final font size and factor.
  EXPECT_EQ(FontPixelHeight(w->CurrentPage()), ScaledFontHeight(settings.fontsize, settings.bei));
}

TEST_F(MainWindowTest, PageSwitchingFromItsOwnHandlerIsReleasedAfterwards) {
  QPointer<SwitchingPage> page;
  // The assignment keeps the new page in the guarded pointer and returns it to OpenPage.
  w->OpenPage(QStringLiteral("SwitchingPage"), QStringLiteral("x"),
              [&] { return page = new SwitchingPage(ProgramNavigator()); });
  page->SwitchAway();
  ASSERT_FALSE(page.isNull()) << "released while its handler still ran";
  EXPECT_TRUE(page->survived);
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("Tf_kucun"));
  // The switched-away page goes only once deferred deletes run.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.isNull());
}

TEST_F(MainWindowTest, ListCaptionsSwitchTheRightPanel) {
  w->btn_rklistfClick();
  // Opening a list page shows pnl_rightku and names its buttons for incoming goods; the outgoing
  // list renames them, and the stock page goes back to pnl_rightdef.
  EXPECT_FALSE(w->pnl_rightku->isHidden());
  EXPECT_TRUE(w->pnl_rightdef->isHidden());
  EXPECT_EQ(w->btn_cklists->text(), QStringLiteral("入库明细对账查询>"));
  EXPECT_EQ(w->btn_rklists->text(), QStringLiteral("入库统计汇总查询>"));
  w->btn_cklistfClick();
  EXPECT_EQ(w->btn_cklists->text(), QStringLiteral("出库明细对账查询>"));
  w->btn_kucunClick();
  EXPECT_TRUE(w->pnl_rightku->isHidden());
  EXPECT_FALSE(w->pnl_rightdef->isHidden());
  EXPECT_TRUE(w->btn_ckrkadd->isHidden());
}

TEST_F(MainWindowTest, ShrinkStopsBelowSixTenthsAndWritesTheFactor) {
  int shrinks = 0;
  // The cap of 10 ends the loop if the refusal never comes.
  while (prompt.Count(QStringLiteral("不能再小了，再小就看不见了")) == 0 && shrinks < 10) {
    w->pop_xiaoClick();
    ++shrinks;
  }
  // Each step lowers the factor by 0.1 from 1.0; the sixth step is refused, leaving 0.5.
  EXPECT_EQ(shrinks, 6);  // 0.9 0.8 0.7 0.6 0.5, then refused
  EXPECT_NEAR(settings.bei, 0.5, 1e-9);
  EXPECT_EQ(ini->ReadString(QStringLiteral("myset"), QStringLiteral("bei")), QStringLiteral("0.5"));
}

TEST_F(MainWindowTest, EnlargeRefusedWhenTheWindowWouldNotFit) {
  const QRect area = w->screen()->availableGeometry();
  // A window already as wide as the available area leaves no room to grow, so the factor stays 1.0
  // and nothing is written to the INI file.
  w->resize(area.width(), 600);  // already as wide as the screen
  w->pop_daClick();
  EXPECT_DOUBLE_EQ(settings.bei, 1.0);
  EXPECT_FALSE(ini->ValueExists(QStringLiteral("myset"), QStringLiteral("bei")));
}

TEST_F(MainWindowTest, CloseGoesThroughTheBackupUnlessUpgrading) {
  int backups = 0;
  bool allow = false;
  // The hook counts calls and returns allow, which decides whether the window may close.
  mainHooks().autoBackupOnExit = [&](const WindowContext& ctx) {
    EXPECT_EQ(&ctx.settings, &settings) << "the backup works on the window's own settings";
    ++backups;
    return allow;
  };
  w->show();
  w->close();  // as the window manager would ask
  // Events are run so the close request is fully handled.
  QApplication::processEvents();
  EXPECT_EQ(backups, 1);
  // The backup hook returned false, so the window stays open.
  EXPECT_TRUE(w->isVisible());
  allow = true;
  w->fcloseClick();
  EXPECT_EQ(backups, 2);
  EXPECT_FALSE(w->isVisible());
  // Once closed, the global main form is cleared.
  EXPECT_EQ(mainform, nullptr);

  TF_main other(Ctx());
  // While upgrading, closing skips the backup: the count stays 2.
  settings.upgrading = true;
  other.show();
  other.fcloseClick();
  EXPECT_EQ(backups, 2);
  EXPECT_FALSE(other.isVisible());
}

// 软件升级 → 加载本地升级包 with a package that is refused, then with the choice
// cancelled: the program stays as it was, and closing it still runs the backup.
TEST_F(MainWindowTest, ARefusedLocalUpgradeKeepsTheBackupOnExit) {
  int backups = 0;
  mainHooks().autoBackupOnExit = [&](const WindowContext&) {
    ++backups;
    return true;
  };
  mainHooks().showUpgrade = [this](int clicks) { ShowUpgradeWindow(Ctx(), clicks, w.get()); };
  const QString unsigned_ = dir.filePath(QStringLiteral("升级.fmy"));
  {
    QFile f(unsigned_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 200000 bytes of one letter make a package that is not signed.
    f.write(QByteArray(200000, 'x'));
  }
  // The first choice picks that file; the empty second choice stands for a cancelled dialog.
  prompt.files = {unsigned_, QString()};
  prompt.answers = {true};  // 确认升级
  int seen = 0;
  QTimer press;
  press.setInterval(5);
  // A modal upgrade window would block the click below; the timer finds it, runs both load
  // attempts, closes it and counts how often it was seen.
  QObject::connect(&press, &QTimer::timeout, [&] {
    auto* up = qobject_cast<TF_up*>(QApplication::activeModalWidget());
    if (!up) return;
    ++seen;
    QTest::mouseClick(up->btn_bendi, Qt::LeftButton);  // refused: not signed
    QTest::mouseClick(up->btn_bendi, Qt::LeftButton);  // the choice cancelled
    QTest::mouseClick(up->closeButton(), Qt::LeftButton);
  });
  press.start();
  w->show();
  auto* item = w->findChild<QPushButton*>(QStringLiteral("bar_item_软件升级"));
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(item, Qt::LeftButton);
  press.stop();
  EXPECT_EQ(seen, 1);
  // The refusal was shown once and the upgrading flag stayed off, so closing still runs the
  // backup.
  EXPECT_EQ(prompt.Count(upgrade::msg::kBadPackage), 1);
  EXPECT_FALSE(settings.upgrading);
  w->fcloseClick();
  EXPECT_EQ(backups, 1);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindowTest, ShowOpensTheWelcomePageAndSizeHintFollowsTheIni) {
  settings.title = QStringLiteral("我的标题");
  // With this key set, the size tip panel stays hidden on show.
  ini->WriteBool(QStringLiteral("myset"), QStringLiteral("h_isdaxiao"), true);
  w->show();
  EXPECT_EQ(w->CurrentPageClass(), QStringLiteral("TF_welcom"));
  EXPECT_EQ(w->CurrentCaption(), QStringLiteral("我的主页"));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("我的标题"));
  EXPECT_TRUE(w->pnl_daxiao->isHidden());
  EXPECT_TRUE(w->lab_time->text().startsWith(QStringLiteral("电脑时间:")));
  w->ck_daxiao->setChecked(false);
  // The unticked box is written back under the same key as false.
  w->svg_close1Click();
  EXPECT_FALSE(ini->ReadBool(QStringLiteral("myset"), QStringLiteral("h_isdaxiao"), true));
}

TEST_F(MainWindowTest, TextSizeButtonsStepTheFontSizeAndWriteIt) {
  w->SpeedButton5Click();
  w->SpeedButton5Click();
  w->SpeedButton4Click();
  // Two steps up and one down end at 29, written to the INI file, with the welcome page rebuilt
  // under "欢迎页".
  EXPECT_EQ(settings.fontsize, 29);
  EXPECT_EQ(ini->ReadInteger(QStringLiteral("myset"), QStringLiteral("fontsize"), 0), 29);
  EXPECT_EQ(w->CurrentCaption(), QStringLiteral("欢迎页"));
}

// The size tip keeps the sign of the size button, 【<->】, on one line at any width
// its text wraps to, and at every text size and window scale shows whole.
TEST_F(MainWindowTest, SizeTipKeepsTheButtonSignWholeAtEverySize) {
  // Lays out the label's text in a document with its font and no margin at the given width, and
  // reports whether 【 and 】 fall on different lines of the first block.
  auto signSplitAt = [](const QLabel* label, int width) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText)
      doc.setHtml(label->text());
    else
      doc.setPlainText(label->text());
    doc.setTextWidth(width);
    // Asking for the size forces the layout that the line checks read.
    doc.size();  // lays the text out
    const QString plain = doc.toPlainText();
    const QTextLayout* layout = doc.begin().layout();
    return layout->lineForTextPosition(int(plain.indexOf(QStringLiteral("【")))).lineNumber() !=
           layout->lineForTextPosition(int(plain.indexOf(QStringLiteral("】")))).lineNumber();
  };
  // Three font sizes by three factors give nine windows, each built anew after its settings are
  // set.
  for (int fontsize : {22, 28, 33})
    for (double bei : {0.8, 1.0, 1.1}) {
      settings.fontsize = fontsize;
      settings.bei = bei;
      w = std::make_unique<TF_main>(Ctx());
      w->show();
      // Maximising gives the tip panel its real width before checking.
      w->btn_maxClick();
      QLabel* label = nullptr;
      for (QLabel* l : w->pnl_daxiao->findChildren<QLabel*>())
        if (l->text().contains(QStringLiteral("【"))) label = l;
      ASSERT_NE(label, nullptr);
      QStringList faults = layoutcheck::CaptionFaults(w->pnl_daxiao);
      // A label that needs more height at its width than it has cuts its text.
      if (label->heightForWidth(label->width()) > label->height()) faults << QStringLiteral("the tip's text is cut");
      // Widths from 150 to 700 px in steps of 5, 111 in all, are each checked for a split sign.
      for (int width = 150; width <= 700; width += 5)
        if (signSplitAt(label, width)) faults << QStringLiteral("sign split at %1 px").arg(width);
      EXPECT_TRUE(faults.isEmpty()) << fontsize << " x " << bei << ": "
                                    << faults.join(QStringLiteral("; ")).toStdString();
    }
}

}  // namespace

TEST_F(MainWindowTest, AtALargeFactorTheWindowOpensInsideTheScreen) {
  // The test screen is smaller than the window even at the design size, as a
  // 1600 x 1000 screen is at 1.2.
  settings.bei = 1.2;
  w = std::make_unique<TF_main>(Ctx());
  // FormShow is called directly so the placement can be checked without waiting for the window to
  // appear.
  w->FormShow();
  const QRect area = w->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y() << " "
                                            << w->width() << "x" << w->height();
}

namespace {

// The calculator answers the keyboard as its buttons answer clicks: keys go to the
// shown window, whichever of its buttons was clicked last.
TEST(Calculator, KeysDoWhatTheirButtonsDo) {
  App();
  TCalculatorDialog dlg;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  // Keys go to the window, which passes them to whichever of its widgets holds the focus.
  QWindow* win = dlg.windowHandle();
  auto keys = [win](const QString& text) {
    for (QChar c : text) QTest::keyClick(win, c.toLatin1());
  };
  struct Case {
    const char* typed;
    Qt::Key last;  // pressed after the typed keys; Key_unknown: none
    const char* shown;
  };
  // "12+3*2" shows 30 because 12+3 is worked out first, then multiplied by 2.
  const Case cases[] = {
      {"12+3*2", Qt::Key_Return, "30"},  // worked out from left to right
      {"7/2", Qt::Key_Enter, "3.5"},     // the keypad's Enter
      {"1.5-0.25=", Qt::Key_unknown, "1.25"},
      {"123", Qt::Key_Backspace, "12"},
      {"9..5", Qt::Key_unknown, "9.5"},  // a second point is ignored
      {"8*", Qt::Key_Escape, "0"},       // Esc clears what was typed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts from a cleared display.
    dlg.Button(QStringLiteral("C"))->click();
    keys(QString::fromLatin1(c.typed));
    if (c.last != Qt::Key_unknown) QTest::keyClick(win, c.last);
    EXPECT_EQ(dlg.Display(), QString::fromLatin1(c.shown));
    EXPECT_TRUE(dlg.isVisible());
  }
  // A clicked button keeps the focus; typing still goes to the calculator.
  QTest::mouseClick(dlg.Button(QStringLiteral("7")), Qt::LeftButton);
  keys(QStringLiteral("+1"));
  QTest::keyClick(win, Qt::Key_Return);
  EXPECT_EQ(dlg.Display(), QStringLiteral("8"));
  // On a cleared calculator Esc closes it, as in any dialog.
  QTest::keyClick(win, Qt::Key_Escape);
  EXPECT_EQ(dlg.Display(), QStringLiteral("0"));
  ASSERT_TRUE(dlg.isVisible());
  QTest::keyClick(win, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
