// The print dialog's checks and results, page selection, and printing to a PDF file
// through the print loop with a stand-in page drawer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "print_fixture.h"
#include "printlib/helpers/print_helpers.h"
#include "printlib/model/print_scene.h"

using namespace printing;
using printtest::PrintWindowTest;

namespace {

// Each case first clamps the requested range to the page count and then filters it by content,
// where 0 keeps every page, 1 odd pages and 2 even ones. Traced from the cases: 2..5 with content
// 1 gives 3 and 5, -1..9 over three pages gives 1..3, and 0..0 over five pages yields all five.
TEST(PageSelection, RangeAndOddEven) {
  struct Case {
    int from, to, count, content;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {0, 0, 5, 0, {1, 2, 3, 4, 5}},  // "全部(&A)"
      {3, 3, 5, 0, {3}},              // "当前页(&E)"
      {2, 5, 5, 1, {3, 5}},           // "奇数页"
      {2, 5, 5, 2, {2, 4}},           // "偶数页"
      {-1, 9, 3, 0, {1, 2, 3}},       // clamped to the document
      {4, 2, 5, 0, {}},               // end before start: nothing
      {1, 5, 5, 3, {}},               // unknown content: nothing
      {0, 0, 0, 0, {}},               // no pages
  };
  for (const Case& c : cases) {
    // The clamped pair goes to SelectPages, so the clamping and the selection are checked
    // together.
    const auto [from, to] = ClampRange(c.from, c.to, c.count);
    EXPECT_EQ(SelectPages(from, to, c.content), c.pages) << c.from << ".." << c.to << " content " << c.content;
  }
}

// The page count, current page and module name are set before FormShow; the tests expect the shown
// title and the range edits to reflect them.
struct DialogTest : PrintWindowTest {
  TFrmPrint dlg;
  void Open(int pages, int cur = 1) {
    dlg.CountPages = pages;
    dlg.CurPage = cur;
    dlg.ModuleName = QStringLiteral("F");
    dlg.FormShow();
  }
};

// A range past the page count, a reversed one, one starting at 0 or an empty start each leave
// ReturnState at 0 with exactly the one message. Only 2..5 confirms.
TEST_F(DialogTest, RangeChecksKeepTheDialogOpen) {
  Open(5);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("打印F-[]"));
  EXPECT_FALSE(dlg.EdtFrom->isEnabled());
  dlg.RdoGroup->click();
  EXPECT_TRUE(dlg.EdtFrom->isEnabled());
  const QString message = QStringLiteral("页码范围必须在1~5之间，并且终止页码大于等于开始页码。");
  struct Case {
    const char *from, *to;
    bool ok;
  };
  const Case cases[] = {{"2", "6", false}, {"4", "2", false}, {"0", "3", false}, {"", "3", false}, {"2", "5", true}};
  for (const Case& c : cases) {
    messages.clear();
    // ReturnState is reset on every pass, so an earlier confirmed case cannot hide a later
    // refusal.
    dlg.ReturnState = 0;
    dlg.EdtFrom->setText(QString::fromLatin1(c.from));
    dlg.EdtTo->setText(QString::fromLatin1(c.to));
    dlg.BtnOkClick();
    EXPECT_EQ(dlg.ReturnState, c.ok ? 1 : 0) << c.from << "-" << c.to;
    EXPECT_EQ(messages, c.ok ? QStringList{} : QStringList{message});
  }
  // The last case, 2..5, is the accepted one, so these are its values.
  EXPECT_EQ(dlg.FromPage, 2);
  EXPECT_EQ(dlg.ToPage, 5);
  // The range edits take digits only.
  dlg.EdtFrom->clear();
  // Letters and the minus sign are dropped while typing, so "1a-2" leaves "12".
  QTest::keyClicks(dlg.EdtFrom, QStringLiteral("1a-2"));
  EXPECT_EQ(dlg.EdtFrom->text(), QStringLiteral("12"));
}

