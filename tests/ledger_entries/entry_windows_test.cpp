// The entry list and the entry editor driven as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "core/grid/grid_layout.h"
#include "core/export/spreadsheet_writer.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "import/xls_fixture.h"
#include "prompt/prompt.h"
#include "ledger/entries/tf_jzb.h"
#include "ledger/entries/tf_jzbdan.h"
#include "ledger/fieldcfg/tf_jzb_fieldconfig.h"
#include "ledger/values/value_list.h"
#include "close_check.h"
#include "fallback_number.h"
#include "input_method.h"
#include "ledger_support.h"
#include "layout_check.h"
#include "screen_check.h"

using namespace ledgertest;

namespace {

// SetUp calls this before it builds anything, because Qt widgets need an application object to
// exist first.
QApplication* App() { return testsupport::EnsureApp("ledger_entries_tests"); }

// Each test gets a fresh in-memory database with the set 家庭 added and opened, plus INI files in a
// temporary directory, so nothing carries over between tests. Members are destroyed in reverse
// order, so ini goes before dir removes its folder.
class EntryWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(dir.isValid());
    // The grid layout file points into dir so column layouts a test saves land in the temporary
    // folder; TearDown clears the path again before dir is removed.
    SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
    ini = std::make_unique<IniFile>(dir.filePath(QStringLiteral("Tarvexset.ini")));
    db = testsupport::MemoryDb();
    AddSet(*db, "家庭");
    // OpenSet loads the delivered jzbset into settings and sets xsort to "asc", which the
    // date-sort test starts from.
    OpenSet(*db, settings, "家庭");
  }
  void TearDown() override { SetGridLayoutFile(QString()); }
  // Every window gets the same context; its date callback returns the fixed Today() of 2024-06-30,
  // so dates a window fills in can appear in expected strings.
  WindowContext Ctx() { return WindowContext{*db, settings, ini.get(), nullptr, [] { return Today(); }}; }
  std::unique_ptr<Tf_jzb> OpenList() {
    auto page = std::make_unique<Tf_jzb>(nullptr, Ctx());
    page->show();
    return page;
  }

  QTemporaryDir dir;
  std::unique_ptr<IniFile> ini;
  std::unique_ptr<Db> db;
  Tsysmain settings;
  // Tests fill answers, files, cancelIn and cancelAfter before an action, and read shown or
  // Messages() after it to check what the user was asked and told.
  ScriptedPrompt prompt;
};

// Only the two 家庭 entries inside the range are listed. The footer sums their signed amounts, 100 +
// (-30.5) = 69.50, shown with two decimals, with 合计 in the first column.
TEST_F(EntryWindows, ListShowsTheSetsRowsWithTheSignedSumInTheFooter) {
  AddEntry(*db, "家庭", "收入", "2024-06-01", "100");
  AddEntry(*db, "家庭", "支出", "2024-06-02", "-30.5");
  AddEntry(*db, "家庭", "支出", "2024-01-02", "-1");   // before the range
  AddEntry(*db, "店铺", "收入", "2024-06-02", "999");  // another set
  auto page = OpenList();
  ListGrid* g = page->Grid();
  ASSERT_EQ(g->RowCount(), 2);
  const int money = g->ColumnOfField(QStringLiteral("f_money"));
  EXPECT_EQ(g->FooterText(money), "69.50");
  EXPECT_EQ(g->FooterText(0), QStringLiteral("合计"));

  // Hiding the amount takes the footer away.
  (*settings.jzbset)["jzbtitles"][3]["visible"] = false;
  // Index 3 of jzbtitles is the amount; rebuilding the columns with it hidden leaves the grid
  // without a footer.
  page->BuildEntryColumns();
  EXPECT_FALSE(g->FooterShown());
}

