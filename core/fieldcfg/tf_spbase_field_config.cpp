#include "core/fieldcfg/tf_spbase_field_config.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/data/db.h"
#include "prompt/prompt.h"
#include "core/data/tf_data.h"
#include "core/settings/tsysmain.h"
#include "core/helpers/u8.h"
#include "core/ui/context_scale.h"
#include "core/ui/dialog_button.h"
#include "prompt/slot_guard.h"

using namespace fieldcfg;

namespace {

constexpr int kFormWidth = 1097;
constexpr int kFormHeight = 733;
constexpr int kGridWidth = 530;
constexpr int kGridHeight = 598;
constexpr int kRowHeight = 40;
// Design widths of the shown columns; the hidden ones take none.
constexpr int kDesignWidths[kColCount] = {60, 150, 80, 60, 80, 0, 0};
// $E6F3FF
const QColor kHighlight(0xFF, 0xF3, 0xE6);

bool IsCheckColumn(int col) { return col == kColVisible || col == kColIsheji; }

Qt::CheckState CheckOf(const QString& text) {
  if (text == QLatin1String("1")) return Qt::Checked;
  if (text == QLatin1String("2")) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

QString TextOf(Qt::CheckState s) {
  switch (s) {
    case Qt::Checked:
      return QStringLiteral("1");
    case Qt::PartiallyChecked:
      return QStringLiteral("2");
    default:
      return QStringLiteral("0");
  }
}

// Paints the highlighted row (but not the selected or focused cell) on its colour,
// and the check boxes centred in their cells, sized to the text; a click anywhere in
// a check-box cell or the space key toggles it.
class FieldDelegate : public QStyledItemDelegate {
 public:
  explicit FieldDelegate(FieldGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() == grid_->HighlightedRow() &&
        !(option.state & (QStyle::State_Selected | QStyle::State_HasFocus)))
      p->fillRect(option.rect, kHighlight);
    if (!IsCheckColumn(index.column())) return QStyledItemDelegate::paint(p, option, index);

    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Qt::CheckState state = opt.checkState;
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    QStyle* style = grid_->style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, grid_);
    QStyleOptionViewItem box = option;
    box.rect = CheckRect(option);
    box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    box.state |= state == Qt::Checked            ? QStyle::State_On
                 : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                 : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, grid_);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (!IsCheckColumn(index.column())) return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled)) return false;
    bool toggle = false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        // The view does not move to a cell whose press the delegate takes: without
        // this, Space would then toggle the cell that was current before the click.
        if (grid_->currentIndex() != index) grid_->setCurrentIndex(index);
        return true;
      case QEvent::MouseButtonRelease:
        toggle = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                 option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        break;
      }
      default:
        return false;
    }
    if (!toggle) return false;
    const auto now = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    return model->setData(index, now == Qt::Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

 private:
  static QRect CheckRect(const QStyleOptionViewItem& option) {
    const int side = std::clamp(option.fontMetrics.height() * 2 / 3, 12, std::max(12, option.rect.height() - 4));
    return QRect(option.rect.center().x() - side / 2 + 1, option.rect.center().y() - side / 2 + 1, side, side);
  }

  FieldGrid* grid_;
};

}  // namespace

namespace fieldcfg {

FieldGrid::FieldGrid(bool withKucun, QWidget* parent) : QTableWidget(parent), withKucun_(withKucun) {
  const int cols = withKucun ? kColCount : kColKucun;
  setColumnCount(cols);
  const char* captions[kColCount] = {"字段", "标题名称", "是否显示", "列宽", "是否合计", "字段名", "库存设置"};
  QStringList labels;
  for (int c = 0; c < cols; ++c) labels << U(captions[c]);
  setHorizontalHeaderLabels(labels);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  // Captions stay on one line: a wrapped Chinese caption breaks in the middle of a word.
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setTextElideMode(Qt::ElideNone);
  for (int c = 0; c < cols; ++c) {
    if (kDesignWidths[c] > 0)
      setColumnWidth(c, kDesignWidths[c]);
    else
      setColumnHidden(c, true);
  }
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setItemDelegate(new FieldDelegate(this));
  connect(this, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int, int) { SetHighlightedRow(row); });
}

