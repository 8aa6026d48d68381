/*
 * Builds one tabbed property dialog for the selected design items and moves values between its
 * widgets and those items. SetInit uses the first item's kind to choose which tabs to show, fills
 * the table lists from the registered data grids, and loads every widget from that first item.
 * Apply checks the input, then writes each visible tab into every selected item whose type fits.
 * Font and picture-file choices go through replaceable hooks. Every handler runs inside Guarded,
 * so a thrown error becomes a message instead of leaving the slot. The entry points run the dialog
 * modally and report whether anything was applied.
 */
#include "printlib/windows/tool_property.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <type_traits>

#include "common/screen_fit.h"
#include "printlib/barcode/barcode_encode.h"
#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/template_io.h"
#include "printlib/model/print_error.h"
#include "printlib/windows/tool_property_widgets.h"

using namespace toolprop;

namespace {

// The list position is the item's alignment value, both when filling (SetIndexIn) and when
// applying (currentIndex).
const QStringList kAlignments = {"左上对齐", "左中对齐", "左下对齐", "中上对齐", "中中对齐",
                                 "中下对齐", "右上对齐", "右中对齐", "右下对齐"};
const QStringList kBorderStyles = {"实线", "划线", "点划线", "双点划线", "虚线"};
const QStringList kBorderOther = {"无特殊设置", "仅显示下边框", "仅显示上边框", "仅显示上下边框", "仅显示左右边框"};
const QStringList kAngles = {"旋转0度", "旋转90度", "旋转180度", "旋转270度"};
// The position is the TTextSource value and also the page index in DataPanels: 1 is the table
// panel, 2 the sum panel and 3 the condition panel, matching the kTextSource constants below.
const QStringList kSources = {"常量", "数据库", "合计数据", "条件判断", "日期时间"};
// The list position is stored as the text item's DisplayMode.
const QStringList kDisplayModes = {"0 - 只显示第一行", "1 - 每页显示一行", "2 - 只显示在第一页", "3 - 只显示在末页"};
const QStringList kSumTypes = {"合计（货币小写）", "合计（货币大写）"};
const QStringList kDateFormats = {"YYYY-MM-DD", "hh:mm:ss", "YYYY-MM-DD hh:mm:ss", "MM/DD/YYYY", "DD/MM/YYYY",
                                  "YYYY年MM月DD日"};
// These entries are matched by name, not by position. FillBarcode selects the entry equal to
// CodeTypeName, and ApplyBarcode turns the text back with CodeTypeFromName.
const QStringList kBarTypes = {"Code128A", "Code128B",  "Code128C", "Code39",   "Code39Ext", "Code93",
                               "Code93Ext", "Code25IL", "Code25IT", "Code25Mx", "CodeMSI",   "PostNet",
                               "Codabar",  "EAN8",      "EAN13",    "EAN128A",  "EAN128B",   "EAN128C",
                               "UPC_A",    "UPC_EODD",  "UPC_EVEN", "UPC_S2",   "UPC_S5"};
// The list position is the shape item's ShapeType value.
const QStringList kShapes = {"0 - 线条", "1 - 椭圆形", "2 - 矩形"};
// The list position is PicDataSource, and the last entry is kPicSourceLocalPath.
const QStringList kPicSources = {"0 - 图片文件", "1 - 数据库图片", "2 - 数据库路径(数据为图片的绝对路径)",
                                 "3 - 本地图片路径"};
const QStringList kPicShowTypes = {"0 - 按原始尺寸,大于边框时缩小以适合边框", "1 - 按边框大小缩放", "2 - 按原始尺寸"};

// Pen styles in the order of the border-style list.
const std::array<TPenStyle, 5> kPenStyles = {TPenStyle::psSolid, TPenStyle::psDash, TPenStyle::psDashDot,
                                             TPenStyle::psDashDotDot, TPenStyle::psDot};

// This is the longest condition text kept; the textChanged handler cuts anything longer.
constexpr int kConditionMaxChars = 8000;
constexpr int kTextSourceData = 1;
constexpr int kTextSourceSum = 2;
constexpr int kTextSourceCondition = 3;
constexpr int kPicSourceLocalPath = 3;

// Each function-local static holds one hook for the whole program. It stays empty until a setter
// fills it, and an empty hook falls back to the Qt dialog.
TFrmToolProperty::FontChooser& FontChooserHook() {
  static TFrmToolProperty::FontChooser f;
  return f;
}

TFrmToolProperty::FileChooser& FileChooserHook() {
  static TFrmToolProperty::FileChooser f;
  return f;
}

// Returns nullopt on cancel, so callers keep their font. The size is raised to at least 1 because
// QFont ignores a non-positive point size. A pixel-sized choice reports a point size of -1, which
// keeps the old size.
std::optional<TToolFont> ChooseFont(QWidget* parent, const TToolFont& current) {
  if (FontChooserHook()) return FontChooserHook()(parent, current);
  QFont f(current.Name);
  f.setPointSize(std::max(1, current.Size));
  f.setBold(current.Bold);
  f.setItalic(current.Italic);
  f.setUnderline(current.Underline);
  f.setStrikeOut(current.StrikeOut);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, f, parent);
  if (!ok) return std::nullopt;
  TToolFont out = current;  // colour and character set are not the dialog's
  out.Name = chosen.family();
  if (chosen.pointSize() > 0) out.Size = chosen.pointSize();
  out.Bold = chosen.bold();
  out.Italic = chosen.italic();
  out.Underline = chosen.underline();
  out.StrikeOut = chosen.strikeOut();
  return out;
}

// Shows the family, one space, then the point size; a size-12 font reads as its name followed by "
// 12".
QString FontCaption(const TToolFont& f) { return QStringLiteral("%1 %2").arg(f.Name).arg(f.Size); }

// Row-0 captions of a registered data table; none for a name that is not registered.
QStringList TableCaptions(const QString& ATable) {
  // The grid is looked up again on each call, so the field lists follow whatever the grid's header
  // row holds now.
  QStringList out;
  if (const StringGrid* g = FindGrid(ATable))
    for (int c = 0; c < g->ColCount(); ++c) out << g->Cell(c, 0);
  return out;
}

// The object names make each widget findable through QObject::findChild.
QComboBox* List(const QStringList& entries, const char* name, bool editable = false) {
  auto* c = new QComboBox;
  c->setMinimumWidth(120);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(editable);
  c->addItems(entries);
  return c;
}

QCheckBox* Check(const QString& text, const char* name) {
  auto* c = new QCheckBox(text);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

QLineEdit* Edit(const char* name) {
  auto* e = new QLineEdit;
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QSpinBox* Spin(int lo, int hi, const char* name) {
  auto* s = new QSpinBox;
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(lo, hi);
  return s;
}

QPushButton* Button(const QString& text, const char* name) {
  auto* b = new QPushButton(text);
  b->setObjectName(QString::fromLatin1(name));
  if (text.size() == 1) b->setFixedWidth(32);  // the "…" of a font choice
  return b;
}

QPlainTextEdit* Memo(const char* name) {
  auto* m = new QPlainTextEdit;
  m->setObjectName(QString::fromLatin1(name));
  return m;
}

QWidget* Page(const char* name) {
  auto* w = new QWidget;
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// A millimetre edit with its unit behind it.
QWidget* WithUnit(QWidget* edit, const QString& unit) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(edit);
  h->addWidget(new QLabel(unit));
  h->addStretch();
  return w;
}

QWidget* Row(std::initializer_list<QWidget*> widgets) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  for (QWidget* x : widgets) h->addWidget(x);
  h->addStretch();
  return w;
}

// A text not in the list makes findText return -1, which clears the selection instead of leaving a
// stale entry.
void SelectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }

// A stored value outside the list selects nothing; for example, alignment 12 in the nine-entry
// list gives -1.
void SetIndexIn(QComboBox* box, int i) { box->setCurrentIndex(i >= 0 && i < box->count() ? i : -1); }

