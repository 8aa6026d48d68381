// The item property editor: its checks and messages, each tab's way into the item,
// and that what it wrote survives a template save and load.
#include <gtest/gtest.h>
#include <QPainter>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app_support.h"
#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/template_io.h"
#include "printlib/print_test_support.h"
#include "printlib/windows/tool_property.h"

namespace {

// At 96 dots per inch one millimetre is 96 / 25.4 ≈ 3.7795 pixels; the editor gets this same
// figure for both axes.
const double kPxPerMm = 96.0 / 25.4;
// One string serves as the first argument of each scene and as the name given to the template text
// calls, so a reloaded scene is built just like the fixture's.
const QString F = QStringLiteral("F");

// Puts a named table into the global PrintDataGrids list, its captions in the first row of a
// two-row grid; the editor's table, field and condition lists are filled from this list, and the
// list owns the grid once it is moved in.
void AddTable(const char* name, const QStringList& captions) {
  auto grid = std::make_unique<StringGrid>(2, int(captions.size()));
  for (int c = 0; c < captions.size(); ++c) grid->SetCell(c, 0, captions[c]);
  PrintDataGrids.push_back({QString::fromUtf8(name), std::move(grid)});
}

// A JPEG picture of the given size in a file.
QString WriteJpeg(const QTemporaryDir& dir, int w, int h) {
  // RGB32 has no alpha channel and the fill is one flat colour, so this gives an opaque picture
  // for the chooser to return.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::darkCyan);
  // The size is in the file name, so two sizes written to one directory never overwrite each
  // other.
  const QString path = dir.filePath(QStringLiteral("p%1x%2.jpg").arg(w).arg(h));
  // EXPECT and not ASSERT because the helper returns a value; after a failed save the path is
  // still returned and the test fails later on the missing picture.
  EXPECT_TRUE(img.save(path, "JPEG"));
  return path;
}

// Each test builds items on its own A4-sized scene, opens the property editor on them without a
// modal loop, and works it through widget object names, reading library messages from the
// recorder.
class PropertyEditor : public ::testing::Test {
 public:
  void SetUp() override {
    // Only set when the environment picks no platform, so the windows can be shown and clicked
    // with no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::EnsureApp("printlib_property_tests");
    // Cleared first so every test sees exactly two tables: 主表 with 客户 and 日期, and 子表 with 品名, 数量
    // and 金额.
    PrintDataGrids.clear();
    AddTable("主表", {"客户", "日期"});
    AddTable("子表", {"品名", "数量", "金额"});
  }
  void TearDown() override {
    PrintDataGrids.clear();
    // The choosers are reset to empty functions because the tests' lambdas capture locals by
    // reference, which would dangle once the test is over.
    TFrmToolProperty::SetFontChooser({});
    TFrmToolProperty::SetPictureFileChooser({});
  }

  template <class T>
  T* Add() {
    // The scene takes ownership of the new item; AddTool hands back the base pointer, cast here to
    // the type just made.
    return static_cast<T*>(scene.AddTool(std::make_unique<T>()));
  }
  // Opens the editor on one item (not shown modally: the test drives it).
  void Open(TCustomTool* item) {
    // A second Open destroys the earlier editor; tests that reopen an item always get a fresh
    // window.
    frm = std::make_unique<TFrmToolProperty>();
    // The editor gets the item list, the pixel-per-millimetre scale of each axis and the scene's
    // surface in millimetres.
    frm->SetInit({item}, kPxPerMm, kPxPerMm, scene.SurfaceMm());
    frm->show();
  }
  template <class T = QWidget>
  T* W(const char* name) {
    // While the modal window of ShowToolProperty is up, lookups go to it; otherwise to the editor
    // this fixture opened.
    QWidget* root = shown ? shown : frm.get();
    T* w = root->findChild<T*>(QString::fromLatin1(name));
    // A missing widget is reported by its name and null is returned to the caller.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* button) { QTest::mouseClick(W<QPushButton>(button), Qt::LeftButton); }
  // Keys typed over what a field holds.
  void Key(const char* edit, const char* text) {
    // Ctrl+A then Backspace empties the field through real key events, so an empty text leaves it
    // blank, as one step of the position test needs.
    auto* e = W<QLineEdit>(edit);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::fromLatin1(text));
  }
  // Typed text (Qt Test types ASCII only, so the rest goes in as an input would).
  void Type(const char* edit, const QString& text) {
    auto* e = W<QLineEdit>(edit);
    // selectAll plus insert replaces the contents without key events, so Chinese or other
    // non-ASCII text can be put in.
    e->selectAll();
    e->insert(text);
  }
  // A click on the box itself, wherever the layout stretched the check box to.
  void Tick(const char* box) {
    auto* b = W<QCheckBox>(box);
    // The box sits at the widget's left edge, so the click goes 6 pixels in at half the height;
    // each Tick toggles the box from whatever state it had.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  void Choose(const char* combo, const QString& text) {
    auto* c = W<QComboBox>(combo);
    // findText needs an exact match; the ASSERT leaves this helper early, and setCurrentIndex then
    // raises the combo's change signals as a user's pick would.
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << combo << " has no " << text.toStdString();
    c->setCurrentIndex(i);
  }
  // Switches the main tab widget to the page with that object name.
  void ShowTab(const char* tab) { W<QTabWidget>("PageMain")->setCurrentWidget(W(tab)); }
  QString Cell(int row, int col) {
    auto* it = W<QTableWidget>("AdvGrid")->item(row, col);
    // A cell with no item reads as an empty string.
    return it ? it->text() : QString();
  }
  // The whole scene as template text; equal text before and after a refused apply shows that
  // nothing reached the item.
  std::string Template() const { return SceneToTemplateText(scene, F, QStringLiteral("模板")); }
  // The page as a saved template gives it back.
  std::unique_ptr<TprintScene> Reloaded() const {
    // A fresh scene of the fixture's size is filled from the saved text, so checks on it prove a
    // value survived writing and reading.
    auto back = std::make_unique<TprintScene>(F, 210, 297);
    LoadSceneText(*back, Template(), F, QString());
    return back;
  }