TEST_F(DialogTest, ResultsOfAConfirmedDialog) {
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("标签机"));
  Open(7, 3);
  EXPECT_EQ(dlg.CmbPrintName->currentText(), QStringLiteral("标签机")) << "the saved default wins";
  EXPECT_EQ(dlg.EdtTo->text(), QStringLiteral("7"));
  EXPECT_EQ(dlg.EdtCopies->minimum(), 1);
  EXPECT_EQ(dlg.EdtCopies->maximum(), 100);
  // The current page was given as 3 on opening, so choosing it gives the range 3..3.
  dlg.RdoCur->click();
  dlg.EdtCopies->setValue(3);
  dlg.EdtScale->setValue(50);
  dlg.CmbPrint->setCurrentIndex(2);
  // Index 0 picks "前台打印机", which replaces the saved default in the request.
  dlg.CmbPrintName->setCurrentIndex(0);
  dlg.BtnOkClick();
  EXPECT_EQ(dlg.ReturnState, 1);
  const PrintRequest r = dlg.Request();
  EXPECT_EQ(std::make_pair(r.fromPage, r.toPage), std::make_pair(3, 3));
  EXPECT_EQ(r.copies, 3);
  EXPECT_EQ(r.scalePercent, 50);
  EXPECT_EQ(r.content, 2);
  EXPECT_EQ(r.printerName, QStringLiteral("前台打印机"));
  EXPECT_TRUE(r.outputFile.isEmpty());

  // A saved printer that is gone leaves the current one selected.
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("旧打印机"));
  // The reopened dialog starts unconfirmed, even though the run before set ReturnState to 1.
  Open(7);
  EXPECT_EQ(dlg.CmbPrintName->currentText(), QStringLiteral("仓库打印机"));
  EXPECT_EQ(dlg.ReturnState, 0);
}

TEST_F(DialogTest, WayPanelTellsAboutTheChosenPrinter) {
  // Only "仓库打印机" has a comment; any other printer gets an empty one. This lets the test see
  // whether the old text is left behind.
  printerList().details = [](const QString& name) {
    if (name == QStringLiteral("仓库打印机"))
      return PrinterDetails{QStringLiteral("就绪"), QStringLiteral("二楼仓库"), QStringLiteral("针式，连续纸")};
    return PrinterDetails{QStringLiteral("正在打印"), QStringLiteral("前台"), QString()};
  };
  // The panel must be asked for before Open, since the test expects it visible right after
  // FormShow and the dialog 434 pixels high.
  dlg.SelectWay = true;
  Open(3);
  EXPECT_TRUE(dlg.PnlWay->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.height(), 434);
  QStringList captions;
  for (const QLabel* l : dlg.PnlWay->findChildren<QLabel*>()) {
    captions << l->text();
    // Clear of the range group, which overlaps the panel's last 17 pixels.
    EXPECT_LT(dlg.PnlWay->mapTo(&dlg, l->geometry().bottomLeft()).y(),
              dlg.findChild<QWidget*>(QStringLiteral("PnlLower"))->y());
  }
  for (const char* caption : {"状态：", "位置：", "备注："})
    EXPECT_TRUE(captions.contains(QString::fromUtf8(caption)));
  // Gathers the three value labels in a fixed order: status, location, comment.
  auto shown = [&] {
    return QStringList{dlg.LblStatus->text(), dlg.LblWhere->text(), dlg.LblComment->text()};
  };
  EXPECT_EQ(shown(),
            (QStringList{QStringLiteral("就绪"), QStringLiteral("二楼仓库"), QStringLiteral("针式，连续纸")}));
  // Choosing another printer shows its details, and nothing of the one before.
  QTest::keyClick(dlg.CmbPrintName, Qt::Key_Up);
  EXPECT_EQ(dlg.CmbPrintName->currentText(), QStringLiteral("前台打印机"));
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("正在打印"), QStringLiteral("前台"), QString()}));
  // Without printers the panel is empty.
  printers.clear();
  Open(3);
  EXPECT_EQ(shown(), (QStringList{QString(), QString(), QString()}));
}

// Without printers, OK and ChoosePrint both refuse with one message. A PDF output file confirms
// without any printer.
TEST_F(DialogTest, NoPrinterSaysSoAndPrintsNothing) {
  printers.clear();
  Open(2);
  dlg.BtnOkClick();
  EXPECT_EQ(messages, QStringList{QStringLiteral("请安装打印机!")});
  EXPECT_EQ(dlg.ReturnState, 0);
  // Without the dialog the same, and nothing is chosen.
  messages.clear();
  TprintScene scene(QStringLiteral("F"), 210, 297);
  EXPECT_FALSE(ChoosePrint(nullptr, scene, 2, 1, false, false).has_value());
  EXPECT_EQ(messages, QStringList{QStringLiteral("请安装打印机!")});
  // A PDF file needs no printer.
  messages.clear();
  dlg.ChkToFile->setChecked(true);
  dlg.EdtFile->setText(dir.filePath(QStringLiteral("a.pdf")));
  dlg.BtnOkClick();
  EXPECT_EQ(dlg.ReturnState, 1);
  EXPECT_EQ(dlg.Request().outputFile, dir.filePath(QStringLiteral("a.pdf")));
  EXPECT_TRUE(messages.isEmpty());
}

