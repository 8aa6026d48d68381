// Shows the order form (a grid of 3 x 2 cells of 100 pixels, red cell lines on
// yellow) as uic compiled it and, where the Designer plugin is installed, as
// QUiLoader reads it; then fills grids in code as the README shows (a table in Lines,
// cells changed through the model, a picture, a merge, a control over a cell, the
// layout file, what throws), and opens the cell dialog where its layout file cannot
// be saved and under a file size limit. Exits 0 when every grid is what it was given.
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <stdexcept>

#include "gridpanel/grid/grid_panel.h"
#include "ui_order_form.h"

#ifdef DESIGNER_PLUGIN_DIR
#include <QUiLoader>
#include <memory>
#endif

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}

void CheckGrid(gridpanel::TKXGridPanelComponent* grid, const char* how) {
  std::fprintf(stderr, "checking the grid %s\n", how);
  Check(grid != nullptr, "the form holds the grid");
  if (!grid) return;
  Check(QByteArray(grid->metaObject()->className()) == "gridpanel::TKXGridPanelComponent", "its class");
  Check(grid->ColCount() == 3 && grid->RowCount() == 2, "the counts the form sets");
  Check(grid->CellLineColorValue() == QColor(Qt::red), "the cell line colour the form sets");
  Check(grid->Gap() == 5, "a setting the form leaves at its default");
  const QImage shot = grid->grab().toImage();
  Check(shot.pixelColor(100, 50) == QColor(Qt::red), "a column border drawn");
  Check(shot.pixelColor(50, 100) == QColor(Qt::red), "a row border drawn");
  Check(shot.pixelColor(150, 50) == QColor(Qt::yellow), "the ground inside a cell");
}

// The cell's centre in the grid's bitmap.
QColor Centre(gridpanel::TKXGridPanelComponent* grid, int r, int c) {
  const gridpanel::TCell& cell = grid->Model().cells.At(r, c);
  return grid->Bitmap().pixelColor(cell.x + cell.Width / 2, cell.y + cell.Height / 2);
}

void FillCells(const QString& folder) {
  std::fprintf(stderr, "checking grids filled in code\n");
  QImage logo(8, 8, QImage::Format_RGB32);
  logo.fill(Qt::green);
  Check(logo.save(folder + "/logo.png"), "the picture is saved");

  QWidget form;
  form.resize(400, 300);
  auto* qty = new QLineEdit(&form);  // on the grid's own form
  qty->setObjectName("qtyEdit");
  auto* grid = new gridpanel::TKXGridPanelComponent(&form);
  grid->setObjectName("orderGrid");
  grid->setGeometry(0, 0, 400, 300);
  grid->SetTextBaseDir(folder);  // where logo.png and the layout file are
  grid->SetLines({"|品名|数量|备注|",
                  "|-|-|-|",
                  "|<COLMERGE=2>螺丝 M4|x|件|",
                  "|[IMG]logo.png|<COMPNAME=qtyEdit>|<#>加急</>|"});
  grid->EnsureLaidOut();
  const gridpanel::GridModel& m = grid->Model();
  Check(grid->RowCount() == 3 && grid->ColCount() == 3, "the table sets the counts");
  Check(m.cells.At(1, 1).Width == 2 * m.s.ColWidth && !m.cells.At(1, 2).Visible, "a merge spans two columns");
  Check(Centre(grid, 2, 1) == QColor(Qt::green), "the picture cell shows the picture");
  const gridpanel::TCell& qtyCell = m.cells.At(2, 2);
  Check(qty->geometry().left() > qtyCell.x && qty->geometry().right() < qtyCell.x + qtyCell.Width &&
            qty->geometry().top() >= qtyCell.y && qty->geometry().bottom() <= qtyCell.y + qtyCell.Height,
        "the control sits over its cell");

  // In code, on a grid without a table in Lines: counts, setup, cells through the
  // model, layout.
  grid->SetLines({});
  grid->SetRowCount(3);  // a blank grid of 3 x 4 cells
  grid->SetColCount(4);
  grid->EnsureLaidOut();  // cells get their sizes and borders
  gridpanel::TCell& total = grid->Model().cells.At(2, 1);  // row 2, first shown column
  total.str = "合计";
  total.ColMerge = 2;  // spans two columns
  total.Width = 0;     // size it from the merge
  gridpanel::TCell& pic = grid->Model().cells.At(0, 4);
  pic.DispType = gridpanel::kDispImage;
  pic.str = "logo.png";
  grid->ResetCellGeometry();  // sizes and merges of the changed cells
  grid->LayoutCells();        // draws them, moves the controls
  Check(m.cells.At(2, 1).Width == 2 * m.s.ColWidth && !m.cells.At(2, 2).Visible, "a merge set in code");
  Check(Centre(grid, 0, 4) == QColor(Qt::green), "a picture set in code");

  // Colours are 0x00BBGGRR; the Qt properties take QColor.
  grid->SetCellLineColor(0x0000FF);
  Check(grid->CellLineColorValue() == QColor(Qt::red), "0x0000FF is red");

  // The layout file, keyed by the object name, replaces what the next grid of that
  // name sets in code or in Lines.
  grid->SaveLayout();
  Check(QFile::exists(folder + "/KXGridPanelConfig.cfg"), "the layout file is written into the text-base folder");
  QWidget other;
  other.resize(400, 300);
  auto* again = new gridpanel::TKXGridPanelComponent(&other);
  again->setObjectName("orderGrid");
  again->setGeometry(0, 0, 400, 300);
  again->SetTextBaseDir(folder);
  again->SetLines({"|a|b|", "|-|-|", "|c|d|"});
  again->EnsureLaidOut();
  Check(again->RowCount() == 3 && again->ColCount() == 4, "the layout file's counts, over the table in Lines");
  Check(again->Model().cells.At(2, 1).str == "合计", "the layout file's cells");

  // What throws: writing where it cannot, a cell outside the array.
  bool threw = false;
  grid->SetTextBaseDir(folder + "/no/such/folder");
  try {
    grid->SaveLayout();
  } catch (const std::runtime_error& e) {
    threw = QString::fromUtf8(e.what()).contains("保存单元格设置失败");
  }
  Check(threw, "SaveLayout into a missing folder throws with a Chinese message");
  threw = false;
  try {
    grid->Model().cells.At(99, 99);
  } catch (const std::out_of_range&) {
    threw = true;
  }
  Check(threw && grid->Model().cells.Find(99, 99) == nullptr, "a cell outside the array");
}