  TprintScene scene{F, 210, 297};
  std::unique_ptr<TFrmToolProperty> frm;
  // Set only by the timer in OkWritesIntoEverySelectedItem and used by W to find widgets there.
  TFrmToolProperty* shown = nullptr;  // the modal window of the entry point, while it is up
  // Every check on messages reads messages.texts.
  RecordedMessages messages;
};

// --- checks and messages ---

struct CheckCase {
  const char* Name;
  TToolType Kind;
  // Act does the user's steps; for a case with no message it also does its own checks.
  std::function<void(PropertyEditor&)> Act;
  // A non-empty message must be the one and only text shown when 确定 is clicked.
  QString Message;  // empty: the apply goes through
};

// Each CheckCase runs once as its own test of the editor fixture.
class PropertyChecks : public PropertyEditor, public ::testing::WithParamInterface<CheckCase> {};

// The template is saved after Open, so a refusal must leave the item byte for byte as the editor
// found it.
TEST_P(PropertyChecks, StopTheApplyWithTheirMessage) {
  const CheckCase& c = GetParam();
  TCustomTool* item = scene.AddTool(CreateTool(c.Kind));
  Open(item);
  const std::string before = Template();
  c.Act(*this);
  // Cases without a message stop here: their Act already checked the outcome and cleared what it
  // expected, so any message left over is a failure.
  if (c.Message.isEmpty()) {
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
    return;
  }
  Click("BtnOk");
  EXPECT_EQ(messages.texts, QStringList{c.Message});
  // A refusal leaves the save incomplete and the window open with no accepted result.
  EXPECT_FALSE(frm->SaveCompleted());
  EXPECT_NE(frm->result(), QDialog::Accepted);
  EXPECT_TRUE(frm->isVisible());
  EXPECT_EQ(Template(), before) << "a refused apply changed the item";
}

INSTANTIATE_TEST_SUITE_P(
    PropertyEditor, PropertyChecks,
    ::testing::Values(
        CheckCase{"DataWithoutTable", TToolType::ttText,
                  [](PropertyEditor& t) {
                    t.Choose("CmbTextDataSource", QStringLiteral("数据库"));
                    // Index -1 leaves the table combo with nothing chosen while the source still
                    // asks for database data.
                    t.W<QComboBox>("CmbTextTable")->setCurrentIndex(-1);
                  },
                  QStringLiteral("请选择数据表!")},
        CheckCase{"DataWithoutField", TToolType::ttText,
                  [](PropertyEditor& t) {
                    t.Choose("CmbTextDataSource", QStringLiteral("数据库"));
                    t.Choose("CmbTextTable", QStringLiteral("主表"));
                    t.W<QComboBox>("CmbTextField")->setCurrentIndex(-1);
                  },
                  QStringLiteral("请选择字段名!")},
        CheckCase{"SumWithoutField", TToolType::ttBarCode,
                  [](PropertyEditor& t) {
                    // A barcode opens on its 条码 page, and data checks belong to the page on
                    // display, so the data page must be shown first.
                    t.ShowTab("TabData");
                    t.Choose("CmbTextDataSource", QStringLiteral("合计数据"));
                    t.Choose("CmbSumTable", QStringLiteral("主表"));
                    t.W<QComboBox>("CmbSumField")->setCurrentIndex(-1);
                  },
                  QStringLiteral("请选择字段名!")},
        CheckCase{"ConditionBlank", TToolType::ttText,
                  [](PropertyEditor& t) {
                    t.Choose("CmbTextDataSource", QStringLiteral("条件判断"));
                    t.Choose("CmbConditionTable", QStringLiteral("子表"));
                    // Choosing a condition table lists its captions, one per line, in meField.
                    EXPECT_EQ(t.W<QPlainTextEdit>("meField")->toPlainText(), QStringLiteral("品名\n数量\n金额"));
                    // Spaces alone count as a blank condition.
                    QTest::keyClicks(t.W<QPlainTextEdit>("MmoTextCondition"), QStringLiteral("   "));
                  },
                  QStringLiteral("请填写条件!")},
        CheckCase{"PictureNotChosen", TToolType::ttImage, [](PropertyEditor&) {}, QStringLiteral("请选择图片!")},
        CheckCase{"UpOnFirstColumnRow", TToolType::ttGrid,
                  [](PropertyEditor& t) {
                    // A new table shows five rows on its column page, so row 0 is the first row
                    // and row 4 the last.
                    t.ShowTab("TabColumn");
                    t.W<QTableWidget>("AdvGrid")->setCurrentCell(0, 1);
                    t.Click("Btnup");
                    EXPECT_EQ(t.messages.texts, QStringList{QStringLiteral("已经到达第一行!")});
                    // Each expected message is cleared so that the runner's final check finds none
                    // left.
                    t.messages.texts.clear();
                    t.W<QTableWidget>("AdvGrid")->setCurrentCell(4, 1);
                    t.Click("Btndown");
                    EXPECT_EQ(t.messages.texts, QStringList{QStringLiteral("已经到达最后一行!")});
                    t.messages.texts.clear();
                  },
                  QString()},
        CheckCase{"DaxieWithoutSumColumn", TToolType::ttGrid,
                  [](PropertyEditor& t) {
                    // The upper-case total is refused while no column is ticked for a sum; the
                    // message comes on the tick itself, before any 确定.
                    t.Tick("CkDaxie");
                    EXPECT_EQ(t.messages.texts, QStringList{QStringLiteral(
                                                    "请先在【列属性】里面设置[小计]设置里，勾选要合计的列")});
                    t.messages.texts.clear();
                  },
                  QString()},
        // The data checks belong to the page on display.
        CheckCase{"DataCheckOnlyOnItsTab", TToolType::ttText,
                  [](PropertyEditor& t) {
                    // The field is left empty but the data page is not on display, so the apply
                    // goes through.
                    t.Choose("CmbTextDataSource", QStringLiteral("数据库"));
                    t.W<QComboBox>("CmbTextField")->setCurrentIndex(-1);
                    t.ShowTab("TabGui");
                    t.Click("BtnApply");
                    EXPECT_TRUE(t.frm->SaveCompleted());
                  },
                  QString()}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.Name); });

