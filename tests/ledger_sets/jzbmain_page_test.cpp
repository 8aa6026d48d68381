// The account-set page driven as a user would: panels, create, copy, delete, open.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../app_support.h"
#include "../core/test_support.h"
#include "core/settings/tsysmain.h"
#include "core/ui/my_object_panel.h"
#include "prompt/prompt.h"
#include "ledger/sets/account_sets.h"
#include "ledger/sets/ledger_hooks.h"
#include "ledger/sets/tf_jzbmain.h"
#include "core/ui/scaling.h"
#include "layout_check.h"

namespace {

// Records each page request as "class|caption" so tests can compare the navigation as plain
// strings.
struct RecordingNavigator : Navigator {
  QStringList opened;
  void OpenPage(const QString& className, const QString& caption) override { opened << className + "|" + caption; }
};

// Builds the set page over an in-memory database, with prompts answered from a script and
// navigation recorded.
class JzbMainPage : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("ledger_sets_tests");
    // Blank defaults keep new sets free of seed settings.
    db->Exec("UPDATE jy_sys SET s_jzb = '{\"jzbtitles\":[]}', s_mobsr = '', s_mobzc = '' WHERE s_id = 1");
    // The password the delete flow asks for.
    settings.pwd = QStringLiteral("admin1");
    settings.fontsize = Tf_jzbmain::kDesignTextHeight;  // the size the page is designed at
  }
  void Open() {
    // Each call builds a new page over the same database, settings and cache, so tests can reopen
    // it after changing settings.
    page = std::make_unique<Tf_jzbmain>(nullptr, WindowContext{*db, settings, nullptr, &nav, {}}, cache);
    page->resize(1234, 805);
    page->show();
  }
  QStringList PanelNames() const {
    QStringList out;
    // Panel order is display order; ExtStr holds each panel's set name.
    for (auto* p : page->Panels()) out << p->ExtStr;
    return out;
  }
  QToolButton* ButtonOf(int panel, const char* name) const {
    // Looks a button up by object name inside one panel; at() throws if the panel index is out of
    // range.
    return page->Panels().at(static_cast<size_t>(panel))->findChild<QToolButton*>(QString::fromLatin1(name));
  }
  void Create(const QString& name) {
    // The name is queued as the answer to the next input prompt before the new-set button is
    // clicked.
    ask.inputs.push_back(name);
    page->btn_zhangtaoClick();
  }
  int Count(const std::string& sql) { return db->raw().execAndGet(sql).getInt(); }

  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  std::vector<TZhangtaoConfig> cache;
  RecordingNavigator nav;
  ScriptedPrompt ask;
  std::unique_ptr<Tf_jzbmain> page;
};

TEST_F(JzbMainPage, CreateChecksNamesAndReasksForADuplicate) {
  Open();
  EXPECT_TRUE(page->Panels().empty());
  Create(QStringLiteral("  家庭 "));
  // Leading and trailing spaces are trimmed before the name is checked and stored.
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("账套 \"家庭\" 创建成功！"));
  EXPECT_EQ(PanelNames(), QStringList{QStringLiteral("家庭")});
  ASSERT_EQ(cache.size(), 1u);

  // A duplicate asks again; cancelling the second dialog ends it.
  ask.inputs.push_back(QStringLiteral("家庭"));
  page->btn_zhangtaoClick();
  // The duplicate message appears once and is followed by the second name prompt.
  EXPECT_EQ(ask.Count(QStringLiteral("该账套名称已存在，请换一个名称")), 1);
  EXPECT_EQ(ask.shown.back().kind, QStringLiteral("input"));
  EXPECT_EQ(PanelNames().size(), 1);

  Create(QStringLiteral("   "));
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("账套名称不能为空！"));
  // Neither the duplicate nor the blank name added a set row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM jy_fenlei WHERE ftype = 'f_zhangtao'"), 1);
}

TEST_F(JzbMainPage, TwentySetsStopCreatingButNotCopying) {
  for (int i = 0; i < 20; ++i) CreateAccountSet(*db, QStringLiteral("套%1").arg(i));
  Open();
  ASSERT_EQ(page->Panels().size(), 20u);
  page->btn_zhangtaoClick();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("你最多可以创建20个账套"));
  // At 20 sets the limit message appears before any name is asked for.
  EXPECT_TRUE(std::none_of(ask.shown.begin(), ask.shown.end(), [](auto& s) { return s.kind == "input"; }));

  // The panel menu button marks panel 3's set as the menu target and pops the menu; hiding it
  // keeps that target for the copy item.
  ButtonOf(3, "btn_sradd3")->click();
  page->PopJzb()->hide();
  ask.inputs.push_back(QStringLiteral("套3副本"));
  page->MenuItem2Click();
  // Copying is not held to the 20-set limit.
  EXPECT_EQ(page->Panels().size(), 21u);
  EXPECT_EQ(PanelNames().back(), QStringLiteral("套3副本"));
}