// The cell dialog as a user answers it, on a text-base folder that is not there:
// "确定" in the dialog, then in the message box that says in Chinese why the layout
// was not saved; the program goes on.
// Opens the cell dialog and answers "确定" there and in the message box that may
// follow; the message box's text, empty when none came.
QString EditCellAndAnswer(gridpanel::TKXGridPanelComponent* grid, bool* accepted) {
  QString said;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&said] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) said = box->text();
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("确定")) {
        button->click();
        return;
      }
  });
  answer.start(20);
  *accepted = grid->EditCellDialog();
  answer.stop();
  return said;
}

void EditWhereTheLayoutCannotBeSaved(const QString& folder) {
  std::fprintf(stderr, "checking the cell dialog on a folder that is not there\n");
  QWidget form;
  form.resize(400, 300);
  auto* grid = new gridpanel::TKXGridPanelComponent(&form);
  grid->setGeometry(0, 0, 400, 300);
  grid->SetTextBaseDir(folder + "/not/there");
  grid->EnsureLaidOut();
  bool accepted = false;
  const QString said = EditCellAndAnswer(grid, &accepted);
  Check(accepted, "the cell dialog was accepted");
  Check(said.startsWith(QStringLiteral("保存单元格设置失败")) && said.contains(QStringLiteral("不存在")),
        "a message box says in Chinese that the folder is not there");
  Check(!said.contains(QStringLiteral("No such file")), "no English in the message");
}

// This program leaves the signal of a file size limit as it comes, as most programs
// do: the component's write past the limit is said in its message box, the layout file
// keeps what it had, and the program goes on.
void EditUnderAFileSizeLimit(const QString& parent) {
  std::fprintf(stderr, "checking the cell dialog under a file size limit\n");
  const QString folder = parent + "/limited";
  Check(QDir().mkpath(folder), "a folder of its own");
  QWidget form;
  form.resize(400, 300);
  auto* grid = new gridpanel::TKXGridPanelComponent(&form);
  grid->setObjectName("limitedGrid");
  grid->setGeometry(0, 0, 400, 300);
  grid->SetTextBaseDir(folder);
  grid->SetRowCount(12);
  grid->SetColCount(12);
  grid->EnsureLaidOut();
  grid->SaveLayout();
  QFile file(folder + "/KXGridPanelConfig.cfg");
  Check(file.open(QIODevice::ReadOnly), "the layout file is there");
  const QByteArray before = file.readAll();
  file.close();
  Check(before.size() > 10000, "a layout file over 10 KB");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 8192;  // ulimit -f 8
  setrlimit(RLIMIT_FSIZE, &limit);
  bool accepted = false;
  const QString said = EditCellAndAnswer(grid, &accepted);
  setrlimit(RLIMIT_FSIZE, &old);
  Check(accepted, "the cell dialog was accepted");
  Check(said.startsWith(QStringLiteral("保存单元格设置失败")) && said.endsWith(QStringLiteral("文件超过了系统允许的大小")),
        "a message box says in Chinese that the file is larger than the system allows");
  Check(file.open(QIODevice::ReadOnly) && file.readAll() == before, "the layout file keeps what it had");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);

  QWidget form;
  Ui::OrderForm ui;
  ui.setupUi(&form);
  CheckGrid(ui.grid, "that uic built");

#ifdef DESIGNER_PLUGIN_DIR
  QUiLoader loader;
  loader.addPluginPath(QStringLiteral(DESIGNER_PLUGIN_DIR));
  QFile file(QStringLiteral(ORDER_FORM_UI));
  Check(file.open(QIODevice::ReadOnly), "the form file opens");
  const std::unique_ptr<QWidget> loaded(loader.load(&file));
  Check(loaded != nullptr, "QUiLoader reads the form");
  // The plugin made it with the program's own copy of the grid: the cast succeeds.
  if (loaded)
    CheckGrid(qobject_cast<gridpanel::TKXGridPanelComponent*>(loaded->findChild<QWidget*>("grid")),
              "that QUiLoader built");
#endif

  QTemporaryDir folder;
  Check(folder.isValid(), "a scratch folder");
  FillCells(folder.path());
  EditWhereTheLayoutCannotBeSaved(folder.path());
  EditUnderAFileSizeLimit(folder.path());

  return failures == 0 ? 0 : 1;
}
