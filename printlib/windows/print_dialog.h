#pragma once
// The print dialog "打印" and the print loop: which pages of a document go to the
// printer, on which printer or PDF file, how many copies and at what scale. The pages
// themselves are drawn by the caller's page drawer, so the same loop serves every
// document the preview can show.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/print_queue.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QRadioButton;
class QSpinBox;
class QWidget;
class TprintScene;

namespace printing {

// The range PrintPages prints: both 0 mean every page; otherwise a start below 1
// starts at 1 and an end past the last page ends there. An end before the start
// prints nothing.
std::pair<int, int> ClampRange(int from, int to, int pageCount);
// The pages of from..to that content selects, in order: 0 every page, 1 the odd ones,
// 2 the even ones; any other value none.
std::vector<int> SelectPages(int from, int to, int content);
// The dialog's own range check ("页码范围(&G)") and its message.
bool PageRangeValid(int from, int to, int pageCount);
QString PageRangeMessage(int pageCount);

// What the dialog tells about a printer: its state, where it stands and the comment
// its owner gave it.
struct PrinterDetails {
  QString status;
  QString location;
  QString comment;
};

// The printers of the system in the order it gives them, the current one and the
// details of one; whether a printer's queue is there and takes jobs, and handing it a
// printed document. Tests replace these; the program asks the print system. A list
// without a queue check takes every listed printer as ready.
struct PrinterList {
  std::function<QStringList()> names;
  std::function<QString()> current;
  std::function<PrinterDetails(const QString& name)> details;
  std::function<platform::PrintQueueState(const QString& name)> queue;
  std::function<platform::PrintJobResult(const QString& name, const QString& pdfPath, const QString& title,
                                         const platform::PrintJobOptions& options)>
      submit;
};
PrinterList& printerList();
void ResetPrinterList();

}  // namespace printing

// What to print, as the dialog's results or the defaults of a print without it.
struct PrintRequest {
  int fromPage = 0;  // 0 and 0: every page
  int toPage = 0;
  QString printerName;  // empty: the current printer
  int scalePercent = 100;
  int content = 0;  // 0 every page, 1 odd, 2 even
  int copies = 1;
  QString outputFile;  // not empty: a PDF file in place of a printer
  QString documentName;  // the job's name in the print queue
};

// Draws one page (counted from 1) with the painter's origin at the top left of the
// printable area; the print scale is already applied to the painter.
using PageDrawer = std::function<void(QPainter& painter, int page)>;

// Prints the chosen pages of a document of pageCount pages on paper the size of the
// scene's page (A4 when it has none), in its orientation, servicing the message queue
// after every page of the range. A file gets a PDF with every copy drawn. A printer
// gets the pages drawn once and the copies asked of its queue; a printer that is gone
// or refuses jobs, or a job its queue does not take, is told in a message box naming
// the printer, and nothing counts as printed. Answers the number of sheets drawn, 0
// when nothing was printed. Throws when the pages cannot be drawn.
int PrintPages(const TprintScene& scene, int pageCount, const PrintRequest& request, const PageDrawer& draw);

class TFrmPrint : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPrint(QWidget* parent = nullptr);

  // Written by the caller before showing.
  bool SelectWay = false;
  QString DefaultWayName;
  QString ModuleName;
  int CountPages = 0;
  int CurPage = 0;
  // Read by the caller afterwards.
  int FromPage = 0;
  int ToPage = 0;
  int Copies = 1;
  int Content = 0;
  double Scale = 100;
  QString PrintName;
  QString WayName;  // nothing offers a way yet: stays empty
  QString OutputFile;
  int ReturnState = 0;
  int aspect = 0;

  // The request the confirmed dialog stands for.
  PrintRequest Request() const;

  QComboBox* CmbPrintName = nullptr;
  QWidget* PnlWay = nullptr;
  QRadioButton* RdoAll = nullptr;
  QRadioButton* RdoCur = nullptr;
  QRadioButton* RdoGroup = nullptr;
  QLineEdit* EdtFrom = nullptr;
  QLineEdit* EdtTo = nullptr;
  QSpinBox* EdtCopies = nullptr;
  QSpinBox* EdtScale = nullptr;
  QComboBox* CmbPrint = nullptr;
  QCheckBox* ChkToFile = nullptr;
  QLineEdit* EdtFile = nullptr;
  // The way panel: the chosen printer's state, location and comment.
  QLabel* LblStatus = nullptr;
  QLabel* LblWhere = nullptr;
  QLabel* LblComment = nullptr;

  // Runs when the dialog is shown (tests call it directly).
  void FormShow();

 public slots:
  void BtnOkClick();
  void BtnCancelClick();
  void RdoAllClick();
  void RdoGroupClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ChooseFile();
  void ShowPrinterDetails();
};

// What the user chose to print: with showDialog the dialog (nothing when it is
// cancelled), otherwise every page once at 100 % on the printer saved in the page
// setup when it still exists. Without any printer "请安装打印机!" is shown and
// nothing is chosen. The job is named after the window the user printed from: the
// dialog's caption, or without the dialog the owner's.
std::optional<PrintRequest> ChoosePrint(QWidget* owner, const TprintScene& scene, int pageCount, int curPage,
                                        bool selectWay, bool showDialog);