TEST_F(EntryWindows, DeletingSeveralSelectedRowsAsksOnceAndCountsThem) {
  // Four 收入 entries of 1 each, dated 2024-06-01 to 2024-06-04.
  for (int d = 1; d <= 4; ++d)
    AddEntry(*db, "家庭", "收入", QStringLiteral("2024-06-0%1").arg(d).toUtf8().constData(), "1");
  auto page = OpenList();
  // Switches the list to multi-select; the menu text then offers the way back to single selection.
  page->Menu_duoxuanClick();
  EXPECT_EQ(page->Menu_duoxuan->text(), QStringLiteral("切换到单选"));
  // With nothing selected, delete only tells the user to select first.
  page->MenuItem2Click();
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("请先选择要删除的记录"));

  auto* sel = page->Grid()->View()->selectionModel();
  auto* model = page->Grid()->View()->model();
  // Rows 0, 1 and 3 are selected, which leaves one of the four.
  for (int r : {0, 1, 3}) sel->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // One yes for the confirmation. The question is the second-to-last thing shown because the
  // success message follows it.
  prompt.answers = {true};
  page->MenuItem2Click();
  EXPECT_EQ(prompt.shown[prompt.shown.size() - 2].text, QStringLiteral("确定要删除选中的 3 条记录吗？"));
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("成功删除 3 条记录"));
  EXPECT_EQ(page->Grid()->RowCount(), 1);
  // Both the grid and the table keep only the row that was not selected.
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 1);
}

// xsort starts as "asc". Each click on the date title flips it, writes it to myset/xsort in the
// INI and re-sorts: desc puts 晚 (06-05) first, asc puts 早 (06-01) first.
TEST_F(EntryWindows, DateTitleTogglesTheDirectionAndStoresIt) {
  AddEntry(*db, "家庭", "收入", "2024-06-01", "1", "早");
  AddEntry(*db, "家庭", "收入", "2024-06-05", "1", "晚");
  auto page = OpenList();
  page->grid_jzbTitleBtnClick(QStringLiteral("f_date"));
  EXPECT_EQ(ini->ReadString(QStringLiteral("myset"), QStringLiteral("xsort"), QString()), "desc");
  EXPECT_EQ(page->Grid()->Text(0, QStringLiteral("f_com")), QStringLiteral("晚"));
  page->grid_jzbTitleBtnClick(QStringLiteral("f_date"));
  EXPECT_EQ(ini->ReadString(QStringLiteral("myset"), QStringLiteral("xsort"), QString()), "asc");
  EXPECT_EQ(page->Grid()->Text(0, QStringLiteral("f_com")), QStringLiteral("早"));
}

TEST_F(EntryWindows, EditorLaysOutTheVisibleFieldsTwoPerRow) {
  // With bei at 1.0 the sizes below come out unscaled.
  settings.bei = 1.0;
  {
    // The inner scope ends this dialog before the next one is built with more visible fields.
    Tf_jzbdan dlg(Ctx());
    EXPECT_EQ(dlg.height(), 3 * 50 + 100 + 207);  // four fields still take three rows
    EXPECT_EQ(dlg.FieldLabel(QStringLiteral("f_com"))->text(), QStringLiteral("名称"));
    // f_txt1 is built but stays hidden while its title is not visible.
    EXPECT_TRUE(dlg.FieldWidget(QStringLiteral("f_txt1"))->isHidden());
    EXPECT_TRUE(dlg.btnSavePrint->isEnabled());
  }
  // Turning on titles 4 to 6 gives seven visible fields and four rows: at bei 1.0 the height grows
  // by one row of 50, from 457 to 507, while the width stays 1000.
  for (int i = 4; i < 7; ++i) (*settings.jzbset)["jzbtitles"][size_t(i)]["visible"] = true;
  Tf_jzbdan dlg(Ctx());
  EXPECT_EQ(dlg.height(), 4 * 50 + 100 + 207);
  EXPECT_EQ(dlg.width(), 1000);
}