TEST_F(PropertyEditor, TabsAndCaptionFollowTheItemKind) {
  struct Row {
    TToolType Kind;
    QStringList Tabs;
    const char* Active;
    const char* Caption;
  };
  const std::vector<Row> rows = {
      {TToolType::ttText, {"外观", "位置", "数据"}, "数据", "项目属性-[文字]"},
      {TToolType::ttGrid, {"外观", "位置", "表格", "列属性"}, "表格", "项目属性-[表格]"},
      {TToolType::ttShape, {"外观", "位置", "形状"}, "形状", "项目属性-[形状]"},
      {TToolType::ttBarCode, {"外观", "位置", "数据", "条码"}, "条码", "项目属性-[条码]"},
      {TToolType::ttImage, {"外观", "位置", "图片"}, "图片", "项目属性-[图片]"},
  };
  // Each row adds a new item and opens a new editor on it; only tabs left visible are compared, in
  // their order.
  for (const Row& r : rows) {
    Open(scene.AddTool(CreateTool(r.Kind)));
    auto* tabs = W<QTabWidget>("PageMain");
    QStringList shown;
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) shown << tabs->tabText(i);
    EXPECT_EQ(shown, r.Tabs) << r.Caption;
    // The page shown first is the one for the item's own kind.
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromUtf8(r.Active));
    EXPECT_EQ(frm->windowTitle(), QString::fromUtf8(r.Caption));
  }
}

// --- each tab reaches the item and survives a save and load ---

TEST_F(PropertyEditor, TextLookPositionAndData) {
  // SetBounds takes pixels, and the last two numbers are the width and height of the control.
  auto* text = Add<TptText>();
  text->SetBounds(93, 20, 121, 38);
  Open(text);
  TToolFont big;
  big.Name = QStringLiteral("黑体");
  big.Size = 14;
  big.Bold = true;
  // The fixture's chooser stands in for the font dialog: it checks that a new text has the default
  // font and returns the big one.
  TFrmToolProperty::SetFontChooser([&](QWidget*, const TToolFont& cur) {
    EXPECT_EQ(cur, TToolFont());
    return std::optional<TToolFont>(big);
  });
  ShowTab("TabGui");
  Click("BtnFont");
  Choose("CmbAlignment", QStringLiteral("右下对齐"));
  // Each tick here toggles a default: the border goes on, while 可见 and transparency go off.
  Tick("ChkShowBorder");
  Choose("CmbBorderStyle", QStringLiteral("点划线"));
  W<QSpinBox>("EdtBorderWidth")->setValue(3);
  Choose("ClbBorderColor", QStringLiteral("红色"));
  Choose("CmbBorderOther", QStringLiteral("仅显示上下边框"));
  Tick("ChkVisible");
  Tick("ChkTransparent");

  ShowTab("TabPosition");
  Type("EdtLeft", QStringLiteral("10.00"));
  Type("EdtTop", QStringLiteral("5"));
  Type("EdtWidth", QStringLiteral("30"));
  // 0 mm is the smallest height; the control is then just its margins.
  Type("EdtHeight", QStringLiteral("0"));  // the smallest control

  ShowTab("TabData");
  // A sum of 子表's 金额 shown as upper-case currency, four rows per page.
  Choose("CmbTextDataSource", QStringLiteral("合计数据"));
  Choose("CmbSumTable", QStringLiteral("子表"));
  Choose("CmbSumField", QStringLiteral("金额"));
  Choose("CmbTextSumType", QStringLiteral("合计（货币大写）"));
  Type("EdtPageRows", QStringLiteral("4"));
  Click("BtnOk");

  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  EXPECT_EQ(frm->result(), QDialog::Accepted);
  const auto check = [&](const TCustomTool& t) {
    const auto& x = dynamic_cast<const TptText&>(t);
    EXPECT_EQ(x.Font(), big);
    // 右下对齐 is kept as alignment 8.
    EXPECT_EQ(x.Alignment(), 8);
    EXPECT_TRUE(x.ShowBorder());
    EXPECT_EQ(x.Pen().Style, TPenStyle::psDashDot);
    EXPECT_EQ(x.Pen().Color, clRed);
    // 仅显示上下边框 is kept as 3.
    EXPECT_EQ(x.CMbBorderOther(), 3);
    EXPECT_FALSE(x.ItemVisible);
    EXPECT_FALSE(x.Transparent());
    // 10.00 mm at 96 dpi: Round(37.795) - 7.
    EXPECT_EQ(x.Left(), 31);
    // Top 5 mm is Round(18.90) = 19 px, less the same 7.
    EXPECT_EQ(x.Top(), 19 - 7);
    // Width 30 mm is Round(113.39) = 113 px, with 7 px added on each side.
    EXPECT_EQ(x.Width(), 113 + 14);
    // Height 0 mm leaves only the two 7 px margins.
    EXPECT_EQ(x.Height(), 14);
    EXPECT_EQ(x.TextSource, TTextSource::tsSum);
    // A sum's caption is the field name followed by the chosen sum type.
    EXPECT_EQ(x.Caption(), QStringLiteral("金额合计（货币大写）"));
    EXPECT_EQ(x.Grid, QStringLiteral("子表"));
    EXPECT_EQ(x.Field, QStringLiteral("金额"));
    EXPECT_EQ(x.SumType, 1);
    EXPECT_EQ(x.PageRows, 4);
    EXPECT_EQ(x.Pen().Width, 3);
  };
  // The same checks run on the live item and on its copy read back from the template, which must
  // be the only item.
  check(*text);
  auto back = Reloaded();
  ASSERT_EQ(back->ToolList.Count(), 1);
  check(*back->ToolList.Items(0));
}

