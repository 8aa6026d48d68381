/*
 * Turns cells that arrive in any order into padded rows, with the error text for each limit. Add
 * checks every cell against the position, cell and text limits as it arrives, and Reserve charges
 * texts held elsewhere to the same text budget; Finish then builds the grid, sized to the last
 * used row and column.
 */
#include "core/import/sheet_builder.h"

#include <algorithm>

namespace sheetmsg {

QString Corrupt(const QString& detail) {
  return QStringLiteral("Excel文件已损坏或格式不正确（%1）").arg(detail);
}

QString TooManyRows(const SheetLimits& limits) {
  return QStringLiteral("工作表超过 %1 行，无法读取").arg(limits.maxRows);
}

QString TooManyColumns(const SheetLimits& limits) {
  return QStringLiteral("工作表超过 %1 列，无法读取").arg(limits.maxColumns);
}

QString TooManyCells(const SheetLimits& limits) {
  return QStringLiteral("工作表超过 %1 个单元格，无法读取").arg(limits.maxCells);
}

QString TooMuchText(const SheetLimits& limits) {
  return QStringLiteral("工作表的文字超过 %1 个字符，无法读取").arg(limits.maxTextChars);
}

}  // namespace sheetmsg

bool SheetBuilder::Reserve(qint64 chars, QString* error) {
  // The budget is spent even when this refuses, so the overdraft stays for later calls.
  textBudget_ -= chars;
  if (textBudget_ >= 0) return true;
  *error = sheetmsg::TooMuchText(limits_);
  return false;
}

bool SheetBuilder::Add(qint64 row, qint64 column, QString text, QString* error, bool sharedText) {
  if (row < 0 || row >= limits_.maxRows) {
    *error = sheetmsg::TooManyRows(limits_);
    return false;
  }
  if (column < 0 || column >= limits_.maxColumns) {
    *error = sheetmsg::TooManyColumns(limits_);
    return false;
  }
  // An empty text is not counted and does not widen the grid.
  if (text.isEmpty()) return true;
  // Every call counts, so a cell written twice costs two.
  if (static_cast<qint64>(cells_.size()) >= limits_.maxCells) {
    *error = sheetmsg::TooManyCells(limits_);
    return false;
  }
  if (!sharedText && !Reserve(text.size(), error)) return false;
  cells_.push_back({static_cast<int>(row), static_cast<int>(column), std::move(text)});
  lastRow_ = std::max(lastRow_, static_cast<int>(row));
  lastColumn_ = std::max(lastColumn_, static_cast<int>(column));
  return true;
}

bool SheetBuilder::Finish(SheetData& out, QString* error) {
  out.rows.clear();
  if (cells_.empty()) return true;
  const qint64 rows = qint64(lastRow_) + 1;
  const qint64 columns = qint64(lastColumn_) + 1;
  // One cell at row 9999, column 999 makes 10000 × 1000 = 10,000,000 cells, above the default
  // 4,194,304.
  if (rows * columns > limits_.maxCells) {
    *error = sheetmsg::TooManyCells(limits_);
    return false;
  }
  QStringList blank;
  blank.resize(columns);
  out.rows.assign(static_cast<size_t>(rows), blank);
  // Cells are applied in the order they arrived, so a later text for the same position overwrites
  // an earlier one.
  for (Cell& c : cells_) out.rows[static_cast<size_t>(c.row)][c.column] = std::move(c.text);
  cells_.clear();
  return true;
}
