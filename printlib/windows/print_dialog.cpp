/*
 * Turns a document's pages into print output and hosts the print dialog. PrintPages narrows the
 * requested range, keeps the odd or even pages if asked, and either draws every copy into a PDF
 * file or draws the pages once into a temporary PDF that goes to the printer's queue with the copy
 * count. The printer functions come from printerList, one shared table filled from QPrinterInfo
 * and the platform queue calls, which ResetPrinterList fills again. TFrmPrint reads its
 * caller-written fields in FormShow on each show and writes its results back on OK; Request turns
 * them into a PrintRequest, and ChoosePrint joins the two or builds a default request without the
 * dialog.
 */
#include "printlib/windows/print_dialog.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryFile>
#include <cmath>
#include <stdexcept>

#include "printlib/helpers/lib_message.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"
#include "printlib/render/render_page.h"

namespace printing {

// Worked cases with pageCount 5: (0,0) gives (1,5); (-2,9) gives (1,5); (3,2) stays (3,2) and
// (7,9) gives (7,5), both empty ranges that the loops below never enter.
std::pair<int, int> ClampRange(int from, int to, int pageCount) {
  if (from == 0 && to == 0) return {1, pageCount};
  return {from <= 0 ? 1 : from, to > pageCount ? pageCount : to};
}

// For content 2 the test reads false == odd, so only even pages pass; for content 1 only odd ones.
// Example: from 1, to 5, content 2 gives {2,4}.
std::vector<int> SelectPages(int from, int to, int content) {
  std::vector<int> pages;
  if (content < 0 || content > 2) return pages;
  for (int page = from; page <= to; ++page)
    if (content == 0 || (content == 1) == (page % 2 == 1)) pages.push_back(page);
  return pages;
}

// Unlike ClampRange, a start of 0 fails here, so 0 and 0 cannot stand for "every page". Example:
// (2,1,5) fails because the end is before the start.
bool PageRangeValid(int from, int to, int pageCount) { return from > 0 && to <= pageCount && to >= from; }

QString PageRangeMessage(int pageCount) {
  return QStringLiteral("页码范围必须在1~%1之间，并且终止页码大于等于开始页码。").arg(pageCount);
}

namespace {

// A state outside the four listed cases falls through to an empty text.
QString StateText(QPrinter::PrinterState state) {
  switch (state) {
    case QPrinter::Idle: return QStringLiteral("就绪");
    case QPrinter::Active: return QStringLiteral("正在打印");
    case QPrinter::Aborted: return QStringLiteral("已中止");
    case QPrinter::Error: return QStringLiteral("错误");
  }
  return {};
}

// A name the print system does not know gives empty details rather than an error.
PrinterDetails SystemPrinterDetails(const QString& name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(name);
  if (info.isNull()) return {};
  return {StateText(info.state()), info.location(), info.description()};
}

// The member order matches PrinterList: names, current, details, queue, submit.
PrinterList SystemPrinters() {
  return {[] { return QPrinterInfo::availablePrinterNames(); }, [] { return QPrinterInfo::defaultPrinterName(); },
          &SystemPrinterDetails, &platform::QueryPrintQueue, &platform::SubmitPdfJob};
}

}  // namespace

// A function-local static, so every caller shares one table; anything assigned through the
// reference lasts until ResetPrinterList rebuilds it from the system.
PrinterList& printerList() {
  static PrinterList list = SystemPrinters();
  return list;
}

void ResetPrinterList() { printerList() = SystemPrinters(); }

}  // namespace printing

using namespace printing;

