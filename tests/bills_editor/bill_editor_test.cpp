// The editor windows driven as a user would: new and stored bills, typing lines,
// picks, deleting and adding lines, the field configuration and saving.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app_support.h"
#include "bills/editor/bill_editor.h"
#include "bills/editor/editor_windows.h"
#include "bills/lists/bill_list_page.h"
#include "bills/numbers/tf_order_edit.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "core/partners/company_select.h"
#include "prompt/prompt.h"
#include "core/data/tf_data.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "close_check.h"
#include "editor_fixture.h"
#include "fallback_number.h"
#include "input_method.h"
#include "layout_check.h"
#include "screen_check.h"

using namespace bills;
using editortest::Column;
using editortest::Count;

namespace {

QApplication* App() { return testsupport::EnsureApp("bills_editor_tests"); }

struct EditorWindowTest : editortest::EditorDbTest {
  ScriptedPrompt prompt;
  // The editor's own settings; the program's global ones stay unset, so whatever the
  // editor shows comes from its context.
  Tsysmain settings;
  void SetUp() override {
    App();
    settings.setjson = setjson;
  }
  void TearDown() override { ResetBillEditorWindows(); }
  void UseSettings() { settings.setjson = setjson; }
  static QDate Today() { return QDate(2026, 12, 13); }
  WindowContext Ctx() { return WindowContext{*db, settings, nullptr, nullptr, &EditorWindowTest::Today}; }
  std::unique_ptr<Tf_billedit> Open(const BillSide& side, int mode = 0, const QString& key = {}) {
    auto w = std::make_unique<Tf_billedit>(Ctx(), side);
    w->EditMode = mode;
    w->EditKey = key;
    w->FormShow();
    return w;
  }
  // Types into a line cell as the grid would hand it over.
  static void Type(Tf_billedit& w, int row, const char* field, const char* text) {
    const int col = w.model->ColumnOf(QString::fromLatin1(field));
    ASSERT_GE(col, 0) << field;
    w.model->setData(w.model->index(row, col), QString::fromUtf8(text), Qt::EditRole);
  }
  static QString Cell(Tf_billedit& w, int row, const char* field) {
    return w.Document().lines.Value(row, QString::fromLatin1(field));
  }
  // Makes the cell current and clicks into its editor, as the user does before typing;
  // the editor, which has the focus.
  static QWidget* ClickCell(Tf_billedit& w, int row, const char* field) {
    const QModelIndex at = w.model->index(row, w.model->ColumnOf(QString::fromLatin1(field)));
    w.gridDetail->setFocus();
    w.gridDetail->setCurrentIndex(at);
    if (!w.gridDetail->indexWidget(at)) w.gridDetail->edit(at);  // the cell was current already
    QWidget* editor = w.gridDetail->indexWidget(at);
    EXPECT_NE(editor, nullptr) << "the cell editor opens on the current cell";
    if (editor) QTest::mouseClick(editor, Qt::LeftButton);
    return editor;
  }
  // Types text into the focused control and presses key after it.
  static void TypeThen(const QString& text, Qt::Key key) {
    if (!text.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), key);
  }
};

// Qt's model checks run beside the editor's line model for the whole test; the QtTest
// mode records a broken check as a failure of the running test.
struct LineModelChecks {
  explicit LineModelChecks(QAbstractItemModel* model)
      : tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest) {}
  ~LineModelChecks() { EXPECT_FALSE(QTest::currentTestFailed()) << "the line model broke Qt's model checks"; }
  QAbstractItemModelTester tester;
};

TEST_F(EditorWindowTest, LineModelAnnouncesEveryChangeOfANewBill) {
  db->Exec("INSERT INTO jy_spbase (s_id, s_spname, s_ckprice) VALUES (3, '螺丝', '2.5')");
  billEditorWindows().pickProduct = [](QWidget*, const WindowContext&, const QString&, const QString&,
                                       QString& id) {
    id = QStringLiteral("3");
    return true;
  };
  billEditorWindows().fieldConfig = [](QWidget*, const WindowContext&, const QString&) { return true; };
  auto w = std::make_unique<Tf_billedit>(Ctx(), OutboundSide());
  LineModelChecks checks(w->model);
  w->FormShow();
  ASSERT_EQ(w->model->rowCount(), 31);
  w->Label1Click();
  EXPECT_EQ(w->model->rowCount(), 32);
  w->gridDetail->setCurrentIndex(w->model->index(31, 0));
  w->btnSelectProductClick();
  EXPECT_EQ(Cell(*w, 31, "s_spname"), QStringLiteral("螺丝"));
  Type(*w, 31, "s_number", "4");
  EXPECT_EQ(w->f_money->text(), QStringLiteral("10.00"));
  w->gridDetail->setCurrentIndex(w->model->index(0, 0));
  w->Label2Click();
  EXPECT_EQ(w->model->rowCount(), 31);
  w->btnSetClick();
  EXPECT_EQ(w->model->rowCount(), 31);
  while (w->model->rowCount() > 0) w->Label2Click();
  w->Label1Click();
  EXPECT_EQ(w->model->rowCount(), 1);
}

TEST_F(EditorWindowTest, LineModelAnnouncesTheLoadOfAStoredBill) {
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
           "VALUES ('D1', 'C-1', 'ck', '甲', '2025-01-02', '3.00')");
  db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) VALUES "
           "('D1', 'ck', 'A', '1', '1', '1'), ('D1', 'ck', 'B', '2', '1', '2')");
  auto w = std::make_unique<Tf_billedit>(Ctx(), OutboundSide());
  LineModelChecks checks(w->model);
  w->EditMode = 1;
  w->EditKey = QStringLiteral("D1");
  w->FormShow();
  EXPECT_EQ(w->model->rowCount(), 2 + 31);
  EXPECT_EQ(w->model->data(w->model->index(1, w->model->ColumnOf(QStringLiteral("s_spname"))), Qt::DisplayRole),
            QVariant(QStringLiteral("B")));
}

TEST_F(EditorWindowTest, NewBillWithoutRuleShowsFallbackNumberTodayZeroAnd31Lines) {
  db->Exec("DELETE FROM order_number_rules");  // a file made before rules were delivered
  for (const BillSide* side : {&OutboundSide(), &InboundSide()}) {
    auto w = Open(*side);
    EXPECT_EQ(w->title(), side->caption);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^D\\d{14}$")).match(w->f_number->text()).hasMatch())
        << w->f_number->text().toStdString();
    EXPECT_EQ(w->f_date->date(), Today());  // the program's clock
    EXPECT_EQ(w->f_money->text(), QStringLiteral("0.00"));
    EXPECT_EQ(w->model->rowCount(), 31);
    EXPECT_TRUE(w->btnSavePrint->isEnabled());
    EXPECT_EQ(w->labels[QStringLiteral("f_com")]->text(),
              side->code == QLatin1String("ck") ? QStringLiteral("客户名称") : QStringLiteral("供应商"));
  }
}