// Setting xs2z before FormShow chooses the 支出 side; the title then reads 家庭-支出记账.
TEST_F(EntryWindows, EditorSavesAnExpenseAndEditingShowsItUnsigned) {
  Tf_jzbdan dlg(Ctx());
  dlg.xs2z = QStringLiteral("支出");
  dlg.FormShow();
  EXPECT_EQ(dlg.title(), QStringLiteral("家庭-支出记账"));
  dlg.SaveEntry();  // the number is drawn, the name is missing
  // With 名称 empty the save is refused with a message that names the field.
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("名称 不能为空！"));
  dlg.f_com->setText(QStringLiteral("超市"));
  dlg.f_no->setText(QStringLiteral("J1"));
  dlg.f_money->setText(QStringLiteral("12.5"));
  // The expense is stored negative and dated Today(): -12.5 joined with 2024-06-30 gives
  // "-12.52024-06-30".
  dlg.SaveEntry();
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("保存成功"));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(db->raw().execAndGet("SELECT f_money || f_date FROM jy_jzb").getString(), "-12.52024-06-30");

  // A second editor with editmode 1 and editid "1" loads that row. Its amount shows without the
  // sign, and the title becomes 家庭-编辑.
  Tf_jzbdan edit(Ctx());
  edit.xs2z = QStringLiteral("支出");
  edit.editmode = 1;
  edit.editid = QStringLiteral("1");
  edit.FormShow();
  EXPECT_EQ(edit.f_money->text(), "12.5");
  EXPECT_EQ(edit.title(), QStringLiteral("家庭-编辑"));
}

// An amount typed through a Chinese input method is the same figure in full-width
// characters: it is read and stored plain; a full-width minus still is a sign.
TEST_F(EntryWindows, EditorReadsAFullWidthAmountAsItsPlainFigure) {
  // Each case gives the typed text, the only message expected and the stored amounts. １２．５ saves
  // as -12.5 because the side is 支出, －３ is read as negative and refused, and １２元 is no number at
  // all.
  for (const auto& [typed, message, stored] :
       {std::tuple{"１２．５", "保存成功", "-12.5"}, {"－３", "金额不能为负数", ""}, {"１２元", "金额格式不正确！", ""}}) {
    SCOPED_TRACE(typed);
    // The table and the prompt log are cleared so that each case sees only its own save.
    db->Exec("DELETE FROM jy_jzb");
    prompt.shown.clear();
    Tf_jzbdan dlg(Ctx());
    dlg.xs2z = QStringLiteral("支出");
    closecheck::ShowActive(dlg);
    dlg.f_com->setText(QStringLiteral("超市"));
    QTest::mouseClick(dlg.f_money, Qt::LeftButton);
    // Ctrl+A selects whatever the field holds, so the typed text replaces it.
    QTest::keyClick(dlg.f_money, Qt::Key_A, Qt::ControlModifier);
    inputmethod::Type(dlg.f_money, QString::fromUtf8(typed));
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    EXPECT_EQ(prompt.Messages(), QStringList{QString::fromUtf8(message)});
    EXPECT_EQ(db->raw().execAndGet("SELECT ifnull(group_concat(f_money), '') FROM jy_jzb").getString(), stored);
  }
}

// Two programs on one database file: an entry changed by the other since the editor
// loaded it is not overwritten unasked; 否 writes nothing and keeps the editor open, 是
// writes. An entry deleted meanwhile is no "保存成功".
TEST_F(EntryWindows, AnEntryAnotherProgramChangedIsNotOverwrittenUnasked) {
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(path);
  Db one, two;
  ASSERT_TRUE(one.Open(path.toStdString()));
  ASSERT_TRUE(two.Open(path.toStdString()));
  AddSet(one, "家庭");
  AddEntry(one, "家庭", "支出", "2024-06-01", "-5", "房租");
  // This is the id of the row just inserted; both editors are opened on it.
  const std::string id = std::to_string(one.raw().getLastInsertRowid());
  // Builds an editor in edit mode over the given connection, so each editor loads the row as it
  // stands at that moment.
  auto open = [&](Db& db) {
    auto w = std::make_unique<Tf_jzbdan>(WindowContext{db, settings, ini.get(), nullptr, [] { return Today(); }});
    w->xs2z = QStringLiteral("支出");
    w->editmode = 1;
    w->editid = QString::fromStdString(id);
    w->FormShow();
    return w;
  };
  const std::string stored = "SELECT f_com || '/' || f_money FROM jy_jzb WHERE f_id = " + id;
  // a and b both load 房租/-5 before either of them saves.
  auto a = open(one);
  auto b = open(two);
  a->f_money->setText(QStringLiteral("6"));
  // a saves first and meets no conflict, since nothing has changed the row since it was loaded.
  QTest::mouseClick(a->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
  EXPECT_EQ(one.raw().execAndGet(stored).getString(), "房租/-6");

  b->f_com->setText(QStringLiteral("水电"));
  // 否 runs before 是: the refused save must leave both the row and b untouched, so the second click
  // still meets the conflict. b's amount is still the 5 it loaded, so 是 writes 水电/-5 over a's -6.
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "是" : "否");
    prompt.shown.clear();
    prompt.answers = {overwrite};
    QTest::mouseClick(b->btnSave, Qt::LeftButton);
    QStringList want{"该单据已被其他程序修改，保存将覆盖对方的修改。是否覆盖？"};
    if (overwrite) want << "保存成功";
    EXPECT_EQ(prompt.Messages(), want);
    EXPECT_EQ(b->result() == QDialog::Accepted, overwrite);
    EXPECT_EQ(two.raw().execAndGet(stored).getString(), overwrite ? "水电/-5" : "房租/-6");
  }

  // c loads the row, then the other connection deletes it. The save fails with its message, the
  // dialog is not accepted and nothing is written back.
  auto c = open(two);
  one.Exec("DELETE FROM jy_jzb");
  c->f_com->setText(QStringLiteral("别的"));
  prompt.shown.clear();
  QTest::mouseClick(c->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages(), QStringList{"保存失败: 单据不存在或已被删除"});
  EXPECT_NE(c->result(), QDialog::Accepted);
  EXPECT_EQ(Count(one, "SELECT COUNT(*) FROM jy_jzb"), 0);
}