void FieldGrid::SetRows(const FieldGridRows& rows) {
  setRowCount(0);
  setRowCount(static_cast<int>(rows.size()));
  const int cols = columnCount();
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < cols; ++c) {
      auto* item = new QTableWidgetItem();
      const QString& text = rows[r][c];
      if (IsCheckColumn(c)) {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(CheckOf(text));
      } else {
        item->setText(text);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c == kColTitle || c == kColWidth) f |= Qt::ItemIsEditable;
        item->setFlags(f);
      }
      setItem(r, c, item);
    }
  }
}

FieldGridRows FieldGrid::Rows() const {
  FieldGridRows rows(rowCount());
  for (int r = 0; r < rowCount(); ++r) {
    for (int c = 0; c < columnCount(); ++c) {
      const QTableWidgetItem* it = item(r, c);
      if (!it) continue;
      rows[r][c] = IsCheckColumn(c) ? TextOf(it->checkState()) : it->text();
    }
  }
  return rows;
}

void FieldGrid::SetHighlightedRow(int row) {
  highlighted_ = row;
  viewport()->update();
}

void FieldGrid::CommitPendingEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* editor = indexWidget(currentIndex())) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

FieldGrid::ColumnNeeds FieldGrid::Needs() const {
  // What each column needs at the current font: its caption on one line, and for a
  // text column its longest text.
  const QFontMetrics body(font());
  const QFontMetrics head(horizontalHeader()->font());
  const int headPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 4;
  const int cellPad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
  ColumnNeeds n{std::vector<int>(columnCount(), 0), std::vector<int>(columnCount(), 0)};
  for (int c = 0; c < columnCount(); ++c) {
    if (isColumnHidden(c) || kDesignWidths[c] <= 0) continue;
    const QString text = horizontalHeaderItem(c) ? horizontalHeaderItem(c)->text() : QString();
    n.caption[c] = head.horizontalAdvance(text) + headPad;
    int w = n.caption[c];
    if (!IsCheckColumn(c))
      for (int r = 0; r < rowCount(); ++r)
        if (const QTableWidgetItem* it = item(r, c)) w = std::max(w, body.horizontalAdvance(it->text()) + cellPad);
    n.need[c] = w;
  }
  return n;
}

int FieldGrid::NeededWidth() const {
  const ColumnNeeds n = Needs();
  int w = 2 * frameWidth();
  for (int v : n.need) w += v;
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) w += verticalScrollBar()->sizeHint().width();
  return w;
}

void FieldGrid::SetBaseRowHeight(int height) {
  baseRowHeight_ = height;
  FitRows();
}

int FieldGrid::CutRowSliver(int row) const {
  const int avail = viewport()->height();
  if (row <= 0 || rowCount() * row <= avail) return 0;
  // The part of the next row in sight below the whole ones, less the margin above its
  // vertically centred text: what shows of that text.
  return std::max(0, avail % row - (row - QFontMetrics(font()).height()) / 2);
}

void FieldGrid::FitRows() {
  // A row holds its text with a margin at any text size. The row in sight below the
  // whole ones would show the top of its text cut off: the rows grow a little until
  // what shows of it is only the margin above the text.
  const int least = std::max(baseRowHeight_ > 0 ? baseRowHeight_ : kRowHeight, QFontMetrics(font()).height() + 8);
  int row = least;
  for (int r = least; r <= least * 3 / 2 && CutRowSliver(row) > 0; ++r)
    if (CutRowSliver(r) < CutRowSliver(row)) row = r;
  if (verticalHeader()->defaultSectionSize() != row) verticalHeader()->setDefaultSectionSize(row);
}