// A rule that cannot store the number it hands out (a trigger refuses the write here,
// as a full disk or the file size limit does) leaves the new bill the fallback number,
// and the box says so, with the cause.
TEST_F(EditorWindowTest, ANumberTheRuleCouldNotGiveIsSaidWhenTheFallbackStandsIn) {
  db->Exec(testtools::kRefuseNumberRules);
  auto w = Open(OutboundSide());
  testtools::ExpectFallbackNumberTold(w->f_number->text(), prompt);
}

TEST_F(EditorWindowTest, NewBillTakesTheRuleNumberAndHiddenDateStillShows) {
  // The delivered rule, never reset and without its date part, after 41 numbers.
  db->Exec("UPDATE order_number_rules SET date_format = '', sequence_type = 3, current_sequence = 41 "
           "WHERE module_code = 'ck'");
  editortest::SetVisible(setjson, "cktitles", "f_date", false);
  editortest::SetVisible(setjson, "cktitles", "f_txt1", true);
  editortest::SetVisible(setjson, "cktitles", "f_txt2", true);
  editortest::SetVisible(setjson, "cktitles", "f_txt3", true);
  UseSettings();
  auto w = Open(OutboundSide());
  EXPECT_EQ(w->f_number->text(), QStringLiteral("CK042"));
  EXPECT_FALSE(w->f_date->isHidden());
  EXPECT_FALSE(w->f_txt[QStringLiteral("f_txt3")]->isHidden());
  EXPECT_TRUE(w->f_txt[QStringLiteral("f_txt4")]->isHidden());
  EXPECT_EQ(w->pnlHeader->height(), 170);  // seven fields: three rows
  EXPECT_EQ(w->f_date->x(), 20 + (w->width() - 30) / 3 * 2 + 85);
}

