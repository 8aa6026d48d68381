/*
 * Keeps named fields and packed rows of UTF-8 text, plus the columns that show them, joined by
 * columnField_, which maps each column to its field index. Changing either the columns or the
 * field names calls ResolveColumns, which rebuilds that map and empties the per-column sum cache.
 * Row changes are wrapped in Qt's reset, insert or remove notifications and end in DataChanged,
 * which drops the cached sums and emits SumsChanged. Footer sums are worked out lazily by ExactSum
 * and kept in the mutable sums_ until the next change.
 */
#include "core/grid/grid_model.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>

#include "common/decimal_sum.h"
#include "core/data/db.h"

// The property starts false, so a reader sees "no dataset" until some data is set.
GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) { setProperty("open", false); }

void GridModel::SetColumns(std::vector<GridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  ResolveColumns();
  endResetModel();
  emit SumsChanged();
}

// With duplicate field names the first column wins; -1 when no column shows the field.
int GridModel::ColumnOfField(const QString& field) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].field == field) return static_cast<int>(i);
  return -1;
}

// Out-of-range columns and widths of zero or below leave the description unchanged.
void GridModel::NoteWidth(int col, int width) {
  if (col >= 0 && col < columnCount() && width > 0) columns_[static_cast<size_t>(col)].width = width;
}

void GridModel::SetColumnVisible(int col, bool visible) {
  if (col >= 0 && col < columnCount()) columns_[static_cast<size_t>(col)].visible = visible;
}

void GridModel::SetCaption(int col, const QString& caption) {
  if (col < 0 || col >= columnCount()) return;
  columns_[static_cast<size_t>(col)].caption = caption;
  emit headerDataChanged(Qt::Horizontal, col, col);
}

bool GridModel::HasSums() const {
  return std::any_of(columns_.begin(), columns_.end(), [](const GridColumn& c) { return c.sum; });
}

// Also sizes sums_ to the column count, which ExactSum relies on when it indexes the cache by
// column.
void GridModel::ResolveColumns() {
  columnField_.assign(columns_.size(), -1);
  for (size_t i = 0; i < columns_.size(); ++i) columnField_[i] = FieldIndex(columns_[i].field);
  sums_.assign(columns_.size(), std::nullopt);
}

// Linear search in which the first equal name wins; -1 lets callers tell a missing field apart.
int GridModel::FieldIndex(std::string_view field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i] == field) return static_cast<int>(i);
  return -1;
}

int GridModel::FieldIndex(const QString& field) const {
  const std::string f = field.toStdString();
  return FieldIndex(std::string_view(f));
}

// Keeps the member and the dynamic property in step, because some readers only see the property.
void GridModel::SetOpen(bool open) {
  open_ = open;
  setProperty("open", open);
}

// Every row change must end here, or the footer would go on showing totals cached before the
// change.
void GridModel::DataChanged() {
  sums_.assign(columns_.size(), std::nullopt);
  emit SumsChanged();
}

// The views point into rows, which outlives each Append, so the packed copy owns its text.
void GridModel::SetRows(std::vector<std::string> fields, const std::vector<std::vector<std::string>>& rows) {
  GridRows packed;
  packed.reserve(rows.size());
  std::vector<std::string_view> cells;
  for (const auto& r : rows) {
    cells.assign(r.begin(), r.end());
    packed.Append(cells);
  }
  SetRows(std::move(fields), std::move(packed));
}

// Fields and rows are swapped inside one reset, so views never see new rows through the old column
// map.
void GridModel::SetRows(std::vector<std::string> fields, GridRows rows) {
  beginResetModel();
  fields_ = std::move(fields);
  rows_ = std::move(rows);
  ResolveColumns();
  SetOpen(true);
  endResetModel();
  DataChanged();
}

void GridModel::LoadFromStatement(SQLite::Statement& statement, size_t expectedRows) {
  const int n = statement.getColumnCount();
  std::vector<std::string> fields;
  fields.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) fields.emplace_back(statement.getColumnName(i));

  GridRows rows;
  // Reserves the largest of expectedRows, the previous row count and 64: expected 10 with 200 rows
  // held before reserves 200.
  rows.reserve(std::max<size_t>(expectedRows, std::max<size_t>(rows_.size(), 64)));
  GridRowBuilder b;
  while (statement.executeStep()) {
    b.Begin();
    for (int i = 0; i < n; ++i) {
      const SQLite::Column c = statement.getColumn(i);
      switch (c.getType()) {
        // NULL is stored as an empty cell, the same as text that is absent.
        case SQLITE_NULL:
          b.Add({});
          break;
        case SQLITE_FLOAT:
          b.AddNumber(c.getDouble());
          break;
        default: {
          // Text first, then its length: that order keeps SQLite from converting twice.
          const char* t = c.getText();
          b.Add(std::string_view(t, static_cast<size_t>(c.getBytes())));
        }
      }
    }
    rows.Append(b);
  }
  // The model is touched only here, after the last step, so a step that throws leaves the old data
  // in place.
  SetRows(std::move(fields), std::move(rows));
}

// Fields and columns are kept; only the rows go, and the model reads as closed.
void GridModel::Close() {
  beginResetModel();
  rows_.clear();
  SetOpen(false);
  endResetModel();
  DataChanged();
}

std::string_view GridModel::TextView(int row, int fieldIndex) const {
  // A column whose field the data lacks arrives here as -1 and reads as empty text.
  if (row < 0 || row >= RowCount() || fieldIndex < 0) return {};
  return rows_.Cell(static_cast<size_t>(row), static_cast<size_t>(fieldIndex));
}

static QString ToQ(std::string_view s) { return StoredText(s.data(), static_cast<long long>(s.size())); }