TEST_F(PropertyEditor, ReopenedTextShowsWhatWasApplied) {
  auto* text = Add<TptText>();
  // The item is set up before Open, so the fields show what it holds rather than what was typed.
  text->TextSource = TTextSource::tsData;
  text->Grid = QStringLiteral("主表");
  text->Field = QStringLiteral("日期");
  text->DisplayMode = 2;
  text->SetBounds(31, 12, 127, 50);
  Open(text);
  EXPECT_EQ(W<QComboBox>("CmbTextTable")->currentText(), QStringLiteral("主表"));
  EXPECT_EQ(W<QComboBox>("CmbTextField")->currentText(), QStringLiteral("日期"));
  EXPECT_EQ(W<QComboBox>("CmbTextDisplayMode")->currentIndex(), 2);
  // Left 31 + 7 = 38 px is 38 / 3.7795 = 10.054 mm, shown with two decimals.
  EXPECT_EQ(W<QLineEdit>("EdtLeft")->text(), QStringLiteral("10.05"));
  // Width 127 − 14 = 113 px is 29.898 mm, shown as 29.90.
  EXPECT_EQ(W<QLineEdit>("EdtWidth")->text(), QStringLiteral("29.90"));
  // Apply without a change keeps the item where it was.
  const QRect was = text->BoundsRect();
  Click("BtnApply");
  EXPECT_TRUE(frm->SaveCompleted());
  EXPECT_EQ(text->BoundsRect(), was);
  // With data as the source, the caption becomes the field's name.
  EXPECT_EQ(text->Caption(), QStringLiteral("日期"));
}

TEST_F(PropertyEditor, PositionKeepsTheTemplatesMillimetres) {
  auto* text = Add<TptText>();
  // Millimetres with more decimals than the fields show.
  text->SetBoxMm(QRectF(10.123, 5.456, 30.789, 8.001));
  Open(text);
  EXPECT_EQ(W<QLineEdit>("EdtLeft")->text(), QStringLiteral("10.12"));
  // Untouched fields leave the stored millimetres exactly as they were.
  Click("BtnApply");
  // Nothing was typed, so the stored millimetres are not rounded to the two shown decimals.
  EXPECT_EQ(text->BoxMm(), QRectF(10.123, 5.456, 30.789, 8.001));
  // A typed value is kept as typed, not as the nearest pixel.
  Type("EdtLeft", QStringLiteral("12.5"));
  Click("BtnApply");
  EXPECT_EQ(text->BoxMm().left(), 12.5);
  // Once one field is typed, all four are taken as shown, so the width becomes the displayed 30.79
  // and not the stored 30.789.
  EXPECT_EQ(text->BoxMm().width(), 30.79);
}

