// The stock page driven as a user would: the periods and their captions, the field
// dialog, a stored key the view lacks.
#include <gtest/gtest.h>
#include "prompt/db_error.h"
#include <sqlite3.h>

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../app_support.h"
#include "bills/stock/tf_kucun.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "layout_check.h"
#include "stock_support.h"

using namespace stocktest;

namespace {

// Fixture: the three lines make 15 in and 3 out for 螺丝. On 2024-03-31 there are 5 in (蓝) and 3 out
// (红), and 10 in (红) on the 1st, so the all-time stock is 12 when only the product groups.
class TfKucunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::EnsureApp("bills_stock_tests");
    ASSERT_TRUE(dir.isValid());
    // Column layouts are kept in this test's own temporary folder. TearDown clears the path before
    // the folder is removed.
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    db = testsupport::MemoryDb();
    LoadSettings(*db, settings);
    AddLine(*db, {"R1", "rk", "2024-03-01", "螺丝", "10", "红"});
    AddLine(*db, {"R2", "rk", "2024-03-31", "螺丝", "5", "蓝"});
    AddLine(*db, {"C1", "ck", "2024-03-31", "螺丝", "3", "红"});
  }
  void TearDown() override { SetGridLayoutFile(QString()); }

  std::unique_ptr<Tf_kucun> Open() {
    // The page's clock returns 2024-03-31, which fixes what Today and each period cover.
    const WindowContext ctx{*db, settings, nullptr, nullptr, [] { return QDate(2024, 3, 31); }};
    auto page = std::make_unique<Tf_kucun>(nullptr, ctx);
    page->FormShow();
    return page;
  }

  // Reads the captions of the three sum columns, which change with the period.
  static QStringList Captions(const Tf_kucun& page) {
    QStringList out;
    for (const char* f : {"rksum", "cksum", "kusum"})
      out << page.grid_kucun->Caption(page.grid_kucun->ColumnOfField(QString::fromLatin1(f)));
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<Db> db;
  Tsysmain settings;
  ScriptedPrompt prompts;
};