void FieldGrid::FitColumns() {
  // The room beside the vertical scroll bar, also while the bar is still to come: a
  // column fitted to the whole width would slide under the bar once it shows.
  const int rowsHeight = verticalHeader()->length() + horizontalHeader()->height();
  int avail = viewport()->width();
  if (!verticalScrollBar()->isVisibleTo(this) && rowsHeight > viewport()->height() &&
      verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
    avail -= verticalScrollBar()->sizeHint().width();
  if (avail <= 0) return;
  ColumnNeeds n = Needs();
  std::vector<int>& caption = n.caption;
  std::vector<int>& need = n.need;
  int design = 0;
  int needed = 0;
  int captions = 0;
  for (int c = 0; c < columnCount(); ++c) {
    if (need[c] <= 0) continue;
    needed += need[c];
    captions += caption[c];
    design += kDesignWidths[c];
  }
  if (design <= 0) return;
  if (needed > avail && captions < avail) {
    // Long texts give way before any caption does: the text columns shrink toward
    // their captions' width (their cells show the rest when edited), every column
    // stays in sight.
    const int over = needed - avail;
    const int slack = needed - captions;
    int taken = 0;
    for (int c = 0; c < columnCount(); ++c) {
      if (need[c] <= caption[c]) continue;
      const int cut = static_cast<int>((static_cast<long long>(need[c] - caption[c]) * over + slack - 1) / slack);
      need[c] -= cut;
      taken += cut;
    }
    needed -= taken;
  }
  // Room over what is needed is spread in the design proportions. With too little
  // room even for the captions none is cut or wrapped: the columns keep what their
  // captions need and the grid scrolls sideways.
  const int extra = std::max(avail - needed, 0);
  int used = 0;
  int last = -1;
  for (int c = 0; c < columnCount(); ++c) {
    if (need[c] <= 0) continue;
    const int w = need[c] + extra * kDesignWidths[c] / design;
    setColumnWidth(c, w);
    used += w;
    last = c;
  }
  // The rounding remainder goes to the last shown column so the grid is filled exactly.
  if (last >= 0 && used < avail) setColumnWidth(last, columnWidth(last) + avail - used);
  const QFontMetrics head(horizontalHeader()->font());
  horizontalHeader()->setMinimumHeight(head.height() + QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')));
  FitRows();
}

void FieldGrid::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  FitColumns();
}

}  // namespace fieldcfg

TF_spbase_field_config::TF_spbase_field_config(QWidget* parent, const WindowContext& ctx, const QString& module)
    : FormBase(parent), ctx_(ctx), module_(module) {
  FormCreate();
}

void TF_spbase_field_config::FormCreate() {
  setObjectName(QStringLiteral("TF_spbase_field_config"));
  setTitle(U("字段标题配置"));
  setMinimiseVisible(false);
  resize(kFormWidth, kFormHeight);

  QWidget* b = body();
  grid_f = new FieldGrid(false, b);
  grid_f->setObjectName(QStringLiteral("grid_f"));
  grid_f->setGeometry(12, 12, kGridWidth, kGridHeight);
  grid_s = new FieldGrid(true, b);
  grid_s->setObjectName(QStringLiteral("grid_s"));
  grid_s->setGeometry(555, 12, kGridWidth, kGridHeight);

  const int y = 624;
  const int h = 44;
  fmove_up = DialogButton(b, "fmove_up", U("上移"), QRect(12, y, 100, h));
  fmove_down = DialogButton(b, "fmove_down", U("下移"), QRect(122, y, 100, h));
  btn_move_up = DialogButton(b, "btn_move_up", U("上移"), QRect(555, y, 100, h));
  btn_move_down = DialogButton(b, "btn_move_down", U("下移"), QRect(665, y, 100, h));
  btn_reset = DialogButton(b, "btn_reset", U("重置"), QRect(775, y, 90, h));
  btn_reset->hide();
  btn_ok = DialogButton(b, "btn_ok", U("确定"), QRect(875, y, 100, h));
  btn_cancel = DialogButton(b, "btn_cancel", U("取消"), QRect(985, y, 100, h));
  // Enter ends a cell edit; no button is a default that would also close the dialog.

  connect(fmove_up, &QPushButton::clicked, this, &TF_spbase_field_config::fmove_upClick);
  connect(fmove_down, &QPushButton::clicked, this, &TF_spbase_field_config::fmove_downClick);
  connect(btn_move_up, &QPushButton::clicked, this, &TF_spbase_field_config::btn_move_upClick);
  connect(btn_move_down, &QPushButton::clicked, this, &TF_spbase_field_config::btn_move_downClick);
  connect(btn_reset, &QPushButton::clicked, this, &TF_spbase_field_config::btn_resetClick);
  connect(btn_ok, &QPushButton::clicked, this, &TF_spbase_field_config::btn_okClick);
  connect(btn_cancel, &QPushButton::clicked, this, &TF_spbase_field_config::btn_cancelClick);

  // What cannot be read is left out quietly: the grids show what there is.
  try {
    grid_s->SetRows(FieldRowsFromConfig(ctx_.settings.setjson, kLineKey, LineNamePrefix(), true));
  } catch (...) {
  }
  try {
    grid_f->SetRows(FieldRowsFromConfig(ctx_.settings.setjson, ModuleTitlesKey(module_), ModuleNamePrefix(), false));
  } catch (...) {
  }

  ScaleForm(this, ctx_);
  for (FieldGrid* g : {grid_f, grid_s}) g->SetBaseRowHeight(g->verticalHeader()->defaultSectionSize());
  const QScreen* screen = mainform ? mainform->screen() : this->screen();
  WidenToTexts(screen ? screen->availableGeometry().width() - 20 : width());
}