QTableWidgetItem* CenteredItem(const QString& text) {
  auto* it = new QTableWidgetItem(text);
  it->setTextAlignment(Qt::AlignCenter);
  return it;
}

// This cell can be checked but not edited as text. ApplyGrid reads its state only while the
// checkable flag is set.
QTableWidgetItem* SumItem(bool checked) {
  auto* it = new QTableWidgetItem;
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return it;
}

}  // namespace

// Setting an empty function restores the Qt dialogs.
void TFrmToolProperty::SetFontChooser(FontChooser f) { FontChooserHook() = std::move(f); }
void TFrmToolProperty::SetPictureFileChooser(FileChooser f) { FileChooserHook() = std::move(f); }

// Handlers are caught from the most specific type down. A PrintError shows its own message, other
// std exceptions show what(), and anything else shows a fixed text. Nothing reaches Qt's event
// loop.
template <typename F>
void TFrmToolProperty::Guarded(F&& f) {
  try {
    f();
  } catch (const PrintError& e) {
    ShowLibFailure(e.Message());
  } catch (const std::exception& e) {
    ShowLibFailure(QString::fromUtf8(e.what()));
  } catch (...) {
    ShowLibFailure(QStringLiteral("未知错误"));
  }
}

template <typename Sender, typename Signal, typename F>
void TFrmToolProperty::On(Sender* ASender, Signal ASignal, F AHandler) {
  // The dialog is the connection context, so each connection ends when the dialog is destroyed.
  // Signal arguments are dropped. A member pointer is called on this, and any other callable is
  // called directly.
  connect(ASender, ASignal, this, [this, AHandler] {
    Guarded([this, AHandler] {
      if constexpr (std::is_member_function_pointer_v<F>) {
        (this->*AHandler)();
      } else {
        (void)this;  // captured for the member-function case only
        AHandler();
      }
    });
  });
}

// BuildGui runs before any SetInit call, because SetInit relies on every tab and widget pointer
// already existing.
TFrmToolProperty::TFrmToolProperty(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmToolProperty"));
  setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
  resize(668, 539);
  BuildGui();
  screenfit::FitWhenShown(*this, nullptr, screenfit::Place::Centre);
}

TFrmToolProperty::~TFrmToolProperty() = default;

void TFrmToolProperty::BuildGui() {
  auto* v = new QVBoxLayout(this);
  PageMain = new QTabWidget;
  PageMain->setObjectName(QStringLiteral("PageMain"));
  // Every tab is created once. SetInit only hides the ones that do not fit the item kind.
  PageMain->addTab(TabGui = BuildTabGui(), QStringLiteral("外观"));
  PageMain->addTab(TabPosition = BuildTabPosition(), QStringLiteral("位置"));
  PageMain->addTab(TabData = BuildTabData(), QStringLiteral("数据"));
  PageMain->addTab(TabGrid = BuildTabGrid(), QStringLiteral("表格"));
  PageMain->addTab(TabColumn = BuildTabColumn(), QStringLiteral("列属性"));
  PageMain->addTab(TabBarcode = BuildTabBarcode(), QStringLiteral("条码"));
  PageMain->addTab(TabShape = BuildTabShape(), QStringLiteral("形状"));
  PageMain->addTab(TabPicture = BuildTabPicture(), QStringLiteral("图片"));
  v->addWidget(PageMain);

  auto* bar = new QHBoxLayout;
  bar->addStretch();
  bar->addWidget(BtnOk = Button(QStringLiteral("确定(&O)"), "BtnOk"));
  bar->addWidget(BtnCancel = Button(QStringLiteral("取消(&C)"), "BtnCancel"));
  bar->addWidget(BtnApply = Button(QStringLiteral("应用(&A)"), "BtnApply"));
  v->addLayout(bar);
  // With no auto-default button, pressing Enter in an edit does not trigger OK or Apply.
  BtnOk->setAutoDefault(false);
  BtnApply->setAutoDefault(false);
  BtnCancel->setAutoDefault(false);

  On(BtnOk, &QPushButton::clicked, &TFrmToolProperty::BtnOkClick);
  On(BtnApply, &QPushButton::clicked, &TFrmToolProperty::BtnApplyClick);
  // Cancel writes nothing, so applied_ keeps whatever an earlier Apply set.
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The list of summed columns depends on the Sum checks in the column table, so it is rebuilt
  // whenever the grid tab becomes current.
  On(PageMain, &QTabWidget::currentChanged, [this] {
    if (PageMain->currentWidget() == TabGrid) TabGridShow();
  });
}

QWidget* TFrmToolProperty::BuildTabGui() {
  QWidget* tab = Page("TabGui");
  auto* f = new QFormLayout(tab);
  EdtFont = Edit("EdtFont");
  EdtFont->setReadOnly(true);
  EdtFont->setText(QStringLiteral("(选择字体)"));
  BtnFont = Button(QStringLiteral("…"), "BtnFont");
  f->addRow(QStringLiteral("文字字体："), Row({EdtFont, BtnFont}));
  PnlFont = new QLabel(QStringLiteral("文字字体"));
  PnlFont->setObjectName(QStringLiteral("PnlFont"));
  PnlFont->setAlignment(Qt::AlignCenter);
  PnlFont->setFrameShape(QFrame::StyledPanel);
  PnlFont->setMinimumHeight(48);
  f->addRow(QString(), PnlFont);
  f->addRow(QStringLiteral("对齐方式："), CmbAlignment = List(kAlignments, "CmbAlignment"));
  f->addRow(QString(), ChkShowBorder = Check(QStringLiteral("显示边框"), "ChkShowBorder"));
  f->addRow(QStringLiteral("边框类型："), CmbBorderStyle = List(kBorderStyles, "CmbBorderStyle"));
  f->addRow(QStringLiteral("边框宽度："), EdtBorderWidth = Spin(1, kToolMaxDesignPenWidth, "EdtBorderWidth"));
  f->addRow(QStringLiteral("边框颜色："), ClbBorderColor = List({}, "ClbBorderColor"));
  f->addRow(QStringLiteral("背景颜色："), ClbBackColor = List({}, "ClbBackColor"));
  FillColorBox(ClbBorderColor);
  FillColorBox(ClbBackColor);
  f->addRow(QStringLiteral("边框特殊："), CmbBorderOther = List(kBorderOther, "CmbBorderOther"));
  f->addRow(QString(), Row({ChkTransparent = Check(QStringLiteral("透明"), "ChkTransparent"),
                            ChkWordWrap = Check(QStringLiteral("自动换行"), "ChkWordWrap"),
                            ChkVisible = Check(QStringLiteral("本元素是否可见"), "ChkVisible"),
                            chkAutoSpace = Check(QStringLiteral("自动间距"), "chkAutoSpace")}));
  // The checkbox is hidden but still filled and applied, so the item's auto-space value passes
  // through unchanged.
  chkAutoSpace->setVisible(false);
  On(BtnFont, &QPushButton::clicked, &TFrmToolProperty::BtnFontClick);
  On(ChkWordWrap, &QCheckBox::clicked, &TFrmToolProperty::ChkWordWrapClick);
  return tab;
}

QWidget* TFrmToolProperty::BuildTabPosition() {
  QWidget* tab = Page("TabPosition");
  auto* f = new QFormLayout(tab);
  const QString mm = QStringLiteral("毫米");
  f->addRow(QStringLiteral("左 边 距："), WithUnit(EdtLeft = Edit("EdtLeft"), mm));
  f->addRow(QStringLiteral("上 边 距："), WithUnit(EdtTop = Edit("EdtTop"), mm));
  f->addRow(QStringLiteral("项目宽度："), WithUnit(EdtWidth = Edit("EdtWidth"), mm));
  f->addRow(QStringLiteral("项目高度："), WithUnit(EdtHeight = Edit("EdtHeight"), mm));
  f->addRow(QStringLiteral("旋转角度："), CmbAngle = List(kAngles, "CmbAngle"));
  return tab;
}