QString GridModel::Text(int row, const QString& field) const { return ToQ(TextView(row, FieldIndex(field))); }

QString GridModel::CellText(int row, int col) const {
  if (col < 0 || col >= columnCount()) return {};
  // A column whose field is missing shows empty text.
  QString text = ToQ(TextView(row, columnField_[static_cast<size_t>(col)]));
  if (columns_[static_cast<size_t>(col)].twoDecimals) {
    // Rounded on the decimal text itself, not on a binary copy of it.
    common::DecimalSum v;
    // Text that does not parse as a number is shown as stored; "12.5" parses and shows as "12.50".
    if (v.Add(text.toStdString())) text = QString::fromStdString(v.Money());
  }
  return text;
}

// A negative from starts at row 0; the match compares the stored bytes exactly, without trimming
// or case folding.
int GridModel::FindRow(const QString& field, const QString& value, int from) const {
  const int f = FieldIndex(field);
  if (f < 0) return -1;
  const std::string v = value.toStdString();
  for (int r = std::max(from, 0); r < RowCount(); ++r)
    if (rows_.Cell(static_cast<size_t>(r), static_cast<size_t>(f)) == v) return r;
  return -1;
}

std::vector<std::string_view> GridModel::RowCells(int row) const {
  std::vector<std::string_view> cells(fields_.size());
  for (size_t f = 0; f < fields_.size(); ++f) cells[f] = rows_.Cell(static_cast<size_t>(row), f);
  return cells;
}

int GridModel::ReplaceRow(int row, const std::vector<std::pair<QString, QString>>& values) {
  if (row < 0 || row >= RowCount()) return 0;
  // The new texts must outlive the views into them until the row is packed again.
  std::vector<std::string> texts;
  texts.reserve(values.size());
  std::vector<std::string_view> cells = RowCells(row);
  // Pairs of field index and position in texts; when a field is given twice the later value wins,
  // yet both count in the return value.
  std::vector<std::pair<int, size_t>> set;
  for (const auto& [field, value] : values) {
    const int f = FieldIndex(field);
    if (f < 0) continue;
    texts.push_back(value.toStdString());
    set.emplace_back(f, texts.size() - 1);
  }
  for (const auto& [f, t] : set) cells[static_cast<size_t>(f)] = texts[t];
  // When no name matched, the row is left alone and no signal is sent.
  if (set.empty()) return 0;
  rows_.Replace(static_cast<size_t>(row), cells);
  // A model without columns has no cell to name as changed.
  if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  DataChanged();
  return static_cast<int>(set.size());
}

int GridModel::ReplaceRow(int row, SQLite::Statement& statement) {
  std::vector<std::pair<QString, QString>> values;
  const int n = statement.getColumnCount();
  values.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const SQLite::Column c = statement.getColumn(i);
    QString text;
    // REAL values are written as text through AppendNumberText, and NULL leaves the text empty.
    if (c.getType() == SQLITE_FLOAT) {
      std::string s;
      AppendNumberText(s, c.getDouble());
      text = QString::fromStdString(s);
    } else if (c.getType() != SQLITE_NULL) {
      const char* t = c.getText();
      text = StoredText(t, c.getBytes());
    }
    values.emplace_back(QString::fromUtf8(statement.getColumnName(i)), text);
  }
  return ReplaceRow(row, values);
}

bool GridModel::RemoveRow(int row) {
  if (row < 0 || row >= RowCount()) return false;
  beginRemoveRows({}, row, row);
  rows_.Erase(static_cast<size_t>(row));
  endRemoveRows();
  DataChanged();
  return true;
}

void GridModel::AppendRow(const std::vector<std::pair<QString, QString>>& values) {
  // Fields not named in values become empty cells, and names the data lacks are dropped.
  std::vector<std::string> texts(fields_.size());
  for (const auto& [field, value] : values) {
    const int f = FieldIndex(field);
    if (f >= 0) texts[static_cast<size_t>(f)] = value.toStdString();
  }
  std::vector<std::string_view> cells(texts.begin(), texts.end());
  const int row = RowCount();
  beginInsertRows({}, row, row);
  rows_.Append(cells);
  // Appending to a closed model opens it again.
  SetOpen(true);
  endInsertRows();
  DataChanged();
}

// Callers check col against the column count first; the cache slot is filled on first use.
const common::DecimalSum& GridModel::ExactSum(int col) const {
  auto& cached = sums_[static_cast<size_t>(col)];
  if (!cached) {
    const int f = columnField_[static_cast<size_t>(col)];
    common::DecimalSum s;
    // The exact values the rows add, rounded once when shown: a total does not depend
    // on how the rows are grouped, and a cell counts as SQLite's SUM counts it.
    if (f >= 0)
      for (size_t r = 0; r < rows_.size(); ++r) s.AddLeadingNumber(rows_.Cell(r, static_cast<size_t>(f)));
    cached = s;
  }
  return *cached;
}

double GridModel::Sum(int col) const {
  if (col < 0 || col >= columnCount()) return 0;
  return ExactSum(col).Value();
}

QString GridModel::FooterText(int col) const {
  if (col < 0 || col >= columnCount()) return {};
  const GridColumn& c = columns_[static_cast<size_t>(col)];
  // A column without a sum shows its fixed text, or nothing when it has none.
  if (!c.sum) return c.footer ? QString::fromUtf8(c.footer) : QString();
  const common::DecimalSum& s = ExactSum(col);
  return QString::fromStdString(c.sumPlain ? s.Text() : s.Money());
}

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return CellText(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Row headers count from 1.
  if (orientation == Qt::Vertical) return section + 1;  // record number
  if (section < 0 || section >= columnCount()) return {};
  return columns_[static_cast<size_t>(section)].caption;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