void TF_spbase_field_config::WidenToTexts(int room) {
  // At a large text size the grids of the design width would cut their texts: both
  // grow alike, as far as the room allows, and the window with them.
  const int need = std::max(grid_f->NeededWidth(), grid_s->NeededWidth());
  const int grow = std::min(need - grid_s->width(), (room - width()) / 2);
  if (grow > 0) {
    grid_f->resize(grid_f->width() + grow, grid_f->height());
    grid_s->setGeometry(grid_s->x() + grow, grid_s->y(), grid_s->width() + grow, grid_s->height());
    for (QPushButton* b : {btn_move_up, btn_move_down, btn_reset}) b->move(b->x() + grow, b->y());
    for (QPushButton* b : {btn_ok, btn_cancel}) b->move(b->x() + 2 * grow, b->y());
    setGeometry(x() - grow, y(), width() + 2 * grow, height());
  }
  grid_f->FitColumns();
  grid_s->FitColumns();
}

void TF_spbase_field_config::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  grid_f->FitColumns();
  grid_s->FitColumns();
  if (!event->spontaneous()) grid_s->setFocus();
}

void TF_spbase_field_config::MoveUp(FieldGrid* grid) {
  Guarded([grid] {
    grid->CommitPendingEdit();
    const int cur = grid->currentRow();
    FieldGridRows rows = grid->Rows();
    const int to = MoveRowUp(rows, cur);
    if (to == cur) return;
    const int col = grid->currentColumn();
    grid->SetRows(rows);
    grid->setCurrentCell(to, col < 0 ? kColTitle : col);
    grid->SetHighlightedRow(to);
  });
}

void TF_spbase_field_config::MoveDown(FieldGrid* grid) {
  Guarded([grid] {
    grid->CommitPendingEdit();
    const int cur = grid->currentRow();
    FieldGridRows rows = grid->Rows();
    const int to = MoveRowDown(rows, cur);
    if (to == cur) return;
    const int col = grid->currentColumn();
    grid->SetRows(rows);
    grid->setCurrentCell(to, col < 0 ? kColTitle : col);
    grid->SetHighlightedRow(to);
  });
}

void TF_spbase_field_config::btn_move_upClick() { MoveUp(grid_s); }
void TF_spbase_field_config::btn_move_downClick() { MoveDown(grid_s); }
void TF_spbase_field_config::fmove_upClick() { MoveUp(grid_f); }
void TF_spbase_field_config::fmove_downClick() { MoveDown(grid_f); }

void TF_spbase_field_config::btn_resetClick() {
  Guarded([] {
    if (prompt().Question(U("确定要重置为默认字段标题吗？"), U("确认重置"))) prompt().Message(U("已重置为默认设置"));
  });
}

void TF_spbase_field_config::btn_cancelClick() { done(QDialog::Rejected); }

void TF_spbase_field_config::btn_okClick() {
  Guarded([this] {
    grid_s->CommitPendingEdit();
    grid_f->CommitPendingEdit();
    if (ConfirmAndSaveFieldConfig(ctx_.db, ctx_.settings, module_, grid_s->Rows(), grid_f->Rows())) accept();
  });
}

bool ShowFieldConfigDialog(QWidget* owner, const WindowContext& ctx, const QString& module) {
  bool accepted = false;
  Guarded([&] {
    TF_spbase_field_config dlg(owner, ctx, module);
    accepted = dlg.exec() == QDialog::Accepted;
  });
  return accepted;
}