TEST_F(EntryWindows, EscAndCloseAskBeforeATypedEntryGoes) {
  // Tells closecheck how to open a fresh editor, how to type into it and how to read its values;
  // ExpectAsksOnlyAfterChanges drives Esc and close with these. The final count shows that no path
  // saved the typed entry.
  closecheck::Editor<Tf_jzbdan> entry;
  entry.open = [this] {
    auto dlg = std::make_unique<Tf_jzbdan>(Ctx());
    dlg->xs2z = QStringLiteral("收入");
    return dlg;
  };
  entry.type = [](Tf_jzbdan& dlg) {
    QTest::mouseClick(dlg.f_money, Qt::LeftButton);
    QTest::keyClick(dlg.f_money, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dlg.f_money, QStringLiteral("250"));
    EXPECT_EQ(dlg.f_money->text(), QStringLiteral("250"));
  };
  entry.values = [](Tf_jzbdan& dlg) {
    QStringList v;
    // Values are turned into "column=value" strings so that states before and after can be
    // compared as lists.
    for (const auto& [column, value] : dlg.Values()) v << column + QLatin1Char('=') + value;
    return v;
  };
  closecheck::ExpectAsksOnlyAfterChanges(prompt, entry);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_jzb"), 0);
}

// The filter works per field: typing 超 into f_com lists only 超市, not the f_txt1 value 超市备注. A
// double-click puts the row into the field and hides the panel.
TEST_F(EntryWindows, ValueListFiltersPicksAddsAndDeletes) {
  ledger::AddValue(*db, settings.zhangtao, "f_com", QStringLiteral("超市"));
  ledger::AddValue(*db, settings.zhangtao, "f_com", QStringLiteral("菜场"));
  ledger::AddValue(*db, settings.zhangtao, "f_txt1", QStringLiteral("超市备注"));
  Tf_jzbdan dlg(Ctx());
  dlg.show();
  dlg.f_com->setText(QStringLiteral("超"));
  ASSERT_TRUE(dlg.pnl_sel->isVisible());
  ASSERT_EQ(dlg.sel_grid->rowCount(), 1);
  dlg.sel_gridDblClick();
  EXPECT_EQ(dlg.f_com->text(), QStringLiteral("超市"));
  EXPECT_FALSE(dlg.pnl_sel->isVisible());

  dlg.f_com->clear();
  // An empty f_com lists both f_com values.
  EXPECT_EQ(dlg.sel_grid->rowCount(), 2);
  dlg.sel_addClick();
  // Whitespace-only input is refused with a message.
  dlg.sel_edit->setText(QStringLiteral("  "));
  dlg.sel_saveClick();
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("请输入内容，不能为空"));
  dlg.sel_edit->setText(QStringLiteral("餐馆"));
  dlg.sel_saveClick();
  EXPECT_EQ(dlg.sel_grid->rowCount(), 3);
  // Row 0 is made current because delete acts on the current row; the list drops from three to
  // two.
  dlg.sel_grid->setCurrentCell(0, 0);
  dlg.sel_delClick();
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("删除成功"));
  EXPECT_EQ(dlg.sel_grid->rowCount(), 2);
}

