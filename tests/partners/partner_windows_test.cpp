// The partner page, editor and picker driven as a user would.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/export/spreadsheet_writer.h"

#include "core/grid/list_grid.h"
#include "core/import/sheet_reader.h"
#include "core/partners/company_select.h"
#include "core/partners/tf_company.h"
#include "core/partners/tf_company_edit.h"
#include "close_check.h"
#include "core/ui/slot_geometry.h"
#include "partner_fixture.h"

using namespace partnertest;

namespace {

QStringList GridNames(const ListGrid& g) {
  QStringList out;
  // Reads f_com from each grid row, top to bottom, in the order a user sees them.
  for (int r = 0; r < g.RowCount(); ++r) out << g.Text(r, "f_com");
  return out;
}

}  // namespace

// Slots 0-8 stack down the first column 50 pixels apart (slot 8: 24+8×50=424). Slot 9 starts a
// second column 440 pixels to the right, back at the top. Each edit sits 104 to the right of its
// label and 3 higher.
TEST(FieldSlots, NineRowsThenTheSecondColumn) {
  struct Case {
    int n;
    QRect label, edit;
  } cases[] = {
      {0, {24, 24, 100, 30}, {128, 21, 260, 36}},
      {8, {24, 424, 100, 30}, {128, 421, 260, 36}},
      {9, {464, 24, 100, 30}, {568, 21, 260, 36}},
      {10, {464, 74, 100, 30}, {568, 71, 260, 36}},
  };
  for (const auto& c : cases) {
    const auto s = FieldSlotAt(c.n);
    EXPECT_EQ(s.label, c.label) << c.n;
    EXPECT_EQ(s.edit, c.edit) << c.n;
  }
}

TEST_F(PartnerDb, EditorWritesOnlyTheShownFields) {
  const long long id = Add("ck", U("甲"), "111", U("仓库地址"));
  // The name entry says hidden; the name is shown all the same.
  (*setjson)["cktitles"][1]["visible"] = false;
  TF_company_edit e(nullptr, Ctx(), "ck");
  // f_com and f_txt1 are placed. f_txt2's entry is not placed, and f_txt3 has no entry at all.
  EXPECT_TRUE(e.IsPlaced("f_com"));
  EXPECT_TRUE(e.IsPlaced("f_txt1"));
  EXPECT_FALSE(e.IsPlaced("f_txt2"));
  EXPECT_FALSE(e.IsPlaced("f_txt3")) << "fields without an entry stay hidden";
  EXPECT_EQ(e.Label("f_txt2")->text(), U("地址")) << "a hidden field still takes its caption";
  // f_txt1 takes slot 1's label rectangle.
  EXPECT_EQ(e.Label("f_txt1")->geometry(), FieldSlotAt(1).label);

  // With EditMode 1 and RecordId set, FormShow loads that row and switches the title to editing.
  e.EditMode = 1;
  e.RecordId = id;
  e.FormShow();
  EXPECT_EQ(e.title(), U("编辑公司"));
  EXPECT_EQ(e.Edit("f_com")->text(), U("甲"));
  EXPECT_EQ(e.Edit("f_txt2")->text(), U("仓库地址"));
  e.Edit("f_txt1")->setText("222");
  // f_txt2 is not placed, so text put into its edit is not saved. The row keeps 仓库地址 while f_txt1
  // becomes 222.
  e.Edit("f_txt2")->setText(U("改不了"));
  e.btn_okClick();
  EXPECT_EQ(prompt.Messages(), QStringList({U("修改成功！")}));
  EXPECT_EQ(e.result(), QDialog::Accepted);
  EXPECT_EQ(Row(id)["f_txt1"], "222");
  EXPECT_EQ(Row(id)["f_txt2"], "仓库地址");
}

TEST_F(PartnerDb, EditorReportsSavingADeletedPartnerAsAFailure) {
  const long long id = Add("ck", U("甲"));
  TF_company_edit e(nullptr, Ctx(), "ck");
  e.EditMode = 1;
  e.RecordId = id;
  e.FormShow();
  // The row vanishes after the form has loaded it. Saving must then fail, as an update of a
  // vanished row does in the logic tests.
  db->Exec("DELETE FROM jy_company");
  e.Edit("f_com")->setText(U("乙"));
  e.btn_okClick();
  ASSERT_EQ(prompt.Messages().size(), 1);
  EXPECT_TRUE(prompt.Messages()[0].startsWith(U("保存失败：")));
  EXPECT_EQ(prompt.Count(U("修改成功！")), 0);
  // The dialog stays open, and the list stays empty, so the failed save inserted nothing.
  EXPECT_NE(e.result(), QDialog::Accepted);
  EXPECT_TRUE(Names(*PartnerLogic(*db, "ck").ListQuery()).isEmpty()) << "nothing came back to life";
}

