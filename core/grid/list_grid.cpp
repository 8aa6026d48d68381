/*
 * Puts a read-only, whole-row QTableView over a GridModel, with a GridFooter strip under it that
 * paints the model's per-column sums. Pages feed data through SetRows, LoadFromStatement or Close;
 * each forwards to the model and then calls AfterReload, which refreshes the footer and moves to
 * the first row. Header signals keep the model's noted widths current and make the footer repaint
 * whenever columns are resized, moved or scrolled. A title click only restores the page's sort
 * marker and reports the field, because ordering is left to the page.
 */
#include "core/grid/list_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// The strip under the table with one cell per shown column, lined up with the
// columns as they are scrolled, resized and moved. Only sum columns carry text. A sum
// is never cut from its leading digits: a cell too narrow for it shows its tail after
// "…", and the whole figure is the cell's tooltip.
class GridFooter : public QWidget {
 public:
  // Room a cell's text leaves free: left and right padding plus the grid line.
  static constexpr int kPadding = 4 + 5 + 1;

  // One line of text plus ten pixels of vertical room.
  GridFooter(ListGrid* grid, QTableView* view) : QWidget(grid), grid_(grid), view_(view) {
    setFixedHeight(fontMetrics().height() + 10);
  }

  // Width a column needs to show its footer text whole.
  int NeededWidth(int col) const {
    // Empty text needs no width, so UpdateFooter never widens that column. For example, an advance
    // of 52.3 px needs 53 + 10 + 1 = 64 px.
    const QString text = grid_->FooterText(col);
    if (text.isEmpty()) return 0;
    // Rounded up from the exact advance, which eliding compares against.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + kPadding + 1;
  }

  // Room is the section width minus the padding, floored at 0. ElideLeft keeps the tail: an 80-px
  // column leaves 70 px, and a longer sum loses its leading digits behind "…".
  QString ShownText(int col) const {
    const QString text = grid_->FooterText(col);
    const int room = view_->horizontalHeader()->sectionSize(col) - kPadding;
    return fontMetrics().elidedText(text, Qt::ElideLeft, std::max(room, 0));
  }

  // view x plus viewport x gives the viewport's left edge in the grid; subtracting the footer's
  // own x puts it in footer coordinates, where the header's logical index can be looked up.
  int ColumnAt(int x) const {
    const QHeaderView* h = view_->horizontalHeader();
    return h->logicalIndexAt(x - (view_->x() + view_->viewport()->x() - this->x()));
  }

 protected:
  // Shows the whole sum under the mouse, or hides any tooltip over a column without one. Returning
  // true keeps the base class from handling the event again.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip) {
      const auto* help = static_cast<QHelpEvent*>(e);
      const QString text = grid_->FooterText(ColumnAt(help->pos().x()));
      if (text.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), text, this);
      return true;
    }
    return QWidget::event(e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xFF, 0xFF, 0xE1));  // the toolkit's info background
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawLine(0, 0, width(), 0);
    const QWidget* vp = view_->viewport();
    // The viewport's left edge in footer coordinates. The clip keeps cells out of the space beside
    // the vertical header and scroll bar.
    const int left = view_->x() + vp->x() - x();
    const int right = left + vp->width();
    p.setClipRect(QRect(left, 0, right - left, height()));
    const QHeaderView* h = view_->horizontalHeader();
    for (int col = 0; col < grid_->ColumnCount(); ++col) {
      if (h->isSectionHidden(col)) continue;
      // sectionViewportPosition already includes the horizontal scroll, so footer cells follow the
      // columns.
      const QRect cell(left + h->sectionViewportPosition(col), 0, h->sectionSize(col), height());
      if (cell.right() < left || cell.left() > right) continue;
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      p.drawLine(cell.right(), 1, cell.right(), height());
      const QString text = ShownText(col);
      if (text.isEmpty()) continue;
      p.setPen(Qt::black);
      // The 4 and 5 px insets are the padding counted in kPadding.
      p.drawText(cell.adjusted(4, 1, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
    }
  }

 private:
  ListGrid* grid_;
  QTableView* view_;
};

