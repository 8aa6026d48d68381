/*
 * Keeps a rows-by-columns array of texts and, beside it, the texts that SetPrintedCell replaced,
 * so HandedCell can give back what a caller first handed over while Cell gives what is printed.
 * Resizing drops the handed texts of cells that fall outside the table, SetCell forgets a cell's
 * handed text, and a process-wide counter follows construction and destruction.
 */
#include "printlib/helpers/string_grid.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<long> g_live{0};
const QString kEmpty;
}  // namespace

StringGrid::StringGrid(int rowCount, int colCount) {
  ++g_live;
  // Columns first: cells_ is still empty here, so SetRowCount then adds every row already cols_
  // wide.
  SetColCount(colCount);
  SetRowCount(rowCount);
}

StringGrid::~StringGrid() { --g_live; }

long StringGrid::LiveCount() { return g_live.load(); }

void StringGrid::SetRowCount(int n) {
  rows_ = std::max(0, n);
  cells_.resize(static_cast<size_t>(rows_), std::vector<QString>(static_cast<size_t>(cols_)));
  std::erase_if(handed_, [this](const auto& e) { return e.first.second >= rows_; });
}

void StringGrid::SetColCount(int n) {
  cols_ = std::max(0, n);
  for (auto& row : cells_) row.resize(static_cast<size_t>(cols_));
  std::erase_if(handed_, [this](const auto& e) { return e.first.first >= cols_; });
}

const QString& StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void StringGrid::SetCell(int col, int row, const QString& value) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
  if (!handed_.empty()) handed_.erase({col, row});
}

void StringGrid::SetPrintedCell(int col, int row, const QString& value) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  QString& cell = cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
  handed_.try_emplace({col, row}, cell);  // the first text printed over is the one handed over
  cell = value;
}

const QString& StringGrid::HandedCell(int col, int row) const {
  if (!handed_.empty()) {
    const auto it = handed_.find({col, row});
    if (it != handed_.end()) return it->second;
  }
  // Cells never printed over, and cells outside the table, fall through to Cell.
  return Cell(col, row);
}
