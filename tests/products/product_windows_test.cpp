// The product page, editor and picker driven as a user would, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "core/export/spreadsheet_writer.h"
#include "core/grid/list_grid.h"
#include "core/products/product_select.h"
#include "core/products/tf_spbase.h"
#include "core/products/product_logic.h"
#include "core/products/tf_spbase_edit.h"
#include "close_check.h"
#include "input_method.h"
#include "core/ui/slot_geometry.h"
#include "prompt/prompt.h"
#include "products_support.h"
#include "screen_check.h"

using productstest::AddProduct;
using productstest::CountProducts;
using productstest::Field;

namespace {

// Each test gets a fresh in-memory database and a scripted prompt that records every message
// shown. SetUp makes sure the application exists and then builds Globals from that database.
// Globals installs the global sysmain with the delivered field configuration and deletes it when
// the fixture ends, so a test's edits to setjson never reach the next test.
struct ProductWindows : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  ScriptedPrompt prompt;
  std::unique_ptr<productstest::Globals> globals;
  void SetUp() override {
    productstest::EnsureApp();
    globals = std::make_unique<productstest::Globals>(*db);
  }
  // Ctx reads the global sysmain, which exists only after SetUp has built Globals, so it is called
  // from test bodies and never from member initialisers.
  WindowContext Ctx() { return WindowContext{*db, *sysmain, nullptr, nullptr, {}}; }
};

TEST_F(ProductWindows, EditorPutsFieldsIntoTheirSlots) {
  // The editor reads the field configuration when it is constructed, so visibility is changed
  // before the editor is built. With the delivered defaults, s_txt1 starts hidden.
  for (auto& e : (*sysmain->setjson)["stitles"]) e["visible"] = true;
  TF_spbase_edit ed(nullptr, Ctx());
  // Slot order: name 0, configured cost price 1, texts 2..13, prices 14..16.
  const struct {
    const char* field;
    // The positions show the slot grid: each column holds 9 slots, 50 px apart, and the second
    // column starts at x 464. Slot 15 is row 15-9=6 of column 1, so its label is at y 24+6*50=324.
    // Each edit sits 104 px right of its label and 3 px higher.
    QPoint label, edit;
  } cases[] = {{"s_spname", {24, 24}, {128, 21}},    // n = 0
               {"s_txt8", {464, 24}, {568, 21}},     // n = 9
               {"s_txt9", {464, 74}, {568, 71}},     // n = 10
               {"s_cbprice", {464, 324}, {568, 321}}};  // n = 15, its price slot
  for (const auto& c : cases) {
    ASSERT_TRUE(ed.Edit(c.field) && ed.Label(c.field)) << c.field;
    EXPECT_EQ(ed.Edit(c.field)->geometry().topLeft(), c.edit) << c.field;
    EXPECT_EQ(ed.Label(c.field)->geometry().topLeft(), c.label) << c.field;
    EXPECT_FALSE(ed.Edit(c.field)->isHidden()) << c.field;
  }
  EXPECT_EQ(ed.Label("s_cbprice")->text(), "成本单价");
  EXPECT_EQ(ed.Label("s_txt9")->text(), "字段9");
}

TEST_F(ProductWindows, EditorCaptionsKeepAGapAndAreReadWhole) {
  const QString medium = "商品规格型号说明";
  const QString longest = "一个非常非常非常非常非常非常非常非常长的标题";
  for (auto& e : (*sysmain->setjson)["stitles"]) {
    e["visible"] = true;
    if (e["name"] == "s_txt1") e["title"] = medium.toStdString();
    if (e["name"] == "s_txt2") e["title"] = longest.toStdString();
  }
  TF_spbase_edit ed(nullptr, Ctx());
  // A fixed window size fixes the slot widths, so whether a caption fits does not depend on the
  // screen.
  ed.resize(861, 654);
  for (const QString& f : products::EditorFields()) {
    if (ed.Edit(f)->isHidden()) continue;
    const QRect label = ed.Label(f)->geometry(), edit = ed.Edit(f)->geometry();
    // The centres are compared in 10-px bands by integer division: 33 and 37 both fall in band 3
    // and pass. 29 and 31 would fail although they are only 2 px apart.
    EXPECT_EQ(label.center().y() / 10, edit.center().y() / 10) << f.toStdString();
    EXPECT_GE(edit.left() - label.right(), 3) << f.toStdString() << ": the caption touches its input";
  }
  // A caption longer than its slot is drawn smaller, whole.
  auto* txt1 = qobject_cast<SlotLabel*>(ed.Label("s_txt1"));
  ASSERT_TRUE(txt1);
  EXPECT_EQ(txt1->ShownText(), medium);
  // The tooltip is checked only after grab(), which makes the label paint, so anything it settles
  // while drawing is in place.
  txt1->grab();
  EXPECT_TRUE(txt1->toolTip().isEmpty());
  // One that cannot fit at any readable size is cut visibly and read in its tooltip.
  auto* txt2 = qobject_cast<SlotLabel*>(ed.Label("s_txt2"));
  ASSERT_TRUE(txt2);
  EXPECT_TRUE(txt2->ShownText().endsWith(QChar(0x2026))) << txt2->ShownText().toStdString();
  txt2->grab();
  EXPECT_EQ(txt2->toolTip(), longest);
}