QWidget* TFrmToolProperty::BuildTabData() {
  QWidget* tab = Page("TabData");
  auto* v = new QVBoxLayout(tab);
  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("数据来源："), CmbTextDataSource = List(kSources, "CmbTextDataSource"));
  v->addLayout(top);
  // Panels are added in kSources order, so the source index selects its panel directly.
  DataPanels = new QStackedWidget;
  v->addWidget(DataPanels);

  QWidget* text = Page("PnlDataText");
  auto* ft = new QFormLayout(text);
  ft->addRow(QStringLiteral("文    字："), EdtTextCaption = Memo("EdtTextCaption"));
  DataPanels->addWidget(text);

  QWidget* table = Page("PnlDataTable");
  auto* fd = new QFormLayout(table);
  fd->addRow(QStringLiteral("数 据 表："), CmbTextTable = List({}, "CmbTextTable"));
  fd->addRow(QStringLiteral("字 段 名："), CmbTextField = List({}, "CmbTextField"));
  fd->addRow(QStringLiteral("显示方式："), CmbTextDisplayMode = List(kDisplayModes, "CmbTextDisplayMode"));
  DataPanels->addWidget(table);

  QWidget* sum = Page("PnlDataSum");
  auto* fs = new QFormLayout(sum);
  fs->addRow(QStringLiteral("数 据 表："), CmbSumTable = List({}, "CmbSumTable"));
  fs->addRow(QStringLiteral("字 段 名："), CmbSumField = List({}, "CmbSumField"));
  fs->addRow(QStringLiteral("合计类型："), CmbTextSumType = List(kSumTypes, "CmbTextSumType"));
  fs->addRow(QStringLiteral("每页行数："), EdtPageRows = Edit("EdtPageRows"));
  DataPanels->addWidget(sum);

  QWidget* cond = Page("PnlDataCondition");
  auto* fc = new QFormLayout(cond);
  fc->addRow(QStringLiteral("数 据 表："), CmbConditionTable = List({}, "CmbConditionTable"));
  fc->addRow(QStringLiteral("条    件："), MmoTextCondition = Memo("MmoTextCondition"));
  fc->addRow(QStringLiteral("供选字段："), meField = Memo("meField"));
  meField->setReadOnly(true);
  DataPanels->addWidget(cond);

  QWidget* date = Page("PnlDataDatetime");
  auto* fdt = new QFormLayout(date);
  fdt->addRow(QStringLiteral("格    式："), CmbTextFormat = List(kDateFormats, "CmbTextFormat", true));
  DataPanels->addWidget(date);

  // A table change refills that table's field list. The condition table has no field list, so it
  // only refreshes the read-only field memo.
  On(CmbTextDataSource, &QComboBox::currentIndexChanged, [this] { CmbTextDataSourceChange(); });
  On(CmbTextTable, &QComboBox::currentIndexChanged, [this] { TableChanged(CmbTextTable, CmbTextField); });
  On(CmbSumTable, &QComboBox::currentIndexChanged, [this] { TableChanged(CmbSumTable, CmbSumField); });
  On(CmbConditionTable, &QComboBox::currentIndexChanged, [this] { TableChanged(CmbConditionTable, nullptr); });
  // setPlainText here fires textChanged again, but the shortened text passes the size test, so it
  // stops after one round.
  connect(MmoTextCondition, &QPlainTextEdit::textChanged, this, [this] {
    const QString t = MmoTextCondition->toPlainText();
    if (t.size() > kConditionMaxChars) MmoTextCondition->setPlainText(t.left(kConditionMaxChars));
  });
  return tab;
}

QWidget* TFrmToolProperty::BuildTabGrid() {
  QWidget* tab = Page("TabGrid");
  auto* f = new QFormLayout(tab);
  CmbGridTable = List({}, "CmbGridTable");
  f->addRow(QStringLiteral("数 据 表："), Row({CmbGridTable, new QLabel(QStringLiteral("(一般选择【子表】)"))}));
  f->addRow(QStringLiteral("表格行数："), EdtGridRowCount = Spin(1, kGridMaxRows, "EdtGridRowCount"));
  // The page model holds at most kGridMaxCols columns; the list offers no more.
  f->addRow(QStringLiteral("表格列数："), EdtGridColCount = Spin(1, kGridMaxCols, "EdtGridColCount"));

  auto* head = new QGroupBox(QStringLiteral("表头"));
  auto* fh = new QFormLayout(head);
  fh->addRow(QString(), ChkGridShowHead = Check(QStringLiteral("显示表头"), "ChkGridShowHead"));
  EdtGridHeadFont = Edit("EdtGridHeadFont");
  EdtGridHeadFont->setReadOnly(true);
  BtnBillHeadFont = Button(QStringLiteral("…"), "BtnBillHeadFont");
  fh->addRow(QStringLiteral("字体："), Row({EdtGridHeadFont, BtnBillHeadFont}));
  fh->addRow(QStringLiteral("表头高度："), WithUnit(EdtGridHeadHeight = Edit("EdtGridHeadHeight"), QStringLiteral("毫米")));
  EdtGridHeadRow = Edit("EdtGridHeadRow");
  EdtGridHeadRow->setText(QStringLiteral("1"));
  auto* headRowLabel = new QLabel(QStringLiteral("表头行数："));
  fh->addRow(headRowLabel, EdtGridHeadRow);
  // The header row count stays hidden but keeps the item's value; ApplyGrid clamps it to the row
  // count.
  headRowLabel->setVisible(false);
  EdtGridHeadRow->setVisible(false);
  f->addRow(head);

  f->addRow(QString(), ChkGridFullNull = Check(QStringLiteral("不足数据行数补空行"), "ChkGridFullNull"));
  ChkGridShowTotal = Check(QStringLiteral("显示合计"), "ChkGridShowTotal");
  EdtGridTotalText = Edit("EdtGridTotalText");
  EdtGridSumCol = Spin(1, kGridMaxSumCol, "EdtGridSumCol");
  f->addRow(QString(), Row({ChkGridShowTotal, EdtGridTotalText, new QLabel(QStringLiteral("在")), EdtGridSumCol,
                            new QLabel(QStringLiteral("列"))}));
  CkDaxie = Check(QStringLiteral("显示金额大写，请选择需要大写的合计列"), "CkDaxie");
  CmbDaXie = List({}, "CmbDaXie", true);
  f->addRow(QString(), Row({CkDaxie, CmbDaXie}));
  ChkGridShowSum = Check(QStringLiteral("页尾小计"), "ChkGridShowSum");
  EdtGridSumText = Edit("EdtGridSumText");
  EdtGridSumText->setText(QStringLiteral("本页小计"));
  // Offered, so a table prints the subtotal of each page's rows when asked to.
  f->addRow(QString(), Row({ChkGridShowSum, EdtGridSumText}));

  On(BtnBillHeadFont, &QPushButton::clicked, &TFrmToolProperty::BtnBillHeadFontClick);
  // The total and subtotal texts can be edited only while their checkbox is on.
  connect(ChkGridShowTotal, &QCheckBox::toggled, EdtGridTotalText, &QWidget::setEnabled);
  connect(ChkGridShowSum, &QCheckBox::toggled, EdtGridSumText, &QWidget::setEnabled);
  // A new column count adds or drops rows of the column table. FillGrid blocks this signal while
  // it writes the item's own columns.
  On(EdtGridColCount, &QSpinBox::valueChanged, &TFrmToolProperty::SpinEdit1Change);
  // No list entry exists until a column is marked for summing. The filter watches the checkbox,
  // the combo and its line edit so it can warn in that case.
  CkDaxie->installEventFilter(this);
  CmbDaXie->installEventFilter(this);
  if (CmbDaXie->lineEdit()) CmbDaXie->lineEdit()->installEventFilter(this);
  return tab;
}