// The entry editor's fields are placed by hand: on a screen smaller than the window
// the window shrinks to the free area and its fields scroll, drawn as they are, with
// × in view and every button within reach.
TEST_F(EntryWindows, EditorFitsTheScreen) {
  settings.bei = 1.5;  // drawn 1350 pixels wide and more than 600 high
  Tf_jzbdan dlg(Ctx());
  ASSERT_GT(dlg.height(), 600);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  // Collects the window's screen-fit faults and the caption faults inside its body; the join puts
  // each fault on its own line in the failure output.
  const QStringList faults = screencheck::Faults(dlg) + layoutcheck::CaptionFaults(dlg.body());
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
  // The × must lie fully inside the screen's available area, compared in global coordinates.
  const QRect area = dlg.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(QRect(dlg.closeButton()->mapToGlobal(QPoint(0, 0)), dlg.closeButton()->size())));
}

TEST_F(EntryWindows, ValueListClosesWhenTheKeyboardLeavesItsField) {
  ledger::AddValue(*db, settings.zhangtao, "f_com", QStringLiteral("abc超市"));
  Tf_jzbdan dlg(Ctx());
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QWindow* win = dlg.windowHandle();
  ASSERT_EQ(QApplication::focusWidget(), dlg.f_com);
  // Keys are sent to the window so that they reach whichever widget has focus, as real typing
  // does.
  QTest::keyClick(win, 'a');
  ASSERT_TRUE(dlg.pnl_sel->isVisible()) << "typing opens the list";
  // Into the list itself: it stays.
  dlg.sel_grid->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(dlg.pnl_sel->isVisible());
  // Focus returns to f_com with the mouse, and the list must still be open for the Tab step to
  // prove anything.
  dlg.f_com->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(dlg.pnl_sel->isVisible());
  QTest::keyClick(win, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), dlg.f_com);
  EXPECT_FALSE(dlg.pnl_sel->isVisible()) << "Tab out of 名称 leaves the list open over the next fields";
  // Backtab returns focus to f_com, and the list shows again.
  QTest::keyClick(win, Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), dlg.f_com);
  EXPECT_TRUE(dlg.pnl_sel->isVisible()) << "back in its field, the list is there again";
}

}  // namespace

namespace {

// There are 19 rows, one per title; column 5 holds the field name and column 2 the visible tick.
// Moving row 1 up puts f_no in row 0, and after the save it comes first in jzbtitles.
TEST_F(EntryWindows, FieldConfigDialogMovesTicksAndSavesOnlyOnSuccess) {
  TF_jzb_fieldconfig dlg(Ctx());
  ASSERT_EQ(dlg.grid_jzb->rowCount(), 19);
  dlg.grid_jzb->setCurrentCell(1, 1);
  dlg.btn_move_up->click();
  EXPECT_EQ(dlg.grid_jzb->item(0, 5)->text(), "f_no");
  dlg.grid_jzb->item(3, 2)->setCheckState(Qt::Unchecked);  // the amount
  dlg.btn_ok->click();
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("配置保存成功！"));
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ((*settings.jzbset)["jzbtitles"][0]["name"], "f_no");
  EXPECT_EQ((*settings.jzbset)["jzbtitles"][3]["visible"], false);

  // Dropping jy_fenlei makes the save fail. The message starts with the failure text, the dialog
  // is not accepted, and settings.jzbset equals the copy taken before.
  TF_jzb_fieldconfig failing(Ctx());
  db->Exec("DROP TABLE jy_fenlei");
  const ojson before = *settings.jzbset;
  failing.btn_ok->click();
  EXPECT_TRUE(prompt.Messages().back().startsWith(QStringLiteral("保存记账本字段配置失败：")));
  EXPECT_NE(failing.result(), QDialog::Accepted);
  EXPECT_EQ(*settings.jzbset, before);
}

}  // namespace