ListGrid::ListGrid(QWidget* parent) : QWidget(parent) {
  model_ = new GridModel(this);
  view_ = new QTableView(this);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSortingEnabled(false);
  view_->setWordWrap(false);
  // Uniform rows keep a 100,000-row list as fast as a short one.
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QHeaderView* h = view_->horizontalHeader();
  h->setSectionsMovable(true);  // titles are dragged to reorder the columns
  h->setSectionsClickable(true);
  h->setHighlightSections(false);
  h->setStretchLastSection(false);
  h->setSectionResizeMode(QHeaderView::Interactive);

  footer_ = new GridFooter(this, view_);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(view_, 1);
  box->addWidget(footer_);
  footer_->hide();

  // The model keeps each width as it changes, and ColumnWidth reads that width back for a hidden
  // column.
  connect(h, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    model_->NoteWidth(col, size);
    footer_->update();
  });
  // Moving a column, changing the header's geometry or scrolling sideways shifts the cells, so the
  // footer repaints.
  connect(h, &QHeaderView::sectionMoved, footer_, qOverload<>(&QWidget::update));
  connect(h, &QHeaderView::geometriesChanged, footer_, qOverload<>(&QWidget::update));
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
  // New sums can be wider than their columns; UpdateFooter widens those columns.
  connect(model_, &GridModel::SumsChanged, this, &ListGrid::UpdateFooter);
  connect(h, &QHeaderView::sectionClicked, this, [this](int col) {
    // The header flips its own marker on every click; the page decides the order.
    ApplySortMarker();
    if (col >= 0 && col < ColumnCount()) emit TitleClicked(model_->Column(col).field);
  });
  connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit RowDoubleClicked(index.row());
  });
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            emit CurrentRowChanged(current.isValid() ? current.row() : -1);
          });
  // Key presses in the table are reported through KeyPressed. eventFilter returns the base result,
  // so the table still handles them.
  view_->installEventFilter(this);
}

bool ListGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(event);
    emit KeyPressed(k->key(), k->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}

// The current key and row are read before the model changes. Afterwards the same key is selected
// when there is a key field, a key, and a row holding it. Otherwise the same row index is kept if
// it is still in range, else the first row. For example, row 7 of a list that now has 5 rows
// becomes row 0.
void ListGrid::SetColumns(std::vector<GridColumn> columns) {
  const QString key = CurrentKey();
  const int row = CurrentRow();
  model_->SetColumns(std::move(columns));
  ApplyColumns();
  ApplySortMarker();
  UpdateFooter();
  if (!(keyField_.isEmpty() || key.isEmpty()) && SelectKey(key)) return;
  SetCurrentRow(row >= 0 && row < RowCount() ? row : (RowCount() > 0 ? 0 : -1));
}

// The first loop moves each column back to the position of its logical index, undoing any drag. A
// width of 0 or less keeps the header's current size.
void ListGrid::ApplyColumns() {
  QHeaderView* h = view_->horizontalHeader();
  const auto& cols = model_->Columns();
  for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
    const int from = h->visualIndex(i);
    if (from != i) h->moveSection(from, i);
  }
  for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
    const GridColumn c = cols[static_cast<size_t>(i)];  // a copy: resizing writes the width back
    view_->setColumnHidden(i, false);
    if (c.width > 0) h->resizeSection(i, c.width);
    view_->setColumnHidden(i, !c.visible);
  }
}

int ListGrid::ColumnWidth(int col) const {
  if (col < 0 || col >= ColumnCount()) return 0;
  // A hidden column answers with the width the model noted for it.
  if (view_->isColumnHidden(col)) return model_->Column(col).width;
  return view_->horizontalHeader()->sectionSize(col);
}

void ListGrid::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= ColumnCount() || width <= 0) return;
  // The model notes the width before the header resizes; the sectionResized handler notes it
  // again.
  model_->NoteWidth(col, width);
  view_->horizontalHeader()->resizeSection(col, width);
}

void ListGrid::SetColumnVisible(int col, bool visible) {
  if (col < 0 || col >= ColumnCount()) return;
  model_->SetColumnVisible(col, visible);
  view_->setColumnHidden(col, !visible);
  footer_->update();
}

bool ListGrid::IsColumnVisible(int col) const {
  return col >= 0 && col < ColumnCount() && !view_->isColumnHidden(col);
}

int ListGrid::VisualIndex(int col) const { return view_->horizontalHeader()->visualIndex(col); }

void ListGrid::MoveColumn(int col, int visualIndex) {
  if (col < 0 || col >= ColumnCount()) return;
  // An out-of-range target is clamped: 99 with six columns moves to position 5.
  visualIndex = std::clamp(visualIndex, 0, ColumnCount() - 1);
  QHeaderView* h = view_->horizontalHeader();
  h->moveSection(h->visualIndex(col), visualIndex);
}

std::vector<int> ListGrid::ColumnsInOrder() const {
  const QHeaderView* h = view_->horizontalHeader();
  std::vector<int> out;
  out.reserve(static_cast<size_t>(ColumnCount()));
  // Maps each on-screen position to the column shown there.
  for (int v = 0; v < ColumnCount(); ++v) out.push_back(h->logicalIndex(v));
  return out;
}