QWidget* TFrmToolProperty::BuildTabColumn() {
  QWidget* tab = Page("TabColumn");
  auto* v = new QVBoxLayout(tab);
  Btnup = Button(QStringLiteral("上移"), "Btnup");
  Btndown = Button(QStringLiteral("下移"), "Btndown");
  v->addWidget(Row({Btnup, Btndown}));
  // The table has one row per grid column and one table column per column property, from kColNo to
  // kColSum.
  AdvGrid = new QTableWidget(0, kColumnCols);
  AdvGrid->setObjectName(QStringLiteral("AdvGrid"));
  AdvGrid->setHorizontalHeaderLabels(ColumnHeaders());
  AdvGrid->verticalHeader()->setVisible(false);
  AdvGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The delegate asks for field names when an edit starts, so it offers the captions of the grid
  // table selected at that moment.
  AdvGrid->setItemDelegate(new ColumnDelegate([this] { return TableCaptions(CmbGridTable->currentText()); }, AdvGrid));
  for (int c = 0; c < kColumnCols; ++c) AdvGrid->setColumnWidth(c, 60);
  AdvGrid->setColumnWidth(kColField, 130);
  AdvGrid->setColumnWidth(kColCaption, 130);
  v->addWidget(AdvGrid);
  On(Btnup, &QPushButton::clicked, &TFrmToolProperty::BtnupClick);
  On(Btndown, &QPushButton::clicked, &TFrmToolProperty::BtndownClick);
  return tab;
}