TEST_F(EditorWindowTest, TypedLinesGiveAmountsAndTotal) {
  auto w = Open(OutboundSide());
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  Type(*w, 0, "s_price", "3.5");
  Type(*w, 1, "s_spname", "垫片");
  Type(*w, 1, "s_price", "3");
  Type(*w, 1, "s_number", "0.1");
  EXPECT_EQ(Cell(*w, 0, "s_money"), QStringLiteral("7.00"));
  EXPECT_EQ(Cell(*w, 1, "s_money"), QStringLiteral("0.30"));
  EXPECT_EQ(w->f_money->text(), QStringLiteral("7.30"));
  Type(*w, 1, "s_number", "abc");  // no number: refused, the line stays as it was
  EXPECT_EQ(Cell(*w, 1, "s_number"), QStringLiteral("0.1"));
  EXPECT_EQ(Cell(*w, 1, "s_money"), QStringLiteral("0.30"));
  QCoreApplication::processEvents();
  EXPECT_EQ(prompt.Messages(), QStringList{"第2行“数量”不是有效的数字，输入为“abc”"});
  prompt.shown.clear();
  // Amounts are money to the fen, typed or worked out; the total adds those of the
  // lines a save keeps, so a line counts from its quantity on.
  Type(*w, 2, "s_spname", "垫圈");
  Type(*w, 2, "s_money", "12.345");
  EXPECT_EQ(Cell(*w, 2, "s_money"), QStringLiteral("12.35"));
  EXPECT_EQ(w->f_money->text(), QStringLiteral("7.30"));
  Type(*w, 2, "s_number", "1");
  EXPECT_EQ(w->f_money->text(), QStringLiteral("19.65"));
  Type(*w, 3, "s_spname", "螺母");
  Type(*w, 3, "s_price", "2.335");
  Type(*w, 3, "s_number", "3");
  EXPECT_EQ(Cell(*w, 3, "s_money"), QStringLiteral("7.01"));
  EXPECT_EQ(w->f_money->text(), QStringLiteral("26.66"));
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(EditorWindowTest, EnterInTheGridPicksProductsAndPostsQuantities) {
  db->Exec("INSERT INTO jy_spbase (s_id, s_spname, s_ckprice) VALUES (3, '螺丝', '2.5')");
  QString searched;
  billEditorWindows().pickProduct = [&](QWidget*, const WindowContext&, const QString& side, const QString& search,
                                        QString& id) {
    searched = side + ":" + search;
    id = QStringLiteral("3");
    return true;
  };
  auto w = Open(OutboundSide());
  w->show();
  QApplication::setActiveWindow(w.get());
  const int product = w->model->ColumnOf(QStringLiteral("s_spname"));
  w->gridDetail->setFocus();
  w->gridDetail->setCurrentIndex(w->model->index(2, product));
  auto* editor = qobject_cast<QLineEdit*>(w->gridDetail->indexWidget(w->model->index(2, product)));
  ASSERT_NE(editor, nullptr) << "the cell editor opens on the current cell";
  editor->setText(QStringLiteral("螺"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(searched, QStringLiteral("ck:螺"));
  EXPECT_EQ(Cell(*w, 2, "s_spname"), QStringLiteral("螺丝"));
  EXPECT_EQ(Cell(*w, 2, "s_number"), QStringLiteral("1"));
  EXPECT_EQ(Cell(*w, 2, "s_money"), QStringLiteral("2.50"));
  EXPECT_EQ(w->f_money->text(), QStringLiteral("2.50"));

  // The button on the product column picks for its own line.
  w->delegate->productButtonClicked(4);
  QCoreApplication::processEvents();
  EXPECT_EQ(Cell(*w, 4, "s_spname"), QStringLiteral("螺丝"));
  EXPECT_EQ(w->f_money->text(), QStringLiteral("5.00"));
}

TEST_F(EditorWindowTest, PartnerFieldsGoOnlyIntoShownEdits) {
  editortest::SetVisible(setjson, "rktitles", "f_txt1", true);
  UseSettings();
  billEditorWindows().pickPartner = [](QWidget*, const WindowContext&, const QString& side, PartnerChoice& c) {
    EXPECT_EQ(side, QStringLiteral("rk"));
    c.id = QStringLiteral("5");
    c.name = QStringLiteral("乙厂");
    c.row = {{"f_com", "乙厂"}, {"f_txt1", "13800000000"}, {"f_txt2", "北京"}};
    return true;
  };
  auto w = Open(InboundSide());
  w->f_comButtonClick();
  EXPECT_EQ(w->f_com->text(), QStringLiteral("乙厂"));
  EXPECT_EQ(w->f_txt[QStringLiteral("f_txt1")]->text(), QStringLiteral("13800000000"));
  EXPECT_EQ(w->f_txt[QStringLiteral("f_txt2")]->text(), QString());
}

TEST_F(EditorWindowTest, LineLinksAndPicksOnAnEmptyLineSet) {
  auto w = Open(OutboundSide());
  Type(*w, 0, "s_spname", "A");
  w->gridDetail->setCurrentIndex(w->model->index(0, 0));
  w->Label2Click();
  EXPECT_EQ(w->model->rowCount(), 30);
  EXPECT_EQ(Cell(*w, 0, "s_spname"), QString());
  while (w->model->rowCount() > 0) w->Label2Click();
  EXPECT_EQ(prompt.Count(QStringLiteral("请先选择要删除的行")), 0);
  w->Label2Click();
  w->btnSelectProductClick();
  EXPECT_EQ(prompt.Messages(), (QStringList{"请先选择要删除的行", "请先添加明细行"}));
  w->Label1Click();
  ASSERT_EQ(w->model->rowCount(), 1);
  EXPECT_EQ(Cell(*w, 0, "s_id"), QStringLiteral("0"));
  EXPECT_FALSE(w->Document().lines.IsSavedLine(0));
}

// 字段配置 pressed as the user does, the caption dialog answered as the user does: the
// grid is rebuilt in the new columns with every typed line, its amount and the total;
// 取消 changes nothing. The twins do the same.
TEST_F(EditorWindowTest, FieldConfigurationKeepsTheTypedLines) {
  for (const BillSide* side : {&OutboundSide(), &InboundSide()}) {
    SCOPED_TRACE(side->code.toStdString());
    auto w = Open(*side);
    closecheck::ShowActive(*w);
    QTest::mouseClick(w->f_com->edit(), Qt::LeftButton);
    QTest::keyClicks(w->f_com->edit(), QStringLiteral("Jia"));
    ClickCell(*w, 2, "s_spname");
    TypeThen(QStringLiteral("P07"), Qt::Key_Tab);
    TypeThen(QStringLiteral("3"), Qt::Key_Tab);
    TypeThen(QStringLiteral("4"), Qt::Key_Tab);
    const QStringList typed{"P07", "3", "4", "12.00"};
    auto line = [&w] {
      return QStringList{Cell(*w, 2, "s_spname"), Cell(*w, 2, "s_number"), Cell(*w, 2, "s_price"),
                         Cell(*w, 2, "s_money")};
    };
    ASSERT_EQ(line(), typed);
    ASSERT_EQ(w->f_money->text(), QStringLiteral("12.00"));
    const bool costShown = !w->gridDetail->isColumnHidden(w->model->ColumnOf(QStringLiteral("s_cbprice")));

    for (const bool ok : {false, true}) {
      SCOPED_TRACE(ok ? "确定" : "取消");
      bool answered = false;
      QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TF_spbase_field_config*>(QApplication::activeModalWidget());
        if (!d) return;
        int row = 0;
        while (row < d->grid_s->rowCount() && d->grid_s->item(row, fieldcfg::kColName)->text() != "s_cbprice") ++row;
        // 成本单价: its 是否显示 ticked (or unticked) from the keyboard.
        d->grid_s->setFocus();
        d->grid_s->setCurrentCell(row, fieldcfg::kColVisible);
        QTest::keyClick(d->grid_s, Qt::Key_Space);
        QTest::mouseClick(ok ? d->btn_ok : d->btn_cancel, Qt::LeftButton);
        answered = true;
      });
      QTest::mouseClick(w->btnSet, Qt::LeftButton);
      ASSERT_TRUE(answered) << "the caption dialog opened";
      EXPECT_EQ(w->gridDetail->isColumnHidden(w->model->ColumnOf(QStringLiteral("s_cbprice"))), ok == costShown);
      EXPECT_EQ(w->model->rowCount(), 31);
      EXPECT_EQ(line(), typed);
      EXPECT_EQ(Cell(*w, 0, "s_spname"), QString());
      EXPECT_EQ(w->f_money->text(), QStringLiteral("12.00"));
      EXPECT_EQ(w->f_com->text(), QStringLiteral("Jia"));
    }
    EXPECT_TRUE(prompt.shown.empty());
    w->f_number->setText(QStringLiteral("N-") + side->code);
    ASSERT_TRUE(w->SaveBillNow());
    EXPECT_EQ(Column(*db, "SELECT s_spname||'/'||s_number||'/'||s_price||'/'||s_money FROM jy_kus WHERE s_fno = '" +
                              w->EditKey.toStdString() + "'"),
              QStringLiteral("P07/3/4/12.00"));
  }
}

// A stored bill opened from its list with 修改 and saved untouched, by 保存 or by
// 保存并打印, stays in the database byte for byte, header and every line, whatever
// the cell the editor opens on; the print names the total stored before.
TEST_F(EditorWindowTest, AStoredBillSavedUntouchedFromItsListStaysByteForByte) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
  IniFile ini(dir.filePath(QStringLiteral("Tarvexset.ini")));
  const struct {
    const char* button;
    int lines;
    const char* total;
  } cases[] = {{"btnSave", 2, "2.01"}, {"btnSavePrint", 80, "80.08"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    db->Exec("DELETE FROM jy_kuf; DELETE FROM jy_kus");
    editortest::StoreOldBill(*db, "OLD", "2026-12-01", c.lines, c.total);
    const QStringList header = editortest::StoredRows(*db, "jy_kuf"), lines = editortest::StoredRows(*db, "jy_kus");
    common::PrintLibraryCall printed;
    billEditorWindows().printLibrary = [&printed](const common::PrintLibraryCall& call) {
      printed = call;
      return common::PrintLibraryResult{common::PrintLibraryStatus::Ok, {}};
    };
    Tf_cklistf list(nullptr, WindowContext{*db, settings, &ini, nullptr, &EditorWindowTest::Today});
    list.FormShow();
    ASSERT_TRUE(list.grid->SelectKey(QStringLiteral("OLD")));
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<Tf_billedit*>(QApplication::activeModalWidget());
      if (!w) return;
      shown = w->f_money->text();
      QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
    });
    QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("btn_edit")), Qt::LeftButton);
    EXPECT_EQ(shown, QString::fromLatin1(c.total));
    EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), header);
    EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines);
    EXPECT_EQ(list.grid->Text(0, QStringLiteral("f_money")), QString::fromLatin1(c.total));
    if (c.button == std::string("btnSavePrint")) {
      ASSERT_FALSE(printed.masterJson.isEmpty());
      EXPECT_EQ(ojson::parse(printed.masterJson.toStdString()).at(0).at("金额"), c.total);
      const ojson detail = ojson::parse(printed.detailJson.toStdString());
      ASSERT_EQ(detail.size(), static_cast<size_t>(c.lines));
      EXPECT_EQ(detail.at(0).at("金额"), "1.004");
    }
  }
  EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
  SetGridLayoutFile(QString());
}