namespace {

const QString kNoPrinter = QStringLiteral("请安装打印机!");
// Section and key of the ini setting that holds the saved default printer's name.
const QString kDefaultPrintSection = QStringLiteral("print");
const QString kDefaultPrintKey = QStringLiteral("defaultPrint");

// The saved default printer when the system still has it, else the current one.
QString PreferredPrinter(const QStringList& names) {
  const QString saved = ReadIniSetting(kDefaultPrintSection, kDefaultPrintKey, QString());
  // The saved name counts only when it is one of the listed names; otherwise the current printer
  // is used, or an empty name when the list has no current function.
  if (names.contains(saved)) return saved;
  return printerList().current ? printerList().current() : QString();
}

// Tenths of a millimetre as the printer takes the paper size, cut like the stored
// paper length and width.
double PaperMm(double mm) { return std::trunc(mm * 10) / 10; }

// ExactMatch keeps the cut custom size rather than letting Qt snap it to a nearby standard size.
// Example: 210.07 by 297.19 mm becomes 210.0 by 297.1 mm.
QPageSize PaperOf(const TprintScene& scene) {
  const QSizeF paper = PaperSizeMm(scene);
  return QPageSize(QSizeF(PaperMm(paper.width()), PaperMm(paper.height())), QPageSize::Millimeter, QString(),
                   QPageSize::ExactMatch);
}

// A PDF of the chosen pages, drawn copies times, on the scene's paper.
int DrawPdf(const TprintScene& scene, const QString& path, const QString& title, int from, int to,
            const std::vector<int>& pages, int copies, int scalePercent, const PageDrawer& draw) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  // The template places everything, margins included, from the paper's corner.
  printer.setFullPage(true);
  printer.setPageSize(PaperOf(scene));
  printer.setDocName(title);
  printer.setPageOrientation(scene.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                   : QPageLayout::Portrait);
  QPainter painter;
  // A painter that cannot start on the printer, for example because the file cannot be opened,
  // throws with the path in the text.
  if (!painter.begin(&printer)) throw std::runtime_error(QStringLiteral("无法开始打印: %1").arg(path).toStdString());
  // Example: 150 % gives a factor of 1.5, applied between save and restore so each page starts
  // from the unscaled painter.
  const double scale = scalePercent / 100.0;
  int sheets = 0;
  for (int copy = 0; copy < copies; ++copy) {
    size_t next = 0;
    // Walks the whole range with a cursor into pages, which therefore must be ascending and inside
    // from..to, as SelectPages returns them. With pages {2,4} in 1..5, pages 2 and 4 are drawn.
    for (int page = from; page <= to; ++page) {
      if (next < pages.size() && pages[next] == page) {
        ++next;
        // The printer already has a page open after begin, so newPage only goes between sheets;
        // calling it first would leave a blank leading page.
        if (sheets > 0) printer.newPage();
        painter.save();
        painter.scale(scale, scale);
        draw(painter, page);
        painter.restore();
        // Counts over all copies: two selected pages and three copies give 6 sheets.
        ++sheets;
      }
      // Long jobs keep the windows painted.
      QCoreApplication::processEvents();
    }
  }
  // The sheet count is returned only when the file was finished; a failed end throws instead.
  if (!painter.end()) throw std::runtime_error(QStringLiteral("无法写完打印内容: %1").arg(path).toStdString());
  return sheets;
}

QString NothingPrinted(const QString& printer, const QString& why, const QString& todo) {
  return QStringLiteral("打印机“%1”%2，没有打印任何内容。%3").arg(printer, why, todo);
}

// The pages go to the printer's queue as one PDF job; the queue is asked before
// whether it is there and takes jobs, and the job counts only when the queue took it.
int PrintToQueue(const TprintScene& scene, const PrintRequest& request, int from, int to,
                 const std::vector<int>& pages, const PageDrawer& draw) {
  const PrinterList& system = printerList();
  const QStringList names = system.names ? system.names() : QStringList();
  // The printer is, in order: the one asked for, the current one, the first listed.
  QString name = request.printerName;
  if (name.isEmpty() && system.current) name = system.current();
  if (name.isEmpty() && !names.isEmpty()) name = names.first();
  if (name.isEmpty()) {
    ShowLibMessage(kNoPrinter);
    return 0;
  }
  // Never another printer than the one chosen: one that is gone is said so.
  platform::PrintQueueState state;
  // Only a listed name is passed to the queue check; with no queue function a listed printer
  // counts as present and accepting.
  if (names.contains(name)) state = system.queue ? system.queue(name) : platform::PrintQueueState{true, true};
  if (!state.exists) {
    ShowLibFailure(NothingPrinted(name, QStringLiteral("已不存在"),
                                  QStringLiteral("请重新打开打印窗口，选择现有的打印机后再打印。")));
    return 0;
  }
  if (!state.accepting) {
    ShowLibFailure(NothingPrinted(name, QStringLiteral("目前拒绝接收打印任务"),
                                  QStringLiteral("请在系统的打印机设置中让它接收任务，或选择其他打印机后再打印。")));
    return 0;
  }
  // The printer checks come first, so a missing or refusing printer is still reported when the
  // selection is empty.
  if (pages.empty()) return 0;
  // Opened to reserve a unique name, then closed so QPrinter can write it; the file is removed
  // when pdf is destroyed as this function returns.
  QTemporaryFile pdf(QDir::tempPath() + QStringLiteral("/brevald-XXXXXX.pdf"));
  if (!pdf.open()) throw std::runtime_error(QStringLiteral("无法开始打印: %1").arg(name).toStdString());
  pdf.close();
  // One copy is drawn here; the queue is asked for the copies in the options.
  const int sheets = DrawPdf(scene, pdf.fileName(), request.documentName, from, to, pages, 1,
                             request.scalePercent, draw);
  platform::PrintJobOptions options;
  options.media = PaperOf(scene).key();
  // A copy count of 0 or below still asks for one copy.
  options.copies = std::max(1, request.copies);
  options.landscape = scene.Orientation == TPrinterOrientation::poLandscape;
  const platform::PrintJobResult job =
      system.submit ? system.submit(name, pdf.fileName(), request.documentName, options) : platform::PrintJobResult{};
  // A job id of 0 or below counts as not taken, including when there is no submit function.
  if (job.jobId <= 0) {
    const QString why = job.error.isEmpty() ? QStringLiteral("没有接收这份打印任务")
                                            : QStringLiteral("没有接收这份打印任务（%1）").arg(job.error);
    ShowLibFailure(NothingPrinted(name, why, QStringLiteral("请检查打印机和打印服务后再打印。")));
    return 0;
  }
  // The sheets of one copy: with 3 copies of 2 pages the queue prints 6, but 2 is returned.
  return sheets;
}

}  // namespace