TEST_F(PartnerDb, EditorAddsToItsSideAndFailsWithoutAnyField) {
  // An add dialog for "rk" writes its new row on the supplier side.
  TF_company_edit e(nullptr, Ctx(), "rk");
  e.EditMode = 0;
  e.FormShow();
  EXPECT_EQ(e.title(), U("添加公司"));
  e.Edit("f_com")->setText(U("丙"));
  e.btn_okClick();
  EXPECT_EQ(prompt.Messages(), QStringList({U("添加成功！")}));
  EXPECT_EQ(Names(*PartnerLogic(*db, "rk").ListQuery()), QStringList({U("丙")}));

  // No name entry and nothing visible: the database refuses the statement.
  settings.setjson = ojson{{"rktitles", ojson::array({{{"name", "f_txt1"}, {"visible", false}}})}};
  // FormShow is never called on this editor, so OK runs with no field to write.
  TF_company_edit none(nullptr, Ctx(), "rk");
  none.btn_okClick();
  // The first message is the earlier 添加成功; only the second one is about this dialog.
  ASSERT_EQ(prompt.Messages().size(), 2);
  EXPECT_TRUE(prompt.Messages()[1].startsWith(U("保存失败：")));
}

TEST_F(PartnerDb, EscCloseAndCancelAskBeforeATypedPartnerGoes) {
  const long long id = Add("ck", U("甲"), "111");
  // Add (0) and edit (1) both go through the same close check against the existing row.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    // Editor bundles the callbacks that ExpectAsksOnlyAfterChanges drives: open builds a fresh
    // editor, type enters a phone number, values reads three fields, and cancel gives the cancel
    // button.
    closecheck::Editor<TF_company_edit> partner;
    partner.open = [this, mode, id] {
      auto e = std::make_unique<TF_company_edit>(nullptr, Ctx(), "ck");
      e->EditMode = mode;
      e->RecordId = id;
      return e;
    };
    partner.type = [](TF_company_edit& e) {
      // The click gives f_txt1 focus before the key presses arrive.
      QTest::mouseClick(e.Edit("f_txt1"), Qt::LeftButton);
      QTest::keyClicks(e.Edit("f_txt1"), "13800000000");
    };
    partner.values = [](TF_company_edit& e) {
      QStringList v;
      for (const char* f : {"f_com", "f_txt1", "f_txt2"}) v << e.Edit(f)->text();
      return v;
    };
    partner.cancel = [](TF_company_edit& e) { return e.btn_cancel; };
    closecheck::ExpectAsksOnlyAfterChanges(prompt, partner);
  }
  // No path through the check saved anything, so the stored phone is still 111.
  EXPECT_EQ(Row(id)["f_txt1"], "111");
}

TEST_F(PartnerDb, PageListsItsSideSearchesAndDeletes) {
  Add("ck", U("华东客户"), "021");
  Add("rk", U("华东供应商"), "021");
  const long long north = Add("ck", U("北方客户"), "010");
  TF_company page(nullptr, Ctx(), "ck");
  // Only customers are listed, in insertion order. The field configuration button stays hidden.
  EXPECT_EQ(GridNames(*page.grid_company), QStringList({U("华东客户"), U("北方客户")}));
  EXPECT_FALSE(page.btn_field_config->isVisibleTo(&page));

  // The padded " 021 " still finds 华东客户, so spaces around the search text do not block the match.
  // The supplier with the same phone stays out.
  page.edt_search->setText(" 021 ");
  page.btn_searchClick();
  EXPECT_EQ(GridNames(*page.grid_company), QStringList({U("华东客户")}));
  // An empty search lists the whole side again.
  page.edt_search->clear();
  page.btn_searchClick();
  ASSERT_EQ(page.grid_company->RowCount(), 2);

  page.grid_company->SelectKey(QString::number(north));
  // prompt.answers queues replies to the confirmation: false declines, so both rows stay.
  prompt.answers = {false};
  page.btn_deleteClick();
  EXPECT_EQ(page.grid_company->RowCount(), 2);
  prompt.answers = {true};
  page.btn_deleteClick();
  EXPECT_EQ(prompt.Count(U("记录删除成功！")), 1);
  EXPECT_EQ(GridNames(*page.grid_company), QStringList({U("华东客户")}));
}

