/*
 * Dialog for a grid panel's cell and table settings. Load copies the grid's settings into the
 * controls and its cells into a working copy, work_, whose texts StringGrid1 shows. Clicking a
 * table cell shows that cell's fields in Panel1, and Button2 (保存) writes them back into work_.
 * Nothing reaches the grid until Apply, which DesignCellDialog calls only when the dialog was
 * accepted. Table column c stands for cell column c + 1, so cell column 0 is never shown. Colours
 * are kept in the palettes of small frames and read back when saving.
 */
#include "gridpanel/dialog/cell_proper.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "prompt/prompt.h"
#include "gridpanel/text/event_guard.h"
#include "gridpanel/grid/grid_panel.h"
#include "gridpanel/markup/text32.h"
#include "gridpanel/text/custom_text.h"

namespace gridpanel {

namespace {

// Eight styles, indices 0 to 7, the range every line-style index below is clamped to.
const QStringList kLineStyles = {"实线", "虚线", "点线", "点划线", "双点划线", "边框线条", "图案线", "无线条或透明"};
const QStringList kSizes = {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"};
// Maps the type box's index (文字, 图像, 控件) to a display type; ShowCell maps the other way.
constexpr int kDispOfType[] = {kDispText, kDispImage, kDispControl};

// Leading and trailing spaces are dropped before the text is read as a whole number.
int Whole(const QLineEdit* e) { return WholeNumber(ToText(e->text().trimmed())); }

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

QLineEdit* Edit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// A colour panel keeps its colour as the Window colour of its palette; this reads it back.
Colour PanelColour(const QFrame* f) { return FromQColor(f->palette().color(QPalette::Window)); }

void SetPanelColour(QFrame* f, Colour c) {
  QPalette pal = f->palette();
  pal.setColor(QPalette::Window, ToQColor(c));
  f->setPalette(pal);
}

}  // namespace

TKXCellProper::TKXCellProper(TKXGridPanelComponent& grid, QWidget* parent) : QDialog(parent), grid_(grid) {
  setObjectName(QStringLiteral("KXCellProper"));
  setWindowTitle(QStringLiteral("单元格格式设置"));
  Build();
}

// autoFillBackground makes the frame paint its palette's Window colour, so the panel shows the
// colour it holds.
QFrame* TKXCellProper::ColourPanel(const QString& name) {
  auto* f = new QFrame(this);
  f->setObjectName(name);
  f->setAutoFillBackground(true);
  f->setFrameShape(QFrame::Panel);
  f->setMinimumSize(40, 20);
  return f;
}

// A cancelled colour dialog returns an invalid colour, which leaves the panel unchanged.
void TKXCellProper::PickColour(QFrame* panel) {
  const QColor c = QColorDialog::getColor(ToQColor(PanelColour(panel)), this);
  if (c.isValid()) SetPanelColour(panel, FromQColor(c));
}

void TKXCellProper::Build() {
  auto* root = new QVBoxLayout(this);
  auto* middle = new QHBoxLayout;
  root->addLayout(middle, 1);

  // The cell panel.
  Panel1 = new QGroupBox(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* cellForm = new QFormLayout(Panel1);
  CbxHAlign = Combo(Panel1, "CbxHAlign", {"文本居左", "文本居中", "文本居右"});
  CbxCellType = Combo(Panel1, "CbxCellType", {"文字", "图像", "控件"});
  ComboBox1 = Combo(Panel1, "ComboBox1", {});
  CbxLineStyle = Combo(Panel1, "CbxLineStyle", kLineStyles);
  LeftLineStyle = Combo(Panel1, "LeftLineStyle", kLineStyles);
  RightLineStyle = Combo(Panel1, "RightLineStyle", kLineStyles);
  TopLineStyle = Combo(Panel1, "TopLineStyle", kLineStyles);
  BottomLineStyle = Combo(Panel1, "BottomLineStyle", kLineStyles);
  DrawLeftLine = Check(Panel1, "DrawLeftLine", "左边边框");
  DrawRightLine = Check(Panel1, "DrawRightLine", "右边边框");
  DrawTopLine = Check(Panel1, "DrawTopLine", "顶部边框");
  DrawBottomLine = Check(Panel1, "DrawBottomLine", "底部边框");
  LineColor = ColourPanel("LineColor");
  auto* btnLineColour = new QPushButton("…", Panel1);
  btnLineColour->setObjectName("BtnSetCellLineColor1");
  ColMerge = Edit(Panel1, "ColMerge");
  RowMerge = Edit(Panel1, "RowMerge");
  CellTextEdit = Edit(Panel1, "CellTextEdit");
  CellGapEdit = Edit(Panel1, "CellGapEdit");
  TextCellColor = ColourPanel("TextCellColor");
  auto* btnTextCell = new QPushButton("…", Panel1);
  btnTextCell->setObjectName("BtnSetFontColor4");
  LbxFontName = new QListWidget(Panel1);
  LbxFontName->setObjectName("LbxFontName");
  LbxFontName->addItems(QFontDatabase::families());
  EditFontSize = Edit(Panel1, "EditFontSize");
  // Only what a size may be written with gets through: sizes are read as the markup
  // reads "<FONTSIZE=n>", whole decimal numbers only.
  EditFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression("[-0-9]*"), EditFontSize));
  LbxFontSize = new QListWidget(Panel1);
  LbxFontSize->setObjectName("LbxFontSize");
  LbxFontSize->addItems(kSizes);
  LbxFontStyle = new QListWidget(Panel1);
  LbxFontStyle->setObjectName("LbxFontStyle");
  LbxFontStyle->addItems({"常规", "倾斜", "加粗", "加粗倾斜"});
  ChkBoxUnderLine = Check(Panel1, "ChkBoxUnderLine", "下划线(&U)");
  PanelFontColor = ColourPanel("PanelFontColor");
  auto* btnFontColour = new QPushButton("…", Panel1);
  btnFontColour->setObjectName("BtnSetFontColor");
  auto* preview = new QGroupBox("预览", Panel1);
  PanelFontPreview1 = new QLabel("中文字体", preview);
  PanelFontPreview1->setObjectName("PanelFontPreview1");
  PanelFontPreview1->setAutoFillBackground(true);
  (new QVBoxLayout(preview))->addWidget(PanelFontPreview1);
  Button2 = new QPushButton("保存", Panel1);
  Button2->setObjectName("Button2");
  Button2->setToolTip("保存当前单元格参数");

  auto row = [](QWidget* a, QWidget* b) {
    auto* h = new QHBoxLayout;
    h->addWidget(a);
    if (b) h->addWidget(b);
    return h;
  };
  cellForm->addRow("单元格对齐", CbxHAlign);
  cellForm->addRow("单元格类型", CbxCellType);
  cellForm->addRow("控件名称", ComboBox1);
  cellForm->addRow("单元格线条类型", CbxLineStyle);
  cellForm->addRow(row(LeftLineStyle, RightLineStyle));
  cellForm->addRow(row(TopLineStyle, BottomLineStyle));
  cellForm->addRow(row(DrawLeftLine, DrawRightLine));
  cellForm->addRow(row(DrawTopLine, DrawBottomLine));
  cellForm->addRow("单元格边框颜色", row(LineColor, btnLineColour));
  auto* merge = new QGroupBox("合并单元格", Panel1);
  auto* mergeForm = new QFormLayout(merge);
  mergeForm->addRow("合并列数", ColMerge);
  mergeForm->addRow("合并行数", RowMerge);
  cellForm->addRow(merge);
  cellForm->addRow("单元格文字", CellTextEdit);
  cellForm->addRow("单元格内边距", CellGapEdit);
  cellForm->addRow("文字单元格颜色", row(TextCellColor, btnTextCell));
  cellForm->addRow("字体名(&F)", LbxFontName);
  cellForm->addRow("字号(&S)", row(EditFontSize, LbxFontSize));
  cellForm->addRow("字形(&O)", LbxFontStyle);
  cellForm->addRow(ChkBoxUnderLine);
  cellForm->addRow("字体颜色", row(PanelFontColor, btnFontColour));
  cellForm->addRow(preview);
  cellForm->addRow(Button2);
  middle->addWidget(Panel1);

  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  middle->addWidget(StringGrid1, 1);

  auto* panel3 = new QGroupBox(this);
  panel3->setObjectName("Panel3");
  auto* tableForm = new QFormLayout(panel3);
  ChkColSizing = Check(panel3, "ChkColSizing", "允许调整单元格宽度");
  ChkRowSizing = Check(panel3, "ChkRowSizing", "允许调整单元格高度");
  ShowBackImage = Check(panel3, "ShowBackImage", "显示背景图像");
  TableBorder = Check(panel3, "TableBorder", "表格边框加粗");
  GapEdit = Edit(panel3, "GapEdit");
  ColEdit = Edit(panel3, "ColEdit");
  RowEdit = Edit(panel3, "RowEdit");
  RowHeightEdit = Edit(panel3, "RowHeightEdit");
  RowHeightEdit->setReadOnly(true);
  ColWidthEdit = Edit(panel3, "ColWidthEdit");
  ColWidthEdit->setReadOnly(true);
  Button1 = new QPushButton("新表格", panel3);
  Button1->setObjectName("Button1");
  BackImageFile = Edit(panel3, "BackImageFile");
  auto* btnBack = new QPushButton("…", panel3);
  btnBack->setObjectName("BtnSetFontColor3");
  EditFontFocusColor = ColourPanel("EditFontFocusColor");
  auto* btnFocusFont = new QPushButton("…", panel3);
  btnFocusFont->setObjectName("BtnSetFontColor2");
  EditFocusColor = ColourPanel("EditFocusColor");
  auto* btnFocus = new QPushButton("…", panel3);
  btnFocus->setObjectName("BtnSetFontColor1");
  tableForm->addRow(ChkColSizing);
  tableForm->addRow(ChkRowSizing);
  tableForm->addRow(ShowBackImage);
  tableForm->addRow(TableBorder);
  tableForm->addRow("文字边距", GapEdit);
  tableForm->addRow("列数", ColEdit);
  tableForm->addRow("行数", RowEdit);
  tableForm->addRow("单元格高度", RowHeightEdit);
  tableForm->addRow("单元格宽度", ColWidthEdit);
  tableForm->addRow(Button1);
  tableForm->addRow("背景图像文件名称", row(BackImageFile, btnBack));
  tableForm->addRow("编辑控件聚焦时字体颜色", row(EditFontFocusColor, btnFocusFont));
  tableForm->addRow("编辑控件聚焦颜色(&C)", row(EditFocusColor, btnFocus));
  middle->addWidget(panel3);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BtnOk = new QPushButton("确定", this);
  BtnOk->setObjectName("BtnOk");
  BtnCancel = new QPushButton("取消", this);
  BtnCancel->setObjectName("BtnCancel");
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCancel);
  root->addLayout(buttons);

  auto* status = new QStatusBar(this);
  status->setObjectName("StatusBar1");
  StatusRowCol = new QLabel(status);
  StatusRowCol->setMinimumWidth(300);
  StatusText = new QLabel(status);
  StatusText->setMinimumWidth(50);
  status->addWidget(StatusRowCol);
  status->addWidget(StatusText, 1);
  root->addWidget(status);

  // Wraps a slot body in GuardedSlot. The cell-click handler below is wrapped by hand because it
  // takes the row and column.
  auto guard = [](auto f) { return [f] { GuardedSlot(f); }; };
  connect(StringGrid1, &QTableWidget::cellClicked, this,
          [this](int r, int c) { GuardedSlot([&] { StringGrid1Click(r, c); }); });
  connect(Button2, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
  connect(BtnOk, &QPushButton::clicked, this, guard([this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button1, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
  // Picking a control name switches the cell type to 控件, index 2.
  connect(ComboBox1, &QComboBox::activated, this, [this](int i) {
    if (i >= 0) CbxCellType->setCurrentIndex(2);
  });
  connect(btnLineColour, &QPushButton::clicked, this, [this] { PickColour(LineColor); });
  connect(btnFocus, &QPushButton::clicked, this, [this] { PickColour(EditFocusColor); });
  connect(btnFocusFont, &QPushButton::clicked, this, [this] { PickColour(EditFontFocusColor); });
  connect(btnTextCell, &QPushButton::clicked, this, [this] { PickColour(TextCellColor); });
  // After the pick, the preview's text colour copies the panel, which still holds the old colour
  // if the pick was cancelled.
  connect(btnFontColour, &QPushButton::clicked, this, [this] {
    PickColour(PanelFontColor);
    QPalette pal = PanelFontPreview1->palette();
    pal.setColor(QPalette::WindowText, PanelFontColor->palette().color(QPalette::Window));
    PanelFontPreview1->setPalette(pal);
  });
  connect(btnBack, &QPushButton::clicked, this, guard([this] {
            // Only the file name is kept, without its folder.
            const QString file = prompt().OpenFile("选择图像文件", "图像文件 (*.png *.jpg *.jpeg *.bmp *.gif)");
            if (!file.isEmpty()) BackImageFile->setText(QFileInfo(file).fileName());
          }));
  connect(LbxFontName, &QListWidget::currentTextChanged, this, [this](const QString& name) {
    QFont f = PanelFontPreview1->font();
    f.setFamily(name);
    PanelFontPreview1->setFont(f);
  });
  connect(LbxFontStyle, &QListWidget::currentRowChanged, this, [this](int i) {
    QFont f = PanelFontPreview1->font();
    f.setItalic(i == 1 || i == 3);
    f.setBold(i == 2 || i == 3);
    PanelFontPreview1->setFont(f);
  });
  connect(ChkBoxUnderLine, &QCheckBox::toggled, this, [this](bool on) {
    QFont f = PanelFontPreview1->font();
    f.setUnderline(on);
    PanelFontPreview1->setFont(f);
  });
  // Choosing a listed size writes it into the size box, whose change handler then updates the
  // preview.
  connect(LbxFontSize, &QListWidget::currentTextChanged, this, [this](const QString& s) { EditFontSize->setText(s); });
  connect(EditFontSize, &QLineEdit::textChanged, this, [this] { EditFontSizeChange(); });
}

// Example: typing 12 sets the preview to 12 points. An empty box shows size 1, a number below
// kMinFontSize is raised to it, and text that is not a number yet leaves the preview unchanged.
void TKXCellProper::EditFontSizeChange() {
  const QString text = EditFontSize->text();
  const std::optional<int> number = ParseWholeNumber(ToText(text));
  const bool ok = number.has_value();
  const int v = number.value_or(0);
  if (ok && v > kMaxFontSize) {
    EditFontSize->setText(QString::number(kMaxFontSize));  // comes back here with 409
    return;
  }
  QFont f = PanelFontPreview1->font();
  if (text.isEmpty()) f.setPointSize(1);
  else if (ok) f.setPointSize(std::clamp(v, kMinFontSize, kMaxFontSize));
  else return;  // not a number yet: the preview keeps its size
  PanelFontPreview1->setFont(f);
}

// Fills Panel1 from one cell. forRunTime is true when Load passes the grid's own cell and false
// when a table click passes the working copy; only the second case shows a text-cell colour of 0
// as white.
void TKXCellProper::ShowCell(const TCell& cell, bool forRunTime) {
  CellTextEdit->setText(cell.str);
  CellGapEdit->setText(QString::number(cell.Gap));
  // Align 1 to 3 becomes index 0 to 2, and 0 counts as 2 (centred); for example, Align 3 gives
  // index 2 (文本居右).
  CbxHAlign->setCurrentIndex(std::clamp((cell.Align == 0 ? 2 : cell.Align) - 1, 0, 2));
  const Colour fill = !forRunTime && cell.TextCellColor == 0 ? kWhite : cell.TextCellColor;
  // For a control cell the colour panel keeps whatever the previous cell left there.
  if (cell.DispType != kDispControl) SetPanelColour(TextCellColor, fill);
  CbxCellType->setCurrentIndex(cell.DispType == kDispImage ? 1 : cell.DispType == kDispControl ? 2 : 0);
  RowMerge->setText(QString::number(cell.RowMerge));
  ColMerge->setText(QString::number(cell.ColMerge));
  EditFontSize->setText(QString::number(cell.FontSize));
  // MatchFixedString compares without regard to case; a font that is not in the list leaves no
  // item selected.
  const auto names = LbxFontName->findItems(cell.FontName, Qt::MatchFixedString);
  LbxFontName->setCurrentItem(names.isEmpty() ? nullptr : names.first());
  const auto sizes = LbxFontSize->findItems(QString::number(cell.FontSize), Qt::MatchExactly);
  LbxFontSize->setCurrentItem(sizes.isEmpty() ? nullptr : sizes.first());
  if (sizes.isEmpty()) EditFontSize->setText(QString::number(cell.FontSize));
  SetPanelColour(PanelFontColor, cell.FontColor);
  DrawLeftLine->setChecked(cell.DrawLeft);
  DrawRightLine->setChecked(cell.DrawRight);
  DrawTopLine->setChecked(cell.DrawTop);
  DrawBottomLine->setChecked(cell.DrawBottom);
  LeftLineStyle->setCurrentIndex(std::clamp(cell.LeftLineStyle, 0, 7));
  RightLineStyle->setCurrentIndex(std::clamp(cell.RightLineStyle, 0, 7));
  TopLineStyle->setCurrentIndex(std::clamp(cell.TopLineStyle, 0, 7));
  BottomLineStyle->setCurrentIndex(std::clamp(cell.BottomLineStyle, 0, 7));
  // findText gives -1 for an unknown or empty name, which clears the selection.
  ComboBox1->setCurrentIndex(ComboBox1->findText(cell.ComponentName, Qt::MatchFixedString));
  // Remembered so that Button2Click can tell whether the merge counts were changed.
  pickedColMerge_ = cell.ColMerge;
  pickedRowMerge_ = cell.RowMerge;
}

// Shows the row and column counted from 1, and the text of the working cell at cell column col_ +
// 1.
void TKXCellProper::SetStatus() {
  StatusRowCol->setText(QStringLiteral("行:%1  列:%2").arg(row_ + 1).arg(col_ + 1));
  const TCell* cell = work_.Find(row_, col_ + 1);
  StatusText->setText(cell ? cell->str : QString());
}

// work_ gets RowCount + 1 rows and ColCount + 2 columns, and the copy loop fills rows 0 to
// RowCount - 1 and cell columns 0 to ColCount. With designTime, the grid's current cell is first
// set to row 0, cell column 1.
void TKXCellProper::Load(bool designTime) {
  const GridModel& g = grid_.Model();
  const GridSettings& s = g.s;
  names_ = grid_.CollectControlNames();
  work_.Reset(s.RowCount + 1, s.ColCount + 2);
  if (designTime) grid_.SetCurrentCell(0, 1);
  // A negative current row or column falls back to 0. Example: a current column of 3 gives col_ 2,
  // the third table column.
  row_ = std::max(grid_.CurrentRow(), 0);
  col_ = std::max(grid_.CurrentCol() - 1, 0);

  ColEdit->setText(QString::number(s.ColCount));
  RowEdit->setText(QString::number(s.RowCount));
  SetPanelColour(LineColor, s.CellLineColor);
  CbxLineStyle->setCurrentIndex(std::clamp(s.CellLineStyle, 0, 7));
  ComboBox1->clear();
  ComboBox1->addItems(names_);
  // No control is selected until a shown cell names one.
  ComboBox1->setCurrentIndex(-1);
  ChkColSizing->setChecked(s.ColSizing);
  ChkRowSizing->setChecked(s.RowSizing);
  ColWidthEdit->setText(QString::number(s.ColWidth));
  RowHeightEdit->setText(QString::number(s.RowHeight));
  GapEdit->setText(QString::number(s.Gap));
  StringGrid1->setRowCount(s.RowCount);
  StringGrid1->setColumnCount(s.ColCount);
  SetPanelColour(EditFontFocusColor, s.EditFontFocusColor);
  SetPanelColour(EditFocusColor, s.EditFocusColor);
  BackImageFile->setText(grid_.BackImageFile());
  ShowBackImage->setChecked(grid_.ShowBackImage());
  TableBorder->setChecked(s.Border);

  for (int r = 0; r < s.RowCount; ++r)
    for (int c = 0; c <= s.ColCount; ++c) {
      const TCell* from = g.cells.Find(r, c);
      TCell* to = work_.Find(r, c);
      // Find returns null outside either array, and such cells are skipped.
      if (!from || !to) continue;
      *to = *from;
      // Links and marks are left out of the working copy; Apply puts the grid's own ones back.
      to->CellLink.clear();
      to->CellMark.clear();
      // Cell column 0 has no table column.
      if (c >= 1) StringGrid1->setItem(r, c - 1, new QTableWidgetItem(from->str));
    }
  // A cell that never had an alignment is centred, and stays so.
  if (TCell* cell = grid_.Model().cells.Find(row_, col_ + 1)) {
    if (cell->Align == 0) cell->Align = 2;
    if (TCell* w = work_.Find(row_, col_ + 1)) w->Align = cell->Align;
    ShowCell(*cell, true);
  }
  StringGrid1->setCurrentCell(row_, col_);
  SetStatus();
  // This box only affects the preview font.
  ChkBoxUnderLine->setChecked(true);
  // Panel1 stays disabled until a table cell is clicked, so nothing can be saved before a cell is
  // chosen.
  Panel1->setEnabled(false);
}

// Shows the working cell for the clicked table cell and enables Panel1 for editing. An alignment
// of 0 is first set to 2 in the working copy.
void TKXCellProper::StringGrid1Click(int row, int col) {
  Panel1->setEnabled(true);
  row_ = row;
  col_ = col;
  if (TCell* cell = work_.Find(row_, col_ + 1)) {
    if (cell->Align == 0) cell->Align = 2;
    ShowCell(*cell, false);
  }
  SetStatus();
}

// Copies Panel1 into the working cell at cell column col_ + 1; nothing reaches the grid before
// Apply.
void TKXCellProper::Button2Click() {
  TCell* cell = work_.Find(row_, col_ + 1);
  if (!cell) return;
  // Index 0 to 2 becomes Align 1 to 3.
  if (CbxHAlign->currentIndex() >= 0) cell->Align = CbxHAlign->currentIndex() + 1;
  if (CbxCellType->currentIndex() >= 0) cell->DispType = kDispOfType[std::clamp(CbxCellType->currentIndex(), 0, 2)];
  // The text is cut to kStrBytes bytes of UTF-8 before it is stored and shown in the table.
  cell->str = ToQString(CutToUtf8Bytes(ToText(CellTextEdit->text()), kStrBytes));
  if (QTableWidgetItem* item = StringGrid1->item(row_, col_)) item->setText(cell->str);
  else StringGrid1->setItem(row_, col_, new QTableWidgetItem(cell->str));
  // A control name is kept only when one is chosen and the type is 控件; in every other case it is
  // cleared.
  cell->ComponentName =
      ComboBox1->currentIndex() >= 0 && CbxCellType->currentIndex() == 2 ? ComboBox1->currentText() : QString();
  cell->Gap = Whole(CellGapEdit);
  cell->RowMerge = ClampCount(Whole(RowMerge));
  // Changed merge counts reset the stored size to 0; unchanged counts keep it.
  if (cell->RowMerge != pickedRowMerge_) cell->Height = 0;
  cell->ColMerge = ClampCount(Whole(ColMerge));
  if (cell->ColMerge != pickedColMerge_) cell->Width = 0;
  // The font name is cut to kFontNameBytes bytes of UTF-8.
  if (LbxFontName->currentItem()) cell->FontName = ToQString(CutToUtf8Bytes(ToText(LbxFontName->currentItem()->text()), kFontNameBytes));
  // The size shown in the size box is the one the cell gets.
  const int typed = Whole(EditFontSize);
  // A typed size outside kMinFontSize to kMaxFontSize falls back to the size chosen in the list.
  // With neither, the cell keeps its size.
  if (typed >= kMinFontSize && typed <= kMaxFontSize) cell->FontSize = typed;
  else if (LbxFontSize->currentItem()) cell->FontSize = LbxFontSize->currentItem()->text().toInt();
  cell->TextCellColor = PanelColour(TextCellColor);
  cell->FontColor = PanelColour(PanelFontColor);
  cell->DrawLeft = DrawLeftLine->isChecked();
  cell->DrawRight = DrawRightLine->isChecked();
  cell->DrawTop = DrawTopLine->isChecked();
  cell->DrawBottom = DrawBottomLine->isChecked();
  cell->LeftLineStyle = LeftLineStyle->currentIndex();
  cell->RightLineStyle = RightLineStyle->currentIndex();
  cell->TopLineStyle = TopLineStyle->currentIndex();
  cell->BottomLineStyle = BottomLineStyle->currentIndex();
  // Each neighbour's shared edge takes this cell's matching style: the left cell's right edge gets
  // this cell's left style, the upper cell's bottom edge gets its top style, and so on. Find gives
  // null beyond the array, so missing neighbours are skipped. Columns are mirrored only from the
  // second table column on, and rows only from the third table row on.
  const int wc = col_ + 1;
  if (col_ >= 1) {
    if (TCell* left = work_.Find(row_, wc - 1)) left->RightLineStyle = cell->LeftLineStyle;
    if (TCell* right = work_.Find(row_, wc + 1)) right->LeftLineStyle = cell->RightLineStyle;
  }
  if (row_ >= 2) {
    if (TCell* up = work_.Find(row_ - 1, wc)) up->BottomLineStyle = cell->TopLineStyle;
    if (TCell* down = work_.Find(row_ + 1, wc)) down->TopLineStyle = cell->BottomLineStyle;
  }
  // Disabling the panel marks the cell as saved, so BtnOkClick does not save it again.
  Panel1->setEnabled(false);
}

void TKXCellProper::BtnOkClick() {
  // Unsaved edits of the shown cell are saved before the dialog is accepted.
  if (Panel1->isEnabled()) Button2Click();
  accept();
}

// Starts an empty table of the typed size in the dialog only. work_ is rebuilt at rows + 1 by cols
// + 2 with every cell visible, and the position returns to the top-left. The grid changes only in
// Apply.
void TKXCellProper::Button1Click() {
  const int rows = ClampCount(Whole(RowEdit));
  const int cols = ClampCount(Whole(ColEdit));
  StringGrid1->clearContents();
  StringGrid1->setRowCount(rows);
  StringGrid1->setColumnCount(cols);
  work_.Reset(rows + 1, cols + 2);
  for (int r = 0; r < work_.Rows(); ++r)
    for (int c = 0; c < work_.Cols(); ++c) work_.At(r, c).Visible = true;
  row_ = col_ = 0;
}

// Writes the dialog back into the grid. The cell array is rebuilt only when the typed row or
// column count differs from the grid's. Then, if the row count changed, the row height becomes the
// bitmap height divided by the rows in whole numbers, for example 203 / 5 = 40, while a count of 0
// keeps the old height.
void TKXCellProper::Apply() {
  GridModel& g = grid_.Model();
  GridSettings& s = g.s;
  s.EditFontFocusColor = PanelColour(EditFontFocusColor);
  s.EditFocusColor = PanelColour(EditFocusColor);
  grid_.SetBackImageFile(BackImageFile->text());
  grid_.SetShowBackImage(ShowBackImage->isChecked());
  s.Border = TableBorder->isChecked();
  s.Gap = Whole(GapEdit);
  const int cols = ClampCount(Whole(ColEdit));
  const int rows = ClampCount(Whole(RowEdit));
  if (cols != s.ColCount || rows != s.RowCount) {
    const bool rowsChanged = rows != s.RowCount;
    s.ColCount = cols;
    s.RowCount = rows;
    g.NewCellArray();
    if (rowsChanged && rows != 0) s.RowHeight = grid_.Bitmap().height() / rows;
  }
  s.CellLineColor = PanelColour(LineColor);
  // With no style selected the index is -1, which becomes 0.
  s.CellLineStyle = std::max(CbxLineStyle->currentIndex(), 0);
  s.ColSizing = ChkColSizing->isChecked();
  s.RowSizing = ChkRowSizing->isChecked();
  // Every copied cell becomes visible and keeps the grid's own link and mark.
  for (int r = 0; r < s.RowCount; ++r)
    for (int c = 0; c <= s.ColCount; ++c) {
      const TCell* from = work_.Find(r, c);
      TCell* to = g.cells.Find(r, c);
      if (!from || !to) continue;
      const QString link = to->CellLink, mark = to->CellMark;
      *to = *from;
      to->CellLink = link;
      to->CellMark = mark;
      to->Visible = true;
    }
  // The current cell is cleared before the grid takes the changes.
  grid_.SetCurrentCell(-1, -1);
  grid_.ApplyDialogChanges();
}

// Returns true only when the dialog was accepted. Load(true) sets the grid's current cell to the
// first cell before the dialog shows.
bool DesignCellDialog(TKXGridPanelComponent& grid) {
  bool accepted = false;
  GuardedSlot([&] {
    TKXCellProper dialog(grid);
    dialog.Load(true);
    if (dialog.exec() != QDialog::Accepted) return;
    accepted = true;
    dialog.Apply();
  });
  return accepted;
}

}  // namespace gridpanel