// An older bill whose stored total is not the sum of its lines: opened from its list,
// the editor names both figures once; 保存 on it untouched corrects the header's total
// and nothing else, and the list then names the same figure as the editor.
TEST_F(EditorWindowTest, AStoredTotalThatIsNotTheSumOfTheLinesIsNamedAndCorrectedOnSave) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetGridLayoutFile(dir.filePath(QStringLiteral("gridset.ini")));
  IniFile ini(dir.filePath(QStringLiteral("Tarvexset.ini")));
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money, f_txt1, f_txt12) "
           "VALUES ('OLD', 'CK-OLD', 'ck', '甲公司', '2026-12-01', '100.00', NULL, '旧备注')");
  for (const char* name : {"甲", "乙", "丙"})
    db->Exec(std::string("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money, s_txt1) "
                         "VALUES ('OLD', 'ck', '") + name + "', '1', '10', '10.00', NULL)");
  const QStringList header = editortest::StoredRows(*db, "jy_kuf"), lines = editortest::StoredRows(*db, "jy_kus");

  Tf_cklistf list(nullptr, WindowContext{*db, settings, &ini, nullptr, &EditorWindowTest::Today});
  list.FormShow();
  const int money = list.grid->ColumnOfField(QStringLiteral("f_money"));
  EXPECT_EQ(list.grid->FooterText(money), QStringLiteral("100.00"));
  auto openAndSave = [&] {
    ASSERT_TRUE(list.grid->SelectKey(QStringLiteral("OLD")));
    QTimer::singleShot(0, [&] {
      auto* w = qobject_cast<Tf_billedit*>(QApplication::activeModalWidget());
      if (!w) return;
      EXPECT_EQ(w->f_money->text(), QStringLiteral("30.00"));
      QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QTest::mouseClick(list.findChild<QPushButton*>(QStringLiteral("btn_edit")), Qt::LeftButton);
  };
  openAndSave();
  EXPECT_EQ(prompt.Messages(),
            (QStringList{"此单据保存的金额 100.00 与明细合计 30.00 不一致，保存后将按明细合计更正为 30.00。", "保存成功"}));
  EXPECT_EQ(Column(*db, "SELECT f_money FROM jy_kuf"), QStringLiteral("30.00"));
  QStringList corrected = header;
  corrected[0].replace(QStringLiteral("3:100.00"), QStringLiteral("3:30.00"));
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), corrected) << "the header's total and nothing else";
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines) << "the lines byte for byte";
  EXPECT_EQ(list.grid->FooterText(money), QStringLiteral("30.00"));

  // Opened again, the figures agree: nothing is said and nothing written.
  prompt.shown.clear();
  openAndSave();
  EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), corrected);
  SetGridLayoutFile(QString());
}

// Two programs on one database file: each editor compares the stored bill with what it
// opened before it writes. The later save asks; 否 writes nothing and keeps the editor
// open, 是 writes. A bill deleted meanwhile still says so.
TEST_F(EditorWindowTest, ABillAnotherProgramChangedIsNotOverwrittenUnasked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("mysys.dll"));
  testsupport::DatabaseFile(path);
  Db one, two;
  ASSERT_TRUE(one.Open(path.toStdString()));
  ASSERT_TRUE(two.Open(path.toStdString()));
  one.Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
           "VALUES ('K3', 'CK003', 'ck', '甲公司', '2026-12-01', '10.00')");
  one.Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) "
           "VALUES ('K3', 'ck', '甲', '5', '2', '10.00')");
  auto open = [&](Db& db) {
    auto w = std::make_unique<Tf_billedit>(WindowContext{db, settings, nullptr, nullptr, &EditorWindowTest::Today},
                                           OutboundSide());
    w->EditMode = 1;
    w->EditKey = QStringLiteral("K3");
    w->FormShow();
    return w;
  };
  auto a = open(one);
  auto b = open(two);
  Type(*a, 0, "s_price", "3");
  a->btnSaveClick();
  EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
  const QString byA = Column(one, "SELECT f_money || '/' || s_number || 'x' || s_price FROM jy_kuf JOIN jy_kus ON s_fno = f_no");
  EXPECT_EQ(byA, QStringLiteral("15.00/5x3"));

  Type(*b, 0, "s_number", "7");
  prompt.shown.clear();
  prompt.answers = {false};
  b->btnSaveClick();
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown.at(0).kind, QStringLiteral("question"));
  EXPECT_EQ(prompt.shown.at(0).text, QStringLiteral("该单据已被其他程序修改，保存将覆盖对方的修改。是否覆盖？"));
  EXPECT_NE(b->result(), QDialog::Accepted) << "否 keeps the editor open";
  EXPECT_EQ(Column(two, "SELECT f_money || '/' || s_number || 'x' || s_price FROM jy_kuf JOIN jy_kus ON s_fno = f_no"),
            byA) << "nothing written";
  EXPECT_EQ(Cell(*b, 0, "s_number"), QStringLiteral("7")) << "what was typed stays";

  prompt.shown.clear();
  prompt.answers = {true};
  b->btnSaveClick();
  EXPECT_EQ(prompt.Messages(),
            (QStringList{"该单据已被其他程序修改，保存将覆盖对方的修改。是否覆盖？", "保存成功"}));
  EXPECT_EQ(b->result(), QDialog::Accepted);
  EXPECT_EQ(Column(one, "SELECT f_money || '/' || s_number || 'x' || s_price FROM jy_kuf JOIN jy_kus ON s_fno = f_no"),
            QStringLiteral("14.00/7x2"));

  // Deleted by the other program while open: the save fails as before, without asking.
  auto c = open(two);
  one.Exec("DELETE FROM jy_kus; DELETE FROM jy_kuf;");
  Type(*c, 0, "s_number", "8");
  prompt.shown.clear();
  c->btnSaveClick();
  EXPECT_EQ(prompt.Messages(), QStringList{"保存数据失败: 单据不存在或已被删除"});
  EXPECT_EQ(Count(one, "SELECT COUNT(*) FROM jy_kuf") + Count(one, "SELECT COUNT(*) FROM jy_kus"), 0);
}

TEST_F(EditorWindowTest, SaveChecksStoresAndASecondSaveUpdatesTheSameBill) {
  auto w = Open(OutboundSide());
  w->f_number->setText(QString());
  w->btnSaveClick();
  w->f_number->setText(QStringLiteral("CK-9"));
  w->btnSaveClick();
  w->f_com->setText(QStringLiteral("甲公司"));
  Type(*w, 3, "s_number", "2");
  w->btnSaveClick();
  Type(*w, 3, "s_spname", "螺丝");
  Type(*w, 3, "s_price", "1.5");
  w->btnSaveClick();
  EXPECT_EQ(prompt.Messages(), (QStringList{"请输入单号", "请输入客户名称", "当前行填写了数量，【商品名称】必须填写",
                                            "保存成功"}));
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(w->EditMode, 1);
  EXPECT_EQ(Column(*db, "SELECT f_no FROM jy_kuf"), w->EditKey);
  EXPECT_EQ(Column(*db, "SELECT f_number||f_com||f_money FROM jy_kuf"), QStringLiteral("CK-9甲公司3.00"));

  Type(*w, 5, "s_spname", "垫片");
  Type(*w, 5, "s_number", "1");
  EXPECT_TRUE(w->SaveBillNow());
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf"), 1);
  EXPECT_EQ(Column(*db, "SELECT s_spname FROM jy_kus ORDER BY s_id"), QStringLiteral("螺丝|垫片"));
}

