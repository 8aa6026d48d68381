#include "core/export/export_grid.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <exception>

#include "common/datefmt.h"
#include "core/export/spreadsheet_writer.h"
#include "core/settings/inifile.h"
#include "core/ui/busy_cursor.h"
#include "prompt/prompt.h"

namespace {

const QString kNoData = QStringLiteral("没有数据可以导出");

bool IsOpen(const QAbstractItemModel* model) {
  if (!model) return false;
  const QVariant open = model->property("open");
  return !open.isValid() || open.toBool();
}

// The text a cell shows; numbers in the program's own form, never with an exponent
// or a locale's decimal comma.
QString DisplayText(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return FormatNumber(v.toDouble());
    case QMetaType::QDate:
      return common::FormatDate(v.toDate());
    default:
      return v.toString();
  }
}

void FetchAll(QAbstractItemModel* model, const QModelIndex& root) {
  while (model->canFetchMore(root)) {
    const int before = model->rowCount(root);
    model->fetchMore(root);
    if (model->rowCount(root) == before) break;
  }
}

// The model's columns the grid shows, in the order the user sees them.
std::vector<int> ShownColumns(const QTableView& grid) {
  std::vector<int> columns;
  const QHeaderView* header = grid.horizontalHeader();
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical >= 0 && !grid.isColumnHidden(logical)) columns.push_back(logical);
  }
  return columns;
}

}  // namespace

GridTexts CollectGridTexts(const QTableView& grid) {
  GridTexts out;
  QAbstractItemModel* model = grid.model();
  if (!model) return out;
  const QModelIndex root = grid.rootIndex();
  FetchAll(model, root);
  const std::vector<int> columns = ShownColumns(grid);
  for (int c : columns) out.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  const int rowCount = model->rowCount(root);
  out.rows.reserve(size_t(rowCount));
  for (int r = 0; r < rowCount; ++r) {
    QStringList row;
    row.reserve(qsizetype(columns.size()));
    for (int c : columns) row << DisplayText(model->index(r, c, root).data(Qt::DisplayRole));
    out.rows.push_back(std::move(row));
  }
  return out;
}

void ExportGridToExcel(QTableView* grid, const QString& title) {
  try {
    if (!grid || !IsOpen(grid->model())) {
      prompt().Message(kNoData);
      return;
    }
    QString proposed = title + common::FormatDateTime(QStringLiteral("yyyymmddhhnnss"), QDateTime::currentDateTime());
    // A title is a caption, not a path: keep the proposal in the dialog's folder.
    proposed.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString path = prompt().SaveFile(QStringLiteral("表格另存为"), QStringLiteral("Excel文件 (*.xlsx *.xls)"),
                                           proposed, QStringLiteral(".xlsx"));
    if (path.isEmpty()) return;

    QAbstractItemModel* model = grid->model();
    const QModelIndex root = grid->rootIndex();
    FetchAll(model, root);
    const std::vector<int> columns = ShownColumns(*grid);
    const int rowCount = model->rowCount(root);
    // A list the format cannot hold is refused before anything is read or written.
    const QString tooBig = CheckSheetSize(path, rowCount, qsizetype(columns.size()));
    if (!tooBig.isEmpty()) {
      prompt().Failure(QStringLiteral("导出失败：") + tooBig);
      return;
    }

    SheetTable table;
    for (int c : columns) table.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    table.rows = rowCount;
    table.columns = qsizetype(columns.size());
    // Runs in the writing child, a copy of the program made on this thread between two
    // events: it reads that copy of the model, which nothing changes any more, and the
    // window goes on with its own.
    table.row = [model, root, &columns](qsizetype r, QStringList& cells) {
      cells.clear();
      for (int c : columns) cells << DisplayText(model->index(int(r), c, root).data(Qt::DisplayRole));
    };

    QString error;
    SheetWrite written = SheetWrite::Failed;
    {
      BusyCursor busy;
      const auto progress = prompt().Progress(QStringLiteral("导出Excel"));
      written = WriteSheet(path, title, table, SheetWriteOptions{true, progress.get()}, &error);
      progress->Finish();
    }
    // "取消" is its own answer; a failure is told.
    if (written == SheetWrite::Failed) prompt().Failure(QStringLiteral("导出失败：") + error);
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("导出失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
    prompt().Failure(QStringLiteral("导出失败"));
  }
}
