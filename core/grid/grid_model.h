#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal_sum.h"
#include "core/grid/grid_rows.h"

namespace SQLite {
class Statement;
}

// One column of a list grid, as the field configuration describes it.
struct GridColumn {
  QString field;    // data field it shows (also the key of its saved layout)
  QString caption;  // title text
  int width = 100;  // pixels
  bool visible = true;
  bool sum = false;  // footer shows the column's sum, "#0.00"
  bool sumPlain = false;  // the sum in the plain number format instead of "#0.00"
  const char* footer = nullptr;  // fixed UTF-8 footer text of a column that does not sum ("合计")
  // Numeric cells shown and exported "#0.00" (money to the fen); the stored text stays
  // exact, and the footer rounds the exact sum once, whatever the grouping of the rows.
  bool twoDecimals = false;
};

// The data behind a list grid: named fields and rows of UTF-8 text, plus the
// columns that show some of those fields. The fields may be more than the columns
// (a key alias such as "sid" is kept for lookups without being shown), and a column
// whose field the data lacks stays empty.
//
// The dynamic property "open" is true once data was set and false after Close():
// code that handles "no dataset" apart from "no rows" (the spreadsheet export) reads it.
class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit GridModel(QObject* parent = nullptr);

  // Columns
  void SetColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& Columns() const { return columns_; }
  const GridColumn& Column(int col) const { return columns_.at(static_cast<size_t>(col)); }
  int ColumnOfField(const QString& field) const;
  // Keeps a column's width in its description (the view reports its resizes here).
  void NoteWidth(int col, int width);
  void SetColumnVisible(int col, bool visible);
  // Captions change with the period shown (statistics pages); nothing else moves.
  void SetCaption(int col, const QString& caption);
  bool HasSums() const;

  // Data. Every setter leaves the model open.
  void SetRows(std::vector<std::string> fields, const std::vector<std::vector<std::string>>& rows);
  void SetRows(std::vector<std::string> fields, GridRows rows);
  // Steps the statement (already bound, not yet stepped) to its end and takes every
  // row and result column; the result column names become the field names. REAL
  // values are written as the program writes numbers, NULL as empty text. When the
  // statement raises, the model keeps what it held and the exception goes on.
  void LoadFromStatement(SQLite::Statement& statement, size_t expectedRows = 0);
  void Close();
  bool IsOpen() const { return open_; }

  const std::vector<std::string>& Fields() const { return fields_; }
  int FieldIndex(std::string_view field) const;
  int FieldIndex(const QString& field) const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  std::string_view TextView(int row, int fieldIndex) const;
  // Text of a data field; empty for an unknown row or field.
  QString Text(int row, const QString& field) const;
  // What a column shows in a row (the export writes exactly this).
  QString CellText(int row, int col) const;
  // First row at or after `from` whose field equals value exactly; -1 when none.
  int FindRow(const QString& field, const QString& value, int from = 0) const;

  // Sets the named fields of one row; names the data lacks are skipped.
  // Returns how many fields were set.
  int ReplaceRow(int row, const std::vector<std::pair<QString, QString>>& values);
  // Same from the current row of a stepped statement, by result column name.
  int ReplaceRow(int row, SQLite::Statement& statement);
  bool RemoveRow(int row);
  // Appends a row given as field -> text; fields the data lacks are skipped.
  void AppendRow(const std::vector<std::pair<QString, QString>>& values);

  // Footer. Cells are added as the decimal texts they hold, exactly: 0.1 ten thousand
  // times is 1000, and "#0.00" rounds the true sum. A cell counts by the number it
  // starts with, as the statistics' sums count it (" 12abc" is 12); one that starts
  // with none (empty, words, "inf") adds nothing.
  double Sum(int col) const;  // the nearest double
  // A sum column's figure ("#0.00", or the exact plain number for sumPlain), else the
  // column's fixed text.
  QString FooterText(int col) const;

  // QAbstractTableModel
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void SumsChanged();

 private:
  void ResolveColumns();
  void SetOpen(bool open);
  void DataChanged();
  std::vector<std::string_view> RowCells(int row) const;

  std::vector<GridColumn> columns_;
  std::vector<int> columnField_;  // field index per column, -1 when the data lacks it
  std::vector<std::string> fields_;
  GridRows rows_;
  bool open_ = false;
  const common::DecimalSum& ExactSum(int col) const;

  mutable std::vector<std::optional<common::DecimalSum>> sums_;
};