TEST_F(ProductWindows, EditorHidesUnshownFieldsAndStillWritesThem) {
  TF_spbase_edit ed(nullptr, Ctx());
  EXPECT_TRUE(ed.Edit("s_txt1")->isHidden());
  EXPECT_FALSE(ed.Edit("s_spname")->isHidden());
  // With s_txt1 hidden, s_rkprice is at (128, 71), the second slot of the first column, one 50-px
  // row under the name.
  EXPECT_EQ(ed.Edit("s_rkprice")->geometry().topLeft(), QPoint(128, 71));  // slot 1
  ed.EditMode = 0;
  ed.FormShow();
  EXPECT_EQ(ed.title(), "添加商品");
  ed.Edit("s_spname")->setText("苹果");
  ed.Edit("s_txt1")->setText("隐藏");
  ed.btn_okClick();
  EXPECT_EQ(ed.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.Count("添加成功！"), 1);
  const long long id = db->raw().getLastInsertRowid();
  EXPECT_EQ(Field(*db, id, "s_txt1"), "隐藏");
}

// Prices typed through a Chinese input method are stored in the plain figures bills
// and statistics read; other fields and other text stay as typed.
TEST_F(ProductWindows, EditorStoresFullWidthPricesAsPlainFigures) {
  TF_spbase_edit ed(nullptr, Ctx());
  ed.EditMode = 0;
  // The editor is shown and made active so that mouse clicks and input-method commits reach the
  // fields.
  closecheck::ShowActive(ed);
  for (const auto& [field, typed] : {std::pair{"s_spname", "螺丝１２"}, {"s_rkprice", "１２．５"},
                                     {"s_cbprice", "－０．５"}, {"s_ckprice", "约１５元"}}) {
    QTest::mouseClick(ed.Edit(field), Qt::LeftButton);
    inputmethod::Type(ed.Edit(field), QString::fromUtf8(typed));
  }
  QTest::mouseClick(ed.btn_ok, Qt::LeftButton);
  // Exactly one message appears, so no full-width figure was rejected before it was stored.
  EXPECT_EQ(prompt.Messages(), QStringList{"添加成功！"});
  const long long id = db->raw().getLastInsertRowid();
  EXPECT_EQ(Field(*db, id, "s_spname"), "螺丝１２");
  EXPECT_EQ(Field(*db, id, "s_rkprice"), "12.5");
  EXPECT_EQ(Field(*db, id, "s_cbprice"), "-0.5");
  // In a price field only the full-width characters are turned into plain ones; other text around
  // them is kept. The name keeps its full-width digits.
  EXPECT_EQ(Field(*db, id, "s_ckprice"), "约15元");
}

TEST_F(ProductWindows, EditorLoadsAndReportsAChangeOfADeletedProduct) {
  const long long id = AddProduct(*db, "苹果", "3");
  TF_spbase_edit ed(nullptr, Ctx());
  ed.EditMode = 1;
  ed.RecordId = id;
  ed.FormShow();
  EXPECT_EQ(ed.title(), "编辑商品");
  EXPECT_EQ(ed.Edit("s_spname")->text(), "苹果");
  EXPECT_EQ(ed.Edit("s_rkprice")->text(), "3");

  // Every row is removed between loading and saving, so the save finds nothing to update. It must
  // report a failure and must not insert a new product in its place.
  db->Exec("DELETE FROM jy_spbase");
  ed.btn_okClick();
  EXPECT_NE(ed.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.Count("修改成功！"), 0);
  ASSERT_EQ(prompt.Messages().size(), 1);
  EXPECT_TRUE(prompt.Messages().first().startsWith("保存失败："));
  EXPECT_EQ(CountProducts(*db), 0);
}