int PrintPages(const TprintScene& scene, int pageCount, const PrintRequest& request, const PageDrawer& draw) {
  // Example: request 0 to 0 with content 1 on a 5-page document gives range 1..5 and pages
  // {1,3,5}; to a file with 2 copies that draws 6 sheets.
  const auto [from, to] = ClampRange(request.fromPage, request.toPage, pageCount);
  const std::vector<int> pages = SelectPages(from, to, request.content);
  if (request.outputFile.isEmpty()) return PrintToQueue(scene, request, from, to, pages, draw);
  // A PDF file cannot repeat pages itself: every copy is drawn.
  return DrawPdf(scene, request.outputFile, request.documentName, from, to, pages, std::max(1, request.copies),
                 request.scalePercent, draw);
}

// ---- TFrmPrint ---------------------------------------------------------------------

namespace {

QGroupBox* Group(QWidget* parent, const QString& title, int x, int y, int w, int h) {
  auto* g = new QGroupBox(title, parent);
  g->setGeometry(x, y, w, h);
  return g;
}

QLabel* Label(QWidget* parent, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->move(x, y);
  return l;
}

QLineEdit* DigitEdit(QWidget* parent, int x, int y) {
  auto* e = new QLineEdit(parent);
  e->setGeometry(x, y, 60, 24);
  // Digits only, as the range is typed.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  e->setEnabled(false);
  return e;
}

// The positions are drawn for a small dialog font; with a larger one a caption would
// run under the control after it. Moves `after` clear of `before` (keeping its right
// edge where it stands when asked), and never to the left of where it was placed.
void KeepClear(QWidget* before, QWidget* after, bool keepRight) {
  // Example: a label at x 14 with hint width 90 gives left 108; a field at 100 of width 430 kept
  // right becomes width max(530-108, 40) = 422 at x 108, so its right edge stays at 530.
  const int left = before->x() + before->sizeHint().width() + 4;
  if (after->x() >= left) return;
  if (keepRight) after->resize(std::max(after->x() + after->width() - left, 40), after->height());
  after->move(left, after->y());
}

constexpr int kDialogWidth = 568;
constexpr int kDialogHeight = 434;
constexpr int kWayPanelHeight = 85;
constexpr int kNoWayReduction = 68;

}  // namespace

