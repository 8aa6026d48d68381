#pragma once
#include <QString>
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

  // Grids alive in the process; lets tests see that every table made was freed.
  static long LiveCount();

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<std::vector<QString>> cells_;  // [row][col]
};
