// Shows the order form (a grid of 3 x 2 cells of 100 pixels, red cell lines on
// yellow) as uic compiled it and, where the Designer plugin is installed, as
// QUiLoader reads it; exits 0 when both are the grid the form describes.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <cstdio>

#include "gridpanel/grid/grid_panel.h"
#include "ui_order_form.h"

#ifdef DESIGNER_PLUGIN_DIR
#include <QFile>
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

  return failures == 0 ? 0 : 1;
}