// Builds fixed-position widgets only; the values they show are filled in FormShow each time the
// dialog is shown.
TFrmPrint::TFrmPrint(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setObjectName(QStringLiteral("TFrmPrint"));
  setWindowTitle(QStringLiteral("打印"));
  UseLibraryFont(*this);
  setFixedSize(kDialogWidth, kDialogHeight);

  auto* printer = Group(this, QStringLiteral("打印机"), 10, 8, 548, 60);
  auto* nameLabel = Label(printer, QStringLiteral("名称(&N)："), 14, 26);
  CmbPrintName = new QComboBox(printer);
  CmbPrintName->setObjectName(QStringLiteral("CmbPrintName"));
  CmbPrintName->setGeometry(100, 22, 430, 26);
  nameLabel->setBuddy(CmbPrintName);

  PnlWay = new QWidget(this);
  PnlWay->setObjectName(QStringLiteral("PnlWay"));
  PnlWay->setGeometry(10, 72, 548, kWayPanelHeight);
  auto detail = [this](const QString& caption, int y) {
    Label(PnlWay, caption, 14, y)->resize(80, 20);
    auto* value = new QLabel(PnlWay);
    value->setGeometry(100, y, 430, 20);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
  };
  // The range group below overlaps the panel's last 17 pixels.
  LblStatus = detail(QStringLiteral("状态："), 2);
  LblWhere = detail(QStringLiteral("位置："), 24);
  LblComment = detail(QStringLiteral("备注："), 46);
  connect(CmbPrintName, &QComboBox::currentIndexChanged, this,
          [this] { RunGuarded([this] { ShowPrinterDetails(); }); });

  // Everything below the way panel moves up by the reduction when it is hidden.
  auto* lower = new QWidget(this);
  lower->setObjectName(QStringLiteral("PnlLower"));
  // Starts at y 140, overlapping the way panel by 17 pixels, and is moved in FormShow when the way
  // panel is hidden.
  lower->setGeometry(0, 72 + kWayPanelHeight - 17, kDialogWidth, 280);

  auto* range = Group(lower, QStringLiteral("打印范围"), 10, 0, 270, 150);
  RdoAll = new QRadioButton(QStringLiteral("全部(&A)"), range);
  RdoAll->move(14, 24);
  RdoAll->setChecked(true);
  RdoCur = new QRadioButton(QStringLiteral("当前页(&E)"), range);
  RdoCur->move(14, 54);
  RdoGroup = new QRadioButton(QStringLiteral("页码范围(&G)"), range);
  RdoGroup->move(14, 84);
  auto* fromLabel = Label(range, QStringLiteral("从"), 14, 118);
  EdtFrom = DigitEdit(range, 36, 114);
  auto* toLabel = Label(range, QStringLiteral("到"), 110, 118);
  EdtTo = DigitEdit(range, 132, 114);
  connect(RdoAll, &QRadioButton::clicked, this, &TFrmPrint::RdoAllClick);
  connect(RdoGroup, &QRadioButton::clicked, this, &TFrmPrint::RdoGroupClick);

  auto* copies = Group(lower, QStringLiteral("份数"), 290, 0, 268, 70);
  auto* copiesLabel = Label(copies, QStringLiteral("份数(&C)："), 14, 30);
  EdtCopies = new QSpinBox(copies);
  // Copies range from 1 to 100 and the scale from 10 % to 500 % in steps of 10.
  EdtCopies->setRange(1, 100);
  EdtCopies->setValue(1);
  EdtCopies->setGeometry(100, 26, 80, 24);
  copiesLabel->setBuddy(EdtCopies);

  auto* scale = Group(lower, QStringLiteral("缩放"), 290, 80, 268, 70);
  auto* scaleLabel = Label(scale, QStringLiteral("打印比例(&Z)："), 14, 30);
  EdtScale = new QSpinBox(scale);
  EdtScale->setRange(10, 500);
  EdtScale->setSingleStep(10);
  EdtScale->setValue(100);
  EdtScale->setGeometry(120, 26, 80, 24);
  auto* percent = Label(scale, QStringLiteral("%"), 206, 30);
  scaleLabel->setBuddy(EdtScale);

  auto* content = Group(lower, QStringLiteral("内容"), 10, 160, 548, 66);
  auto* contentLabel = Label(content, QStringLiteral("打印(&R)："), 14, 30);
  CmbPrint = new QComboBox(content);
  CmbPrint->addItems({QStringLiteral("所选页面"), QStringLiteral("奇数页"), QStringLiteral("偶数页")});
  CmbPrint->setGeometry(100, 26, 160, 26);
  contentLabel->setBuddy(CmbPrint);
  // Printing to a PDF file needs no printer.
  ChkToFile = new QCheckBox(QStringLiteral("打印到文件(&L)"), content);
  ChkToFile->setObjectName(QStringLiteral("ChkToFile"));
  ChkToFile->move(280, 30);
  EdtFile = new QLineEdit(content);
  EdtFile->setObjectName(QStringLiteral("EdtFile"));
  EdtFile->setGeometry(400, 26, 110, 24);
  EdtFile->setEnabled(false);
  auto* browse = new QPushButton(QStringLiteral("..."), content);
  browse->setGeometry(512, 26, 28, 24);
  browse->setEnabled(false);
  // The file field and its browse button follow the check box, enabled only while it is ticked.
  connect(ChkToFile, &QCheckBox::toggled, EdtFile, &QWidget::setEnabled);
  connect(ChkToFile, &QCheckBox::toggled, browse, &QWidget::setEnabled);
  connect(browse, &QPushButton::clicked, this, [this] { RunGuarded([this] { ChooseFile(); }); });

  auto* ok = new QPushButton(QStringLiteral("确定(&O)"), lower);
  ok->setObjectName(QStringLiteral("BtnOk"));
  ok->setGeometry(360, 238, 90, 30);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), lower);
  cancel->setObjectName(QStringLiteral("BtnCancel"));
  cancel->setGeometry(462, 238, 90, 30);
  // Run after every widget exists, and in left-to-right order, so each move sees where the control
  // before it now stands: EdtFrom moves before toLabel is measured against it.
  KeepClear(nameLabel, CmbPrintName, true);
  KeepClear(fromLabel, EdtFrom, false);
  KeepClear(EdtFrom, toLabel, false);
  KeepClear(toLabel, EdtTo, false);
  KeepClear(copiesLabel, EdtCopies, false);
  KeepClear(scaleLabel, EdtScale, false);
  KeepClear(EdtScale, percent, false);
  KeepClear(contentLabel, CmbPrint, false);
  KeepClear(ChkToFile, EdtFile, true);
  connect(ok, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnOkClick(); }); });
  connect(cancel, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnCancelClick(); }); });
}

