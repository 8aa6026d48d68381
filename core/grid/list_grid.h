#pragma once
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "core/grid/grid_model.h"

class QTableView;
class GridFooter;

// The list grid every list page uses: a read-only, whole-row table with record
// numbers, a footer strip with the sums of the columns marked for it, and a sort
// marker on one column title. Sorting itself is the page's query: a title click only
// reports the field (TitleClicked); the page then sets the marker and reloads.
//
// Columns are addressed by their index in SetColumns (the "logical" index); the user
// may drag them into another on-screen order, which VisibleColumnsInOrder() follows.
class ListGrid : public QWidget {
  Q_OBJECT
 public:
  explicit ListGrid(QWidget* parent = nullptr);

  GridModel& Model() { return *model_; }
  const GridModel& Model() const { return *model_; }
  QTableView* View() const { return view_; }

  // Columns
  void SetColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& Columns() const { return model_->Columns(); }
  int ColumnCount() const { return model_->columnCount(); }
  int ColumnOfField(const QString& field) const { return model_->ColumnOfField(field); }
  // Current width; a hidden column keeps the width it had (or was given).
  int ColumnWidth(int col) const;
  void SetColumnWidth(int col, int width);
  void SetColumnVisible(int col, bool visible);
  bool IsColumnVisible(int col) const;
  // On-screen position of a column (0 = leftmost), and moving it there.
  int VisualIndex(int col) const;
  void MoveColumn(int col, int visualIndex);
  // Every column, leftmost first (hidden ones included).
  std::vector<int> ColumnsInOrder() const;
  // The shown columns, leftmost first: what an export writes.
  std::vector<int> VisibleColumnsInOrder() const;
  QString Caption(int col) const;
  void SetCaption(int col, const QString& caption);

  // Data
  void SetRows(std::vector<std::string> fields, const std::vector<std::vector<std::string>>& rows);
  void SetRows(std::vector<std::string> fields, GridRows rows);
  // See GridModel::LoadFromStatement; the grid then stands on its first row.
  void LoadFromStatement(SQLite::Statement& statement, size_t expectedRows = 0);
  void Close();
  bool IsOpen() const { return model_->IsOpen(); }
  int RowCount() const { return model_->RowCount(); }
  QString Text(int row, const QString& field) const { return model_->Text(row, field); }
  QString CellText(int row, int col) const { return model_->CellText(row, col); }
  int FindRow(const QString& field, const QString& value) const { return model_->FindRow(field, value); }
  int ReplaceRow(int row, const std::vector<std::pair<QString, QString>>& values) {
    return model_->ReplaceRow(row, values);
  }
  int ReplaceRow(int row, SQLite::Statement& statement) { return model_->ReplaceRow(row, statement); }
  // Removes a row; the grid then stands on the row that took its place (or the new last).
  bool RemoveRow(int row);

  // Current row (-1 when there is none) and the key field that identifies a row.
  int CurrentRow() const;
  void SetCurrentRow(int row);
  void SetKeyField(const QString& field) { keyField_ = field; }
  const QString& KeyField() const { return keyField_; }
  QString CurrentKey() const;
  // Moves to the row whose key field equals key; false (and no move) when none.
  bool SelectKey(const QString& key);

  // Sort marker on one column title (none when field is empty or not a column).
  void SetSortMarker(const QString& field, Qt::SortOrder order);
  void ClearSortMarker() { SetSortMarker(QString(), Qt::AscendingOrder); }
  QString SortField() const { return sortField_; }
  Qt::SortOrder SortOrder() const { return sortOrder_; }

  // Footer: shown while some column sums; texts per column as painted.
  bool FooterShown() const;
  QString FooterText(int col) const { return model_->FooterText(col); }
  // The footer text as painted at the column's current width: the whole figure, or
  // its tail after "…" when the user made the column narrower than the figure.
  QString FooterShownText(int col) const;
  QWidget* Footer() const;

 signals:
  void RowDoubleClicked(int row);
  void CurrentRowChanged(int row);
  void TitleClicked(const QString& field);
  // Keys pressed in the table (Enter, Delete, Insert, F5...) for the page to act on.
  void KeyPressed(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColumns();
  void ApplySortMarker();
  void UpdateFooter();
  void AfterReload();

  GridModel* model_;
  QTableView* view_;
  GridFooter* footer_;
  QString keyField_;
  QString sortField_;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  int lastCurrent_ = -1;
};