namespace {

TEST_F(EntryWindows, ImportFromTheListReportsEachRefusedRowThenTheSummaryAndRelists) {
  const QString path = dir.filePath(QStringLiteral("in.xlsx"));
  QString error;
  ASSERT_TRUE(WriteSpreadsheet(path, QStringLiteral("Sheet1"), {"名称", "类型", "日期", "金额", "单号"},
                               {{"工资", "收入", "2024-6-5", "100", "A1"},
                                {"坏", "收入", "2024-13-01", "1", "A2"},
                                {"", "收入", "2024-6-6", "5", "A3"},
                                {"", "", "", "", ""}},
                               &error));
  auto page = OpenList();
  prompt.files = {path};
  // With an empty path the import asks for a file, and prompt.files answers it with the sheet just
  // written.
  page->ImportEntriesFromExcel(QString());
  const QStringList m = prompt.Messages();
  ASSERT_GE(m.size(), 2);
  EXPECT_EQ(m[m.size() - 2], QStringLiteral("第3行：日期格式错误，请使用yyyy-mm-dd格式；"));
  EXPECT_EQ(m.back(),
            QStringLiteral("导入完成！\n\r成功导入：1 条记录\n\r失败：1 条记录\n\r跳过 1 行：第4行 名称为空"));
  ASSERT_EQ(page->Grid()->RowCount(), 1);
  // The date 2024-6-5 is stored padded, as 2024-06-05.
  EXPECT_EQ(page->Grid()->Text(0, QStringLiteral("f_date")), "2024-06-05");

  // A path that does not exist stops the import with a message before anything is read.
  page->ImportEntriesFromExcel(dir.filePath(QStringLiteral("missing.xlsx")));
  EXPECT_TRUE(prompt.Messages().back().startsWith(QStringLiteral("文件不存在：")));
}

TEST_F(EntryWindows, ImportGivenUpWhileReadingOrWhileRowsAreWrittenStoresNothing) {
  // Read by a child that walks every cell the file claims.
  const QString path = dir.filePath(QStringLiteral("claims.xls"));
  {
    // xlsfixture puts the two rows into a file that claims a whole sheet, so reading walks far
    // more cells than the file holds.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xlsfixture::ClaimingWholeSheet({"名称", "类型", "日期", "金额"},
                                           {{"工资", "收入", "2024-06-05", "100"}, {"奖金", "收入", "2024-06-06", "5"}}));
  }
  auto page = OpenList();
  // A cancel during reading shows no message and writes nothing.
  prompt.cancelIn = WorkProgress::Stage::Reading;
  page->ImportEntriesFromExcel(path);
  EXPECT_TRUE(prompt.Messages().isEmpty()) << "a cancel says nothing more";
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_jzb").getInt(), 0);

  // The cancel now comes once the inserting stage has started. Rows already written do not stay,
  // and the relisted grid is empty.
  prompt.cancelIn = WorkProgress::Stage::Inserting;
  prompt.cancelAfter = 1;
  page->ImportEntriesFromExcel(path);
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("导入已取消，没有导入任何记录")});
  EXPECT_EQ(db->raw().execAndGet("SELECT COUNT(*) FROM jy_jzb").getInt(), 0);
  EXPECT_EQ(page->Grid()->RowCount(), 0);
}

}  // namespace

