#include "printlib/helpers/string_grid.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<long> g_live{0};
const QString kEmpty;
}  // namespace

StringGrid::StringGrid(int rowCount, int colCount) {
  ++g_live;
  SetColCount(colCount);
  SetRowCount(rowCount);
}

StringGrid::~StringGrid() { --g_live; }

long StringGrid::LiveCount() { return g_live.load(); }

void StringGrid::SetRowCount(int n) {
  rows_ = std::max(0, n);
  cells_.resize(static_cast<size_t>(rows_), std::vector<QString>(static_cast<size_t>(cols_)));
}

void StringGrid::SetColCount(int n) {
  cols_ = std::max(0, n);
  for (auto& row : cells_) row.resize(static_cast<size_t>(cols_));
}

const QString& StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void StringGrid::SetCell(int col, int row, const QString& value) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  cells_[static_cast<size_t>(row)][static_cast<size_t>(col)] = value;
}