TEST_F(PartnerDb, PageRefreshesTheEditedRowInPlace) {
  Add("ck", "a");
  const long long b = Add("ck", "b");
  TF_company page(nullptr, Ctx(), "ck");
  // Row 1 is "b", so the editor has to be opened on b's id.
  page.grid_company->SetCurrentRow(1);
  // runEditor takes the place of showing the dialog. It receives the editor already pointed at the
  // current row, and the bool it returns tells the page whether the save went through.
  page.runEditor = [&](TF_company_edit& e) {
    EXPECT_EQ(e.RecordId, b);
    e.FormShow();
    e.Edit("f_com")->setText("b2");
    e.btn_okClick();
    return e.result() == QDialog::Accepted;
  };
  page.btn_editClick();
  // The row is refreshed where it stood and stays current.
  EXPECT_EQ(GridNames(*page.grid_company), QStringList({"a", "b2"}));
  EXPECT_EQ(page.grid_company->CurrentRow(), 1);

  // After the table is emptied and reloaded there is no current row. Edit and delete each warn
  // once instead of acting.
  db->Exec("DELETE FROM jy_company");
  page.LoadList();
  page.btn_editClick();
  page.btn_deleteClick();
  EXPECT_EQ(prompt.Count(U("请选择要编辑的记录！")), 1);
  EXPECT_EQ(prompt.Count(U("请选择要删除的记录！")), 1);
}