void TFrmPrint::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The base handler runs first; FormShow then resets every field on each show, so values from an
  // earlier use do not survive.
  RunGuarded([this] { FormShow(); });
}

void TFrmPrint::FormShow() {
  EdtScale->setValue(100);
  // Without the way panel the dialog is shortened by kNoWayReduction and the lower panel is lifted
  // by the same amount, from y 140 to y 72.
  const int height = SelectWay ? kDialogHeight : kDialogHeight - kNoWayReduction;
  setFixedSize(kDialogWidth, height);
  if (QWidget* lower = findChild<QWidget*>(QStringLiteral("PnlLower")))
    lower->move(0, SelectWay ? 72 + kWayPanelHeight - 17 : 72 + kWayPanelHeight - 17 - kNoWayReduction);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect work = screen->availableGeometry();
    // Centres on the screen's available area using the new height.
    move(work.left() + (work.width() - width()) / 2, work.top() + (work.height() - height) / 2);
  }
  PnlWay->setVisible(SelectWay);
  setWindowTitle(QStringLiteral("打印") + ModuleName + QStringLiteral("-[") + DefaultWayName + QStringLiteral("]"));
  EdtFrom->setText(QStringLiteral("1"));
  // The range fields default to the whole document, 1 to CountPages.
  EdtTo->setText(QString::number(CountPages));
  CmbPrint->setCurrentIndex(0);
  CmbPrintName->clear();
  const QStringList names = printerList().names ? printerList().names() : QStringList();
  CmbPrintName->addItems(names);
  // indexOf gives -1 when the preferred printer is empty or not listed, and the max turns that
  // into the first printer.
  if (!names.isEmpty()) CmbPrintName->setCurrentIndex(std::max<qsizetype>(0, names.indexOf(PreferredPrinter(names))));
  // Called directly too, so the labels match the selection even when no index change was
  // signalled, as with an empty list.
  ShowPrinterDetails();
  // A dialog closed without OK leaves 0 here, which ChoosePrint reads as cancelled.
  ReturnState = 0;
}

void TFrmPrint::ShowPrinterDetails() {
  const QString name = CmbPrintName->currentText();
  const PrinterDetails d =
      name.isEmpty() || !printerList().details ? PrinterDetails{} : printerList().details(name);
  LblStatus->setText(d.status);
  LblWhere->setText(d.location);
  LblComment->setText(d.comment);
}

void TFrmPrint::RdoAllClick() {
  // Shared by both radio handlers: the range fields are enabled only while the range radio is
  // checked.
  EdtFrom->setEnabled(RdoGroup->isChecked());
  EdtTo->setEnabled(RdoGroup->isChecked());
}

void TFrmPrint::RdoGroupClick() { RdoAllClick(); }