namespace {

TEST_F(EntryWindows, ANewEntryDrawsItsNumberFromTheEntryRuleAndHiddenFieldsAreStillWritten) {
  // The delivered rule, without its date part so the number does not hang on the day.
  db->Exec("UPDATE order_number_rules SET date_format = '' WHERE module_code = 'jzb'");
  (*settings.jzbset)["jzbtitles"][2]["visible"] = false;  // the date
  // With the date part emptied, the rule gives JZ001. Title 2, the date, is hidden, yet the saved
  // row still carries Today(): JZ001, 2024-06-30 and 8 joined give "JZ0012024-06-308".
  Tf_jzbdan dlg(Ctx());
  dlg.xs2z = QStringLiteral("收入");
  dlg.FormShow();
  EXPECT_EQ(dlg.f_no->text(), "JZ001");
  EXPECT_TRUE(dlg.f_date->isHidden());
  dlg.f_com->setText(QStringLiteral("工资"));
  dlg.f_money->setText(QStringLiteral("8"));
  dlg.SaveEntry();
  EXPECT_EQ(db->raw().execAndGet("SELECT f_no || f_date || f_money FROM jy_jzb").getString(), "JZ0012024-06-308");
}

TEST_F(EntryWindows, AConfirmedFieldConfigurationReLaysOutTheEditor) {
  // runFieldConfig stands in for the configuration dialog. Returning true reports a confirmed
  // change, and the editor lays itself out again from settings: title 4 shows as f_txt1 with the
  // caption 备注.
  Tf_jzbdan dlg(Ctx());
  ASSERT_TRUE(dlg.FieldWidget(QStringLiteral("f_txt1"))->isHidden());
  dlg.runFieldConfig = [this](QWidget*) {
    (*settings.jzbset)["jzbtitles"][4]["visible"] = true;
    (*settings.jzbset)["jzbtitles"][4]["title"] = "备注";
    return true;
  };
  dlg.btn_fieldconfig->click();
  EXPECT_FALSE(dlg.FieldWidget(QStringLiteral("f_txt1"))->isHidden());
  EXPECT_EQ(dlg.FieldLabel(QStringLiteral("f_txt1"))->text(), QStringLiteral("备注"));
}

// At every text size and window scale: the list shows its dates whole, time of day
// included, and every caption; the editor's red hint keeps clear of the window's
// edges and shows whole, wrapping where it is longer than the window is wide.
TEST_F(EntryWindows, ListAndEditorShowWholeAtEveryTextSize) {
  // One date carries a time of day, so the list has to show the longer text whole.
  AddEntry(*db, "家庭", "收入", "2024-06-12 10:30:00", "100");
  AddEntry(*db, "家庭", "支出", "2024-06-15", "-30.5");
  // Nine combinations of three font sizes and three scales; each builds a fresh list and a fresh
  // editor.
  for (int fontsize : {22, 28, 33})
    for (double bei : {0.8, 1.0, 1.1}) {
      settings.fontsize = fontsize;
      settings.bei = bei;
      auto page = OpenList();
      ASSERT_EQ(page->Grid()->RowCount(), 2);
      QStringList faults = layoutcheck::GridFaults(page->Grid()->View(), 2);

      Tf_jzbdan dlg(Ctx());
      dlg.xs2z = QStringLiteral("收入");
      dlg.show();
      faults << layoutcheck::CaptionFaults(&dlg);
      // The window's client area (which scrolls on a screen smaller than the window).
      const QRect hint(dlg.lab_ts->mapTo(dlg.body(), QPoint(0, 0)), dlg.lab_ts->size());
      // lab_ts must keep at least 8 pixels from both sides of the body. right() is the last pixel
      // inside, hence the -1.
      if (hint.left() < 8 || dlg.body()->width() - hint.right() - 1 < 8) faults << QStringLiteral("lab_ts touches the border");
      // A heightForWidth above the real height means the wrapped text needs more lines than are
      // shown.
      if (dlg.lab_ts->heightForWidth(dlg.lab_ts->width()) > dlg.lab_ts->height()) faults << QStringLiteral("lab_ts is cut");
      EXPECT_TRUE(faults.isEmpty()) << fontsize << " x " << bei << ": "
                                    << faults.join(QStringLiteral("; ")).toStdString();
    }
}

}  // namespace

