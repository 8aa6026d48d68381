/*
 * Keeps the grid's cells in one flat row-major vector and works out their geometry from the
 * settings. Counts are clamped, and the array gets one extra row and column. Setup and reset give
 * cells sizes and borders, then apply merges. Rescaling multiplies positions and sizes by the
 * ratio of new to old cell size. Column 0 is kept hidden; shown cells start at column 1.
 */
#include "gridpanel/grid/grid_model.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace gridpanel {

// Taking long long lets differences such as LineCount - 1 and outsized file values be bounded to
// 0..kMaxGridCount before narrowing to int.
int ClampCount(long long n) { return static_cast<int>(std::clamp<long long>(n, 0, kMaxGridCount)); }

void CellArray::Reset(int rows, int cols) {
  // The limit is kMaxGridCount + 1 because NewCellArray asks for count + 1. A zero in either
  // dimension empties both, so Reset(0, 5) gives 0 × 0.
  rows_ = std::clamp(rows, 0, kMaxGridCount + 1);
  cols_ = std::clamp(cols, 0, kMaxGridCount + 1);
  if (rows_ == 0 || cols_ == 0) rows_ = cols_ = 0;
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), TCell{});
}

TCell& CellArray::At(int r, int c) {
  if (!Has(r, c)) throw std::out_of_range("cell outside the grid");
  return cells_[Index(r, c)];
}

const TCell& CellArray::At(int r, int c) const {
  if (!Has(r, c)) throw std::out_of_range("cell outside the grid");
  return cells_[Index(r, c)];
}

void GridModel::ComputeCellSize(int bitmapWidth, int bitmapHeight) {
  // Integer division: a 503-pixel bitmap over 5 columns gives ColWidth 100. A zero count leaves
  // the old size.
  if (s.ColCount > 0) s.ColWidth = bitmapWidth / s.ColCount;
  if (s.RowCount > 0) s.RowHeight = bitmapHeight / s.RowCount;
}

void GridModel::NewCellArray() {
  s.RowCount = ClampCount(s.RowCount);
  s.ColCount = ClampCount(s.ColCount);
  cells.Reset(s.RowCount + 1, s.ColCount + 1);
}

// A cell already covered by an earlier merge does not merge itself.
void ApplyMerges(CellArray& cells, int rows, int cols, int cw, int rh, bool keepSetWidth) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      TCell* cell = cells.Find(r, c);
      if (!cell || !cell->Visible) continue;
      // Spans stop at the grid edge: ColMerge 4 at column 3 of 5 gives 3. Negative merges count as
      // 0.
      const int colSpan = std::min(std::max(cell->ColMerge, 0), cols - c + 1);
      const int rowSpan = std::min(std::max(cell->RowMerge, 0), rows - r);
      // Row-major order means a cell hidden by an earlier merge was already skipped by the Visible
      // test.
      if (colSpan < 1 && rowSpan < 1) continue;
      for (int rr = r; rr < r + std::max(rowSpan, 1); ++rr)
        for (int cc = c; cc < c + std::max(colSpan, 1); ++cc)
          if (TCell* covered = cells.Find(rr, cc); covered && (rr != r || cc != c)) covered->Visible = false;
      cell->Visible = true;
      // With keepSetWidth, only a width still equal to one column is widened. With cw 100 and
      // ColMerge 2, a width of 100 becomes 200, while 150 stays.
      if (colSpan >= 1 && (!keepSetWidth || cell->Width == cw)) cell->Width = colSpan * cw;
      if (rowSpan >= 1) cell->Height = rowSpan * rh;
    }
  }
}

namespace {

void Borders(TCell& cell, int lineStyle) {
  cell.DrawTop = cell.DrawLeft = cell.DrawBottom = cell.DrawRight = true;
  cell.LineStyle = lineStyle;
}

}  // namespace

void GridModel::SetupGeometry(int rows, int cols) {
  // Never past the array, which may be empty.
  rows = std::min(std::max(rows, 0), cells.Rows());
  // The column loop below is inclusive, so one is taken off the array's column count.
  cols = std::min(std::max(cols, 0), cells.Cols() - 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      TCell& cell = cells.At(r, c);
      cell.Height = s.RowHeight;
      cell.Width = s.ColWidth;
      Borders(cell, s.CellLineStyle);
      cell.Visible = c != 0;
    }
  }
  ApplyMerges(cells, rows, cols, s.ColWidth, s.RowHeight, false);
}

void GridModel::ResetCellGeometry() {
  // The bounds are inclusive, so the extra row and column from NewCellArray also get sizes and
  // borders.
  const int lastRow = std::min(s.RowCount, cells.Rows() - 1);
  const int lastCol = std::min(s.ColCount, cells.Cols() - 1);
  for (int r = 0; r <= lastRow; ++r) {
    for (int c = 0; c <= lastCol; ++c) {
      TCell& cell = cells.At(r, c);
      // A size of zero means the cell was never sized.
      if (cell.Height == 0) cell.Height = s.RowHeight;
      if (cell.Width == 0) cell.Width = s.ColWidth;
      Borders(cell, s.CellLineStyle);
      if (c == 0) cell.Visible = false;
    }
  }
  ApplyMerges(cells, std::min(s.RowCount, cells.Rows()), lastCol, s.ColWidth, s.RowHeight, true);
}

bool GridModel::RescaleCells(int bitmapWidth, int bitmapHeight) {
  const int a = s.ColCount > 0 ? bitmapWidth / s.ColCount : 0;
  const int b = s.RowCount > 0 ? bitmapHeight / s.RowCount : 0;
  if (a == s.ColWidth && b == s.RowHeight) return false;
  // With an old ColWidth of 100 and a new a of 150, fx is 1.5, so x 200 becomes 300. An old size
  // of 0 scales by 1.
  const double fx = s.ColWidth != 0 ? static_cast<double>(a) / s.ColWidth : 1.0;
  const double fy = s.RowHeight != 0 ? static_cast<double>(b) / s.RowHeight : 1.0;
  auto scaled = [](int v, double f) {
    // Rounded, then clamped to ±1e9 so the int cast stays in range.
    return static_cast<int>(std::clamp(std::nearbyint(v * f), -1e9, 1e9));
  };
  const int rows = std::min(s.RowCount, cells.Rows());
  const int cols = std::min(s.ColCount, cells.Cols() - 1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      TCell& cell = cells.At(r, c);
      cell.x = scaled(cell.x, fx);
      cell.Width = scaled(cell.Width, fx);
      cell.y = scaled(cell.y, fy);
      cell.Height = scaled(cell.Height, fy);
    }
  }
  s.ColWidth = a;
  s.RowHeight = b;
  // The cells have been scaled either way. True only when both new sizes are non-zero.
  return a != 0 && b != 0;
}

}  // namespace gridpanel
