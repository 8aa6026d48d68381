#pragma once
// The grid panel's settings and cells as plain data, with the geometry rules that do
// not need a widget: cell sizes from the counts, merges, rescaling. The widget lays
// out and draws from this; the layout file reads and writes it.
#include <QString>
#include <vector>

#include "gridpanel/markup/markup.h"

namespace gridpanel {

// Rows and columns a grid may have; counts from files are held to this before any
// cell is made.
inline constexpr int kMaxGridCount = 500;
int ClampCount(long long n);

// Rows of TCell; every read or write outside the array is refused or ignored, so a
// count that ran ahead of the array cannot reach beyond it.
class CellArray {
 public:
  CellArray() = default;
  CellArray(int rows, int cols) { Reset(rows, cols); }
  // rows × cols blank cells (counts clamped to 0..kMaxGridCount + 1).
  void Reset(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Empty() const { return cells_.empty(); }
  bool Has(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
  TCell* Find(int r, int c) { return Has(r, c) ? &cells_[Index(r, c)] : nullptr; }
  const TCell* Find(int r, int c) const { return Has(r, c) ? &cells_[Index(r, c)] : nullptr; }
  // Out of the array: std::out_of_range.
  TCell& At(int r, int c);
  const TCell& At(int r, int c) const;

  bool operator==(const CellArray&) const = default;

 private:
  size_t Index(int r, int c) const { return static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c); }
  int rows_ = 0, cols_ = 0;
  std::vector<TCell> cells_;
};

// Merges of the shown cells of rows 0..rows-1 and columns 1..cols: cells covered by
// a merge are hidden, the merging cell spans the columns and rows. Spans end at the
// grid's edge. keepSetWidth: a width other than one column stays.
void ApplyMerges(CellArray& cells, int rows, int cols, int colWidth, int rowHeight, bool keepSetWidth);

struct GridSettings {
  int RowCount = 5;
  int ColCount = 5;
  Colour CellLineColor = 0xC0C0C0;
  bool ColSizing = true;
  bool RowSizing = true;
  int CellLineStyle = 0;
  int ColWidth = 0;   // column width in effect
  int RowHeight = 0;  // row height in effect
  int TableWidth = 0;
  int TableHeight = 0;
  int Gap = 5;
  bool Border = true;
  Colour EditFontFocusColor = 0x000000;
  Colour EditFocusColor = 0xFFFFFF;
  QString BackImageFile;
  bool ShowBackImage = true;
  bool RunEdit = false;

  bool operator==(const GridSettings&) const = default;
};

struct GridModel {
  QString componentName = QStringLiteral("KXGridPanelComponent1");
  GridSettings s;
  CellArray cells;

  // Column width and row height from the bitmap size and the counts (kept when a
  // count is 0).
  void ComputeCellSize(int bitmapWidth, int bitmapHeight);
  // Sizes, borders and merges of a fresh setup for rows × cols shown cells.
  void SetupGeometry(int rows, int cols);
  // After clearing a cell or the cell dialog: unsized cells get the column width and
  // row height, sizes already set stay.
  void ResetCellGeometry();
  // Scales positions and sizes to a new bitmap size; true when the cells changed
  // and the grid has a size to lay out in.
  bool RescaleCells(int bitmapWidth, int bitmapHeight);
  // A blank array for the counts in effect (clamped first).
  void NewCellArray();
};

}  // namespace gridpanel