TEST_F(JzbMainPage, SettingsButtonOpensItsSetAndDeleteNeedsThePassword) {
  CreateAccountSet(*db, QStringLiteral("A"));
  CreateAccountSet(*db, QStringLiteral("B"));
  CreateAccountSet(*db, QStringLiteral("C"));
  db->Exec("INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_money) VALUES ('B', '收入', '3')");
  db->Exec("INSERT INTO jy_fenlei (fname, ftype, f_zt) VALUES ('现金', 'f_txt1', 'B')");
  Open();
  // With no entry-editor hook the button still opens set A.
  ButtonOf(0, "btn_xsradd")->click();  // no editor registered: the set still opens
  EXPECT_EQ(settings.zhangtao, QStringLiteral("A"));

  ButtonOf(1, "btn_sradd3")->click();
  page->PopJzb()->hide();  // dismissed: B stays open
  EXPECT_EQ(settings.zhangtao, QStringLiteral("B"));
  // Dismissing the menu keeps B both open and chosen as the menu's set.
  EXPECT_EQ(page->MenuZhangtao(), QStringLiteral("B"));

  ask.inputs.push_back(QStringLiteral("wrong"));
  page->MenuItem1Click();
  // A wrong password ends with a message and removes nothing.
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("管理密码错误！你无权删除该账套"));
  EXPECT_TRUE(ask.shown.back().kind == "message");
  EXPECT_EQ(PanelNames().size(), 3);

  ask.inputs.push_back(QStringLiteral("admin1"));
  page->MenuItem1Click();
  EXPECT_EQ(ask.Messages().back(), QStringLiteral("账套 \"B\" 删除成功！"));
  EXPECT_EQ(PanelNames(), (QStringList{"A", "C"}));
  // The right password removes B's row, its value row and its entry together.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM jy_jzb"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM jy_fenlei WHERE f_zt = 'B'"), 0);
  EXPECT_EQ(settings.zhangtao, QString());  // the open set went with it
}

TEST_F(JzbMainPage, PanelButtonsOpenTheSetAndItsPages) {
  CreateAccountSet(*db, QStringLiteral("店"));
  QString editorType;
  // The global hook receives the context, so the test sees which set was open when the editor was
  // asked for.
  ledgerHooks().showEntryEditor = [&](const WindowContext& ctx, const QString& s2z, QWidget*) {
    editorType = ctx.settings.zhangtao + "|" + s2z;
  };
  Open();
  ButtonOf(0, "btn_xzcadd")->click();
  EXPECT_EQ(editorType, QStringLiteral("店|支出"));
  ButtonOf(0, "btn_xsearch")->click();
  ButtonOf(0, "btn_xtongji")->click();
  // Search and statistics go through the navigator with the caption "<set>-查询" or "<set>-统计".
  EXPECT_EQ(nav.opened, (QStringList{"Tf_jzb|店-查询", "Tf_jzbtongji|店-统计"}));
  // The hook is global, so it is cleared to keep it from reaching other tests.
  ledgerHooks().showEntryEditor = nullptr;
}

TEST_F(JzbMainPage, BrokenTemplateKeepsTheOpenSet) {
  CreateAccountSet(*db, QStringLiteral("好"));
  CreateAccountSet(*db, QStringLiteral("坏"));
  // Only the mobzc text is broken, yet opening 坏 fails, so an open parses all three texts.
  db->Exec("UPDATE jy_fenlei SET f_mobzc = '{broken' WHERE fname = '坏'");
  Open();
  ButtonOf(0, "btn_xsearch")->click();
  ButtonOf(1, "btn_xsearch")->click();
  EXPECT_TRUE(ask.Messages().back().startsWith(QStringLiteral("处理点击事件失败：")));
  EXPECT_EQ(settings.zhangtao, QStringLiteral("好"));
  // The failed click neither changed the open set nor asked for a page.
  EXPECT_EQ(nav.opened, QStringList{"Tf_jzb|好-查询"});
}

TEST_F(JzbMainPage, PanelsFollowTheWidthInOrder) {
  for (int i = 0; i < 5; ++i) CreateAccountSet(*db, QStringLiteral("S%1").arg(i));
  Open();
  const struct {
    int clientWidth;
    int columns;
  } widths[] = {{1234, 4}, {620, 2}, {300, 1}};
  for (const auto& w : widths) {
    // The client width is the scroll box's viewport: adjust the page until it is right
    // (a scroll bar coming or going changes it once more).
    QWidget* box = page->findChild<QScrollArea*>(QStringLiteral("box_main"))->viewport();
    // Up to three rounds, because each resize can add or remove the vertical scroll bar and change
    // the viewport width again.
    for (int round = 0; round < 3 && box->width() != w.clientWidth; ++round)
      page->resize(page->width() + (w.clientWidth - box->width()), 805);
    ASSERT_EQ(box->width(), w.clientWidth);
    const auto panels = page->Panels();
    for (size_t i = 0; i < panels.size(); ++i) {
      const int n = static_cast<int>(i);
      EXPECT_EQ(panels[i]->pos(), QPoint(20 + (n % w.columns) * 300, 20 + (n / w.columns) * 324)) << w.clientWidth;
    }
  }
}

}  // namespace

