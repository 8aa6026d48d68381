#include "core/export/export_grid.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <cerrno>
#include <exception>
#include <new>

#include "common/datefmt.h"
#include "common/number_text.h"
#include "core/export/spreadsheet_writer.h"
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

namespace {

// What an export of the grid writes: the shown columns' captions, and each row's shown
// texts read when asked for. The export reads them in the writing child, a copy of the
// program made on this thread between two events: that copy of the model, which
// nothing changes any more, while the window goes on with its own.
SheetTable GridSheet(const QTableView& grid) {
  SheetTable table;
  QAbstractItemModel* model = grid.model();
  if (!model) return table;
  const QModelIndex root = grid.rootIndex();
  FetchAll(model, root);
  std::vector<int> columns = ShownColumns(grid);
  for (int c : columns) table.headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  table.rows = model->rowCount(root);
  table.columns = qsizetype(columns.size());
  table.row = [model, root, columns = std::move(columns)](qsizetype r, QStringList& cells) {
    cells.clear();
    for (int c : columns) cells << DisplayText(model->index(int(r), c, root).data(Qt::DisplayRole));
  };
  return table;
}

}  // namespace

GridTexts CollectGridTexts(const QTableView& grid) {
  const SheetTable table = GridSheet(grid);
  GridTexts out;
  out.headers = table.headers;
  out.rows.resize(size_t(table.rows));
  for (qsizetype r = 0; r < table.rows; ++r) table.row(r, out.rows[size_t(r)]);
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

    const SheetTable table = GridSheet(*grid);
    // A list the format cannot hold is refused before anything is read or written.
    const QString tooBig = CheckSheetSize(path, table.rows, table.columns);
    if (!tooBig.isEmpty()) {
      prompt().Failure(QStringLiteral("导出失败：") + tooBig);
      return;
    }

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
  } catch (const std::bad_alloc&) {
    prompt().Failure(QStringLiteral("导出失败：") + WriteFaultText(ENOMEM));
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("导出失败：") + QString::fromUtf8(e.what()));
  } catch (...) {
    prompt().Failure(QStringLiteral("导出失败"));
  }
}