TEST_F(EditorWindowTest, TextInAColumnThatIsNoLineColumnStopsTheSaveWithItsName) {
  setjson["stitles"].push_back({{"title", "颜色"}, {"name", "s_color"}, {"visible", true}, {"width", 120}});
  UseSettings();
  auto w = Open(OutboundSide());
  w->f_com->setText(QStringLiteral("甲公司"));
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_number", "2");
  Type(*w, 0, "s_color", "红");
  w->btnSaveClick();
  EXPECT_EQ(prompt.Messages(), QStringList{"保存明细数据失败: 无效的字段：s_color"});
  EXPECT_EQ(prompt.shown.back().icon, Prompt::Icon::Error);
  EXPECT_NE(w->result(), QDialog::Accepted);
  EXPECT_EQ(w->EditMode, 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf") + Count(*db, "SELECT COUNT(*) FROM jy_kus"), 0);
  EXPECT_EQ(Cell(*w, 0, "s_color"), QStringLiteral("红")) << "what was typed stays in the editor";
}

TEST_F(EditorWindowTest, StoredBillLoadsAndSavesBackUnderItsKey) {
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
           "VALUES ('D1', 'R-1', 'rk', '乙', '2025-01-02', '6.00')");
  db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) VALUES "
           "('D1', 'rk', 'A', '1', '1', '1'), ('D1', 'rk', 'B', '2', '1', '2'), ('D1', 'rk', 'C', '3', '1', '3')");
  auto w = Open(InboundSide(), 1, QStringLiteral("D1"));
  EXPECT_EQ(w->f_number->text(), QStringLiteral("R-1"));
  EXPECT_EQ(w->f_date->date(), QDate(2025, 1, 2));
  EXPECT_EQ(w->model->rowCount(), 3 + 31);
  EXPECT_EQ(w->f_money->text(), QStringLiteral("6.00"));
  w->gridDetail->setCurrentIndex(w->model->index(1, 0));
  w->Label2Click();
  EXPECT_EQ(w->f_money->text(), QStringLiteral("4.00"));
  w->btnSaveClick();
  EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
  EXPECT_EQ(Column(*db, "SELECT f_no||f_type||f_money FROM jy_kuf"), QStringLiteral("D1rk4.00"));
  EXPECT_EQ(Column(*db, "SELECT s_spname FROM jy_kus WHERE s_fno = 'D1' ORDER BY s_id"), QStringLiteral("A|C"));
}

TEST_F(EditorWindowTest, HiddenPriceKeepsTheTotalOffUntilTheGridIsEntered) {
  // Inbound looks at every entry, outbound only at the last one.
  editortest::SetVisible(setjson, "stitles", "s_price", false);
  UseSettings();
  EXPECT_FALSE(Open(InboundSide())->TotalOn());
  EXPECT_TRUE(Open(OutboundSide())->TotalOn());
  auto w = Open(InboundSide());
  Type(*w, 0, "s_spname", "A");
  Type(*w, 0, "s_number", "1");
  Type(*w, 0, "s_money", "5");
  EXPECT_EQ(w->f_money->text(), QStringLiteral("0.00"));
  w->show();
  w->gridDetail->setFocus();
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->TotalOn());
  EXPECT_EQ(w->f_money->text(), QStringLiteral("5.00"));
}

// The windows the editor opens work on the editor's own database and side, whatever
// the program's module code says.
TEST_F(EditorWindowTest, RuleEditorAndPartnerPickerFollowTheEditorNotTheModuleCode) {
  db->Exec("UPDATE order_number_rules SET date_format = '', sequence_type = 3 WHERE module_code IN ('ck', 'rk')");
  db->Exec("INSERT INTO jy_company (f_type, f_com) VALUES ('ck', '甲商行'), ('rk', '乙工厂'), ('ck', '丙超市')");
  xmodule = QStringLiteral("rk");
  auto w = Open(OutboundSide());

  QString ruleSeen;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<TF_order_edit*>(QApplication::activeModalWidget())) {
      ruleSeen = d->moduleCode() + ":" + d->edtPrefix->text();
      d->reject();
    }
  });
  w->f_number->button()->click();
  EXPECT_EQ(ruleSeen, QStringLiteral("ck:CK"));

  QStringList listed;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<Tf_company_select*>(QApplication::activeModalWidget())) {
      for (int r = 0; r < d->gridCompanies->RowCount(); ++r) listed << d->gridCompanies->Text(r, "f_com");
      d->gridCompanies->SetCurrentRow(listed.indexOf(QStringLiteral("丙超市")));
      d->btnSelectClick();
    }
  });
  w->f_com->button()->click();
  EXPECT_EQ(listed, (QStringList{"丙超市", "甲商行"}));
  EXPECT_EQ(w->f_com->text(), QStringLiteral("丙超市"));
  xmodule.clear();
}

TEST_F(EditorWindowTest, CancelAsksFirst) {
  auto w = Open(OutboundSide());
  prompt.answers = {false, true};
  w->setResult(-1);
  w->btnCancelClick();
  EXPECT_EQ(w->result(), -1);  // No: the editor stays
  w->btnCancelClick();
  EXPECT_EQ(w->result(), QDialog::Rejected);
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].text, QStringLiteral("确定要取消编辑吗？所有修改将丢失。"));
  EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("确认"));
}

TEST_F(EditorWindowTest, EscAndCloseAskBeforeATypedBillGoes) {
  closecheck::Editor<Tf_billedit> bill;
  bill.open = [this] { return Open(OutboundSide()); };
  bill.type = [](Tf_billedit& w) {
    ClickCell(w, 0, "s_spname");
    TypeThen(QStringLiteral("M8"), Qt::Key_Tab);
    TypeThen(QStringLiteral("1000"), Qt::Key_Tab);
    // The customer last: the quantity's cell is left, the focus is on the header.
    QTest::mouseClick(w.f_com->edit(), Qt::LeftButton);
    QTest::keyClicks(w.f_com->edit(), QStringLiteral("Jia"));
    EXPECT_EQ(Cell(w, 0, "s_number"), QStringLiteral("1000"));
    EXPECT_EQ(QApplication::focusWidget(), w.f_com->edit());
  };
  bill.values = [](Tf_billedit& w) {
    return QStringList{w.f_com->text(), Cell(w, 0, "s_spname"), Cell(w, 0, "s_number"), w.f_number->text()};
  };
  closecheck::ExpectAsksOnlyAfterChanges(prompt, bill);
}

