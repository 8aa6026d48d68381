#pragma once
#include <QString>
#include <map>
#include <utility>
#include <vector>

// A table of texts addressed as (column, row); row 0 holds the column captions.
// Reading outside the table gives the empty text and writing there does nothing, so
// a template naming more rows or columns than the data has cannot go out of bounds.
class StringGrid {
 public:
  StringGrid(int rowCount, int colCount);
  ~StringGrid();
  StringGrid(const StringGrid&) = delete;
  StringGrid& operator=(const StringGrid&) = delete;

  int RowCount() const { return rows_; }
  int ColCount() const { return cols_; }
  void SetRowCount(int n);
  void SetColCount(int n);

  const QString& Cell(int col, int row) const;
  void SetCell(int col, int row, const QString& value);
  // A cell as printed, once a table column has reformatted it to its decimals. The
  // text handed over stays readable through HandedCell: a total taken again over the
  // same table (the preview refreshed, the page reloaded to print) adds what the
  // caller handed over, not the rounded figures. SetCell hands over a new text.
  void SetPrintedCell(int col, int row, const QString& value);
  const QString& HandedCell(int col, int row) const;

  // Grids alive in the process; lets tests see that every table made was freed.
  static long LiveCount();

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<std::vector<QString>> cells_;  // [row][col]
  std::map<std::pair<int, int>, QString> handed_;  // (col, row) -> text before it was printed
};
