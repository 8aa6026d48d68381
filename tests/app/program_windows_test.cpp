// The table of windows the program fills: every page the main window's buttons and the
// pages' own links open by name is in it and is built on a fresh database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <set>

#include "../core/test_support.h"
#include "app_support.h"
#include "bills/linequery/line_query_page.h"
#include "bills/lists/bill_list_page.h"
#include "app/program_windows.h"
#include "core/data/tf_data.h"
#include "core/grid/grid_layout.h"
#include "core/main/main_hooks.h"
#include "core/main/tf_main.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/window_context.h"
#include "ledger/sets/account_sets.h"

namespace {

QApplication* App() { return testsupport::EnsureApp("app_tests"); }

struct ProgramWindowsTest : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;
  std::unique_ptr<IniFile> ini;
  std::vector<TZhangtaoConfig> sets;
  ScriptedPrompt prompt;
  std::unique_ptr<TF_main> w;

  void SetUp() override {
    App();
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    LoadStartSettings(settings, *ini);
    settings.setjson = ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
    xmodule.clear();
    RegisterProgramWindows();
    w = std::make_unique<TF_main>(WindowContext{*db, settings, ini.get(), nullptr, {}, &sets});
  }
  void TearDown() override {
    w.reset();
    mainHooks() = MainHooks();
    SetGridLayoutFile(QString());
  }
  // The page the window hosts now is the one asked for, and it opened without a fault
  // (a statistics page on a fresh database may still say it made its settings).
  void ExpectHosted(const QString& className, const QString& caption) {
    EXPECT_EQ(w->CurrentPageClass(), className) << caption.toStdString();
    EXPECT_EQ(w->CurrentCaption(), caption);
    ASSERT_NE(w->CurrentPage(), nullptr) << className.toStdString();
    EXPECT_EQ(w->CurrentPage()->parentWidget(), w->PageHost());
    for (const QString& m : prompt.Messages())
      EXPECT_FALSE(m.startsWith(QStringLiteral("打开页面失败"))) << m.toStdString();
    prompt.shown.clear();
  }
};

TEST_F(ProgramWindowsTest, EveryButtonOfTheMainWindowOpensItsPage) {
  const struct {
    void (TF_main::*click)();
    const char* module;  // before the click
    const char* page;
    QString caption;
  } cases[] = {
      {&TF_main::Lab_shoujiClick, "", "TF_company", QStringLiteral("客户资料管理")},
      {&TF_main::JvXPBar6Items3Click, "", "TF_company", QStringLiteral("供应商资料管理")},
      {&TF_main::JvXPBar6Items4Click, "", "TF_spbase", QStringLiteral("商品资料管理")},
      {&TF_main::btn_rklistfClick, "", "Tf_rklistf", QStringLiteral("入库单查询")},
      {&TF_main::btn_cklistfClick, "", "Tf_cklistf", QStringLiteral("出库单查询")},
      {&TF_main::btn_kucunClick, "", "Tf_kucun", QStringLiteral("库存统计")},
      {&TF_main::btn_kucun1Click, "", "Tf_jzbmain", QStringLiteral("记账本")},
      {&TF_main::btn_indexClick, "", "TF_welcom", QStringLiteral("我的主页")},
      {&TF_main::btn_cklistsClick, "rk", "Tf_rklists", QStringLiteral("入库明细查询")},
      {&TF_main::btn_cklistsClick, "ck", "Tf_cklists", QStringLiteral("出库明细查询")},
      {&TF_main::btn_rklistsClick, "rk", "Tf_rktongji", QStringLiteral("入库统计汇总对账")},
      {&TF_main::btn_rklistsClick, "ck", "Tf_cktongji", QStringLiteral("出库统计汇总对账")},
      {&TF_main::btn_jzbClick, "", "Tf_jzb", settings.zhangtao + QStringLiteral("-查询")},
      {&TF_main::btn_jzbtjClick, "", "Tf_jzbtongji", settings.zhangtao + QStringLiteral("-统计")},
  };
  for (const auto& c : cases) {
    xmodule = QString::fromLatin1(c.module);
    (w.get()->*c.click)();
    ExpectHosted(QString::fromLatin1(c.page), c.caption);
  }
}

TEST_F(ProgramWindowsTest, ThePagesLinksOpenTheirPagesThroughTheMainWindow) {
  // A bill list's "明细" item and a line page's way back, on the pages the table built.
  const struct {
    void (TF_main::*open)();
    const char* linked;
    QString caption;
  } cases[] = {
      {&TF_main::btn_cklistfClick, "Tf_cklists", QStringLiteral("出库明细查询")},
      {&TF_main::btn_rklistfClick, "Tf_rklists", QStringLiteral("入库明细查询")},
  };
  for (const auto& c : cases) {
    (w.get()->*c.open)();
    auto* list = dynamic_cast<bills::BillListPage*>(w->CurrentPage());
    ASSERT_NE(list, nullptr) << c.linked;
    const QString listClass = w->CurrentPageClass(), listCaption = w->CurrentCaption();
    list->MenuItem3Click();
    ExpectHosted(QString::fromLatin1(c.linked), c.caption);
    auto* lines = dynamic_cast<bills::LineQueryPage*>(w->CurrentPage());
    ASSERT_NE(lines, nullptr) << c.linked;
    lines->MenuItem3Click();
    ExpectHosted(listClass, listCaption);
  }
  // The account book's links name their pages with the set's name in the caption.
  for (const char* name : {"Tf_jzb", "Tf_jzbtongji"}) {
    ProgramNavigator()->OpenPage(QString::fromLatin1(name), QStringLiteral("家庭-查询"));
    ExpectHosted(QString::fromLatin1(name), QStringLiteral("家庭-查询"));
  }
}

TEST_F(ProgramWindowsTest, EveryPageInTheTableIsBuilt) {
  std::set<QString> names;
  for (const auto& [name, factory] : mainHooks().pages) names.insert(name);
  for (const QString& name : names) {
    w->OpenPage(name, name);
    ExpectHosted(name, name);
  }
  // The modal windows the main window hands on are there too.
  const MainHooks& h = mainHooks();
  EXPECT_TRUE(h.showBackup && h.showPasswordChange && h.showUpgrade && h.showBillEditor && h.autoBackupOnExit);
}

}  // namespace