TEST_F(PropertyEditor, TableSettingsAndColumns) {
  auto* grid = Add<TptGrid>();
  grid->Columns(0).Field = QStringLiteral("品名");
  grid->Columns(0).Width = 12.6;
  grid->Columns(1).Field = QStringLiteral("金额");
  grid->Columns(1).Sum = true;
  Open(grid);
  // A stored width of 12.6 shows as 13 in the width column; columns 4 and 5 hold the header and
  // data alignment.
  EXPECT_EQ(Cell(0, 3), QStringLiteral("13"));
  EXPECT_EQ(Cell(0, 4), QStringLiteral("中中"));
  EXPECT_EQ(Cell(0, 5), QStringLiteral("左中"));
  // The upper-case total offers the columns ticked for a sum.
  EXPECT_EQ(W<QComboBox>("CmbDaXie")->count(), 1);
  EXPECT_EQ(W<QComboBox>("CmbDaXie")->itemText(0), QStringLiteral("金额"));

  // Seven columns give two new column rows, 5 and 6, which must come with the defaults checked
  // below.
  Choose("CmbGridTable", QStringLiteral("子表"));
  W<QSpinBox>("EdtGridRowCount")->setValue(12);
  W<QSpinBox>("EdtGridColCount")->setValue(7);
  for (int row : {5, 6}) {
    EXPECT_EQ(Cell(row, 0), QString::number(row + 1));
    EXPECT_EQ(Cell(row, 3), QStringLiteral("10"));
    EXPECT_EQ(Cell(row, 4), QStringLiteral("中中"));
    EXPECT_EQ(Cell(row, 5), QStringLiteral("中中"));
    EXPECT_EQ(Cell(row, 6), QStringLiteral("-1"));
    EXPECT_EQ(W<QTableWidget>("AdvGrid")->item(row, 7)->checkState(), Qt::Unchecked);
  }
  // The header is on by default, so this tick turns it off; ticking the total enables its text.
  Tick("ChkGridShowHead");
  Tick("ChkGridShowTotal");
  EXPECT_TRUE(W<QLineEdit>("EdtGridTotalText")->isEnabled());
  Type("EdtGridTotalText", QStringLiteral("总计"));
  W<QSpinBox>("EdtGridSumCol")->setValue(2);
  Type("EdtGridHeadHeight", QStringLiteral("9"));
  Tick("CkDaxie");
  W<QComboBox>("CmbDaXie")->setCurrentIndex(0);
  // The page subtotal is offered and kept.
  Tick("ChkGridShowSum");
  EXPECT_TRUE(W<QLineEdit>("EdtGridSumText")->isEnabled());
  Type("EdtGridSumText", QStringLiteral("小计"));

  ShowTab("TabColumn");
  // Columns of this table: 0 number, 1 field, 2 caption, 3 width, 4 header alignment, 5 data
  // alignment, 6 decimals, 7 the sum tick.
  auto* cols = W<QTableWidget>("AdvGrid");
  cols->item(6, 2)->setText(QStringLiteral("小计列"));
  cols->item(6, 4)->setText(QStringLiteral("右下"));
  cols->item(6, 5)->setText(QStringLiteral("乱写"));  // no alignment: the column keeps its own
  cols->item(6, 6)->setText(QStringLiteral("2"));
  cols->item(6, 7)->setCheckState(Qt::Checked);
  // Moving row 1 up swaps the first two columns, and the current row follows to 0.
  cols->setCurrentCell(1, 1);
  Click("Btnup");  // 金额 becomes the first column
  EXPECT_EQ(cols->currentRow(), 0);
  Click("BtnOk");

  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  const auto check = [](const TCustomTool& t) {
    const auto& g = dynamic_cast<const TptGrid&>(t);
    EXPECT_EQ(g.Grid, QStringLiteral("子表"));
    EXPECT_EQ(g.RowCount, 12);
    ASSERT_EQ(g.ColCount(), 7);
    EXPECT_FALSE(g.ShowHead);
    EXPECT_TRUE(g.ShowTotal);
    EXPECT_EQ(g.TotalText, QStringLiteral("总计"));
    EXPECT_TRUE(g.ShowSum);
    EXPECT_EQ(g.SumText, QStringLiteral("小计"));
    EXPECT_EQ(g.SumCol, 2);
    EXPECT_EQ(g.GridHeadHeight, 9);
    EXPECT_TRUE(g.ShowDaxie);
    EXPECT_EQ(g.DaxieText, QStringLiteral("金额"));
    EXPECT_EQ(g.Columns(0).Field, QStringLiteral("金额"));
    EXPECT_TRUE(g.Columns(0).Sum);
    EXPECT_EQ(g.Columns(1).Field, QStringLiteral("品名"));
    // What is written back is the shown width, so 12.6 became 13.
    EXPECT_DOUBLE_EQ(g.Columns(1).Width, 13);
    EXPECT_FALSE(g.Columns(1).Sum);
    EXPECT_EQ(g.Columns(6).Caption, QStringLiteral("小计列"));
    EXPECT_EQ(g.Columns(6).HeadAlign, 8);
    // 乱写 is no alignment, so the data alignment keeps the default constant.
    EXPECT_EQ(g.Columns(6).DataAlign, tpldef::kColDataAlign);
    EXPECT_EQ(g.Columns(6).Precision, 2);
    EXPECT_TRUE(g.Columns(6).Sum);
    EXPECT_DOUBLE_EQ(g.Columns(6).Width, 10);
  };
  check(*grid);
  auto back = Reloaded();
  check(*back->ToolList.Items(0));
}