namespace {
// What is written is a PDF: a name without a suffix says so.
QString WithPdfSuffix(const QString& path) {
  // Examples: "out" becomes "out.pdf", "out." becomes "out.pdf", and "out.txt" is kept as it is.
  if (!QFileInfo(path).suffix().isEmpty()) return path;
  return path + (path.endsWith(QLatin1Char('.')) ? QStringLiteral("pdf") : QStringLiteral(".pdf"));
}
}  // namespace

void TFrmPrint::ChooseFile() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("打印到文件"), EdtFile->text(), QStringLiteral("PDF (*.pdf)"));
  // A cancelled file dialog returns an empty path and leaves the field unchanged.
  if (!path.isEmpty()) EdtFile->setText(WithPdfSuffix(path));
}

void TFrmPrint::BtnOkClick() {
  // Checks run in order (range, file, printer); each failure shows a message and returns with the
  // dialog still open and no result field written. Example: 3 to 2 of 5 pages shows the range
  // message.
  if (RdoGroup->isChecked()) {
    const int from = StrToIntSafe(EdtFrom->text());
    const int to = StrToIntSafe(EdtTo->text());
    if (!PageRangeValid(from, to, CountPages)) {
      ShowLibMessage(PageRangeMessage(CountPages));
      return;
    }
  }
  const bool toFile = ChkToFile->isChecked();
  if (toFile && EdtFile->text().trimmed().isEmpty()) {
    ShowLibMessage(QStringLiteral("请选择打印到的文件"));
    return;
  }
  // With no printer there is nothing to print on: say so and print nothing.
  if (!toFile && CmbPrintName->currentIndex() < 0) {
    ShowLibMessage(kNoPrinter);
    return;
  }
  if (RdoAll->isChecked()) {
    // Every page is stored as 0 and 0, which ClampRange reads as the whole document.
    FromPage = ToPage = 0;
  } else if (RdoCur->isChecked()) {
    FromPage = ToPage = CurPage;
  } else {
    FromPage = StrToIntSafe(EdtFrom->text());
    ToPage = StrToIntSafe(EdtTo->text());
  }
  Copies = EdtCopies->value();
  Content = CmbPrint->currentIndex();
  Scale = EdtScale->value();
  // Printing to a file leaves the printer name empty and the file name ends in a suffix.
  PrintName = toFile ? QString() : CmbPrintName->currentText();
  OutputFile = toFile ? WithPdfSuffix(EdtFile->text().trimmed()) : QString();
  // ChoosePrint takes the dialog's results only when this is 1.
  ReturnState = 1;
  accept();
}

void TFrmPrint::BtnCancelClick() { reject(); }

PrintRequest TFrmPrint::Request() const {
  PrintRequest r;
  r.fromPage = FromPage;
  r.toPage = ToPage;
  r.printerName = PrintName;
  // The scale spin box holds whole percentages, so the cast keeps the value; the document name is
  // filled in by ChoosePrint.
  r.scalePercent = static_cast<int>(Scale);
  r.content = Content;
  r.copies = Copies;
  r.outputFile = OutputFile;
  return r;
}

std::optional<PrintRequest> ChoosePrint(QWidget* owner, const TprintScene& scene, int pageCount, int curPage,
                                        bool selectWay, bool showDialog) {
  // Without the dialog a request keeps its defaults (every page, 100 %, one copy); the saved
  // printer is used only if still listed, otherwise the empty name lets PrintToQueue pick the
  // current printer.
  if (!showDialog) {
    const QStringList names = printerList().names ? printerList().names() : QStringList();
    if (names.isEmpty()) {
      ShowLibMessage(kNoPrinter);
      return std::nullopt;
    }
    PrintRequest r;
    const QString saved = ReadIniSetting(kDefaultPrintSection, kDefaultPrintKey, QString());
    if (names.contains(saved)) r.printerName = saved;
    if (owner) r.documentName = owner->windowTitle();
    return r;
  }
  TFrmPrint dialog(owner);
  dialog.SelectWay = selectWay;
  dialog.DefaultWayName = scene.WayName();
  dialog.ModuleName = scene.ModuleName;
  dialog.CountPages = pageCount;
  dialog.CurPage = curPage;
  // Modal; FormShow runs when it is shown, and its window title, including module and way names,
  // becomes the job's name below.
  dialog.exec();
  if (dialog.ReturnState != 1) return std::nullopt;
  PrintRequest r = dialog.Request();
  r.documentName = dialog.windowTitle();
  return r;
}