// The editor is drawn at 1240 x 765: on a smaller screen it shrinks to the free area,
// its body scrolling where it cannot, and on a 1024 x 600 screen 保存, 打印模板 and ×
// are in view; Esc still closes it.
TEST_F(EditorWindowTest, FitsTheScreenWithItsButtonsInView) {
  auto w = Open(OutboundSide());
  closecheck::ShowActive(*w);
  const QStringList faults = screencheck::Faults(*w);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
  const QRect area = w->screen()->availableGeometry();
  const QStringList header = layoutcheck::CaptionFaults(w->pnlHeader);
  EXPECT_TRUE(header.isEmpty()) << header.join(QStringLiteral("; ")).toStdString();
  // The buttons' row needs some 830 pixels: narrower screens scroll to it.
  if (area.width() >= 1024) {
    for (QWidget* b : std::initializer_list<QWidget*>{w->btnSave, w->btnMobDes, w->btnSavePrint, w->closeButton()}) {
      const QRect at(b->mapToGlobal(QPoint(0, 0)), b->size());
      EXPECT_TRUE(area.contains(at)) << b->objectName().toStdString() << " " << screencheck::Rect(at).toStdString();
      EXPECT_EQ(b->visibleRegion().boundingRect(), b->rect()) << b->objectName().toStdString() << " is scrolled away";
    }
  }
  w->setResult(-1);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Escape);
  if (w->isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // an open cell ends first
  EXPECT_FALSE(w->isVisible());
}