TEST_F(ProductWindows, EscCloseAndCancelAskBeforeATypedProductGoes) {
  const long long id = AddProduct(*db, "苹果", "3");
  // The check runs in add mode (0) and in edit mode (1) on the same record.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    closecheck::Editor<TF_spbase_edit> product;
    product.open = [this, mode, id] {
      auto ed = std::make_unique<TF_spbase_edit>(nullptr, Ctx());
      ed->EditMode = mode;
      ed->RecordId = id;
      return ed;
    };
    product.type = [](TF_spbase_edit& ed) {
      QTest::mouseClick(ed.Edit("s_spname"), Qt::LeftButton);
      QTest::keyClicks(ed.Edit("s_spname"), "Qing");
    };
    product.values = [](TF_spbase_edit& ed) {
      QStringList v;
      for (const QString& f : products::EditorFields()) v << ed.Edit(f)->text();
      return v;
    };
    product.cancel = [](TF_spbase_edit& ed) { return ed.btn_cancel; };
    closecheck::ExpectAsksOnlyAfterChanges(prompt, product);
  }
  // Whatever the close checks answered in either mode, the stored name is still the original one.
  EXPECT_EQ(Field(*db, id, "s_spname"), "苹果");
}

struct ProductPage : ProductWindows {
  std::unique_ptr<TF_spbase> page;
  // FormShow loads the list, so products are added before Open is called.
  void Open() {
    page = std::make_unique<TF_spbase>(nullptr, Ctx());
    page->FormShow();
  }
};

TEST_F(ProductPage, ChangedProductIsRefreshedInPlace) {
  AddProduct(*db, "苹果");
  const long long pear = AddProduct(*db, "梨", "2");
  AddProduct(*db, "桃");
  Open();
  ListGrid& g = *page->grid_spbase;
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_FALSE(g.IsColumnVisible(0));  // the key column
  g.SetCurrentRow(1);
  // runEditor stands in for running the editor dialog and returns its result to btn_editClick. Row
  // 1 is the pear because rows follow insertion order here.
  page->runEditor = [&](TF_spbase_edit& e) {
    EXPECT_EQ(e.EditMode, 1);
    EXPECT_EQ(e.RecordId, pear);
    e.FormShow();
    e.Edit("s_spname")->setText("香梨");
    e.btn_okClick();
    return e.result();
  };
  page->btn_editClick();
  // The edited row keeps its position, selection and key, and its untouched price is still shown.
  EXPECT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.CurrentRow(), 1);
  EXPECT_EQ(g.Text(1, "s_spname"), "香梨");
  EXPECT_EQ(g.Text(1, "s_rkprice"), "2");
  EXPECT_EQ(g.Text(1, "sid"), QString::number(pear));
  EXPECT_EQ(g.Text(0, "s_spname"), "苹果");
}

TEST_F(ProductPage, DeletingTheLastRowLeavesNothingToEditOrDelete) {
  AddProduct(*db, "苹果");
  Open();
  // The answers are used in order: the first confirmation is answered No, the second Yes.
  prompt.answers = {false, true};
  page->btn_deleteClick();  // No
  EXPECT_EQ(CountProducts(*db), 1);
  page->btn_deleteClick();  // Yes
  EXPECT_EQ(prompt.Count("删除成功！"), 1);
  EXPECT_EQ(prompt.shown[0].caption, "确认删除");
  EXPECT_EQ(CountProducts(*db), 0);
  EXPECT_EQ(page->grid_spbase->RowCount(), 0);

  // With the list empty, both buttons report that nothing is selected instead of acting.
  page->btn_editClick();
  page->btn_deleteClick();
  EXPECT_EQ(prompt.Count("请选择要编辑的记录！"), 1);
  EXPECT_EQ(prompt.Count("请选择要删除的记录！"), 1);
}

TEST_F(ProductPage, SearchAndImportReloadTheList) {
  AddProduct(*db, "O'Brien");
  AddProduct(*db, "苹果");
  Open();
  // A search text with a single quote still matches exactly its own row.
  page->edt_search->setText("O'Brien");
  page->btn_searchClick();
  EXPECT_EQ(page->grid_spbase->RowCount(), 1);

  QTemporaryDir dir;
  const QString path = dir.filePath("in.xlsx");
  QString error;
  // The second data row has an empty name, so it is skipped and reported as row 2. Only one of the
  // two rows is imported.
  ASSERT_TRUE(WriteSpreadsheet(path, "Sheet1", {"商品名称", "出库单价"}, {{"桃", "5"}, {"", "x"}}, &error));
  page->ImportProducts(path);
  EXPECT_EQ(prompt.Count("导入完成！\n成功导入：1 条记录\n失败：0 条记录\n跳过 1 行：第2行 商品名称为空"), 1);
  // The import reloads without the search filter: the 2 older products plus the 1 imported make 3.
  ASSERT_EQ(page->grid_spbase->RowCount(), 3);  // the full list again
  EXPECT_EQ(page->grid_spbase->Text(2, "s_ckprice"), "5");
}