// Widths and decimals past what a template keeps are held to it as they are typed
// and applied, so the table shows what prints once the template is read again.
TEST_F(PropertyEditor, ColumnsKeepTheTemplatesBounds) {
  auto* grid = Add<TptGrid>();
  // Three columns give three rows on the column page.
  grid->SetColCount(3);
  Open(grid);
  ShowTab("TabColumn");
  auto* cols = W<QTableWidget>("AdvGrid");
  auto edit = [&](int row, int col) {
    cols->setCurrentCell(row, col);
    // editItem opens the cell's own editor from the table's delegate.
    cols->editItem(cols->item(row, col));
  };
  edit(0, 3);
  // The open editor is a line edit inside the table's viewport.
  auto* width = cols->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(width, nullptr);
  width->selectAll();
  QTest::keyClicks(width, "99999");
  QTest::keyClick(width, Qt::Key_Return);
  QCoreApplication::processEvents();  // the table takes the edit from a queued call
  // 99999 is held to 2000 as it is committed.
  EXPECT_EQ(Cell(0, 3), QStringLiteral("2000"));
  // The decimals list offers exactly the reader's range.
  edit(0, 6);
  auto* decimals = cols->viewport()->findChild<QComboBox*>();
  ASSERT_NE(decimals, nullptr);
  QStringList offered;
  for (int i = 0; i < decimals->count(); ++i) offered << decimals->itemText(i);
  EXPECT_EQ(offered, QStringList({"-1", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  // Escape closes the list without changing the cell.
  QTest::keyClick(decimals, Qt::Key_Escape);
  // Texts that reach the cells otherwise (pasted) are held to the same bounds on apply.
  cols->item(1, 3)->setText(QStringLiteral("-30"));
  cols->item(1, 6)->setText(QStringLiteral("12"));
  cols->item(2, 6)->setText(QStringLiteral("-7"));
  Click("BtnApply");

  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  EXPECT_EQ(Cell(0, 3), QStringLiteral("2000"));
  EXPECT_EQ(Cell(1, 3), QStringLiteral("0"));
  EXPECT_EQ(Cell(1, 6), QStringLiteral("9"));
  EXPECT_EQ(Cell(2, 6), QStringLiteral("-1"));
  auto back = Reloaded();
  // The live table and the reloaded one must agree on every bound value.
  for (const TCustomTool* t : {static_cast<TCustomTool*>(grid), back->ToolList.Items(0)}) {
    const auto& g = dynamic_cast<const TptGrid&>(*t);
    EXPECT_DOUBLE_EQ(g.Columns(0).Width, 2000);
    EXPECT_DOUBLE_EQ(g.Columns(1).Width, 0);
    EXPECT_EQ(g.Columns(1).Precision, 9);
    EXPECT_EQ(g.Columns(2).Precision, -1);
  }
  // Opened on the reloaded table, the editor shows the same.
  Open(back->ToolList.Items(0));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("2000"));
  EXPECT_EQ(Cell(1, 6), QStringLiteral("9"));
}

// --- position and size: what was typed, or a message and nothing ---

// Each field of 位置 that holds no number, a negative size, a place off the page or a
// length no template keeps stops 确定 with a message naming it; nothing reaches the
// item until every field is right, and then the item has what was typed.
TEST_F(PropertyEditor, PositionRefusesNonsenseFieldByField) {
  // These sizes are the limits the left and top messages name: 148 and 210 mm.
  scene.LbWidth = 148;  // an A5 label cell
  scene.LbHeight = 210;
  auto* text = Add<TptText>();
  text->SetBoxMm(QRectF(20, 30, 40, 10));
  Open(text);
  const std::string before = Template();
  ShowTab("TabPosition");
  // Four wrong fields at once; each 确定 reports only the first wrong one in this order.
  Key("EdtLeft", "abc");
  Key("EdtTop", "-50");
  Key("EdtWidth", "99999");
  Key("EdtHeight", "xyz");
  ShowTab("TabData");  // 确定 from another tab: the refusal shows 位置 again
  struct Step {
    const char* Field;
    const char* Message;
    const char* Fix;
  };
  // Each fix either repairs its field or makes the next error in the same field, e.g. "abc"
  // becomes 150, over 148, then 12.5.
  const Step steps[] = {
      {"EdtLeft", "左边距不是有效的数字，输入为“abc”", "150"},
      {"EdtLeft", "左边距不能超过 148 毫米，输入为“150”", "12.5"},
      {"EdtTop", "上边距不能为负数，输入为“-50”", "211"},
      {"EdtTop", "上边距不能超过 210 毫米，输入为“211”", "7"},
      {"EdtWidth", "项目宽度不能超过 2000 毫米，输入为“99999”", "-1"},
      {"EdtWidth", "项目宽度不能为负数，输入为“-1”", "300"},  // past the page's edge: it may run off
      {"EdtHeight", "项目高度不是有效的数字，输入为“xyz”", ""},
      {"EdtHeight", "项目高度不是有效的数字，输入为“”", "0"},
  };
  // For each refusal: one message, the window still open, nothing saved, the position page shown
  // again, focus on the bad field and the item unchanged.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Message);
    messages.texts.clear();
    Click("BtnOk");
    EXPECT_EQ(messages.texts, QStringList{QString::fromUtf8(s.Message)});
    EXPECT_TRUE(frm->isVisible());
    EXPECT_FALSE(frm->SaveCompleted());
    EXPECT_EQ(W<QTabWidget>("PageMain")->currentWidget(), W("TabPosition"));
    EXPECT_EQ(frm->focusWidget(), W(s.Field));
    EXPECT_EQ(Template(), before) << "a refused apply changed the item";
    Key(s.Field, s.Fix);
  }
  messages.texts.clear();
  Click("BtnOk");
  EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  EXPECT_EQ(frm->result(), QDialog::Accepted);
  // The box is exactly what was typed, a width of 300 past the page's edge included.
  EXPECT_EQ(text->BoxMm(), QRectF(12.5, 7, 300, 0));
  EXPECT_EQ(Reloaded()->ToolList.Items(0)->BoxMm(), QRectF(12.5, 7, 300, 0));
}

// The box typed with a turn is the box the item has once turned; a turn with nothing
// typed turns the item around its centre, its millimetres exactly.
TEST_F(PropertyEditor, TypedSizeIsTheSizeAfterTheTurn) {
  auto* typed = Add<TptText>();
  typed->SetBoxMm(QRectF(20, 30, 40, 10));
  Open(typed);
  ShowTab("TabPosition");
  // The typed 8 × 32 is taken as the box after the 90° turn, so it is kept unchanged.
  Key("EdtWidth", "8");
  Key("EdtHeight", "32");
  Choose("CmbAngle", QStringLiteral("旋转90度"));
  Click("BtnOk");
  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  EXPECT_EQ(typed->Angle(), TRotation::r090);
  EXPECT_EQ(typed->BoxMm(), QRectF(20, 30, 8, 32));

  auto* turned = Add<TptText>();
  turned->SetBoxMm(QRectF(20, 30, 60, 12));
  Open(turned);
  ShowTab("TabPosition");
  Choose("CmbAngle", QStringLiteral("旋转270度"));
  Click("BtnOk");
  // Nothing typed: the 60 × 12 box turns around its centre (50, 36), becoming 12 wide and 60 high,
  // so left is 50 − 6 = 44 and top is 36 − 30 = 6.
  EXPECT_EQ(turned->BoxMm(), QRectF(44, 6, 12, 60));
  // Once a field is typed, the fields are the box after the turn.
  Open(turned);
  ShowTab("TabPosition");
  // The fields now show the turned box; typing left 5 and choosing 0° gives that box moved to x =
  // 5, with no further turn.
  Key("EdtLeft", "5");
  Choose("CmbAngle", QStringLiteral("旋转0度"));
  Click("BtnOk");
  EXPECT_EQ(turned->BoxMm(), QRectF(5, 6, 12, 60));

  // The reloaded items come back in the order they were added.
  auto back = Reloaded();
  EXPECT_EQ(back->ToolList.Items(0)->BoxMm(), QRectF(20, 30, 8, 32));
  EXPECT_EQ(back->ToolList.Items(0)->Angle(), TRotation::r090);
  EXPECT_EQ(back->ToolList.Items(1)->BoxMm(), QRectF(5, 6, 12, 60));
}

// A template message names an item's value by the caption this window shows it under.
TEST_F(PropertyEditor, TemplateMessagesNameValuesAsTheEditorShowsThem) {
  Open(Add<TptText>());
  // The captions this window shows, compared with the names the template's messages use.
  const QSet<QString> shown = ShownCaptions(*frm);
  for (const TemplateKeyName& n : TemplateKeyNames()) {
    const QString window = QString::fromUtf8(n.Window);
    // Values of the page setup window are named by that window, not by this one.
    if (!n.Shown || window == QStringLiteral("页面设置")) continue;
    EXPECT_TRUE(shown.contains(QString::fromUtf8(n.Caption))) << n.Key << " " << n.Caption;
    if (!window.isEmpty()) {
      // An entry that names a window must find that window's name among the captions too.
      EXPECT_TRUE(shown.contains(window)) << n.Key << " " << n.Window;
    }
  }
}

TEST_F(PropertyEditor, ChosenFieldBringsItsCaption) {
  auto* grid = Add<TptGrid>();
  grid->Grid = QStringLiteral("子表");
  Open(grid);
  ShowTab("TabColumn");
  auto* cols = W<QTableWidget>("AdvGrid");
  const QModelIndex field = cols->model()->index(2, 1);
  cols->setCurrentIndex(field);
  cols->edit(field);
  // The field editor is a combo box made for the cell.
  auto* editor = cols->findChild<QComboBox*>();
  ASSERT_NE(editor, nullptr);
  // The empty entry plus 子表's three captions gives 4.
  EXPECT_EQ(editor->count(), 4);  // the empty entry and the detail table's captions
  editor->setCurrentIndex(editor->findText(QStringLiteral("数量")));
  // setModelData commits the choice as the delegate would, and the caption column takes the field
  // name.
  cols->itemDelegate()->setModelData(editor, cols->model(), field);
  EXPECT_EQ(Cell(2, 1), QStringLiteral("数量"));
  EXPECT_EQ(Cell(2, 2), QStringLiteral("数量"));
}

TEST_F(PropertyEditor, BarcodeTypeShownByNameAndStoredByOrdinal) {
  auto* bar = Add<TptBarCode>();
  // The barcode type is stored as the enum's ordinal and shown in the combo by its name.
  bar->SetBarType(int(TFlatColeType::Code128B));
  bar->SetCaption(QStringLiteral("12345670"));
  bar->Modul = 3;
  Open(bar);
  EXPECT_EQ(W<QComboBox>("CmbBarType")->currentText(), QStringLiteral("Code128B"));
  EXPECT_EQ(W<QComboBox>("CmbBarModul")->currentText(), QStringLiteral("3"));
  Choose("CmbBarType", QStringLiteral("Code25IL"));
  Choose("CmbBarModul", QStringLiteral("2"));
  // Both ticks toggle: the shown text goes off and the check digit goes on.
  Tick("ChkBarShowText");
  Tick("ChkBarCheck");
  Choose("LineColor", QStringLiteral("蓝色"));
  ShowTab("TabPosition");
  Choose("CmbAngle", QStringLiteral("旋转90度"));
  Click("BtnOk");

  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  const auto check = [](const TCustomTool& t) {
    const auto& b = dynamic_cast<const TptBarCode&>(t);
    EXPECT_EQ(b.BarType(), int(TFlatColeType::Code25IL));
    EXPECT_EQ(b.Modul, 2);
    EXPECT_FALSE(b.ShowText);
    EXPECT_TRUE(b.BarCheck);
    EXPECT_EQ(b.LineColor, TColor(0xFF0000));
    EXPECT_EQ(b.Angle(), TRotation::r090);
    EXPECT_EQ(b.ShowTextPosition, 1);
    // Changing type and module leaves the barcode's caption as it was.
    EXPECT_EQ(b.Caption(), QStringLiteral("12345670"));
  };
  check(*bar);
  check(*Reloaded()->ToolList.Items(0));
}

TEST_F(PropertyEditor, ChosenPictureIsFittedAndKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto* pic = Add<TptImage>();
  Open(pic);
  // A 1200 × 600 picture, later fitted to 500 × 250, which keeps its 2:1 shape.
  QString file = WriteJpeg(dir, 1200, 600);
  TFrmToolProperty::SetPictureFileChooser([&](QWidget*) { return file; });
  Click("BtnPicFile");
  // No picture: the message names the file and the chosen picture stays.
  file = dir.filePath(QStringLiteral("note.jpg"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
  }
  // A file with no picture in it: the message gives only the file name, and the picture chosen
  // before stays.
  Click("BtnPicFile");
  EXPECT_EQ(messages.texts, QStringList{QStringLiteral("不是有效的JPEG、PNG或BMP图片：note.jpg")});
  messages.texts.clear();
  // Show type 1, scaling to the frame, is kept as 1.
  Choose("CmbPicShowType", QStringLiteral("1 - 按边框大小缩放"));
  Click("BtnOk");

  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  EXPECT_EQ(pic->Picture().Image().size(), QSize(500, 250));
  EXPECT_EQ(pic->PicShowType, 1);
  auto back = Reloaded();
  const auto& loaded = dynamic_cast<const TptImage&>(*back->ToolList.Items(0));
  EXPECT_EQ(loaded.Picture().Image().size(), QSize(500, 250));
  EXPECT_EQ(loaded.PicShowType, 1);
}

// A shop's PNG logo is taken with its transparency, fitted like any picture, and kept
// so through saving and reading the template.
TEST_F(PropertyEditor, ChosenPngLogoKeepsItsTransparency) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage logo(600, 300, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  // The right half is opaque red; the left half stays fully transparent.
  QPainter(&logo).fillRect(300, 0, 300, 300, Qt::red);
  const QString file = dir.filePath(QStringLiteral("logo.png"));
  ASSERT_TRUE(logo.save(file, "PNG"));
  auto* pic = Add<TptImage>();
  Open(pic);
  TFrmToolProperty::SetPictureFileChooser([&](QWidget*) { return file; });
  Click("BtnPicFile");
  Click("BtnOk");
  ASSERT_TRUE(messages.texts.isEmpty()) << messages.texts.join('|').toStdString();
  const auto back = Reloaded();
  for (const TptImage* item : {static_cast<const TptImage*>(pic), &dynamic_cast<const TptImage&>(*back->ToolList.Items(0))}) {
    const QImage& img = item->Picture().Image();
    EXPECT_EQ(img.size(), QSize(500, 250));
    // Fitted to 500 × 250, the left half maps to x below 250, so (10, 10) stays transparent and
    // (400, 10) stays red.
    EXPECT_EQ(qAlpha(img.pixel(10, 10)), 0);
    EXPECT_EQ(img.pixel(400, 10), qRgb(255, 0, 0));
  }
}

TEST_F(PropertyEditor, SmallPictureKeepsItsBytes) {
  QTemporaryDir dir;
  const QString file = WriteJpeg(dir, 40, 30);
  auto* pic = Add<TptImage>();
  Open(pic);
  TFrmToolProperty::SetPictureFileChooser([&](QWidget*) { return file; });
  Click("BtnPicFile");
  Click("BtnApply");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // A picture this small keeps the file's exact bytes and is not re-encoded.
  EXPECT_EQ(pic->Picture().JpegBytes(), f.readAll());
}

TEST_F(PropertyEditor, WordWrapTakesTheTopLeftAlignment) {
  Open(Add<TptText>());
  ShowTab("TabGui");
  Choose("CmbAlignment", QStringLiteral("中中对齐"));
  // Turning on word wrap resets the alignment to 左上对齐.
  Tick("ChkWordWrap");
  EXPECT_EQ(W<QComboBox>("CmbAlignment")->currentText(), QStringLiteral("左上对齐"));
}

TEST_F(PropertyEditor, CancelAfterApplyKeepsTheApply) {
  auto* text = Add<TptText>();
  Open(text);
  ShowTab("TabData");
  W<QPlainTextEdit>("EdtTextCaption")->insertPlainText(QStringLiteral("单据"));
  Click("BtnApply");
  // Cancel rejects the window, but the earlier apply stays in the item and Applied reports it.
  Click("BtnCancel");
  EXPECT_EQ(frm->result(), QDialog::Rejected);
  EXPECT_TRUE(frm->Applied());
  EXPECT_EQ(text->Caption(), QStringLiteral("单据"));
}

TEST_F(PropertyEditor, OkWritesIntoEverySelectedItem) {
  // Two selected texts; ShowToolProperty opens its own modal window on the selection.
  for (int i = 0; i < 2; ++i) scene.SelectList.Add(Add<TptText>());
  // The timer fires inside the modal loop; any other modal window is closed so the test does not
  // wait forever.
  QTimer::singleShot(0, [&] {
    shown = qobject_cast<TFrmToolProperty*>(QApplication::activeModalWidget());
    if (!shown) {
      if (QWidget* other = QApplication::activeModalWidget()) other->close();
      return;
    }
    W<QPlainTextEdit>("EdtTextCaption")->setPlainText(QStringLiteral("送货单"));
    Click("BtnOk");
  });
  // A window closed with 确定 returns true, and every selected item gets the caption.
  EXPECT_TRUE(ShowToolProperty(nullptr, scene));
  EXPECT_NE(shown, nullptr);
  for (TCustomTool* t : scene.SelectList.List) EXPECT_EQ(t->Caption(), QStringLiteral("送货单"));
}

TEST_F(PropertyEditor, SceneWithoutSelectionShowsNothing) {
  // With nothing selected no window opens; the call returns false with a message.
  EXPECT_FALSE(ShowToolProperty(nullptr, scene));
  EXPECT_EQ(messages.texts, QStringList{QStringLiteral("请至少选择1个项目!")});
}

}  // namespace