// 打印到文件 writes a PDF: a name typed without a suffix gets ".pdf".
TEST_F(DialogTest, PrintToFileGivesANameWithoutSuffixThePdfOne) {
  TprintScene scene(QStringLiteral("F"), 100, 150);
  // The folder name holds a dot, so a suffix is still added to "v1.2/ckbill". "ckbill2." becomes
  // "ckbill2.pdf", and "bill.pdf" is kept as typed.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("v1.2")));
  struct Case {
    const char *typed, *written;
  };
  const Case cases[] = {
      {"ckbill", "ckbill.pdf"}, {"ckbill2.", "ckbill2.pdf"}, {"bill.pdf", "bill.pdf"}, {"v1.2/ckbill", "v1.2/ckbill.pdf"}};
  for (const Case& c : cases) {
    Open(1);
    dlg.ChkToFile->setChecked(true);
    dlg.EdtFile->clear();
    // Keys are typed and the real BtnOk is clicked, so the suffix is added on the path a user
    // takes.
    QTest::keyClicks(dlg.EdtFile, QString::fromLatin1(c.typed));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    ASSERT_EQ(dlg.ReturnState, 1) << c.typed;
    // A drawer that paints nothing still yields one sheet, written under the name with the suffix.
    EXPECT_EQ(PrintPages(scene, 1, dlg.Request(), [](QPainter&, int) {}), 1);
    EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(c.written))).isFile()) << c.typed;
  }
  // No file is written under the typed name without a suffix.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ckbill"))));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("v1.2/ckbill"))));
}

TEST_F(PrintWindowTest, WithoutTheDialogEveryPageOnceOnTheSavedPrinter) {
  TprintScene scene(QStringLiteral("F"), 210, 297);
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("标签机"));
  // The cases expect a range of 0..0, one copy, 100 percent and content 0, on the saved printer.
  auto r = ChoosePrint(nullptr, scene, 4, 2, false, false);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->printerName, QStringLiteral("标签机"));
  EXPECT_EQ(std::make_tuple(r->fromPage, r->toPage, r->copies, r->scalePercent, r->content),
            std::make_tuple(0, 0, 1, 100, 0));
  WriteIniSetting(QStringLiteral("print"), QStringLiteral("defaultPrint"), QStringLiteral("旧打印机"));
  // An empty printer name stands for the current printer when the saved one is gone.
  EXPECT_EQ(ChoosePrint(nullptr, scene, 4, 2, false, false)->printerName, QString()) << "the current printer";
}

TEST_F(PrintWindowTest, CancelledDialogChoosesNothing) {
  TprintScene scene(QStringLiteral("F"), 210, 297);
  // A zero-delay timer runs once the dialog's own event loop is going. It can then find the shown
  // dialog and cancel it, while ChoosePrint waits for it.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TFrmPrint*>(w); d && d->isVisible()) {
        EXPECT_FALSE(d->PnlWay->isVisible());
        // With the way panel hidden, the dialog is 68 pixels shorter than with it.
        EXPECT_EQ(d->height(), 434 - 68);
        d->findChild<QPushButton*>(QStringLiteral("BtnCancel"))->click();
      }
  });
  EXPECT_FALSE(ChoosePrint(nullptr, scene, 3, 1, false, true).has_value());
}