std::vector<int> ListGrid::VisibleColumnsInOrder() const {
  std::vector<int> out = ColumnsInOrder();
  std::erase_if(out, [this](int col) { return view_->isColumnHidden(col); });
  return out;
}

QString ListGrid::Caption(int col) const {
  return col >= 0 && col < ColumnCount() ? model_->Column(col).caption : QString();
}

void ListGrid::SetCaption(int col, const QString& caption) { model_->SetCaption(col, caption); }

void ListGrid::SetRows(std::vector<std::string> fields, const std::vector<std::vector<std::string>>& rows) {
  model_->SetRows(std::move(fields), rows);
  AfterReload();
}

void ListGrid::SetRows(std::vector<std::string> fields, GridRows rows) {
  model_->SetRows(std::move(fields), std::move(rows));
  AfterReload();
}

void ListGrid::LoadFromStatement(SQLite::Statement& statement, size_t expectedRows) {
  model_->LoadFromStatement(statement, expectedRows);
  AfterReload();
}

void ListGrid::Close() {
  model_->Close();
  AfterReload();
}

// Every reload path ends here. An empty list reports -1 directly, because there is no row to
// select.
void ListGrid::AfterReload() {
  UpdateFooter();
  if (RowCount() > 0) {
    SetCurrentRow(0);
  } else {
    emit CurrentRowChanged(-1);
  }
}

bool ListGrid::RemoveRow(int row) {
  if (!model_->RemoveRow(row)) return false;
  // The grid stays at the same index, so the next row takes the removed one's place. Removing row
  // 4 of 5 leaves 4 rows, and the grid moves to row 3.
  SetCurrentRow(RowCount() == 0 ? -1 : std::min(row, RowCount() - 1));
  return true;
}

int ListGrid::CurrentRow() const {
  const QModelIndex i = view_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ListGrid::SetCurrentRow(int row) {
  QItemSelectionModel* sel = view_->selectionModel();
  // A row out of range, or a grid with no columns, clears the selection instead.
  if (row < 0 || row >= RowCount() || ColumnCount() == 0) {
    sel->clear();
    return;
  }
  const std::vector<int> shown = VisibleColumnsInOrder();
  // The current cell goes in the leftmost shown column, and in column 0 when every column is
  // hidden.
  const int col = shown.empty() ? 0 : shown.front();
  const QModelIndex idx = model_->index(row, col);
  sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view_->scrollTo(idx);
}

QString ListGrid::CurrentKey() const {
  const int row = CurrentRow();
  // Empty when there is no current row or no key field.
  return row < 0 || keyField_.isEmpty() ? QString() : Text(row, keyField_);
}

bool ListGrid::SelectKey(const QString& key) {
  if (keyField_.isEmpty()) return false;
  const int row = FindRow(keyField_, key);
  if (row < 0) return false;
  SetCurrentRow(row);
  return true;
}

void ListGrid::SetSortMarker(const QString& field, Qt::SortOrder order) {
  sortField_ = field;
  sortOrder_ = order;
  ApplySortMarker();
}

void ListGrid::ApplySortMarker() {
  QHeaderView* h = view_->horizontalHeader();
  // An empty or unknown field gives -1, which hides the indicator.
  const int col = sortField_.isEmpty() ? -1 : ColumnOfField(sortField_);
  h->setSortIndicatorShown(col >= 0);
  // Qt's header draws its ascending arrow pointing down; the grid's marker points up
  // for ascending, so Qt gets the other order.
  h->setSortIndicator(col, sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool ListGrid::FooterShown() const { return model_->HasSums(); }

void ListGrid::UpdateFooter() {
  footer_->setVisible(model_->HasSums());
  // New sums may be wider than their columns: those columns grow to show them whole.
  QHeaderView* h = view_->horizontalHeader();
  // Only shown sum columns are checked, and a column is only ever widened, never narrowed.
  for (int col = 0; col < ColumnCount(); ++col) {
    if (!model_->Column(col).sum || view_->isColumnHidden(col)) continue;
    const int need = footer_->NeededWidth(col);
    if (h->sectionSize(col) < need) h->resizeSection(col, need);
  }
  footer_->update();
}

QString ListGrid::FooterShownText(int col) const {
  // Out-of-range columns read as empty text.
  return col >= 0 && col < ColumnCount() ? footer_->ShownText(col) : QString();
}

QWidget* ListGrid::Footer() const { return footer_; }