// Enter in a header field moves on to the next field as Tab does and presses no
// button; a button with the focus is pressed by Enter as by Space.
TEST_F(EditorWindowTest, EnterInAHeaderFieldMovesOnAndPressesNoButton) {
  editortest::SetVisible(setjson, "cktitles", "f_txt1", true);
  UseSettings();
  int configs = 0;
  billEditorWindows().fieldConfig = [&configs](QWidget*, const WindowContext&, const QString&) {
    ++configs;
    return false;
  };
  auto w = Open(OutboundSide());
  int pressed = 0;
  for (QPushButton* b : {w->btnSet, w->btnMobDes, w->btnSavePrint, w->btnSave})
    QObject::connect(b, &QPushButton::clicked, [&pressed] { ++pressed; });
  closecheck::ShowActive(*w);
  QWindow* win = w->windowHandle();
  QLineEdit* txt1 = w->f_txt[QStringLiteral("f_txt1")];
  ASSERT_FALSE(txt1->isHidden());
  for (QWidget* field : std::initializer_list<QWidget*>{w->f_com->edit(), w->f_number->edit(), txt1, w->f_money}) {
    SCOPED_TRACE(field->objectName().toStdString());
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(win, Qt::Key_Tab);
    QWidget* byTab = QApplication::focusWidget();
    field->setFocus();
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), byTab);
    EXPECT_NE(QApplication::focusWidget(), field);
  }
  // The date takes Tab through its parts; Enter leaves it.
  w->f_date->setFocus();
  QTest::keyClick(win, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(w->f_date->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->f_date);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(configs, 0);
  EXPECT_TRUE(w->isVisible());

  w->btnSet->setFocus();
  QTest::keyClick(win, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(configs, 1);
}

TEST_F(EditorWindowTest, EscInACellEndsOnlyThatEditAndACellBeingTypedCounts) {
  auto w = Open(OutboundSide());
  closecheck::ShowActive(*w);
  w->setResult(-1);
  QWidget* cell = ClickCell(*w, 0, "s_spname");
  ASSERT_NE(cell, nullptr);
  QTest::keyClicks(cell, QStringLiteral("7"));
  // The cell is still being typed: the × asks all the same, and 否 leaves it as it is.
  prompt.answers = {false};
  QTest::mouseClick(w->closeButton(), Qt::LeftButton);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(prompt.Count(kDropEditsQuestion), 1);
  ASSERT_EQ(w->gridDetail->indexWidget(w->model->index(0, w->model->ColumnOf(QStringLiteral("s_spname")))), cell);
  EXPECT_EQ(qobject_cast<QLineEdit*>(cell)->text(), QStringLiteral("7"));

  QTest::keyClick(cell, Qt::Key_Escape);  // ends the cell's edit, nothing more
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(Cell(*w, 0, "s_spname"), QString());
  EXPECT_EQ(w->gridDetail->indexWidget(w->model->index(0, w->model->ColumnOf(QStringLiteral("s_spname")))), nullptr);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // nothing typed is left
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(w->result(), QDialog::Rejected);
  EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(EditorWindowTest, AStoredOrJustSavedBillClosesAtOnce) {
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
           "VALUES ('D1', 'C-1', 'ck', '甲', '2025-01-02', '3.00')");
  db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) VALUES "
           "('D1', 'ck', 'A', '1', '3', '3')");
  auto stored = Open(OutboundSide(), 1, QStringLiteral("D1"));
  closecheck::ShowActive(*stored);
  QTest::mouseClick(stored->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(stored->isVisible());

  // Saved and still open (as after a print the library could not make): nothing to lose.
  auto fresh = Open(OutboundSide());
  closecheck::ShowActive(*fresh);
  fresh->f_com->setText(QStringLiteral("乙"));
  Type(*fresh, 0, "s_spname", "B");
  Type(*fresh, 0, "s_number", "2");
  ASSERT_TRUE(fresh->SaveBillNow());
  QTest::mouseClick(fresh->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(fresh->isVisible());
  EXPECT_EQ(prompt.Count(kDropEditsQuestion), 0);
}

// Typing on with Tab from the last cell of the last line, or ↓ on the last line, adds a
// line and goes there; what was typed before stays where it is.
TEST_F(EditorWindowTest, MovingOnPastTheLastLineAddsALine) {
  auto w = Open(OutboundSide());
  closecheck::ShowActive(*w);
  ASSERT_EQ(w->model->rowCount(), 31);
  const int product = w->model->ColumnOf(QStringLiteral("s_spname"));
  ClickCell(*w, 0, "s_spname");
  QStringList typed;
  for (int r = 0; r < 40; ++r) {
    typed << QStringLiteral("Q%1").arg(r + 1);
    TypeThen(typed.back(), Qt::Key_Tab);  // 商品名称
    TypeThen(QStringLiteral("1"), Qt::Key_Tab);  // 数量
    TypeThen(QString(), Qt::Key_Tab);  // 单价
    TypeThen(QString(), Qt::Key_Tab);  // 金额, the last visible cell
  }
  EXPECT_EQ(w->model->rowCount(), 41);
  EXPECT_EQ(w->gridDetail->currentIndex(), w->model->index(40, product));
  EXPECT_EQ(QApplication::focusWidget(), w->gridDetail->indexWidget(w->model->index(40, product)));
  QStringList names;
  for (int r = 0; r < 40; ++r) names << Cell(*w, r, "s_spname");
  EXPECT_EQ(names, typed);

  TypeThen(QString(), Qt::Key_Down);
  EXPECT_EQ(w->model->rowCount(), 42);
  EXPECT_EQ(w->gridDetail->currentIndex(), w->model->index(41, product));
  EXPECT_EQ(Cell(*w, 41, "s_id"), QStringLiteral("41"));
  // Within the lines ↓ only moves.
  w->gridDetail->setCurrentIndex(w->model->index(5, product));
  TypeThen(QString(), Qt::Key_Down);
  EXPECT_EQ(w->model->rowCount(), 42);
  EXPECT_EQ(w->gridDetail->currentIndex(), w->model->index(6, product));

  w->f_com->setText(QStringLiteral("甲"));
  ASSERT_TRUE(w->SaveBillNow());
  EXPECT_EQ(Column(*db, "SELECT s_spname FROM jy_kus ORDER BY rowid"), typed.join(QLatin1Char('|')));
}

// A stored bill (甲, 2 x 10 = 20.00) opened, one figure typed into a number column
// through the grid, then 保存. What the grammar reads, full-width figures included,
// is stored plain with the amount it gives; anything else is refused where it is
// typed with one message naming line, column and text, whether the user moves on
// with Tab or presses 保存 straight from the cell, and nothing is written.
TEST_F(EditorWindowTest, FiguresTypedIntoTheGridAreStoredPlainOrRefusedWhereTyped) {
  editortest::SetVisible(setjson, "stitles", "s_cbprice", true);
  UseSettings();
  const QString sixty(60, QLatin1Char('9'));
  const struct {
    const char* field;
    QString typed;
    const char* stored;  // the line as number/price/amount/cost price; nullptr: refused
    const char* total;
  } cases[] = {
      {"s_number", "3", "3/10/30.00/", "30.00"},
      {"s_number", "１２０１２", "12012/10/120120.00/", "120120.00"},
      {"s_number", "－１．５", "-1.5/10/-15.00/", "-15.00"},
      {"s_number", " 0.5 ", "0.5/10/5.00/", "5.00"},
      {"s_price", "２．５", "2/2.5/5.00/", "5.00"},
      {"s_price", "1e2", "2/1e2/200.00/", "200.00"},
      {"s_money", "１５", "2/10/15.00/", "15.00"},
      {"s_cbprice", "１２．５０", "2/10/20.00/12.5", "20.00"},
      {"s_number", "1,234.5", nullptr, nullptr},
      {"s_number", "1e400", nullptr, nullptr},
      {"s_number", sixty, nullptr, nullptr},
      {"s_number", "１２元", nullptr, nullptr},
      {"s_number", "12元", nullptr, nullptr},
      {"s_number", "1e13", nullptr, nullptr},
      {"s_price", "1,231,234.54.5", nullptr, nullptr},
      {"s_price", "1e401e4000", nullptr, nullptr},
      {"s_price", "9999999999999", nullptr, nullptr},  // the amount would pass the limit
      {"s_money", "12元", nullptr, nullptr},
      {"s_cbprice", "约5元", nullptr, nullptr},
  };
  const std::string line = "SELECT s_number||'/'||s_price||'/'||s_money||'/'||ifnull(s_cbprice,'') FROM jy_kus";
  bool tab = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " := " + c.typed.toStdString());
    db->Exec("DELETE FROM jy_kuf; DELETE FROM jy_kus");
    db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
             "VALUES ('B1', 'CK-1', 'ck', '客户', '2026-12-01', '20.00')");
    db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) "
             "VALUES ('B1', 'ck', '甲', '2', '10', '20.00')");
    const QStringList header = editortest::StoredRows(*db, "jy_kuf"), lines = editortest::StoredRows(*db, "jy_kus");
    prompt.shown.clear();
    auto w = Open(OutboundSide(), 1, QStringLiteral("B1"));
    closecheck::ShowActive(*w);
    w->setResult(-1);
    QWidget* cell = ClickCell(*w, 0, c.field);
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    inputmethod::Type(cell, c.typed);
    if (c.stored) {
      QTest::keyClick(cell, Qt::Key_Tab);
      QTest::mouseClick(w->btnSave, Qt::LeftButton);
      EXPECT_EQ(prompt.Messages(), QStringList{"保存成功"});
      EXPECT_EQ(Column(*db, line), QString::fromUtf8(c.stored));
      EXPECT_EQ(Column(*db, "SELECT f_money FROM jy_kuf"), QString::fromLatin1(c.total));
      EXPECT_EQ(w->result(), QDialog::Accepted);
      continue;
    }
    const QString before = Cell(*w, 0, c.field);
    const QString message =
        QStringLiteral("第1行“%1”不是有效的数字，输入为“%2”")
            .arg(w->model->Columns()[static_cast<size_t>(w->model->ColumnOf(QString::fromLatin1(c.field)))].title,
                 c.typed);
    // Every other refusal is told on moving on, the others when 保存 is pressed.
    tab = !tab;
    if (tab) {
      QTest::keyClick(cell, Qt::Key_Tab);
      QCoreApplication::processEvents();
      EXPECT_EQ(prompt.Messages(), QStringList{message});
      EXPECT_EQ(w->gridDetail->currentIndex(),
                w->model->index(0, w->model->ColumnOf(QString::fromLatin1(c.field))))
          << "back on the cell it was typed in";
      QTest::mouseClick(w->btnSave, Qt::LeftButton);
      // The line holds what it held: the bill is saved untouched, nothing is written.
      EXPECT_EQ(prompt.Messages(), (QStringList{message, "保存成功"}));
    } else {
      QTest::mouseClick(w->btnSave, Qt::LeftButton);
      QCoreApplication::processEvents();
      EXPECT_EQ(prompt.Messages(), QStringList{message});
      EXPECT_NE(w->result(), QDialog::Accepted) << "the editor stays open";
    }
    EXPECT_EQ(Cell(*w, 0, c.field), before);
    EXPECT_EQ(Cell(*w, 0, "s_money"), QStringLiteral("20.00"));
    EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), header);
    EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines);
  }
  EXPECT_EQ(QStringLiteral("第1行“数量”不是有效的数字，输入为“1,234.5”"), NotANumberMessage(0, "数量", "1,234.5"));
}