TEST_F(ProductWindows, PickerWithoutASelectionStaysOpen) {
  // An empty module string, with no products stored, so there is no row to select.
  TfrmProductSelect pick(nullptr, Ctx(), QString());
  pick.FormShow();
  pick.btnSelectClick();
  EXPECT_EQ(prompt.Count("请先选择一个商品"), 1);
  EXPECT_NE(pick.result(), QDialog::Accepted);
  EXPECT_TRUE(pick.SelectedId.isEmpty());
}

TEST_F(ProductWindows, PickerChoosesARowAndShowsTheSidesPrice) {
  AddProduct(*db, "苹果", "3", "4");
  const long long pear = AddProduct(*db, "梨", "1", "2");
  for (const QString module : {"rk", "ck"}) {
    TfrmProductSelect pick(nullptr, Ctx(), module);
    ListGrid& g = *pick.gridProducts;
    // The module decides which price fills the last column: rk shows s_rkprice and ck shows
    // s_ckprice.
    const int last = g.ColumnCount() - 1;
    EXPECT_EQ(g.Columns()[last].field, module == "rk" ? "s_rkprice" : "s_ckprice");
    pick.edtSearch->setText("梨");
    pick.btnSearchClick();
    ASSERT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.CellText(0, last), module == "rk" ? "1" : "2");
    pick.btnSelectClick();
    EXPECT_EQ(pick.result(), QDialog::Accepted);
    EXPECT_EQ(pick.SelectedId, QString::number(pear));
    EXPECT_EQ(pick.SelectedName, "梨");
    EXPECT_DOUBLE_EQ(pick.SelectedPrice, 0);  // the product table has no s_price

    // btn_searchClick, unlike btnSearchClick, empties the search text and lists every product
    // again.
    pick.btn_searchClick();
    EXPECT_TRUE(pick.edtSearch->text().isEmpty());
    EXPECT_EQ(g.RowCount(), 2);
  }
}

}  // namespace

namespace {

// Keys to the control that has the focus in the shown picker, as the user presses them.
void Press(QWidget& window, Qt::Key key) {
  QWidget* at = QApplication::focusWidget();
  // Stopping here keeps a key from being sent to a widget outside the picker.
  ASSERT_TRUE(at && at->window() == &window) << "the focus left the picker";
  QTest::keyClick(at, key);
}

// The picker is drawn 952 x 673: on a smaller screen it shrinks to the free area, its
// buttons and × within reach.
TEST_F(ProductWindows, PickerFitsTheScreen) {
  TfrmProductSelect pick(nullptr, Ctx(), "ck");
  pick.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pick));
  const QStringList faults = screencheck::Faults(pick);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(ProductWindows, PickerIsWorkedByTheKeyboardAlone) {
  AddProduct(*db, "梨");
  AddProduct(*db, "苹果");
  AddProduct(*db, "苹果干");
  // The rows are listed as 梨, 苹果, 苹果干. The first Down moves from the search edit into the rows and
  // the second reaches row 1. After searching 苹果, two rows remain, and two Downs pick the second,
  // 苹果干.
  const struct {
    const char* typed;  // into the search edit once the list shows
    std::vector<Qt::Key> keys;
    const char* chosen;  // empty: the picker is still open
  } cases[] = {
      {"", {Qt::Key_Return}, "梨"},                                   // Enter picks the current row
      {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "苹果"},     // Down goes into the rows
      {"苹果", {Qt::Key_Return}, ""},                                 // a new text is searched first,
      {"苹果", {Qt::Key_Return, Qt::Key_Return}, "苹果"},             // then its first row picked
      {"苹果", {Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "苹果干"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " then " + std::to_string(c.keys.size()) + " keys");
    TfrmProductSelect pick(nullptr, Ctx(), "ck");
    pick.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pick));
    ASSERT_EQ(QApplication::focusWidget(), pick.edtSearch);
    if (*c.typed) {
      // Chinese text arrives as one key event carrying it, as an input method commits it.
      QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c.typed));
      QApplication::sendEvent(pick.edtSearch, &typed);
      ASSERT_EQ(pick.edtSearch->text(), QString::fromUtf8(c.typed));
    }
    for (Qt::Key k : c.keys) Press(pick, k);
    const QString chosen = QString::fromUtf8(c.chosen);
    EXPECT_EQ(pick.result() == QDialog::Accepted, !chosen.isEmpty());
    EXPECT_EQ(pick.SelectedName, chosen);
    if (chosen.isEmpty()) {
      // In the only case left open, one Return ran the search, which narrowed three products to
      // the two whose name contains 苹果.
      EXPECT_EQ(pick.gridProducts->RowCount(), 2) << "the typed text was searched";
    }
  }
  // No case showed any message, including the search that left the picker open.
  EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace
