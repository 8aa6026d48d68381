/*
 * Edits a print scene's paper size, margins, orientation, label grid and printer in a two-tab
 * dialog, and writes them back only when every check passes. SetInit must run first: it copies the
 * scene into the fields and keeps a pointer to it, and OK does nothing without it. Showing the
 * window fills the printer list and picks the remembered printer. The paper list and the size
 * fields follow each other, and signal blockers keep each change from feeding back. Key presses
 * from every child pass through one filter that turns Enter and the arrows into focus moves and
 * Esc into cancel.
 */
#include "printlib/windows/page_setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"
#include "printlib/windows/print_dialog.h"

namespace {

// Entry 0 has no size and stands for a size typed by hand. Every other entry must keep the form
// "name W×H mm" with the multiplication sign, because PaperSize and FindPaper read the size from
// the text.
const char* const kPapers[] = {"用户自定义纸张", "A5 148×210 mm",   "A4 210×297 mm",   "A3 297×420 mm", "B5 182×257 mm",
                               "B4 257×364 mm",  "32开 130×184 mm", "16开 184×260 mm", "8开 260×368 mm"};

// "A4 210×297 mm" → 210, 297: the part after the first blank, split at "×".
std::pair<double, double> PaperSize(const QString& text) {
  // Text with no blank, such as entry 0, gives an empty section here. FindPaper skips that entry,
  // and CmbPaperChange returns before reading it.
  const QString size = text.section(QLatin1Char(' '), 1, 1);
  return {StrToFloatSafe(size.section(QChar(0x00D7), 0, 0)), StrToFloatSafe(size.section(QChar(0x00D7), 1, 1))};
}

// Shortest general decimal form, as the sums the window works out are shown.
QString General(double v) { return QString::number(v, 'g', 15); }

// Places the caption at x, the field 80 pixels to its right, and the unit 176 pixels to its right.
// The count fields pass an empty unit, so they get no unit label.
QLineEdit* LengthEdit(QWidget* parent, const QString& caption, int x, int y,
                      const QString& unit = QStringLiteral("毫米")) {
  auto* l = new QLabel(caption, parent);
  l->move(x, y + 4);
  auto* e = new QLineEdit(parent);
  e->setGeometry(x + 80, y, 90, 24);
  l->setBuddy(e);
  if (!unit.isEmpty()) (new QLabel(unit, parent))->move(x + 176, y + 4);
  return e;
}

}  // namespace

TFrmPageSetup::TFrmPageSetup(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("页面设置"));
  UseLibraryFont(*this);
  setFixedSize(543, 397);

  Pages = new QTabWidget(this);
  Pages->setGeometry(8, 8, 527, 340);
  auto* page = new QWidget;
  Pages->addTab(page, QStringLiteral("页面"));
  (new QLabel(QStringLiteral("默认打印机"), page))->move(14, 16);
  CmbPrintName = new QComboBox(page);
  CmbPrintName->setObjectName(QStringLiteral("CmbPrintName"));
  CmbPrintName->setGeometry(100, 12, 400, 26);
  (new QLabel(QStringLiteral("选择纸张"), page))->move(14, 50);
  CmbPaper = new QComboBox(page);
  CmbPaper->setObjectName(QStringLiteral("CmbPaper"));
  CmbPaper->setGeometry(100, 46, 400, 26);
  CmbPaper->setMaxVisibleItems(15);
  // The list order follows kPapers. FindPaper's indexes, and index 0 for a hand-typed size, depend
  // on it.
  for (const char* p : kPapers) CmbPaper->addItem(QString::fromUtf8(p));

  auto* size = new QGroupBox(QStringLiteral("页面尺寸"), page);
  size->setGeometry(10, 82, 500, 130);
  EdtPaperWidth = LengthEdit(size, QStringLiteral("纸张宽度"), 10, 24);
  EdtPaperHeight = LengthEdit(size, QStringLiteral("纸张高度"), 250, 24);
  EdtLeftMargin = LengthEdit(size, QStringLiteral("左 边 距"), 10, 58);
  EdtRightMargin = LengthEdit(size, QStringLiteral("右 边 距"), 250, 58);
  EdtTopMargin = LengthEdit(size, QStringLiteral("上 边 距"), 10, 92);
  EdtBottomMargin = LengthEdit(size, QStringLiteral("下 边 距"), 250, 92);

  auto* orientation = new QGroupBox(QStringLiteral("打印方向"), page);
  orientation->setGeometry(10, 220, 200, 80);
  RadPortrait = new QRadioButton(QStringLiteral("竖向"), orientation);
  RadPortrait->move(14, 24);
  RadPortrait->setChecked(true);
  RadLandscape = new QRadioButton(QStringLiteral("横向"), orientation);
  RadLandscape->move(14, 50);
  ChkZero = new QCheckBox(QStringLiteral("零打印"), page);
  ChkZero->move(240, 240);
  ChkDefaultWay = new QCheckBox(QStringLiteral("默认方案"), page);
  ChkDefaultWay->move(240, 270);

  auto* label = new QWidget;
  Pages->addTab(label, QStringLiteral("标签"));
  auto* lsize = new QGroupBox(QStringLiteral("标签尺寸"), label);
  lsize->setGeometry(10, 10, 500, 60);
  EdtWidth = LengthEdit(lsize, QStringLiteral("标签宽度："), 10, 24);
  EdtHeight = LengthEdit(lsize, QStringLiteral("标签高度："), 250, 24);
  auto* gaps = new QGroupBox(QStringLiteral("间距"), label);
  gaps->setGeometry(10, 80, 500, 60);
  Edth = LengthEdit(gaps, QStringLiteral("横向间距："), 10, 24);
  Edtz = LengthEdit(gaps, QStringLiteral("纵向间距："), 250, 24);
  auto* counts = new QGroupBox(QStringLiteral("数量"), label);
  counts->setGeometry(10, 150, 500, 60);
  EdtColCount = LengthEdit(counts, QStringLiteral("横向数量："), 10, 24, QString());
  EdtRowCount = LengthEdit(counts, QStringLiteral("纵向数量："), 250, 24, QString());
  chkAuto = new QCheckBox(QStringLiteral("自动计算页面尺寸"), label);
  chkAuto->move(20, 224);

  auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setGeometry(340, 358, 90, 30);
  ok->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  cancel->setGeometry(440, 358, 90, 30);
  cancel->setAutoDefault(false);

  // The form handles Enter, arrows and Esc before the control that has the focus.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  connect(CmbPaper, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { CmbPaperChange(); }); });
  // Choosing another printer runs the paper list's handler. That writes the chosen list paper's
  // size into the size fields again; with entry 0 nothing changes.
  connect(CmbPrintName, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { CmbPaperChange(); }); });
  connect(EdtPaperWidth, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { EdtPaperWidthChange(); }); });
  connect(EdtPaperHeight, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { EdtPaperHeightChange(); }); });
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOkClick(); }); });
  connect(cancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnCancelClick(); }); });
}

// Compares exactly, so a width of 210.0001 matches no paper and gives 0. The search starts at 1
// because entry 0 has no size in its text.
int TFrmPageSetup::FindPaper(double w, double h) const {
  for (int i = 1; i < CmbPaper->count(); ++i) {
    const auto [pw, ph] = PaperSize(CmbPaper->itemText(i));
    if (pw == w && ph == h) return i;
  }
  return 0;
}

void TFrmPageSetup::SetInit(TprintScene& AScene, bool IsMain, bool IsDefaultway) {
  TempScene = &AScene;
  isMain_ = IsMain;
  // Each setText fires a width or height handler, and those copy the paper size into the label
  // size fields unless chkAuto is checked. The label fields are set further down, so they end with
  // the scene's own values.
  EdtPaperWidth->setText(MmText(AScene.Width));
  EdtPaperHeight->setText(MmText(AScene.Height));
  {
    // Showing the scene's own size must not overwrite it with the list's rounded one.
    const QSignalBlocker block(CmbPaper);
    // A scene of 210×297 selects the A4 entry; any size not in the list selects entry 0.
    CmbPaper->setCurrentIndex(FindPaper(AScene.Width, AScene.Height));
  }
  EdtLeftMargin->setText(MmText(AScene.LeftMargin));
  EdtRightMargin->setText(MmText(AScene.RightMargin));
  EdtTopMargin->setText(MmText(AScene.TopMargin));
  EdtBottomMargin->setText(MmText(AScene.BottomMargin));
  EdtWidth->setText(MmText(AScene.LbWidth));
  EdtHeight->setText(MmText(AScene.LbHeight));
  Edtz->setText(MmText(AScene.Lbportrait));
  Edth->setText(MmText(AScene.LbLandscape));
  EdtColCount->setText(QString::number(AScene.LbColCount));
  EdtRowCount->setText(QString::number(AScene.LbRowCount));
  (AScene.Orientation == TPrinterOrientation::poLandscape ? RadLandscape : RadPortrait)->setChecked(true);
  ChkDefaultWay->setChecked(IsDefaultway);
  Pages->setCurrentIndex(0);
}

void TFrmPageSetup::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  RunGuarded([this] { FormShow(); });
}

void TFrmPageSetup::FormShow() {
  // Blocked so that clearing and refilling the list does not run CmbPaperChange and rewrite the
  // size fields from the paper list.
  const QSignalBlocker block(CmbPrintName);
  CmbPrintName->clear();
  const printing::PrinterList& printers = printing::printerList();
  // Either function may be unset. With no names, the list stays empty and no printer is chosen.
  const QStringList names = printers.names ? printers.names() : QStringList();
  CmbPrintName->addItems(names);
  if (names.isEmpty()) return;
  const QString saved = ReadIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QString());
  const QString current = printers.current ? printers.current() : QString();
  // The saved printer wins while it is still listed; otherwise the system's current one is chosen.
  // If neither is listed, indexOf gives -1 and the first printer is chosen.
  CmbPrintName->setCurrentIndex(std::max<qsizetype>(0, names.indexOf(names.contains(saved) ? saved : current)));
}

void TFrmPageSetup::CmbPaperChange() {
  // Entry 0, or no selection, leaves the typed size as it is.
  if (CmbPaper->currentIndex() <= 0) return;
  const auto [w, h] = PaperSize(CmbPaper->currentText());
  EdtPaperWidth->setText(MmText(w));
  EdtPaperHeight->setText(MmText(h));
  // Between the two texts the width change matched the new width with the old height.
  const QSignalBlocker block(CmbPaper);
  // Going from A4 to A5, the width change looks for 148×297, finds nothing and selects entry 0.
  // This call selects A5 again once both fields hold 148×210.
  CmbPaper->setCurrentIndex(FindPaper(w, h));
}

void TFrmPageSetup::EdtPaperWidthChange() {
  {
    const QSignalBlocker block(CmbPaper);
    CmbPaper->setCurrentIndex(FindPaper(StrToFloatSafe(EdtPaperWidth->text()), StrToFloatSafe(EdtPaperHeight->text())));
  }
  // Without automatic sizing, the label width follows the paper width. With it, the label fields
  // keep their own values and the paper is worked out from them on OK.
  if (!chkAuto->isChecked()) EdtWidth->setText(EdtPaperWidth->text());
}

void TFrmPageSetup::EdtPaperHeightChange() {
  if (!chkAuto->isChecked()) EdtHeight->setText(EdtPaperHeight->text());
}

// Returns true when the key was used, so the caller stops it there. Enter and Down act alike, and
// every other key goes on as usual.
bool TFrmPageSetup::HandleKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      focusNextChild();
      return true;
    case Qt::Key_Up:
      focusPreviousChild();
      return true;
    case Qt::Key_Escape:
      BtnCancelClick();
      return true;
    default:
      return false;
  }
}

// Installed on every child, so these keys are taken before a line edit or combo box sees them. For
// example, Down moves the focus instead of stepping a combo box's entry.
bool TFrmPageSetup::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    bool consumed = false;
    RunGuarded([&] { consumed = HandleKey(static_cast<QKeyEvent*>(e)->key()); });
    if (consumed) return true;
  }
  return QDialog::eventFilter(watched, e);
}

// Covers key presses that reach the dialog itself rather than a filtered child.
void TFrmPageSetup::keyPressEvent(QKeyEvent* e) {
  bool consumed = false;
  RunGuarded([&] { consumed = HandleKey(e->key()); });
  if (!consumed) QDialog::keyPressEvent(e);
}

void TFrmPageSetup::BtnOkClick() {
  // Without SetInit there is no scene to write, so OK does nothing.
  if (!TempScene) return;
  const int rows = StrToIntSafe(EdtRowCount->text());
  const int cols = StrToIntSafe(EdtColCount->text());
  // A sheet needs at least one label across and down: no label cell could be drawn
  // and paging would divide by zero.
  if (rows < 1 || cols < 1) {
    ShowLibMessage(QStringLiteral("标签的横向数量和纵向数量不能小于1！"));
    (cols < 1 ? EdtColCount : EdtRowCount)->setFocus();
    return;
  }
  // Every length is refused rather than read as 0 when it is no number, negative or
  // longer than a template keeps; the page and its labels must leave room to print.
  // The fields in the window's order; the paper last when it is worked out.
  const bool autoPaper = chkAuto->isChecked();
  std::optional<double> paperWidth, paperHeight, lw, lh, gapAcross, gapDown, left, right, top, bottom;
  if (!autoPaper &&
      (!(paperWidth = Length(EdtPaperWidth, "纸张宽度")) || !(paperHeight = Length(EdtPaperHeight, "纸张高度"))))
    return;
  // The chain stops at the first refused field, so only one message shows and that field gets the
  // focus.
  if (!(left = Length(EdtLeftMargin, "左边距")) || !(right = Length(EdtRightMargin, "右边距")) ||
      !(top = Length(EdtTopMargin, "上边距")) || !(bottom = Length(EdtBottomMargin, "下边距")) ||
      !(lw = Length(EdtWidth, "标签宽度")) || !(lh = Length(EdtHeight, "标签高度")) ||
      !(gapAcross = Length(Edth, "横向间距")) || !(gapDown = Length(Edtz, "纵向间距")))
    return;
  if (autoPaper) {
    // The paper across is the labels, plus the gaps between them, plus both margins. For 3 labels
    // of 50 mm with 2 mm gaps and 5 mm margins: 150 + 4 + 10 = 164 mm.
    EdtPaperWidth->setText(General(*lw * cols + (cols - 1) * *gapAcross + *left + *right));
    EdtPaperHeight->setText(General(*lh * rows + (rows - 1) * *gapDown + *top + *bottom));
    // The worked-out size is read back through Length, so a sum beyond the template limit is
    // refused like a typed one. Setting the texts also reselects the paper list.
    if (!(paperWidth = Length(EdtPaperWidth, "纸张宽度")) || !(paperHeight = Length(EdtPaperHeight, "纸张高度")))
      return;
  }
  // The margins run along the page as it is printed: across a turned page is its height.
  const bool landscape = RadLandscape->isChecked();
  // For A4 turned to landscape, across is 297 and down is 210. Margins of 150 mm left and 150 mm
  // right (300 ≥ 297) are therefore refused.
  const double across = landscape ? *paperHeight : *paperWidth, down = landscape ? *paperWidth : *paperHeight;
  const QString acrossName = landscape ? QStringLiteral("纸张高度") : QStringLiteral("纸张宽度");
  const QString downName = landscape ? QStringLiteral("纸张宽度") : QStringLiteral("纸张高度");
  if (*left + *right >= across)
    return Refuse(EdtLeftMargin, QStringLiteral("左边距和右边距占满了") + acrossName + QStringLiteral("（") + General(across) +
                                     QStringLiteral(" 毫米），没有可打印的区域"));
  if (*top + *bottom >= down)
    return Refuse(EdtTopMargin, QStringLiteral("上边距和下边距占满了") + downName + QStringLiteral("（") + General(down) +
                                    QStringLiteral(" 毫米），没有可打印的区域"));
  // The lower bound given to Length is 0, so a zero label size is refused here. The negated
  // comparison also refuses a NaN.
  if (!(*lw > 0)) return Refuse(EdtWidth, QStringLiteral("标签宽度必须大于 0，没有可打印的区域"));
  if (!(*lh > 0)) return Refuse(EdtHeight, QStringLiteral("标签高度必须大于 0，没有可打印的区域"));
  // Nothing in the scene changes until every check above has passed, so Cancel or a refusal leaves
  // the scene as it was.
  TprintScene& s = *TempScene;
  s.Width = *paperWidth;
  s.Height = *paperHeight;
  s.LeftMargin = *left;
  s.RightMargin = *right;
  s.TopMargin = *top;
  s.BottomMargin = *bottom;
  s.LbWidth = *lw;
  s.LbHeight = *lh;
  s.LbRowCount = rows;
  s.LbColCount = cols;
  // LbLandscape holds the gap across and Lbportrait the gap down, the same pairing SetInit uses to
  // fill Edth and Edtz.
  s.LbLandscape = *gapAcross;
  s.Lbportrait = *gapDown;
  s.Orientation = RadLandscape->isChecked() ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
  s.SetDefaultPrint(CmbPrintName->currentText());
  DefaultWay = ChkDefaultWay->isChecked();
  // ReturnState 1 and DefaultWay tell the caller that OK was pressed; on cancel both keep their
  // earlier values.
  ReturnState = 1;
  // Stored under print/defaultPrint, the key FormShow reads to choose this printer next time.
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), CmbPrintName->currentText());
  accept();
}

void TFrmPageSetup::BtnCancelClick() { reject(); }

void TFrmPageSetup::Refuse(QLineEdit* AEdit, const QString& AMessage) {
  ShowLibMessage(AMessage);
  // Walks up from the field to the widget that is a tab page and opens that tab. A refused label
  // field is then shown even while the page tab is open.
  for (QWidget* w = AEdit; w; w = w->parentWidget())
    if (Pages->indexOf(w) >= 0) Pages->setCurrentWidget(w);
  AEdit->setFocus();
  AEdit->selectAll();
}

std::optional<double> TFrmPageSetup::Length(QLineEdit* AEdit, const char* AName) {
  const TypedLength length = ReadTypedLength(QString::fromUtf8(AName), AEdit->text(), 0, kTemplateMaxLengthMm);
  // An empty refusal text means the value was accepted, and Mm then holds it.
  if (length.Refusal.isEmpty()) return length.Mm;
  Refuse(AEdit, length.Refusal);
  return std::nullopt;
}