// A bill older data left with figures the grammar cannot read opens with those cells
// marked and one message naming them, changes nothing, and cannot be saved until
// each is corrected; the corrected bill is stored with the amounts of its figures.
TEST_F(EditorWindowTest, AStoredBillWithUnreadableFiguresIsMarkedAndSavedOnlyOnceCorrected) {
  db->Exec("INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money) "
           "VALUES ('B2', 'CK-2', 'ck', '客户', '2026-12-01', '32.00')");
  db->Exec("INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_price, s_money) VALUES "
           "('B2', 'ck', '甲', '1,234.5', '10', '20.00'), ('B2', 'ck', '乙', '1', '１２', '12.00')");
  const QStringList header = editortest::StoredRows(*db, "jy_kuf"), lines = editortest::StoredRows(*db, "jy_kus");
  auto w = Open(OutboundSide(), 1, QStringLiteral("B2"));
  closecheck::ShowActive(*w);
  QCoreApplication::processEvents();
  const QString number = QStringLiteral("第1行“数量”不是有效的数字，输入为“1,234.5”");
  const QString price = QStringLiteral("第2行“单价”不是有效的数字，输入为“１２”");
  EXPECT_EQ(prompt.Messages(), QStringList{number + QLatin1Char('\n') + price});
  const int qty = w->model->ColumnOf(QStringLiteral("s_number")), pr = w->model->ColumnOf(QStringLiteral("s_price"));
  EXPECT_EQ(w->gridDetail->currentIndex().row(), 0);
  EXPECT_TRUE(w->model->data(w->model->index(0, qty), Qt::BackgroundRole).isValid());
  EXPECT_TRUE(w->model->data(w->model->index(1, pr), Qt::BackgroundRole).isValid());
  EXPECT_FALSE(w->model->data(w->model->index(0, pr), Qt::BackgroundRole).isValid());
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines) << "opening changes nothing";

  prompt.shown.clear();
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages(), QStringList{number});
  EXPECT_EQ(w->gridDetail->currentIndex(), w->model->index(0, qty));

  QWidget* cell = ClickCell(*w, 0, "s_number");
  QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
  TypeThen(QStringLiteral("3"), Qt::Key_Tab);
  EXPECT_FALSE(w->model->data(w->model->index(0, qty), Qt::BackgroundRole).isValid());
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages(), (QStringList{number, price}));
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kuf"), header);
  EXPECT_EQ(editortest::StoredRows(*db, "jy_kus"), lines);

  // The same full-width figure typed again is taken in its plain form.
  cell = ClickCell(*w, 1, "s_price");
  QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
  inputmethod::Type(cell, QStringLiteral("１２"));
  QTest::keyClick(cell, Qt::Key_Tab);
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages(), (QStringList{number, price, "保存成功"}));
  EXPECT_EQ(Column(*db, "SELECT s_spname||'/'||s_number||'/'||s_price||'/'||s_money FROM jy_kus ORDER BY s_id"),
            QStringLiteral("甲/3/10/30.00|乙/1/12/12.00"));
  EXPECT_EQ(Column(*db, "SELECT f_money FROM jy_kuf"), QStringLiteral("42.00"));
}

// The header total typed through an input method is taken plain; a total the grammar
// cannot read is refused where it is typed and the earlier one comes back.
TEST_F(EditorWindowTest, TheHeaderTotalTakesFullWidthFiguresAndRefusesOthers) {
  auto w = Open(OutboundSide());
  closecheck::ShowActive(*w);
  QTest::mouseClick(w->f_money, Qt::LeftButton);
  QTest::keyClick(w->f_money, Qt::Key_A, Qt::ControlModifier);
  inputmethod::Type(w->f_money, QStringLiteral("１２．５"));
  QTest::mouseClick(w->f_com->edit(), Qt::LeftButton);
  EXPECT_EQ(w->f_money->text(), QStringLiteral("12.5"));
  QTest::mouseClick(w->f_money, Qt::LeftButton);
  QTest::keyClick(w->f_money, Qt::Key_A, Qt::ControlModifier);
  inputmethod::Type(w->f_money, QStringLiteral("12元"));
  QTest::keyClick(w->f_money, Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->f_money->text(), QStringLiteral("12.5"));
  EXPECT_EQ(prompt.Messages(), QStringList{"“金额”不是有效的数字，输入为“12元”"});
}

// 出库单 → 添加: 螺丝 with an amount and no quantity, 螺母 2 x 3.5. 保存 asks before
// 螺丝 is left out; 否 goes back to the grid with nothing written, 是 saves without it.
TEST_F(EditorWindowTest, SaveAsksBeforeItLeavesOutALineThatHoldsSomething) {
  auto w = Open(OutboundSide());
  closecheck::ShowActive(*w);
  w->setResult(-1);
  w->f_com->setText(QStringLiteral("甲"));
  Type(*w, 0, "s_spname", "螺丝");
  Type(*w, 0, "s_money", "25");
  Type(*w, 1, "s_spname", "螺母");
  Type(*w, 1, "s_number", "2");
  Type(*w, 1, "s_price", "3.5");
  const QString question = QStringLiteral("第1行没有数量，保存时不会保存该行。是否继续保存？");

  prompt.answers = {false};
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].kind, QStringLiteral("question"));
  EXPECT_EQ(prompt.shown[0].text, question);
  EXPECT_NE(w->result(), QDialog::Accepted);
  EXPECT_EQ(w->gridDetail->currentIndex().row(), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM jy_kuf") + Count(*db, "SELECT COUNT(*) FROM jy_kus"), 0);

  // A further line without a name: one question names them all.
  Type(*w, 3, "s_price", "1");
  prompt.answers = {false};
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.shown.back().text,
            QStringLiteral("第1行没有数量，第4行没有商品名称，保存时不会保存这些行。是否继续保存？"));
  Type(*w, 3, "s_price", "");

  prompt.answers = {true};
  QTest::mouseClick(w->btnSave, Qt::LeftButton);
  EXPECT_EQ(prompt.Messages().back(), QStringLiteral("保存成功"));
  EXPECT_EQ(prompt.shown[prompt.shown.size() - 2].text, question);
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(Column(*db, "SELECT f_money FROM jy_kuf"), QStringLiteral("7.00"));
  EXPECT_EQ(Column(*db, "SELECT s_spname||'/'||s_number||'/'||s_money FROM jy_kus"), QStringLiteral("螺母/2/7.00"));
}

}  // namespace

TEST_F(EditorWindowTest, HeaderCaptionsShowWholeBesideTheirEditsAtEveryTextSize) {
  settings.fontsize = 28;
  for (double bei : {0.8, 1.0, 1.2}) {
    settings.bei = bei;
    for (const BillSide* side : {&OutboundSide(), &InboundSide()}) {
      auto w = Open(*side);
      w->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
      const QStringList faults = layoutcheck::CaptionFaults(w->pnlHeader);
      EXPECT_TRUE(faults.isEmpty()) << bei << ": " << faults.join(QStringLiteral("; ")).toStdString();
      // A caption keeps the window's text size and sits on its edit's line.
      QLabel* partner = w->labels.at(QStringLiteral("f_com"));
      EXPECT_EQ(partner->font().pixelSize(), w->font().pixelSize());
      EXPECT_NEAR(partner->geometry().center().y(), w->f_com->geometry().center().y(), 1);
    }
  }
}