TEST_F(JzbMainPage, NewSetDialogAndHeaderShowWholeAtTheLargestText) {
  const QFont before = QApplication::font();
  QFont f = before;
  // 28 at scale 1.2 is the largest text the page is checked at; the application font is set to it
  // before the page is built.
  SetFontHeight(f, ScaledFontHeight(28, 1.2));
  QApplication::setFont(f);
  settings.bei = 1.2;
  Open();
  std::unique_ptr<QDialog> dlg(BuildNewSetNameDialog(page.get(), ScaledFontHeight(28, 1.2)));
  QStringList faults = layoutcheck::CaptionFaults(dlg.get());
  // The header strip holds the two lines of its label whole.
  auto* label = page->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_NE(label, nullptr);
  // Wrapped text needing more height than the label has means its second line is cut.
  if (label->heightForWidth(label->width()) > label->height()) faults << QStringLiteral("Label1 is cut");
  // The font is restored before the final check so later tests start from the normal size.
  QApplication::setFont(before);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

// The name dialog has a title bar, and its label, edit and buttons share the one text
// size at every size, the smallest and the largest included.
TEST_F(JzbMainPage, NewSetDialogTakesOneTextSizeAndHasATitleBar) {
  for (int text : {6, 12, 28, 42}) {
    std::unique_ptr<QDialog> dlg(BuildNewSetNameDialog(nullptr, text));
    const Qt::WindowFlags flags = dlg->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint) << text;
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << text;
    EXPECT_FALSE(flags & Qt::FramelessWindowHint) << text;
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("新建账套"));
    // pixelSize() is -1 for a font sized in points, so a positive value shows the dialog sets its
    // size in pixels.
    const int px = dlg->font().pixelSize();
    EXPECT_GT(px, 0) << text;
    for (const char* name : {"lbl_name", "edt_name", "btn_ok", "btn_cancel"}) {
      auto* w = dlg->findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(w, nullptr) << name;
      // Every control must carry the dialog's own pixel size, not a default.
      EXPECT_EQ(w->font().pixelSize(), px) << text << " " << name;
    }
    dlg->show();
    const QStringList faults = layoutcheck::CaptionFaults(dlg.get());
    EXPECT_TRUE(faults.isEmpty()) << text << ": " << faults.join(QStringLiteral("; ")).toStdString();
  }
}

// The header, its button and the set panels follow the configured text size and
// window scale like the rest of the program: smaller than designed at a small size,
// larger at a large one, every caption whole, the panels side by side without
// overlapping.
TEST_F(JzbMainPage, HeaderAndPanelsGrowWithTheTextSize) {
  Open();
  // The two sets are created once; each combination below reopens the page over them.
  Create(QStringLiteral("家庭"));
  Create(QStringLiteral("店铺"));
  for (int fontsize : {12, 22, 28, 33})
    for (double bei : {0.6, 1.0, 1.1}) {
      settings.fontsize = fontsize;
      settings.bei = bei;
      Open();
      // The text height the page should use for this font size and window scale.
      const int text = ScaledFontHeight(fontsize, bei);
      auto* label = page->findChild<QLabel*>(QStringLiteral("Label1"));
      auto* button = page->findChild<QToolButton*>(QStringLiteral("btn_zhangtao"));
      ASSERT_EQ(page->Panels().size(), 2u);
      QStringList faults = layoutcheck::CaptionFaults(page.get());
      if (label->heightForWidth(label->width()) > label->height()) faults << QStringLiteral("Label1 is cut");
      if (FontPixelHeight(label) != text) faults << QStringLiteral("Label1 not at the text size");
      // Sizes scale by text / 28, rounded; a text of 14 would give 0.5, so an 8 px header button
      // and 10 px panel buttons.
      const double grow = text / 28.0;
      if (button->font().pixelSize() != std::lround(16 * grow)) faults << QStringLiteral("新建账套 keeps its size");
      auto* panel = page->Panels()[0];
      if (panel->width() != std::lround(Tf_jzbmain::kPanelWidth * grow)) faults << QStringLiteral("panel keeps its size");
      if (ButtonOf(0, "btn_xsearch")->font().pixelSize() != std::lround(20 * grow))
        faults << QStringLiteral("panel buttons keep their size");
      // The first two panels must not share any pixel at any scale.
      if (panel->geometry().intersects(page->Panels()[1]->geometry())) faults << QStringLiteral("panels overlap");
      for (QWidget* w : panel->findChildren<QWidget*>())
        if (!panel->rect().contains(w->geometry())) faults << w->objectName() + QStringLiteral(" leaves its panel");
      EXPECT_TRUE(faults.isEmpty()) << fontsize << " x " << bei << ": "
                                    << faults.join(QStringLiteral("; ")).toStdString();
    }
}