QWidget* TFrmToolProperty::BuildTabBarcode() {
  QWidget* tab = Page("TabBarcode");
  auto* f = new QFormLayout(tab);
  f->addRow(QStringLiteral("条码类型："), CmbBarType = List(kBarTypes, "CmbBarType"));
  f->addRow(QStringLiteral("条码密度："),
            CmbBarModul = List({"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "CmbBarModul"));
  f->addRow(QStringLiteral("线条颜色："), LineColor = List({}, "LineColor"));
  FillColorBox(LineColor);
  f->addRow(QString(), Row({ChkBarShowText = Check(QStringLiteral("显示文字"), "ChkBarShowText"),
                            ChkBarCheck = Check(QStringLiteral("带校验位"), "ChkBarCheck")}));
  return tab;
}

QWidget* TFrmToolProperty::BuildTabShape() {
  QWidget* tab = Page("TabShape");
  auto* f = new QFormLayout(tab);
  f->addRow(QStringLiteral("形    状："), CmbShapeType = List(kShapes, "CmbShapeType"));
  return tab;
}

QWidget* TFrmToolProperty::BuildTabPicture() {
  QWidget* tab = Page("TabPicture");
  auto* v = new QVBoxLayout(tab);
  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("数据来源："), CmbPicSource = List(kPicSources, "CmbPicSource"));
  top->addRow(QStringLiteral("显示方式："), CmbPicShowType = List(kPicShowTypes, "CmbPicShowType"));
  // The user cannot change the source here; FillPicture sets it from the item.
  CmbPicSource->setEnabled(false);
  v->addLayout(top);

  PnlPicFile = Page("PnlPicFile");
  auto* fv = new QVBoxLayout(PnlPicFile);
  BtnPicFile = Button(QStringLiteral("选择图片"), "BtnPicFile");
  EdtPicFile = Edit("EdtPicFile");
  // This edit is shown only for the local-path source; ShowPictureEdit toggles it.
  EdtPicFile->setVisible(false);
  fv->addWidget(Row({new QLabel(QStringLiteral("图片文件：")), BtnPicFile, EdtPicFile}));
  auto* scroll = new QScrollArea;
  Image = new QLabel;
  Image->setObjectName(QStringLiteral("Image"));
  scroll->setWidget(Image);
  fv->addWidget(scroll);
  v->addWidget(PnlPicFile);

  PnlPicData = Page("PnlPicData");
  auto* fd = new QFormLayout(PnlPicData);
  fd->addRow(QStringLiteral("数 据 表："), CmbPicDataTable = List({}, "CmbPicDataTable"));
  fd->addRow(QStringLiteral("字    段："), CmbPicField = List({}, "CmbPicField"));
  fd->addRow(QStringLiteral("图 片 表："), EdtPicTable = Edit("EdtPicTable"));
  fd->addRow(QStringLiteral("图片字段："), EdtPicPicField = Edit("EdtPicPicField"));
  fd->addRow(QStringLiteral("主键字段："), EdtPicKeyField = Edit("EdtPicKeyField"));
  fd->addRow(QStringLiteral("条    件："), EdtPicCondition = Edit("EdtPicCondition"));
  v->addWidget(PnlPicData);
  PnlPicData->setVisible(false);

  On(BtnPicFile, &QPushButton::clicked, &TFrmToolProperty::BtnPicFileClick);
  On(CmbPicSource, &QComboBox::currentIndexChanged, &TFrmToolProperty::CmbPicSourceChange);
  On(CmbPicDataTable, &QComboBox::currentIndexChanged, [this] { TableChanged(CmbPicDataTable, CmbPicField); });
  return tab;
}

// --- SetInit and filling ---

void TFrmToolProperty::SetInit(const std::vector<TCustomTool*>& AItems, double APixelPerMmX, double APixelPerMmY,
                               const QSizeF& ASurfaceMm) {
  // Null entries are dropped. The items are only pointed to and stay owned by the caller.
  items_.clear();
  surfaceMm_ = ASurfaceMm;
  for (TCustomTool* t : AItems)
    if (t) items_.push_back(t);
  // A scale of zero or below keeps the previous pixel-per-millimetre value.
  if (APixelPerMmX > 0) pixelPerMmX_ = APixelPerMmX;
  if (APixelPerMmY > 0) pixelPerMmY_ = APixelPerMmY;

  // Only the first item decides the tabs and the values shown. Other selected items get a section
  // only if ApplyTo's dynamic_cast fits their type.
  const TToolType kind = items_.empty() ? TToolType::ttNone : items_.front()->ToolType();
  struct Shape {
    std::vector<QWidget*> Tabs;
    QWidget* Active;
    const char* Caption;
  };
  // An empty selection or an unknown kind hides every tab and keeps this caption.
  Shape shape{{}, nullptr, "项目属性-[未知]"};
  switch (kind) {
    case TToolType::ttText: shape = {{TabGui, TabPosition, TabData}, TabData, "项目属性-[文字]"}; break;
    case TToolType::ttGrid: shape = {{TabGui, TabPosition, TabGrid, TabColumn}, TabGrid, "项目属性-[表格]"}; break;
    case TToolType::ttShape: shape = {{TabGui, TabPosition, TabShape}, TabShape, "项目属性-[形状]"}; break;
    case TToolType::ttBarCode:
      shape = {{TabGui, TabPosition, TabData, TabBarcode}, TabBarcode, "项目属性-[条码]"};
      break;
    case TToolType::ttImage: shape = {{TabGui, TabPosition, TabPicture}, TabPicture, "项目属性-[图片]"}; break;
    case TToolType::ttNone: break;
  }
  // Tabs are hidden rather than removed, so indices stay stable and TabShown can ask the tab bar
  // about each widget.
  for (int i = 0; i < PageMain->count(); ++i) {
    QWidget* w = PageMain->widget(i);
    PageMain->setTabVisible(i, std::find(shape.Tabs.begin(), shape.Tabs.end(), w) != shape.Tabs.end());
  }
  if (shape.Active) PageMain->setCurrentWidget(shape.Active);
  setWindowTitle(QString::fromUtf8(shape.Caption));

  // Lists are filled before FillFromItem so SelectText can find the item's table names.
  // FillTableList selects entry 0, which fires TableChanged and fills the field lists.
  if (TabShown(TabData)) {
    FillTableList(CmbTextTable);
    FillTableList(CmbSumTable);
    FillTableList(CmbConditionTable);
  }
  if (TabShown(TabGrid)) FillTableList(CmbGridTable);
  if (TabShown(TabPicture)) FillTableList(CmbPicDataTable);

  if (!items_.empty()) FillFromItem(*items_.front());
}

bool TFrmToolProperty::TabShown(QWidget* ATab) const { return PageMain->isTabVisible(PageMain->indexOf(ATab)); }

void TFrmToolProperty::FillTableList(QComboBox* ACombo) {
  ACombo->clear();
  for (const TGridRec& g : PrintDataGrids) ACombo->addItem(g.Name);
  ACombo->setCurrentIndex(ACombo->count() > 0 ? 0 : -1);
}

void TFrmToolProperty::FillFromItem(const TCustomTool& AItem) {
  FillGui(AItem);
  FillPosition(AItem);
  if (auto* text = dynamic_cast<const TptCustomText*>(&AItem)) FillData(*text);
  if (auto* grid = dynamic_cast<const TptGrid*>(&AItem)) FillGrid(*grid);
  if (auto* bar = dynamic_cast<const TptBarCode*>(&AItem)) FillBarcode(*bar);
  if (auto* pic = dynamic_cast<const TptImage*>(&AItem)) FillPicture(*pic);
  // The list position is the enum value of ShapeType.
  if (auto* shape = dynamic_cast<const TptShape*>(&AItem)) CmbShapeType->setCurrentIndex(int(shape->ShapeType));
}

void TFrmToolProperty::FillGui(const TCustomTool& AItem) {
  font_ = AItem.Font();
  ShowFontSample();
  SetIndexIn(CmbAlignment, AItem.Alignment());
  ChkShowBorder->setChecked(AItem.ShowBorder());
  // The pen style is found by its position in kPenStyles. For example, psDashDot is entry 2, the
  // third line of the list. A style not in the table selects nothing.
  const auto style = std::find(kPenStyles.begin(), kPenStyles.end(), AItem.Pen().Style);
  CmbBorderStyle->setCurrentIndex(style == kPenStyles.end() ? -1 : int(style - kPenStyles.begin()));
  EdtBorderWidth->setValue(AItem.Pen().Width);
  SelectColor(ClbBorderColor, AItem.Pen().Color);
  SelectColor(ClbBackColor, AItem.Brush().Color);
  SetIndexIn(CmbBorderOther, AItem.CMbBorderOther());
  ChkTransparent->setChecked(AItem.Transparent());
  ChkWordWrap->setChecked(AItem.WordWrap());
  ChkVisible->setChecked(AItem.ItemVisible);
  chkAutoSpace->setChecked(AItem.AutoSpace());
}

void TFrmToolProperty::FillPosition(const TCustomTool& AItem) {
  // The item's own millimetres: what a template gave stays exactly as it was.
  const QRectF box = AItem.BoxMm();
  EdtLeft->setText(MmText(box.left()));
  EdtTop->setText(MmText(box.top()));
  EdtWidth->setText(MmText(box.width()));
  EdtHeight->setText(MmText(box.height()));
  // This records the texts exactly as shown. CheckPosition and ApplyPosition compare against it to
  // tell whether any position field was edited.
  filledPosition_ = PositionTexts();
  CmbAngle->setCurrentIndex(int(AItem.Angle()));
}

QStringList TFrmToolProperty::PositionTexts() const {
  return {EdtLeft->text(), EdtTop->text(), EdtWidth->text(), EdtHeight->text()};
}

void TFrmToolProperty::FillData(const TptCustomText& AItem) {
  CmbTextDataSource->setCurrentIndex(int(AItem.TextSource));
  // The panel is set here directly because setCurrentIndex with an unchanged index emits no
  // currentIndexChanged.
  CmbTextDataSourceChange();
  EdtTextCaption->setPlainText(AItem.Caption());
  // One stored table name serves all three panels. Selecting it refills the field lists through
  // TableChanged, so the field is selected only afterwards.
  for (QComboBox* table : {CmbTextTable, CmbSumTable, CmbConditionTable}) SelectText(table, AItem.Grid);
  SelectText(CmbTextField, AItem.Field);
  SelectText(CmbSumField, AItem.Field);
  SetIndexIn(CmbTextDisplayMode, AItem.DisplayMode);
  SetIndexIn(CmbTextSumType, AItem.SumType);
  EdtPageRows->setText(QString::number(AItem.PageRows));
  MmoTextCondition->setPlainText(AItem.Condition);
  // Setting the edit text keeps a custom format that is not one of the offered entries.
  CmbTextFormat->setEditText(AItem.DateFormat);
}

void TFrmToolProperty::FillGrid(const TptGrid& AItem) {
  SelectText(CmbGridTable, AItem.Grid);
  EdtGridRowCount->setValue(AItem.RowCount);
  {
    // The column rows are written below from the item itself.
    const QSignalBlocker block(EdtGridColCount);
    // At least 1, because the spin range starts at 1.
    EdtGridColCount->setValue(std::max(1, AItem.ColCount()));
  }
  ChkGridShowHead->setChecked(AItem.ShowHead);
  headFont_ = AItem.HeadFont;
  ShowHeadFont();
  ChkGridFullNull->setChecked(AItem.Fullnull);
  ChkGridShowSum->setChecked(AItem.ShowSum);
  EdtGridSumText->setText(AItem.SumText);
  ChkGridShowTotal->setChecked(AItem.ShowTotal);
  EdtGridTotalText->setText(AItem.TotalText);
  EdtGridSumText->setEnabled(AItem.ShowSum);
  EdtGridTotalText->setEnabled(AItem.ShowTotal);
  CkDaxie->setChecked(AItem.ShowDaxie);
  CmbDaXie->setEditText(AItem.DaxieText);
  EdtGridSumCol->setValue(AItem.SumCol);
  EdtGridHeadRow->setText(QString::number(AItem.GridHeadRow));
  EdtGridHeadHeight->setText(QString::number(AItem.GridHeadHeight));

  // The table gets exactly the item's columns, each with its number in kColNo.
  AdvGrid->setRowCount(AItem.ColCount());
  for (int i = 0; i < AItem.ColCount(); ++i) {
    const TptGridColumn& c = AItem.Columns(i);
    AdvGrid->setItem(i, kColNo, CenteredItem(QString::number(i + 1)));
    AdvGrid->setItem(i, kColField, CenteredItem(c.Field));
    AdvGrid->setItem(i, kColCaption, CenteredItem(c.Caption));
    AdvGrid->setItem(i, kColWidth, CenteredItem(ColumnWidthText(c.Width)));
    AdvGrid->setItem(i, kColHeadAlign, CenteredItem(AlignName(c.HeadAlign)));
    AdvGrid->setItem(i, kColDataAlign, CenteredItem(AlignName(c.DataAlign)));
    AdvGrid->setItem(i, kColPrecision, CenteredItem(QString::number(c.Precision)));
    AdvGrid->setItem(i, kColSum, SumItem(c.Sum));
  }
  SpinEdit1Change();  // a table without columns still shows the one row the count offers
}

void TFrmToolProperty::FillBarcode(const TptBarCode& AItem) {
  SelectText(CmbBarType, flatbarcode::CodeTypeName(TFlatColeType(AItem.BarType())));
  // The clamped modul becomes a zero-based index; modul 3 selects index 2, the entry "3".
  CmbBarModul->setCurrentIndex(flatbarcode::ClampTemplateModul(AItem.Modul) - 1);
  ChkBarShowText->setChecked(AItem.ShowText);
  ChkBarCheck->setChecked(AItem.BarCheck);
  SelectColor(LineColor, AItem.LineColor);
}

void TFrmToolProperty::FillPicture(const TptImage& AItem) {
  CmbPicSource->setCurrentIndex(AItem.PicDataSource());
  CmbPicSourceChange();
  SetIndexIn(CmbPicShowType, AItem.PicShowType);
  SelectText(CmbPicDataTable, AItem.Grid);
  SelectText(CmbPicField, AItem.Field);
  EdtPicTable->setText(AItem.PicTable);
  EdtPicPicField->setText(AItem.PicField);
  EdtPicKeyField->setText(AItem.KeyField);
  EdtPicCondition->setText(AItem.PicCondition);
  EdtPicFile->setText(AItem.PicFile);
  // The stored picture is the fallback. For the local-path source, a file that exists and loads at
  // PicFile replaces it in the preview.
  picture_ = AItem.Picture();
  const bool local = AItem.PicDataSource() == kPicSourceLocalPath;
  ShowPictureEdit(local);
  if (local && !AItem.PicFile.isEmpty() && QFileInfo::exists(AItem.PicFile)) {
    TToolPicture fromFile;
    if (fromFile.LoadFromFile(AItem.PicFile)) picture_ = fromFile;
  }
  ShowPicture();
}

void TFrmToolProperty::ShowPictureEdit(bool AShow) { EdtPicFile->setVisible(AShow); }

void TFrmToolProperty::ShowFontSample() {
  // The sample is built at the dialog's own vertical DPI, so its size matches the screen.
  QFont f = font_.ToQFont(logicalDpiY());
  PnlFont->setFont(f);
  QPalette pal = PnlFont->palette();
  pal.setColor(QPalette::WindowText, ToQColor(font_.Color));
  PnlFont->setPalette(pal);
}

void TFrmToolProperty::ShowHeadFont() { EdtGridHeadFont->setText(FontCaption(headFont_)); }

void TFrmToolProperty::ShowPicture() {
  // An empty picture sets a null pixmap, which clears the label.
  Image->setPixmap(picture_.HasGraphic() ? QPixmap::fromImage(picture_.Image()) : QPixmap());
  Image->adjustSize();
}

// --- apply ---

bool TFrmToolProperty::CheckInput() {
  // The helper returns false so each check fits in one return. It always switches to the data tab,
  // because only data-tab checks use it.
  auto stop = [this](const char* text, QWidget* focus) {
    ShowLibMessage(QString::fromUtf8(text));
    PageMain->setCurrentWidget(TabData);
    if (focus) focus->setFocus();
    return false;
  };
  // The source checks apply only while the data tab is the current tab.
  if (PageMain->currentWidget() == TabData) {
    switch (CmbTextDataSource->currentIndex()) {
      case kTextSourceData:
        if (CmbTextTable->currentIndex() < 0) return stop("请选择数据表!", CmbTextTable);
        if (CmbTextField->currentIndex() < 0) return stop("请选择字段名!", CmbTextField);
        break;
      case kTextSourceSum:
        if (CmbSumTable->currentIndex() < 0) return stop("请选择数据表!", CmbSumTable);
        if (CmbSumField->currentIndex() < 0) return stop("请选择字段名!", CmbSumField);
        break;
      case kTextSourceCondition:
        if (CmbConditionTable->currentIndex() < 0) return stop("请选择数据表!", CmbConditionTable);
        if (MmoTextCondition->toPlainText().trimmed().isEmpty()) return stop("请填写条件!", MmoTextCondition);
        break;
      default:
        break;
    }
  }
  // The picture check also applies only while the picture tab is current.
  if (PageMain->currentWidget() == TabPicture && !picture_.HasGraphic()) {
    ShowLibMessage(QStringLiteral("请选择图片!"));
    return false;
  }
  return CheckPosition();
}

bool TFrmToolProperty::CheckPosition() {
  // An item placed off the surface could not be seen or selected again, and a size
  // that is no number would make it vanish. Untouched fields are not applied, so an
  // item already off the surface can still be turned where it is.
  if (!TabShown(TabPosition) || PositionTexts() == filledPosition_) return true;
  // Left and top may not go past the surface and are also held to kTemplateMaxLengthMm. A surface
  // size of zero or below means the cap alone applies. For example, a surface 210 mm wide gives
  // min(210, cap).
  auto limit = [](double surface) {
    return surface > 0 ? std::min(surface, kTemplateMaxLengthMm) : kTemplateMaxLengthMm;
  };
  struct Field {
    QLineEdit* Edit;
    const char* Name;
    double Max;
  };
  const Field fields[] = {{EdtLeft, "左边距", limit(surfaceMm_.width())},
                          {EdtTop, "上边距", limit(surfaceMm_.height())},
                          {EdtWidth, "项目宽度", kTemplateMaxLengthMm},
                          {EdtHeight, "项目高度", kTemplateMaxLengthMm}};
  for (const Field& f : fields) {
    // A non-empty Refusal means the text is not a length within 0 to Max. The first failing field
    // gets the message, the focus and a full selection.
    const TypedLength length = ReadTypedLength(QString::fromUtf8(f.Name), f.Edit->text(), 0, f.Max);
    if (length.Refusal.isEmpty()) continue;
    ShowLibMessage(length.Refusal);
    PageMain->setCurrentWidget(TabPosition);
    f.Edit->setFocus();
    f.Edit->selectAll();
    return false;
  }
  return true;
}

// The flag is cleared first, so OK closes only after a run that finished. A throw from ApplyTo
// leaves it false and propagates to the caller's Guarded.
void TFrmToolProperty::BtnApplyClick() {
  saveCompleted_ = false;
  if (!CheckInput()) return;
  // applied_ is set before writing, so an Apply that fails partway still counts as having changed
  // items.
  if (!items_.empty()) applied_ = true;
  for (TCustomTool* item : items_) ApplyTo(*item);
  saveCompleted_ = true;
}

void TFrmToolProperty::BtnOkClick() {
  BtnApplyClick();
  if (saveCompleted_) accept();
}

void TFrmToolProperty::ApplyTo(TCustomTool& AItem) {
  // A section is written only when its tab is visible and the item has the matching type, so in a
  // mixed selection grid settings never reach a text item.
  if (TabShown(TabGui)) ApplyGui(AItem);
  if (TabShown(TabPosition)) ApplyPosition(AItem);
  auto* text = dynamic_cast<TptCustomText*>(&AItem);
  if (TabShown(TabData) && text) ApplyData(*text);
  auto* grid = dynamic_cast<TptGrid*>(&AItem);
  if (TabShown(TabGrid) && grid) ApplyGrid(*grid);
  auto* bar = dynamic_cast<TptBarCode*>(&AItem);
  if (TabShown(TabBarcode) && bar) ApplyBarcode(*bar);
  auto* pic = dynamic_cast<TptImage*>(&AItem);
  if (TabShown(TabPicture) && pic) ApplyPicture(*pic);
}

void TFrmToolProperty::ApplyGui(TCustomTool& AItem) {
  AItem.ItemVisible = ChkVisible->isChecked();
  AItem.SetAutoSpace(chkAutoSpace->isChecked());
  AItem.SetFont(font_);
  AItem.SetAlignment(CmbAlignment->currentIndex());
  AItem.SetShowBorder(ChkShowBorder->isChecked());
  AItem.SetCMbBorderOther(CmbBorderOther->currentIndex());
  TToolPen pen = AItem.Pen();
  // Index -1, meaning no style selected, keeps the item's current pen style.
  const int style = CmbBorderStyle->currentIndex();
  if (style >= 0 && style < int(kPenStyles.size())) pen.Style = kPenStyles[size_t(style)];
  pen.Width = EdtBorderWidth->value();
  // SelectedColor receives the item's colour, so an unselected colour box leaves it as it was.
  pen.Color = SelectedColor(ClbBorderColor, pen.Color);
  AItem.SetPen(pen);
  TToolBrush brush = AItem.Brush();
  brush.Color = SelectedColor(ClbBackColor, brush.Color);
  AItem.SetBrush(brush);
  AItem.SetTransparent(ChkTransparent->isChecked());
  AItem.SetWordWrap(ChkWordWrap->isChecked());
}

void TFrmToolProperty::ApplyPosition(TCustomTool& AItem) {
  // The turn comes first: the box typed with it is the box the item has once turned.
  // Without a typed field the item turns around its centre as it is.
  if (CmbAngle->isEnabled() && CmbAngle->currentIndex() >= 0) AItem.SetAngle(TRotation(CmbAngle->currentIndex()));
  // Untouched fields change nothing: the shown two decimals would otherwise round the
  // stored millimetres, and several selected items would all land on the first one's
  // box. CheckPosition has taken every field.
  if (PositionTexts() == filledPosition_) return;
  // CheckPosition has already accepted this text, so no field name is needed for messages.
  auto mm = [](QLineEdit* edit) { return ReadTypedLength(QString(), edit->text(), 0, kTemplateMaxLengthMm).Mm; };
  AItem.SetBoxMm(QRectF(mm(EdtLeft), mm(EdtTop), mm(EdtWidth), mm(EdtHeight)));
}

void TFrmToolProperty::ApplyData(TptCustomText& AItem) {
  // Index -1 counts as source 0, the constant text.
  const int source = std::max(0, CmbTextDataSource->currentIndex());
  AItem.TextSource = TTextSource(source);
  switch (source) {
    case 0:
      AItem.SetCaption(EdtTextCaption->toPlainText());
      break;
    case kTextSourceData:
      AItem.SetCaption(CmbTextField->currentText());
      AItem.Grid = CmbTextTable->currentText();
      AItem.Field = CmbTextField->currentText();
      break;
    case kTextSourceSum:
      // The caption is the field name followed by the sum-type text.
      AItem.SetCaption(CmbSumField->currentText() + CmbTextSumType->currentText());
      AItem.Grid = CmbSumTable->currentText();
      AItem.Field = CmbSumField->currentText();
      break;
    case kTextSourceCondition:
      AItem.SetCaption(QStringLiteral("条件判断"));
      AItem.Grid = CmbConditionTable->currentText();
      break;
    default:
      // Any other source, such as the date and time entry, shows a caption built from its format.
      AItem.SetCaption(QStringLiteral("日期") + CmbTextFormat->currentText());
      break;
  }
  // These fields are written for every source, so the values from the other panels are stored on
  // the item too.
  AItem.SumType = std::max(0, CmbTextSumType->currentIndex());
  AItem.PageRows = StrToIntSafe(EdtPageRows->text());
  AItem.Condition = MmoTextCondition->toPlainText();
  AItem.DateFormat = CmbTextFormat->currentText();
  AItem.DisplayMode = std::max(0, CmbTextDisplayMode->currentIndex());
}

void TFrmToolProperty::ApplyGrid(TptGrid& AItem) {
  AItem.Grid = CmbGridTable->currentText();
  AItem.RowCount = EdtGridRowCount->value();
  AItem.SetColCount(EdtGridColCount->value());
  AItem.ShowHead = ChkGridShowHead->isChecked();
  AItem.HeadFont = headFont_;
  AItem.Fullnull = ChkGridFullNull->isChecked();
  AItem.ShowSum = ChkGridShowSum->isChecked();
  AItem.SumText = EdtGridSumText->text();
  AItem.ShowTotal = ChkGridShowTotal->isChecked();
  AItem.TotalText = EdtGridTotalText->text();
  AItem.ShowDaxie = CkDaxie->isChecked();
  AItem.DaxieText = CmbDaXie->currentText();
  AItem.SumCol = EdtGridSumCol->value();
  // Header rows are rows of the table, and the header no higher than a page.
  AItem.GridHeadRow = std::clamp(StrToIntSafe(EdtGridHeadRow->text()), 0, AItem.RowCount);
  // For example, a typed header height beyond the cap is held at kTemplateMaxLengthMm, and a
  // negative one becomes 0. A row count of 5 with 8 header rows typed keeps 5.
  AItem.GridHeadHeight =
      std::clamp(StrToIntSafe(EdtGridHeadHeight->text()), 0, static_cast<int>(kTemplateMaxLengthMm));

  auto cell = [this](int row, int col) {
    const QTableWidgetItem* it = AdvGrid->item(row, col);
    return it ? it->text() : QString();
  };
  // Only rows present in both the table and the item are written. SetColCount above has already
  // sized the item to the spin value.
  const int rows = std::min(AdvGrid->rowCount(), AItem.ColCount());
  for (int j = 0; j < rows; ++j) {
    TptGridColumn& c = AItem.Columns(j);
    c.Field = cell(j, kColField);
    c.Caption = cell(j, kColCaption);
    // A typed width of 12.6 rounds to 13 before BoundColumnWidthMm limits it.
    c.Width = BoundColumnWidthMm(std::nearbyint(StrToFloatSafe(cell(j, kColWidth))));
    // If AlignFromName cannot read the name it returns -1, and the column keeps its previous
    // alignment.
    if (const int a = AlignFromName(cell(j, kColHeadAlign)); a >= 0) c.HeadAlign = a;
    if (const int a = AlignFromName(cell(j, kColDataAlign)); a >= 0) c.DataAlign = a;
    c.Precision = BoundColumnPrecision(StrToIntSafe(cell(j, kColPrecision)));
    // The table shows what the column now holds, as the template will keep it.
    if (QTableWidgetItem* it = AdvGrid->item(j, kColWidth)) it->setText(ColumnWidthText(c.Width));
    if (QTableWidgetItem* it = AdvGrid->item(j, kColPrecision)) it->setText(QString::number(c.Precision));
    if (const QTableWidgetItem* sum = AdvGrid->item(j, kColSum); sum && (sum->flags() & Qt::ItemIsUserCheckable))
      c.Sum = sum->checkState() == Qt::Checked;
  }
  // Invalidate reaches a hosting ToolControl through OnInvalidate, which repaints it.
  AItem.Invalidate();
}

void TFrmToolProperty::ApplyBarcode(TptBarCode& AItem) {
  TFlatColeType type{};
  // A name that CodeTypeFromName rejects leaves the bar type as it was.
  if (flatbarcode::CodeTypeFromName(CmbBarType->currentText(), &type)) AItem.SetBarType(int(type));
  AItem.ShowText = ChkBarShowText->isChecked();
  AItem.BarCheck = ChkBarCheck->isChecked();
  AItem.Modul = StrToIntSafe(CmbBarModul->currentText());
  AItem.LineColor = SelectedColor(LineColor, AItem.LineColor);
  AItem.Zoom = 100;
  AItem.ShowTextPosition = std::max(0, CmbAngle->currentIndex());
  AItem.Invalidate();
}

void TFrmToolProperty::ApplyPicture(TptImage& AItem) {
  const int source = std::max(0, CmbPicSource->currentIndex());
  AItem.SetPicDataSource(source);
  AItem.PicShowType = std::max(0, CmbPicShowType->currentIndex());
  AItem.Grid = CmbPicDataTable->currentText();
  AItem.Field = CmbPicField->currentText();
  AItem.PicTable = EdtPicTable->text();
  AItem.KeyField = EdtPicKeyField->text();
  AItem.PicField = EdtPicPicField->text();
  AItem.PicCondition = EdtPicCondition->text();
  AItem.PicFile = EdtPicFile->text();
  // The dialog's picture is set first. For the local-path source, the file is then read again and
  // replaces it if it loads.
  AItem.SetPicture(picture_);
  if (source == kPicSourceLocalPath) {
    TToolPicture fromFile;
    if (fromFile.LoadFromFile(AItem.PicFile)) AItem.SetPicture(fromFile);
  }
}

// --- handlers ---

void TFrmToolProperty::CmbTextDataSourceChange() {
  const int i = CmbTextDataSource->currentIndex();
  // The index is checked against the panel count because -1 or a list longer than the panels has
  // no page.
  if (i >= 0 && i < DataPanels->count()) DataPanels->setCurrentIndex(i);
}

void TFrmToolProperty::TableChanged(QComboBox* ATable, QComboBox* AFields) {
  const QStringList captions = TableCaptions(ATable->currentText());
  if (AFields) {
    AFields->clear();
    AFields->addItems(captions);
    // The selection is -1 when the table is unknown or has no captions, so CheckInput will ask for
    // a field.
    AFields->setCurrentIndex(captions.isEmpty() ? -1 : 0);
  }
  // The field memo is refreshed only while the condition source is selected.
  if (CmbTextDataSource->currentIndex() == kTextSourceCondition) meField->setPlainText(captions.join('\n'));
}

void TFrmToolProperty::CmbPicSourceChange() {
  switch (CmbPicSource->currentIndex()) {
    case 0:
      PnlPicData->setVisible(false);
      PnlPicFile->setVisible(true);
      break;
    case 1:
      PnlPicFile->setVisible(false);
      PnlPicData->setVisible(true);
      break;
    default:
      break;
  }
}

void TFrmToolProperty::ChkWordWrapClick() {
  // Wrapped text is only laid out from the top left.
  if (ChkWordWrap->isChecked()) CmbAlignment->setCurrentIndex(0);
}

void TFrmToolProperty::TabGridShow() {
  // The typed text is saved first, because clear() would empty the editable combo.
  const QString text = CmbDaXie->currentText();
  CmbDaXie->clear();
  for (int r = 0; r < AdvGrid->rowCount(); ++r) {
    const QTableWidgetItem* sum = AdvGrid->item(r, kColSum);
    if (sum && sum->checkState() == Qt::Checked) {
      const QTableWidgetItem* field = AdvGrid->item(r, kColField);
      CmbDaXie->addItem(field ? field->text() : QString());
    }
  }
  CmbDaXie->setEditText(text);
}

void TFrmToolProperty::SpinEdit1Change() {
  // Growing adds rows with defaults: width 10, both alignments set by name, precision -1 and sum
  // off. fillEmpty keeps any text a cell already has. Shrinking drops the rows at the end. For
  // example, going from 3 to 5 fills rows 3 and 4, numbered 4 and 5.
  const int old = AdvGrid->rowCount();
  const int n = EdtGridColCount->value();
  AdvGrid->setRowCount(n);
  auto fillEmpty = [this](int row, int col, const QString& text) {
    QTableWidgetItem* it = AdvGrid->item(row, col);
    if (!it) AdvGrid->setItem(row, col, CenteredItem(text));
    else if (it->text().isEmpty()) it->setText(text);
  };
  for (int r = old; r < n; ++r) {
    AdvGrid->setItem(r, kColNo, CenteredItem(QString::number(r + 1)));
    fillEmpty(r, kColField, QString());
    fillEmpty(r, kColCaption, QString());
    fillEmpty(r, kColWidth, QStringLiteral("10"));
    fillEmpty(r, kColHeadAlign, QStringLiteral("中中"));
    fillEmpty(r, kColDataAlign, QStringLiteral("中中"));
    fillEmpty(r, kColPrecision, QStringLiteral("-1"));
    AdvGrid->setItem(r, kColSum, SumItem(false));
  }
  // This also covers rows written by FillGrid, whose number cells are editable when created.
  for (int r = 0; r < n; ++r)
    if (QTableWidgetItem* no = AdvGrid->item(r, kColNo)) no->setFlags(no->flags() & ~Qt::ItemIsEditable);
}

void TFrmToolProperty::BtnupClick() { MoveColumnRow(-1); }
void TFrmToolProperty::BtndownClick() { MoveColumnRow(1); }

// All cells from kColField to kColSum are swapped with the neighbouring row, while kColNo stays,
// so the numbers still read 1 to n. takeItem releases each item so setItem can place it in the
// other row without deleting it.
void TFrmToolProperty::MoveColumnRow(int ADelta) {
  const int row = AdvGrid->currentRow();
  if (row < 0) return;
  const int to = row + ADelta;
  // Moving row 0 up, or the last row down, only shows a message.
  if (to < 0) {
    ShowLibMessage(QStringLiteral("已经到达第一行!"));
    return;
  }
  if (to >= AdvGrid->rowCount()) {
    ShowLibMessage(QStringLiteral("已经到达最后一行!"));
    return;
  }
  for (int c = kColField; c <= kColSum; ++c) {
    QTableWidgetItem* a = AdvGrid->takeItem(row, c);
    QTableWidgetItem* b = AdvGrid->takeItem(to, c);
    AdvGrid->setItem(row, c, b);
    AdvGrid->setItem(to, c, a);
  }
  // The current cell follows the moved row, so pressing again keeps moving the same column.
  AdvGrid->setCurrentCell(to, AdvGrid->currentColumn() < 0 ? kColField : AdvGrid->currentColumn());
}

void TFrmToolProperty::BtnFontClick() {
  if (auto f = ChooseFont(this, font_)) {
    font_ = *f;
    ShowFontSample();
  }
}

void TFrmToolProperty::BtnBillHeadFontClick() {
  if (auto f = ChooseFont(this, headFont_)) {
    headFont_ = *f;
    ShowHeadFont();
  }
}

// The aspect ratio is kept by computing the height. An image twice as wide as the limit comes out
// at the limit width and half its height, never below 1 pixel.
QImage TFrmToolProperty::FitPicture(const QImage& AImage) {
  if (AImage.width() <= kMaxPictureWidth) return AImage;
  const int h = std::max(1, int(std::nearbyint(double(AImage.height()) * kMaxPictureWidth / AImage.width())));
  return AImage.scaled(kMaxPictureWidth, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TFrmToolProperty::BtnPicFileClick() {
  const QString path = FileChooserHook()
                           ? FileChooserHook()(this)
                           : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp)"));
  // An empty path means the user cancelled, so the current picture stays.
  if (path.isEmpty()) return;
  QFile file(path);
  TToolPicture chosen;
  // A file that cannot be opened or decoded throws PrintError. The caller's Guarded shows it, and
  // picture_ stays unchanged.
  if (!file.open(QIODevice::ReadOnly) || !chosen.LoadPicture(file.readAll(), QSize()))
    throw PrintError(QStringLiteral("不是有效的JPEG、PNG或BMP图片：") + QFileInfo(path).fileName());
  if (chosen.Image().width() > kMaxPictureWidth) chosen.SetImage(FitPicture(chosen.Image()));
  picture_ = chosen;
  ShowPicture();
}

// --- events ---

void TFrmToolProperty::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // currentChanged fires only on a change, so a dialog that opens on the grid tab fills its
  // summed-column list here.
  if (PageMain->currentWidget() == TabGrid) Guarded([this] { TabGridShow(); });
}

bool TFrmToolProperty::eventFilter(QObject* watched, QEvent* event) {
  // The filter acts only while no column is marked for summing. It returns the base result, so
  // events still reach their widgets.
  if (CmbDaXie && CmbDaXie->count() == 0) Guarded([&] { NoDaxieColumn(watched, event); });
  return QDialog::eventFilter(watched, event);
}

void TFrmToolProperty::NoDaxieColumn(QObject* watched, QEvent* event) {
  const QString text = QStringLiteral("请先在【列属性】里面设置[小计]设置里，勾选要合计的列");
  // A press on the checkbox warns but still lets it toggle.
  if (watched == CkDaxie && event->type() == QEvent::MouseButtonPress) {
    ShowLibMessage(text);
  } else if ((watched == CmbDaXie || watched == CmbDaXie->lineEdit()) && event->type() == QEvent::FocusIn &&
             CkDaxie->isChecked()) {
    // Focus on the combo while the checkbox is on warns and turns the checkbox off.
    ShowLibMessage(text);
    CkDaxie->setChecked(false);
  }
}

// --- entry points ---

namespace {

bool ShowFor(QWidget* parent, const std::vector<TCustomTool*>& items, double pxX, double pxY,
             const QSizeF& surfaceMm) {
  // The dialog lives on the stack; exec blocks until it closes, and the result reports whether any
  // Apply wrote to the items.
  TFrmToolProperty frm(parent);
  frm.SetInit(items, pxX, pxY, surfaceMm);
  frm.exec();
  return frm.Applied();
}

}  // namespace

bool ShowToolProperty(QWidget* parent, TCustomTool& AItem, double APixelPerMmX, double APixelPerMmY,
                      const QSizeF& ASurfaceMm) {
  return ShowFor(parent, {&AItem}, APixelPerMmX, APixelPerMmY, ASurfaceMm);
}

bool ShowToolProperty(QWidget* parent, TprintScene& AScene) {
  // With nothing selected, only a message is shown and false is returned.
  if (AScene.SelectList.Count() == 0) {
    ShowLibMessage(QStringLiteral("请至少选择1个项目!"));
    return false;
  }
  return ShowFor(parent, AScene.SelectList.List, AScene.PixelPerMmX, AScene.PixelPerMmY, AScene.SurfaceMm());
}