// Pages in a PDF file: pdfinfo where it is installed, else the page objects.
int PdfPages(const QString& path) {
  // The "Pages:" line of pdfinfo is used when the tool exists. Without the tool, or without a
  // match, the count falls back to "/Type /Page" objects, and -1 means the file cannot be read.
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  if (!pdfinfo.isEmpty()) {
    QProcess p;
    p.start(pdfinfo, {path});
    p.waitForFinished();
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    if (m.hasMatch()) return m.captured(1).toInt();
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  // "[^s]" leaves out "/Pages" tree nodes. Latin-1 turns every byte into one character, so binary
  // streams do not break the match.
  return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

TEST_F(PrintWindowTest, PrintingToAPdfFileGivesTheChosenPages) {
  TprintScene scene(QStringLiteral("F"), 100, 150);
  std::vector<int> drawn;
  std::vector<double> scales;
  QSize area;
  // The drawer records each page number, the painter's horizontal scale and the device size.
  const PageDrawer draw = [&](QPainter& p, int page) {
    drawn.push_back(page);
    scales.push_back(p.transform().m11());
    area = QSize(p.device()->width(), p.device()->height());
    p.drawText(QPointF(10, 50), QStringLiteral("第%1页").arg(page));
  };
  struct Case {
    PrintRequest request;
    std::vector<int> pages;
  };
  PrintRequest all;
  PrintRequest odd;
  odd.fromPage = 2;
  odd.toPage = 5;
  odd.content = 1;
  odd.copies = 2;
  odd.scalePercent = 50;
  PrintRequest none;
  none.fromPage = 4;
  none.toPage = 2;
  // Two copies repeat the whole selection as 3, 5, 3, 5, not each page in turn. The reversed range
  // 4..2 draws nothing and returns 0.
  const Case cases[] = {{all, {1, 2, 3, 4, 5}}, {odd, {3, 5, 3, 5}}, {none, {}}};
  int n = 0;
  // Taken by value, so the output file is set on a copy of the case.
  for (Case c : cases) {
    drawn.clear();
    scales.clear();
    c.request.outputFile = dir.filePath(QStringLiteral("out%1.pdf").arg(++n));
    const int sheets = PrintPages(scene, 5, c.request, draw);
    EXPECT_EQ(drawn, c.pages);
    EXPECT_EQ(sheets, int(c.pages.size()));
    // Each drawn page is scaled by scalePercent / 100; for example, 50 gives 0.5.
    for (double sc : scales) EXPECT_DOUBLE_EQ(sc, c.request.scalePercent / 100.0);
    // The file is only counted when pages were drawn, since the empty case may write none.
    if (!c.pages.empty()) {
      EXPECT_EQ(PdfPages(c.request.outputFile), int(c.pages.size()));
    }
  }
  // The paper is the template's page: 100 × 150 mm.
  const double dpmm = 1200 / 25.4;
  EXPECT_NEAR(area.width(), 100 * dpmm, 100 * dpmm * 0.1);
  EXPECT_NEAR(area.height(), 150 * dpmm, 150 * dpmm * 0.1);
}

TEST_F(PrintWindowTest, APrintJobThatCannotStartFails) {
  TprintScene scene(QStringLiteral("F"), 100, 150);
  PrintRequest r;
  r.outputFile = dir.filePath(QStringLiteral("no/such/folder/x.pdf"));
  // A folder that does not exist makes PrintPages throw rather than return a count.
  EXPECT_THROW(PrintPages(scene, 1, r, [](QPainter&, int) {}), std::exception);
}

}  // namespace

// With a larger program font no caption runs under the control it names.
TEST(PrintDialogLayout, CaptionsStayClearOfTheirControlsWithALargeFont) {
  // The application must exist before its font is read. The larger font is set before the dialog
  // is built, so its layout uses it.
  testsupport::EnsureApp("printlib_print_tests");
  const QFont before = QApplication::font();
  QFont big = before;
  big.setPixelSize(20);
  QApplication::setFont(big);
  {
    TFrmPrint dlg;
    for (const QLabel* l : dlg.findChildren<QLabel*>()) {
      // Only captions with a buddy are checked: the caption's preferred width must end at or
      // before its control.
      if (!l->buddy()) continue;
      SCOPED_TRACE(l->text().toStdString());
      EXPECT_LE(l->x() + l->sizeHint().width(), l->buddy()->x());
    }
    // The file check box has no buddy caption, so it is checked on its own, and the file edit must
    // keep more than 40 pixels.
    EXPECT_LE(dlg.ChkToFile->x() + dlg.ChkToFile->sizeHint().width(), dlg.EdtFile->x());
    EXPECT_GT(dlg.EdtFile->width(), 40);
  }
  QApplication::setFont(before);
}