TEST_F(TfKucunTest, PeriodButtonsRunTheirRangeUnderTheirCaptions) {
  auto page = Open();
  ListGrid& g = *page->grid_kucun;
  ASSERT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.Text(0, "kusum"), "12");
  EXPECT_EQ(Captions(*page), (QStringList{"总入库", "总出库", "当前库存"}));

  // Today (the 31st) holds 5 in and 3 out. Last month (February) and yesterday (the 30th) hold no
  // lines, so no rows. This month adds the 1st's 10, giving 15.
  QTest::mouseClick(page->day_btn, Qt::LeftButton);
  EXPECT_EQ(g.Text(0, "rksum"), "5");
  EXPECT_EQ(g.Text(0, "cksum"), "3");
  EXPECT_EQ(Captions(*page), (QStringList{"入库", "出库", "出入差额"}));

  page->MenuItem4->trigger();  // last month: nothing
  EXPECT_EQ(g.RowCount(), 0);
  page->MenuItem3->trigger();  // yesterday: nothing either
  EXPECT_EQ(g.RowCount(), 0);
  QTest::mouseClick(page->month_btn, Qt::LeftButton);
  EXPECT_EQ(g.Text(0, "rksum"), "15");
  QTest::mouseClick(page->btn_all, Qt::LeftButton);
  EXPECT_EQ(Captions(*page), (QStringList{"总入库", "总出库", "当前库存"}));
  // No prompt appears through any of the period changes.
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(TfKucunTest, FieldDialogStoresTheFlagAndRegroups) {
  auto page = Open();
  std::vector<QString> offered;
  // runFieldDialog stands in for the dialog. It checks s_txt1 and returns true, which means OK.
  // The page then saves the choices, rebuilds the columns and regroups, so 红 and 蓝 become two
  // rows.
  page->runFieldDialog = [&](std::vector<bills::StockFieldChoice>& choices) {
    for (auto& c : choices) {
      offered.push_back(c.text);
      if (c.text.endsWith(QStringLiteral("(s_txt1)"))) c.checked = true;
    }
    return true;
  };
  QTest::mouseClick(page->btn_field_config, Qt::LeftButton);

  EXPECT_GE(page->grid_kucun->ColumnOfField(QStringLiteral("s_txt1")), 0);
  EXPECT_EQ(page->grid_kucun->RowCount(), 2);
  const ojson stored = ojson::parse(db->raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  EXPECT_EQ(stored, *settings.setjson);
  EXPECT_EQ(Entry(settings, "s_txt1").at("iskucun"), true);
  EXPECT_FALSE(offered.empty());

  // Cancel changes nothing.
  const ojson before = *settings.setjson;
  // Returning false is a cancel, so the unchecked marks must not reach the settings.
  page->runFieldDialog = [](std::vector<bills::StockFieldChoice>& choices) {
    for (auto& c : choices) c.checked = false;
    return false;
  };
  QTest::mouseClick(page->btn_field_config, Qt::LeftButton);
  EXPECT_EQ(*settings.setjson, before);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(TfKucunTest, ColumnsRebuiltAfterTheFieldDialogKeepTheFactor) {
  // settings.bei scales each column width. The columns rebuilt after the dialog must keep the
  // factor: s_txt1 gets its configured width times 1.2, and rksum keeps its 100 times 1.2.
  settings.bei = 1.2;
  const int width = Entry(settings, "s_txt1").at("width").get<int>();
  auto page = Open();
  const ListGrid& g = *page->grid_kucun;
  const int rk = g.ColumnWidth(g.ColumnOfField(QStringLiteral("rksum")));
  EXPECT_EQ(rk, ScaleRound(100 * 1.2));
  page->runFieldDialog = [](std::vector<bills::StockFieldChoice>& choices) {
    for (auto& c : choices)
      if (c.text.endsWith(QStringLiteral("(s_txt1)"))) c.checked = true;
    return true;
  };
  QTest::mouseClick(page->btn_field_config, Qt::LeftButton);
  ASSERT_GE(g.ColumnOfField(QStringLiteral("s_txt1")), 0);
  EXPECT_EQ(g.ColumnWidth(g.ColumnOfField(QStringLiteral("s_txt1"))), ScaleRound(width * 1.2));
  EXPECT_EQ(g.ColumnWidth(g.ColumnOfField(QStringLiteral("rksum"))), rk);
}

TEST_F(TfKucunTest, DialogErrorsShowTheirTexts) {
  auto page = Open();
  db->raw().exec("CREATE TRIGGER no_store BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  page->runFieldDialog = [](std::vector<bills::StockFieldChoice>& choices) {
    for (auto& c : choices) c.checked = true;
    return true;
  };
  // RAISE(ABORT) makes SQLite report SQLITE_CONSTRAINT. The message shows a heading, the cause
  // text for that code and SQLite's own text, each on its own line.
  QTest::mouseClick(page->btn_field_config, Qt::LeftButton);
  // The cause follows on a second line (a full disk, a read-only folder).
  const QString failed = QStringLiteral("保存字段配置失败\n") + DbErrorCause(SQLITE_CONSTRAINT) + QStringLiteral("\ndisk full");
  EXPECT_EQ(prompts.Messages(), QStringList{failed});
  // The failed store leaves the flag as it was.
  EXPECT_EQ(Entry(settings, "s_txt1").at("iskucun"), false);

  // Without a configuration no choices can be built, so the page shows its own read message. Each
  // prompt shown is an error.
  settings.setjson.reset();
  QTest::mouseClick(page->btn_field_config, Qt::LeftButton);
  EXPECT_EQ(prompts.Messages(), (QStringList{failed, "读取字段配置失败"}));
  for (const auto& shown : prompts.shown) EXPECT_EQ(shown.icon, Prompt::Icon::Error) << shown.text.toStdString();
}

TEST_F(TfKucunTest, StoredKeyTheViewLacksShowsTheErrorAndKeepsTheGrid) {
  auto page = Open();
  ASSERT_EQ(page->grid_kucun->RowCount(), 1);
  ojson& entry = Entry(settings, "s_txt1");
  entry["iskucun"] = true;
  // The renamed key is not in the view, so the Today query is refused. The grid keeps the all-time
  // row and captions it had before the click.
  entry["name"] = "s_txt1 FROM jy_sys --";
  QTest::mouseClick(page->day_btn, Qt::LeftButton);
  ASSERT_EQ(prompts.Messages().size(), 1);
  EXPECT_TRUE(prompts.Messages()[0].startsWith(QString::fromUtf8("统计失败：统计字段无效：")));
  EXPECT_EQ(page->grid_kucun->Text(0, "kusum"), "12");
  EXPECT_EQ(Captions(*page), (QStringList{"总入库", "总出库", "当前库存"}));
}

TEST_F(TfKucunTest, DialogHandsBackEachItemsMarkInItsPlace) {
  std::vector<bills::StockFieldChoice> choices{{0, "名称 (s_spname)", true}, {5, "见 (s_txt2) (s_txt1)", false},
                                               {6, "备注 (s_txt2)", true}};
  QStringList texts;
  // A zero-delay timer runs once the dialog's modal loop has started. It reads the item texts,
  // flips items 1 and 2, and presses OK.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("库存统计字段配置"));
    auto* list = dlg->findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    list->item(1)->setCheckState(Qt::Checked);
    list->item(2)->setCheckState(Qt::Unchecked);
    for (auto* b : dlg->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("确定")) QTest::mouseClick(b, Qt::LeftButton);
  });
  ASSERT_TRUE(bills::ExecStockFieldDialog(nullptr, choices));
  EXPECT_EQ(texts, (QStringList{"名称 (s_spname)", "见 (s_txt2) (s_txt1)", "备注 (s_txt2)"}));
  EXPECT_TRUE(choices[0].checked);
  EXPECT_TRUE(choices[1].checked);
  EXPECT_FALSE(choices[2].checked);
  // Each mark comes back at its own position, and each choice keeps its entry index.
  EXPECT_EQ(choices[2].entry, 6u);
}

TEST_F(TfKucunTest, DialogButtonsShowWholeAtTheLargestText) {
  // Dialogs take the program's font at the scaled height, 34 at 1.2.
  const QFont before = QApplication::font();
  QFont f = before;
  // CaptionFaults lists the widgets whose text does not fit at this height, and reject then closes
  // the dialog.
  SetFontHeight(f, ScaledFontHeight(28, 1.2));
  QApplication::setFont(f);
  std::vector<bills::StockFieldChoice> choices{{0, "名称 (s_spname)", true}};
  QStringList faults;
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dlg) return;
    faults = layoutcheck::CaptionFaults(dlg);
    dlg->reject();
  });
  bills::ExecStockFieldDialog(nullptr, choices);
  // The original font is restored so that later tests do not run at the larger height.
  QApplication::setFont(before);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral("; ")).toStdString();
}

}  // namespace