namespace {

// A fresh database numbers the first entry by its delivered rule; a database without
// any rule gives the bills' fallback number, so the entry saves with only its name
// typed.
TEST_F(EntryWindows, ANewEntryAlwaysStartsWithANumber) {
  // On a fresh database the entry rule gives JZ, then eight digits, then 001.
  Tf_jzbdan first(Ctx());
  first.xs2z = QStringLiteral("收入");
  first.FormShow();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^JZ\\d{8}001$")).match(first.f_no->text()).hasMatch())
      << first.f_no->text().toStdString();

  // With every rule deleted, the bills' fallback gives D and fourteen digits. Saving with only 名称
  // typed succeeds and stores that same number.
  db->Exec("DELETE FROM order_number_rules");
  Tf_jzbdan bare(Ctx());
  bare.xs2z = QStringLiteral("支出");
  bare.FormShow();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^D\\d{14}$")).match(bare.f_no->text()).hasMatch())
      << bare.f_no->text().toStdString();
  bare.f_com->setText(QStringLiteral("工资"));
  bare.SaveEntry();
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存成功")});
  EXPECT_EQ(db->raw().execAndGet("SELECT f_no FROM jy_jzb").getString(), bare.f_no->text().toStdString());
}

// A rule that cannot hand out its number (here a database that refuses the rule's
// update, as a full disk would) leaves the entry with the fallback number, and the
// user is told so and why rather than finding the series silently left.
TEST_F(EntryWindows, ANumberTheRuleCouldNotGiveIsSaidWhenTheFallbackStandsIn) {
  // kRefuseNumberRules makes the database refuse the rule's update; ExpectFallbackNumberTold
  // checks the number left in f_no and what the user was told.
  db->Exec(testtools::kRefuseNumberRules);
  Tf_jzbdan dlg(Ctx());
  dlg.xs2z = QStringLiteral("收入");
  dlg.FormShow();
  testtools::ExpectFallbackNumberTold(dlg.f_no->text(), prompt);
}

// The editor opens with the focus in its first field, so typing lands there; Tab goes
// through the shown fields top to bottom and then the buttons; Enter in a field moves
// on to the next one as Tab does and presses no button, Enter on a button presses
// that one.
TEST_F(EntryWindows, TheKeyboardStartsInTheFirstFieldAndTabsThroughFieldsThenButtons) {
  (*settings.jzbset)["jzbtitles"][4]["visible"] = true;  // 字段1 as a fifth field
  Tf_jzbdan dlg(Ctx());
  dlg.xs2z = QStringLiteral("收入");
  int configs = 0;
  // Counts the calls and returns false, so any press of the field-config button shows in configs
  // without changing the layout.
  dlg.runFieldConfig = [&configs](QWidget*) {
    ++configs;
    return false;
  };
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QWindow* win = dlg.windowHandle();
  EXPECT_EQ(QApplication::focusWidget(), dlg.f_com);
  EXPECT_FALSE(dlg.pnl_sel->isVisible()) << "opening the window opens no value list";
  // Typing goes to the window; the focus is already in f_com.
  for (char c : std::string("abc")) QTest::keyClick(win, c);
  EXPECT_EQ(dlg.f_com->text(), QStringLiteral("abc"));
  // Enter in a field moves to f_no's edit, as Tab does, and presses no button: field config is not
  // called, the window stays open and nothing is shown.
  QTest::keyClick(win, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), dlg.f_no->edit());
  EXPECT_EQ(configs, 0);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(prompt.shown.empty());
  // Back to f_com, so the Tab walk starts from the first field.
  QTest::keyClick(win, Qt::Key_Backtab);

  // The date edit takes Tab through its year, month and day: each widget counts once.
  const std::vector<QWidget*> expected = {dlg.f_com,   dlg.f_no->edit(),     dlg.f_date,
                                          dlg.f_money, dlg.f_txt[0],         dlg.btn_fieldconfig,
                                          dlg.btnMobDes, dlg.btnSavePrint,   dlg.btnSave};
  // met records a widget each time focus changes, so the date edit's several inner Tab stops count
  // once. The cap of 20 presses ends the walk if focus stops moving.
  std::vector<QWidget*> met = {QApplication::focusWidget()};
  for (int i = 0; i < 20 && met.size() < expected.size(); ++i) {
    QTest::keyClick(win, Qt::Key_Tab);
    if (QApplication::focusWidget() != met.back()) met.push_back(QApplication::focusWidget());
  }
  auto names = [](const std::vector<QWidget*>& ws) {
    QStringList n;
    // For the failure output, names the focus path as object/parent pairs.
    for (QWidget* w : ws) n << (w ? w->objectName() + QLatin1Char('/') + w->parentWidget()->objectName() : QString());
    return n.join(QLatin1Char(' ')).toStdString();
  };
  EXPECT_EQ(met, expected) << names(met);
  // From btnSave, Backtab reaches btnSavePrint and Tab comes back. Enter on btnSave then saves the
  // entry "abc".
  QTest::keyClick(win, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), dlg.btnSavePrint);
  QTest::keyClick(win, Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dlg.btnSave);
  QTest::keyClick(win, Qt::Key_Return);
  EXPECT_EQ(prompt.Messages(), QStringList{QStringLiteral("保存成功")});
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(db->raw().execAndGet("SELECT f_com FROM jy_jzb").getString(), "abc");
}

}  // namespace
