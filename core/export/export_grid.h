#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class QTableView;

// The visible columns of a grid in the order the user sees them: their header
// captions and the displayed text of every row (rows the model has not fetched yet
// are fetched first).
struct GridTexts {
  QStringList headers;
  std::vector<QStringList> rows;
};
GridTexts CollectGridTexts(const QTableView& grid);

// Asks for a file ("表格另存为", .xlsx or .xls) and writes the grid's visible columns
// and displayed texts to it, all as text, the sheet named after title. A grid without
// a model, or whose model has the dynamic property "open" set to false, gives
// "没有数据可以导出"; an open model without rows writes the header row alone. A
// cancelled dialog does nothing. A list longer or wider than the chosen format holds
// is refused before anything is written; the file is written away from the window,
// which shows the progress ("取消" leaves no file); a failed write is shown as
// "导出失败：" + reason. Nothing confirms success. Never throws.
void ExportGridToExcel(QTableView* grid, const QString& title);