TEST_F(PartnerDb, PageExportWritesShownColumnsAndRefusesAnExistingFile) {
  Add("rk", U("甲"), "1", U("隐藏的地址"));
  Add("rk", "=1+1", "00123");
  TF_company page(nullptr, Ctx(), "rk");
  const QString path = Path("partners.xlsx");
  // prompt.files answers the save dialog. saveConfirmedOverwrite starts true, and the page must
  // turn it off before the dialog is shown.
  prompt.files = {path};
  prompt.saveConfirmedOverwrite = true;
  page.btn_exportClick();
  EXPECT_FALSE(prompt.saveConfirmedOverwrite) << "the dialog must not offer to replace a file the export refuses";
  EXPECT_EQ(prompt.Messages(), QStringList({U("数据导出成功！")}));
  SheetData sheet;
  QString error;
  ASSERT_TRUE(ReadFirstSheet(path, sheet, &error)) << error.toStdString();
  ASSERT_EQ(sheet.rows.size(), 3u);
  // Only shown columns are written: the side's name caption and Phone. The hidden address of 甲 is
  // absent.
  EXPECT_EQ(sheet.rows[0], QStringList({U("供应商名称"), "Phone"}));
  // Cells go out as text: "=1+1" does not become a formula, and "00123" keeps its zeros.
  EXPECT_EQ(sheet.rows[2], QStringList({"=1+1", "00123"})) << "stored text, never a formula or number";

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  // A second export to the now existing file fails with the export error and leaves its bytes
  // untouched.
  prompt.files = {path};
  page.btn_exportClick();
  ASSERT_EQ(prompt.Messages().size(), 2);
  EXPECT_TRUE(prompt.Messages()[1].startsWith(U("导出数据时出错：")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);

  // Nothing listed: nothing to export, after the file was asked for.
  db->Exec("DELETE FROM jy_company");
  // The reloaded grid is empty.
  page.LoadList();
  // The file is still asked for first. Then the empty list stops the export, and no file is
  // created.
  prompt.files = {Path("empty.xlsx")};
  page.btn_exportClick();
  EXPECT_EQ(prompt.Messages().back(), U("没有数据可以导出！"));
  EXPECT_FALSE(QFile::exists(Path("empty.xlsx")));
}

TEST_F(PartnerDb, PageExportRunsUnderProgressAndCancelLeavesNoFile) {
  Add("ck", U("甲"), "1");
  TF_company page(nullptr, Ctx(), "ck");
  const QString path = Path("cancelled.xlsx");
  prompt.files = {path};
  // The fake progress cancels once it reaches the Writing stage. stages records every stage that
  // was entered.
  prompt.cancelIn = WorkProgress::Stage::Writing;
  page.btn_exportClick();
  EXPECT_EQ(prompt.stages, std::vector<WorkProgress::Stage>{WorkProgress::Stage::Writing});
  // A cancelled export says nothing, neither success nor error.
  EXPECT_TRUE(prompt.Messages().isEmpty()) << prompt.Messages().join(u'|').toStdString();
  // Nothing whose name contains "cancelled" is left in the folder, hidden files included.
  EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("*cancelled*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(PartnerDb, PageImportShowsTheNewRowsAtOnce) {
  TF_company page(nullptr, Ctx(), "rk");
  const QString path = Path("in.xlsx");
  QString error;
  // The header "f_com" matches by field name, not by caption.
  ASSERT_TRUE(WriteSpreadsheet(path, "S", {"f_com"}, {{U("新供应商")}}, &error));
  prompt.files = {path};
  page.btn_importClick();
  // After the import the grid already shows the new row, with no manual reload.
  EXPECT_EQ(prompt.Messages(), QStringList({U("数据导入完成！共导入 1 条记录。")}));
  EXPECT_EQ(GridNames(*page.grid_company), QStringList({U("新供应商")}));
}

TEST_F(PartnerDb, PickerNeedsARowWithAName) {
  // An empty table gives no current row for select.
  Tf_company_select empty(nullptr, Ctx(), "ck");
  empty.FormShow();
  empty.btnSelectClick();
  EXPECT_EQ(prompt.Messages(), QStringList({U("请先选择一条记录")}));
  EXPECT_NE(empty.result(), QDialog::Accepted);

  // A name of only spaces is listed but cannot be chosen.
  Add("ck", "  ", "1");
  const long long id = Add("ck", U("甲"), "021", U("上海"));
  Add("rk", U("供应商"));
  Tf_company_select pick(nullptr, Ctx(), "ck");
  pick.FormShow();
  // The picker orders by name, so "  " comes before 甲. The supplier is left out.
  ASSERT_EQ(GridNames(*pick.gridCompanies), QStringList({"  ", U("甲")}));
  pick.gridCompanies->SetCurrentRow(0);
  pick.btnSelectClick();
  // Choosing the blank-named row shows a message and leaves the dialog open.
  EXPECT_EQ(prompt.Messages().back(), U("无法获取客户名称名称"));
  EXPECT_NE(pick.result(), QDialog::Accepted);

  pick.gridCompanies->SetCurrentRow(1);
  pick.btnSelectClick();
  EXPECT_EQ(pick.result(), QDialog::Accepted);
  // The id comes back as text, and the name as shown.
  EXPECT_EQ(pick.SelectedId, QString::number(id));
  EXPECT_EQ(pick.SelectedName, U("甲"));
  // Value also reads fields the picker does not show.
  EXPECT_EQ(pick.Value("f_txt2"), U("上海")) << "hidden columns can be read too";
  // HasField answers for f_txt11 but not for f_money.
  EXPECT_TRUE(pick.HasField("f_txt11"));
  EXPECT_FALSE(pick.HasField("f_money"));
}

TEST_F(PartnerDb, PickerSearchesOnEnterAndChoosesWithEnterInTheGrid) {
  Add("rk", U("甲供应"));
  const long long id = Add("rk", U("乙供应"));
  Tf_company_select pick(nullptr, Ctx(), "rk");
  pick.FormShow();
  ASSERT_EQ(pick.gridCompanies->RowCount(), 2);
  pick.edtSearch->setText(U("乙"));
  // Return in the search edit narrows the list to 乙供应 and does not accept.
  QTest::keyClick(pick.edtSearch, Qt::Key_Return);
  EXPECT_EQ(GridNames(*pick.gridCompanies), QStringList({U("乙供应")}));
  EXPECT_NE(pick.result(), QDialog::Accepted) << "Enter in the search edit only searches";
  // Return in the grid accepts the current row, here the only match.
  QTest::keyClick(pick.gridCompanies->View(), Qt::Key_Return);
  EXPECT_EQ(pick.result(), QDialog::Accepted);
  EXPECT_EQ(pick.SelectedId, QString::number(id));
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(PartnerDb, ShownPickerPicksWithEnterInTheSearchEditAndDownIntoTheRows) {
  const long long first = Add("ck", U("甲客户"));
  const long long second = Add("ck", U("乙客户"));
  // Without Down, Return in the search edit takes the first listed row, 乙客户. With Down, focus
  // moves into the grid and a second Down reaches 甲客户.
  for (const bool down : {false, true}) {
    Tf_company_select pick(nullptr, Ctx(), "ck");
    pick.show();
    // Focus is checked, so the window must really be shown and active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pick));
    ASSERT_EQ(QApplication::focusWidget(), pick.edtSearch);
    if (down) {
      QTest::keyClick(pick.edtSearch, Qt::Key_Down);
      ASSERT_EQ(QApplication::focusWidget(), pick.gridCompanies->View());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pick.result(), QDialog::Accepted);
    // Listed by name: 乙 (U+4E59) before 甲 (U+7532).
    EXPECT_EQ(pick.SelectedId, QString::number(down ? first : second));
  }
  // Neither path showed a message.
  EXPECT_TRUE(prompt.shown.empty());
}
