/*
 * A modal editor for one bill of the inbound ("rk") or outbound side: header edits laid out from
 * the settings, a grid of lines, and a bar of buttons for saving, printing and configuring. The
 * grid's BillLinesModel works directly on the document's own line set, BillLineDelegate draws the
 * product button in the product column and turns Enter into a queued signal, and BillGrid appends
 * a blank line when Tab or Down runs off the last line. The constructor builds the widgets, lays
 * out the header and defines the columns; the first show then fills a new bill or loads a stored
 * one and marks that state unchanged. Saving goes ValidateBill, then StoreBill, then the
 * document's Save, asking before an overwrite when the save reports a conflict. The print-template
 * designer reaches the database through a file-level target that is set only while its call runs.
 */
#include "bills/editor/bill_editor.h"

#include <QApplication>
#include <QColor>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/screen_fit.h"
#include "bills/editor/editor_windows.h"
#include "bills/numbers/order_number.h"
#include "common/datefmt.h"
#include "common/number_text.h"
#include "core/data/db.h"
#include "core/login/click_label.h"
#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"

namespace bills {

namespace {

// Every catch in the editor shows its failure through this, so an exception reads as the database
// layer phrases it.
QString ErrorText(const std::exception& e) { return DbErrorText(e); }

// The cell "editor" of a line: plain text, as long as the line's text fields allow.
class LineEditor : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
};

// Builds one blue button for the bottom bar; each caller picks the width (110 to 150 here), and
// the height is 44 as built, before the form is scaled.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int width) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setProperty("tarvexStyledButton", true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(width, 44);
  // None of the bar's buttons is the window's default: Enter in a header field would
  // otherwise press the first of them (字段配置) unseen.
  b->setAutoDefault(false);
  b->setStyleSheet(QStringLiteral(
      "QPushButton { color: white; background: #1e6fd9; border: none; border-radius: 4px; padding: 0 8px; }"
      "QPushButton:hover { background: #3b82e6; }"
      "QPushButton:disabled { background: #b8c4d6; }"));
  return b;
}

}  // namespace

// ---- ButtonEdit ---------------------------------------------------------------------

ButtonEdit::ButtonEdit(QWidget* parent) : QWidget(parent) {
  // A line edit with a "…" tool button on its right, with no margins or spacing between them, so
  // the pair reads as one field.
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  edit_ = new QLineEdit(this);
  button_ = new QToolButton(this);
  button_->setText(QStringLiteral("…"));
  button_->setCursor(Qt::PointingHandCursor);
  // The button never takes focus, so Tab moves between text fields and a click leaves the caret
  // where it was.
  button_->setFocusPolicy(Qt::NoFocus);
  l->addWidget(edit_, 1);
  l->addWidget(button_);
  // setFocus on this widget, as FormShow and ValidateBill do for f_number and f_com, puts the
  // caret in the inner edit.
  setFocusProxy(edit_);
  // The inner parts follow this widget's size; the scaler leaves them to the layout.
  setProperty("tarvexScaleChildren", false);
  // The inner click is passed on as this widget's buttonClicked, which the editor connects to its
  // own slots.
  connect(button_, &QToolButton::clicked, this, &ButtonEdit::buttonClicked);
}

QString ButtonEdit::text() const { return edit_->text(); }
void ButtonEdit::setText(const QString& t) { edit_->setText(t); }

// ---- BillLinesModel -----------------------------------------------------------------

void BillLinesModel::Define(const TFieldConfigArray& stitles) {
  // The reset wraps the change because the columns themselves change, and no view may read
  // fieldOf_ while it is being rebuilt.
  beginResetModel();
  lines_.Redefine(stitles);
  cols_ = stitles;
  fieldOf_.clear();
  // fieldOf_ maps each grid column to the line set's index for that field; data and setData look
  // fields up only through it, so it has to be rebuilt whenever the columns change.
  for (const auto& c : cols_) fieldOf_.push_back(lines_.FieldIndex(c.name));
  endResetModel();
}

// A linear search by field name that returns -1 when the column is absent; callers either test for
// that or clamp it with max(0, …).
int BillLinesModel::ColumnOf(const QString& field) const {
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i].name == field) return static_cast<int>(i);
  return -1;
}

void BillLinesModel::AppendBlanks(int count) {
  // Returns early because an insert with last before first is not a valid range. For example, with
  // 3 lines and a count of 2, the new rows are 3 and 4.
  if (count <= 0) return;
  const int first = lines_.Count();
  beginInsertRows({}, first, first + count - 1);
  lines_.AppendBlanks(count);
  endInsertRows();
}

int BillLinesModel::AppendBlank() {
  // The new line's row is the old count, read before the append so that the insert announcement
  // names it.
  const int row = lines_.Count();
  beginInsertRows({}, row, row);
  lines_.AppendBlank();
  endInsertRows();
  return row;
}

void BillLinesModel::RemoveLine(int row) {
  // Out-of-range rows are ignored, so the -1 that CurrentRow gives for an empty set removes
  // nothing.
  if (row < 0 || row >= lines_.Count()) return;
  beginRemoveRows({}, row, row);
  lines_.Remove(row);
  endRemoveRows();
}

void BillLinesModel::ReplaceLines(const std::function<void(BillLines&)>& change) {
  beginResetModel();
  // The reset is ended even when the change throws, so views are never left inside an open reset;
  // LoadBill catches what is rethrown here.
  try {
    change(lines_);
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

bool BillLinesModel::ChangeLine(int row, const std::function<bool(BillLines&, int)>& change) {
  // dataChanged is emitted only when the change reports that it did something; an out-of-range row
  // or a false result leaves the views alone and returns false.
  if (row < 0 || row >= lines_.Count() || !change(lines_, row)) return false;
  RowChanged(row);
  return true;
}

void BillLinesModel::RowChanged(int row) {
  // Without columns, columnCount() - 1 would be -1 and the index range invalid, so nothing is
  // emitted.
  if (row < 0 || row >= rowCount() || cols_.empty()) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The model is flat: only the invisible root has rows, one per line.
int BillLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : lines_.Count(); }
int BillLinesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cols_.size());
}

QVariant BillLinesModel::data(const QModelIndex& index, int role) const {
  // The mark for an unreadable stored figure is checked first, so on such a cell it also wins over
  // the product column's tooltip.
  if (index.isValid() && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::ToolTipRole) &&
      lines_.IsUnreadableNumber(index.row(), fieldOf_[index.column()])) {
    // A stored figure the grammar cannot read stands out until it is corrected.
    if (role == Qt::BackgroundRole) return QColor(0xFF, 0xD6, 0xD6);
    if (role == Qt::ForegroundRole) return QColor(0xB0, 0x00, 0x00);
    return NotANumberMessage(index.row(), cols_[index.column()].title,
                             lines_.Value(index.row(), fieldOf_[index.column()]));
  }
  // The product column's tooltip names what its "…" button does.
  if (index.isValid() && role == Qt::ToolTipRole && cols_[index.column()].name == kSpName)
    return QStringLiteral("选择商品");
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  return lines_.Value(index.row(), fieldOf_[index.column()]);
}

QVariant BillLinesModel::headerData(int section, Qt::Orientation o, int role) const {
  // Only the display role has a header. Vertical sections are numbered from 1 (section 0 shows 1),
  // although the grid hides that header.
  if (role != Qt::DisplayRole) return {};
  if (o == Qt::Horizontal) return section >= 0 && section < columnCount() ? QVariant(cols_[section].title) : QVariant();
  return section + 1;
}

bool BillLinesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int row = index.row();
  // Post decides through the line set whether the typed text is taken; the three results are
  // handled in turn below.
  switch (lines_.Post(row, fieldOf_[index.column()], value.toString())) {
    case BillLines::Posted::Refused:
      // Only a refused figure is reported, which leads to a queued message; refused text in
      // another field simply leaves the cell as it was.
      if (IsNumberField(cols_[index.column()].name)) emit figureRefused(row, index.column(), value.toString());
      return false;
    case BillLines::Posted::Unchanged:
      return true;  // a cell closed as it was opened leaves its line alone
    case BillLines::Posted::Changed:
      break;
  }
  // A real change repaints the whole line, since amount cells may have moved with it, and
  // linePosted makes the editor recompute the total.
  RowChanged(row);
  emit linePosted(row);
  return true;
}

Qt::ItemFlags BillLinesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell can be selected and edited; no column is read-only here.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// ---- BillLineDelegate ---------------------------------------------------------------

BillLineDelegate::BillLineDelegate(QTableView* view, int productColumn)
    : QStyledItemDelegate(view), view_(view), productColumn_(productColumn) {}

QRect BillLineDelegate::ButtonRect(const QRect& cell) const {
  // The rightmost kButtonWidth pixels of the cell. A cell whose right edge is at 199 gets a button
  // starting at 200 − kButtonWidth and ending at 199.
  return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

void BillLineDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
  // The whole current line is tinted with the palette's tooltip colour and every other line is
  // white, rather than showing the current cell's selection.
  const bool current = view_->currentIndex().isValid() && view_->currentIndex().row() == index.row();
  p->fillRect(opt.rect, current ? view_->palette().color(QPalette::ToolTipBase) : QColor(Qt::white));
  QStyleOptionViewItem o(opt);
  o.state &= ~QStyle::State_Selected;  // the line colours above say which line is current
  o.state &= ~QStyle::State_HasFocus;
  // In the product column the text is narrowed, so it never runs under the button drawn next.
  if (index.column() == productColumn_) o.rect.setRight(o.rect.right() - kButtonWidth);
  QStyledItemDelegate::paint(p, o, index);
  if (index.column() == productColumn_) {
    QStyleOptionButton b;
    b.rect = ButtonRect(opt.rect);
    b.text = QStringLiteral("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    view_->style()->drawControl(QStyle::CE_PushButton, &b, p, view_);
  }
}

// Every column uses the same frameless plain-text editor, capped at kLineTextSize characters; the
// model's Post decides what is taken.
QWidget* BillLineDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* e = new LineEditor(parent);
  e->setMaxLength(kLineTextSize);
  e->setFrame(false);
  return e;
}

void BillLineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt,
                                            const QModelIndex& index) const {
  QRect r = opt.rect;
  // The open editor also leaves the product button uncovered, so it stays clickable while a
  // product name is being typed.
  if (index.column() == productColumn_) r.setRight(r.right() - kButtonWidth);
  editor->setGeometry(r);
}

bool BillLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& opt,
                                   const QModelIndex& index) {
  // Both press and release on the button are swallowed (true is returned), so a press neither
  // selects the cell nor opens its editor.
  if (index.column() == productColumn_ &&
      (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && ButtonRect(opt.rect).contains(me->position().toPoint())) {
      if (event->type() == QEvent::MouseButtonRelease) {
        const int row = index.row();
        // Only the release reports the click, and the report is queued, so the slot opens its
        // picker after the view has finished with the mouse event.
        QMetaObject::invokeMethod(this, [this, row] { emit productButtonClicked(row); }, Qt::QueuedConnection);
      }
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(event, model, opt, index);
}

bool BillLineDelegate::eventFilter(QObject* editor, QEvent* event) {
  // Only Enter and Return are handled here; every other key goes to the base filter unchanged.
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
      // The cell is read before the base filter commits and closes the editor, so the queued
      // signal names the cell the user pressed Enter in.
      const QModelIndex at = view_->currentIndex();
      const bool handled = QStyledItemDelegate::eventFilter(editor, event);  // commits and closes
      if (at.isValid()) {
        const int row = at.row(), col = at.column();
        // Queued, so OnEnter runs after the typed text has reached the model.
        QMetaObject::invokeMethod(this, [this, row, col] { emit enterPressed(row, col); }, Qt::QueuedConnection);
      }
      return handled;
    }
  }
  return QStyledItemDelegate::eventFilter(editor, event);
}

// ---- BillGrid -----------------------------------------------------------------------

void BillGrid::CommitEdit() {
  // Outside an open cell editor there is nothing to commit. Callers commit first so that text
  // still being typed counts before the lines are read or redefined.
  if (state() != QAbstractItemView::EditingState) return;
  if (QWidget* w = indexWidget(currentIndex())) {
    commitData(w);
    closeEditor(w, QAbstractItemDelegate::NoHint);
  }
}

void BillGrid::CancelEdit() {
  if (state() != QAbstractItemView::EditingState) return;
  // RevertModelCache throws away the typed text, and the line keeps its stored value.
  if (QWidget* w = indexWidget(currentIndex())) closeEditor(w, QAbstractItemDelegate::RevertModelCache);
}

bool BillGrid::HasPendingEdit() const {
  // An open editor counts as a pending edit only when its text differs from the cell's value, so
  // merely clicking into a cell changes nothing.
  if (state() != QAbstractItemView::EditingState) return false;
  const auto* editor = qobject_cast<const QLineEdit*>(indexWidget(currentIndex()));
  return editor && editor->text() != currentIndex().data(Qt::EditRole).toString();
}

QModelIndex BillGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  const QModelIndex at = currentIndex();
  auto* lines = qobject_cast<BillLinesModel*>(model());
  // Only a move made from the last line can run off the grid; every other move is left to the
  // view.
  if (!lines || !at.isValid() || at.row() != lines->rowCount() - 1) return next;
  // The view wraps Tab round to the first line and keeps Down on the last: either way
  // the next values typed would land on a line that is already there.
  const bool tabbedOff = action == MoveNext && next.isValid() &&
                         (next.row() < at.row() || (next.row() == at.row() && next.column() <= at.column()));
  // Down on the last line always appends another blank line and keeps the current column.
  const bool downOff = action == MoveDown;
  if (!tabbedOff && !downOff) return next;
  const int row = lines->AppendBlank();
  return lines->index(row, tabbedOff ? next.column() : at.column());
}

void BillGrid::keyPressEvent(QKeyEvent* e) {
  // Outside cell editing, Enter reports the current cell and is accepted, so the form's own Enter
  // handling never sees it; while a cell is being edited, the delegate's filter takes it instead.
  if ((e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) && state() != QAbstractItemView::EditingState) {
    if (currentIndex().isValid()) emit enterPressed(currentIndex().row(), currentIndex().column());
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}

void BillGrid::focusInEvent(QFocusEvent* e) {
  QTableView::focusInEvent(e);
  // The editor turns its total on the first time this fires.
  emit entered();
}

void BillGrid::focusOutEvent(QFocusEvent* e) {
  QTableView::focusOutEvent(e);
  // Focus going to the cell editor is still inside the grid.
  QWidget* now = QApplication::focusWidget();
  // Focus that moved into the grid's own cell editor does not count as leaving.
  if (now && isAncestorOf(now)) return;
  emit left();
}

// ---- Tf_billedit --------------------------------------------------------------------

Tf_billedit::Tf_billedit(const WindowContext& ctx, const BillSide& side, QWidget* parent)
    : FormBase(parent), ctx_(ctx), doc_(side) {
  // Any side code other than "rk" gets the outbound object name.
  setObjectName(side.code == QLatin1String("rk") ? QStringLiteral("Tf_rkdan") : QStringLiteral("Tf_ckdan"));
  Build();
  // Scaling comes before the header layout, which works from width().
  ScaleForm(this, ContextScale(ctx_), parent ? parent->window() : nullptr);
  EditMode = 0;
  EditKey.clear();
  // Every header field starts empty; for f_date this shows today and keeps no stored text.
  for (const QString& n : HeaderControlNames()) SetHeaderText(n, QString());
  BuildHeaderLayout();
  BuildDetailGrid();

  connect(f_number, &ButtonEdit::buttonClicked, this, &Tf_billedit::f_numberButtonClick);
  connect(f_com, &ButtonEdit::buttonClicked, this, &Tf_billedit::f_comButtonClick);
  connect(Label1, &ClickLabel::clicked, this, &Tf_billedit::Label1Click);
  connect(Label2, &ClickLabel::clicked, this, &Tf_billedit::Label2Click);
  connect(btnSet, &QPushButton::clicked, this, &Tf_billedit::btnSetClick);
  connect(btnMobDes, &QPushButton::clicked, this, &Tf_billedit::btnMobDesClick);
  connect(btnSave, &QPushButton::clicked, this, &Tf_billedit::btnSaveClick);
  connect(btnSavePrint, &QPushButton::clicked, this, &Tf_billedit::btnSavePrintClick);
  connect(btnCancel, &QPushButton::clicked, this, &Tf_billedit::btnCancelClick);
  connect(btnSelectProduct, &QPushButton::clicked, this, &Tf_billedit::btnSelectProductClick);
  // UpdateTotal acts only once the total is on, so this is inert while a hidden price column has
  // turned the total off.
  connect(model, &BillLinesModel::linePosted, this, [this](int) { UpdateTotal(); });
  connect(model, &BillLinesModel::figureRefused, this, [this](int row, int column, const QString& typed) {
    // The message and cell are held in members rather than captured, so ValidateBill can also see
    // a refusal that has not yet been told.
    refusal_ = NotANumberMessage(row, model->Columns()[static_cast<size_t>(column)].title, typed);
    refusedAt_ = model->index(row, column);
    // Told once the cell editor has closed: a message box opened while the grid hands
    // the cell over would take the focus from the cell in the middle of it.
    QMetaObject::invokeMethod(this, &Tf_billedit::TellRefusal, Qt::QueuedConnection);
  });
  connect(f_money, &QLineEdit::textChanged, this, [this](const QString& text) {
    // setText clears isModified, so only values the editor set itself are remembered; MoneyEdited
    // restores that value when typed text cannot be read.
    if (!f_money->isModified()) moneyAccepted_ = text;  // set by the editor, not typed
  });
  // editingFinished fires on Enter or on losing focus, and MoneyEdited checks only text the user
  // typed.
  connect(f_money, &QLineEdit::editingFinished, this, &Tf_billedit::MoneyEdited);
  connect(delegate, &BillLineDelegate::productButtonClicked, this, &Tf_billedit::OnProductButton);
  connect(delegate, &BillLineDelegate::enterPressed, this, &Tf_billedit::OnEnter);
  connect(gridDetail, &BillGrid::enterPressed, this, &Tf_billedit::OnEnter);
  connect(gridDetail, &BillGrid::entered, this, [this] {
    // The first time the grid is entered, a total turned off by a hidden price column comes on and
    // is recomputed.
    if (!totalOn_) {
      totalOn_ = true;
      UpdateTotal();
    }
  });
  connect(gridDetail, &BillGrid::left, this, [this] {
    try {
      // Text still open in a cell is posted when focus leaves the grid, so header code and buttons
      // see it.
      gridDetail->CommitEdit();
    } catch (...) {
      // leaving the grid never stops the user
    }
  });
  connect(gridDetail->selectionModel(), &QItemSelectionModel::currentRowChanged, gridDetail->viewport(),
          [this] { gridDetail->viewport()->update(); });
  // EditState provides the snapshot of the editor that counts as its edits.
  TrackEdits([this] { return EditState(); });
}

Tf_billedit::~Tf_billedit() {
  // The grid and its model go first: they work on the line set, which ends with this
  // object, and a cell editor still open would hand its text over while the window hides.
  gridDetail->CancelEdit();
  delete gridDetail;
  gridDetail = nullptr;
  // The model and the delegate were children of the grid and were deleted with it; clearing the
  // pointers keeps later code from reaching them.
  model = nullptr;
  delegate = nullptr;
}

void Tf_billedit::Build() {
  const BillSide& side = doc_.Side();
  setTitle(side.caption);
  // This is the size before ScaleForm, which the constructor calls right after Build.
  resize(1240, 765);

  auto* lay = new QVBoxLayout(body());
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  body()->setProperty(screenfit::kReflows, true);  // the lines take the room the screen leaves

  pnlHeader = new QWidget(body());
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  // The header panel keeps 120 px until BuildHeaderLayout sets the height its layout needs.
  pnlHeader->setFixedHeight(120);
  lay->addWidget(pnlHeader);

  auto addLabel = [&](const QString& name, const QString& caption) {
    auto* l = new QLabel(caption, pnlHeader);
    l->setObjectName(QStringLiteral("lbl_") + name);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels stay hidden until BuildHeaderLayout shows those its layout places.
    l->hide();
    labels[name] = l;
  };
  // The partner caption depends on the side: the inbound side names the supplier, the outbound
  // side the customer.
  const QString partner = side.code == QLatin1String("rk") ? QStringLiteral("供应商") : QStringLiteral("客户名称");
  for (const QString& name : HeaderControlNames()) {
    // Extra text fields are captioned "字段" followed by what comes after "f_txt", so f_txt3 becomes
    // 字段3.
    QString caption = name == QLatin1String("f_number") ? QStringLiteral("单号")
                      : name == QLatin1String("f_com")  ? partner
                      : name == QLatin1String("f_date") ? QStringLiteral("日期")
                      : name == QLatin1String("f_money")
                          ? QStringLiteral("金额")
                          : QStringLiteral("字段") + name.mid(5);
    addLabel(name, caption);
    QWidget* edit = nullptr;
    if (name == QLatin1String("f_number")) {
      f_number = new ButtonEdit(pnlHeader);
      f_number->button()->setToolTip(QStringLiteral("单号规则"));
      edit = f_number;
    } else if (name == QLatin1String("f_com")) {
      f_com = new ButtonEdit(pnlHeader);
      // The tooltip drops the caption's last two characters, so 客户名称 gives 选择客户.
      f_com->button()->setToolTip(QStringLiteral("选择") + partner.left(partner.size() - 2));
      edit = f_com;
    } else if (name == QLatin1String("f_date")) {
      f_date = new QDateEdit(pnlHeader);
      f_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      f_date->setCalendarPopup(true);
      // Once the user picks a date, the kept stored text is dropped and HeaderText returns the
      // picked date.
      connect(f_date, &QDateEdit::dateChanged, f_date, [this] { f_date->setProperty("storedText", QVariant()); });
      edit = f_date;
    } else if (name == QLatin1String("f_money")) {
      f_money = new QLineEdit(pnlHeader);
      edit = f_money;
    } else {
      auto* e = new QLineEdit(pnlHeader);
      f_txt[name] = e;
      edit = e;
    }
    edit->setObjectName(name);
    // The height of 34 set here is the edit height that BuildHeaderLayout later reads back from
    // e->height().
    edit->setGeometry(0, 0, 200, 34);
    edit->hide();
  }

  gridDetail = new BillGrid(body());
  gridDetail->setObjectName(QStringLiteral("gridDetail"));
  // The model works on doc_.lines itself, so the grid, the totals and the save all see one line
  // set.
  model = new BillLinesModel(doc_.lines, gridDetail);
  gridDetail->setModel(model);
  // There is no product column until BuildDetailGrid finds one.
  delegate = new BillLineDelegate(gridDetail, -1);
  gridDetail->setItemDelegate(delegate);
  // Any trigger, typing included, opens the cell editor.
  gridDetail->setEditTriggers(QAbstractItemView::AllEditTriggers);
  gridDetail->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab moves from cell to cell, and BillGrid::moveCursor appends a line when Tab runs off the
  // last one.
  gridDetail->setTabKeyNavigation(true);
  gridDetail->verticalHeader()->setVisible(false);
  gridDetail->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  gridDetail->verticalHeader()->setDefaultSectionSize(34);
  lay->addWidget(gridDetail, 1);

  auto* bar = new QWidget(body());
  bar->setObjectName(QStringLiteral("pnlBottom"));
  bar->setFixedHeight(64);
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(20, 10, 20, 10);
  bl->setSpacing(12);
  Label1 = new ClickLabel(QStringLiteral("添加空白行"), bar);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new ClickLabel(QStringLiteral("删除选中行"), bar);
  Label2->setObjectName(QStringLiteral("Label2"));
  for (ClickLabel* l : {Label1, Label2}) {
    l->setStyleSheet(QStringLiteral("color: #1e6fd9; text-decoration: underline;"));
    // Whether the links show a hand cursor is a property of the side.
    l->setCursor(side.handCursorOnLinks ? Qt::PointingHandCursor : Qt::ArrowCursor);
    bl->addWidget(l);
  }
  bl->addStretch(1);
  btnSet = MakeButton(bar, "btnSet", QStringLiteral("字段配置"), 130);
  btnMobDes = MakeButton(bar, "btnMobDes", QStringLiteral("打印模板"), 130);
  btnSavePrint = MakeButton(bar, "btnSavePrint", QStringLiteral("保存并打印"), 150);
  btnSave = MakeButton(bar, "btnSave", QStringLiteral("保存"), 110);
  for (QPushButton* b : {btnSet, btnMobDes, btnSavePrint, btnSave}) bl->addWidget(b);
  btnCancel = MakeButton(bar, "btnCancel", QStringLiteral("取消"), 110);
  btnSelectProduct = MakeButton(bar, "btnSelectProduct", QStringLiteral("选择商品"), 130);
  // These two buttons are built and connected but start hidden.
  btnCancel->hide();
  btnSelectProduct->hide();
  lay->addWidget(bar);
}

TFieldConfigArray Tf_billedit::LineTitles() const {
  // The line columns come from the settings' "stitles" configuration; their order is the grid's
  // column order.
  return ReadFieldConfig(ctx_.settings.setjson, "stitles");
}

QString Tf_billedit::ColumnCaption(const QString& field) const {
  const int c = model->ColumnOf(field);
  // A field without a column is named by its field name.
  return c >= 0 ? model->Columns()[static_cast<size_t>(c)].title : field;
}

void Tf_billedit::TellRefusal() {
  // Nothing is done when no refusal is pending, so a queued call that ValidateBill has already
  // answered does nothing.
  if (refusal_.isEmpty()) return;
  const QString message = refusal_;
  const QPersistentModelIndex at = refusedAt_;
  // The refusal is cleared before the message box opens, so a later queued call or ValidateBill
  // finds nothing pending.
  refusal_.clear();
  refusedAt_ = QPersistentModelIndex();
  prompt().Message(message);
  // The persistent index no longer points anywhere if its line was removed in the meantime; then
  // the focus stays where it is.
  if (at.isValid() && gridDetail) {
    gridDetail->setFocus();
    gridDetail->setCurrentIndex(at);
  }
}

void Tf_billedit::MoneyEdited() {
  // Only text the user typed is checked; a total set by UpdateTotal passes untouched.
  if (!f_money->isModified()) return;
  const QString typed = f_money->text();
  const QString plain = PlainNumberText(typed).trimmed();
  // Empty text is accepted as it is. Text the grammar cannot read, such as "abc", brings back the
  // last value the editor set, and the message is queued so that it opens after the edit has
  // finished.
  if (!plain.isEmpty() && !ReadNumber(plain)) {
    f_money->setText(moneyAccepted_);
    const QString caption = labels[QStringLiteral("f_money")]->text();
    QMetaObject::invokeMethod(
        this,
        [caption, typed] {
          prompt().Message(QStringLiteral("“") + caption + QStringLiteral("”不是有效的数字，输入为“") + typed +
                           QStringLiteral("”"));
        },
        Qt::QueuedConnection);
    return;
  }
  // Readable text is stored as the grammar reads it, so a total typed in full-width figures is
  // kept in plain ones.
  f_money->setText(plain);  // as the grammar reads it, full-width figures plain
}

QStringList Tf_billedit::EditState() const {
  QStringList state;
  // Header texts come first, in HeaderControlNames order.
  for (const QString& n : HeaderControlNames()) state << HeaderText(n);
  // Blank lines come and go with moving on and "添加空白行"; they hold nothing to lose.
  const BillLines& lines = doc_.lines;
  // s_id is skipped, so a line whose only value is its id still counts as blank and drops out of
  // the state.
  const int sid = lines.FieldIndex(QStringLiteral("s_id"));
  for (int r = 0; r < lines.Count(); ++r) {
    QStringList line;
    bool blank = true;
    for (int f = 0; f < lines.Fields().size(); ++f) {
      if (f == sid) continue;
      line << lines.Value(r, f);
      blank = blank && line.back().isEmpty();
    }
    // A line's values are joined with the unit separator (0x1F), so two different lines cannot
    // give the same text by accident.
    if (!blank) state << line.join(QChar(0x1F));
  }
  // An open cell whose text differs from its value counts as an edit, even though it has not been
  // posted yet.
  if (gridDetail && gridDetail->HasPendingEdit()) state << QStringLiteral("(a cell being typed)");
  return state;
}

TFieldConfigArray Tf_billedit::HeaderTitles() const {
  return ReadFieldConfig(ctx_.settings.setjson, doc_.Side().titlesKey, QStringLiteral("f_txt"));
}

QWidget* Tf_billedit::HeaderEdit(const QString& name) const {
  // Returns null for a name that is neither one of the four fixed fields nor a built extra field.
  if (name == QLatin1String("f_number")) return f_number;
  if (name == QLatin1String("f_com")) return f_com;
  if (name == QLatin1String("f_date")) return f_date;
  if (name == QLatin1String("f_money")) return f_money;
  auto it = f_txt.find(name);
  return it == f_txt.end() ? nullptr : it->second;
}

QString Tf_billedit::HeaderText(const QString& name) const {
  if (name == QLatin1String("f_number")) return f_number->text();
  if (name == QLatin1String("f_com")) return f_com->text();
  if (name == QLatin1String("f_date")) {
    // A stored date the date edit cannot show is kept as it was until the user picks one.
    const QVariant raw = f_date->property("storedText");
    // For a stored date the date edit could not show, the stored text is returned until the user
    // picks a date.
    return raw.isValid() ? raw.toString() : common::FormatDate(f_date->date());
  }
  if (auto* e = qobject_cast<QLineEdit*>(HeaderEdit(name))) return e->text();
  return {};
}

void Tf_billedit::SetHeaderText(const QString& name, const QString& text) {
  if (name == QLatin1String("f_number")) {
    f_number->setText(text);
  } else if (name == QLatin1String("f_com")) {
    f_com->setText(text);
  } else if (name == QLatin1String("f_date")) {
    // Only yyyy-MM-dd is read. For example, "2024/3/5" is not valid: the edit shows today, and
    // HeaderText keeps returning "2024/3/5".
    const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    // Signals are blocked, so setting the date from code does not fire the dateChanged handler
    // that treats it as a user's pick.
    f_date->blockSignals(true);
    f_date->setDate(d.isValid() ? d : ctx_.Today());
    f_date->blockSignals(false);
    // Empty text keeps no stored text, so a blank date simply reads as today.
    f_date->setProperty("storedText", d.isValid() || text.isEmpty() ? QVariant() : QVariant(text));
  } else if (auto* e = qobject_cast<QLineEdit*>(HeaderEdit(name))) {
    e->setText(text);
  }
}

void Tf_billedit::BuildHeaderLayout() {
  TFieldConfigArray titles = HeaderTitles();
  // Without any configuration, the four fixed fields are laid out with the captions Build gave
  // their labels.
  if (titles.empty()) {
    // Without settings the bill still needs its number, partner, date and total.
    for (const QString& n : {QStringLiteral("f_number"), QStringLiteral("f_com"), QStringLiteral("f_date"),
                             QStringLiteral("f_money")}) {
      TFieldConfig f;
      f.name = n;
      f.title = labels[n]->text();
      titles.push_back(f);
    }
  }
  const HeaderLayout layout = LayoutHeader(titles, width(), doc_.Side());
  // Captions keep the form's text size. Where one is wider than the room before its
  // edit (four characters at a large text size), the edits of that column move right
  // together, so the column stays aligned, and keep their right edge; only a caption
  // that would leave its edit less than half its width gets a smaller font.
  const int captionHeight = FontPixelHeight(this);
  QFont captionFont = font();
  SetFontHeight(captionFont, captionHeight);
  const QFontMetrics captionMetrics(captionFont);
  const int gap = captionMetrics.horizontalAdvance(QLatin1Char(' '));
  // Columns are keyed by their label's x, so every edit in one column moves to the same left edge.
  std::map<int, int> editLeft;  // column (by its label's left) -> leftmost edit position
  for (const HeaderCell& c : layout.cells) {
    if (!c.shown) continue;
    const int need = c.label.x() + captionMetrics.horizontalAdvance(c.title) + gap;
    // The most an edit may move is half its width. For example, a label at 10 with an edit at 80
    // that is 200 wide, a caption 90 px wide and a gap of 6 need 106, and the limit is 180, so the
    // edit moves to 106.
    const int most = c.edit.x() + c.editWidth / 2;
    // The first cell of a column seeds the entry with its own edit position; each later cell can
    // only push it further right.
    int& left = editLeft.try_emplace(c.label.x(), c.edit.x()).first->second;
    left = std::max({left, c.edit.x(), std::min(need, most)});
  }
  for (const HeaderCell& c : layout.cells) {
    QLabel* l = labels[c.name];
    QWidget* e = HeaderEdit(c.name);
    if (!c.shown) {
      l->hide();
      e->hide();
      continue;
    }
    l->setText(c.title);
    // Continuing the example, editX is 106 and labelWidth is 106 − 10 − 6 = 90, so the caption
    // fits. A 200 px caption would need 216, would be held at 180, and would get a smaller font.
    const int editX = std::max(c.edit.x(), editLeft[c.label.x()]);
    const int labelWidth = editX - c.label.x() - gap;
    SetFontHeight(l, captionHeight);
    QFont f = l->font();
    int px = f.pixelSize();
    // The font is made smaller one pixel at a time until the caption fits its width, but never
    // below this floor.
    const int floorPx = PixelSizeForHeight(f, 10);
    while (px > floorPx && QFontMetrics(f).horizontalAdvance(c.title) > labelWidth) f.setPixelSize(--px);
    if (px != l->font().pixelSize()) l->setFont(f);
    // The caption sits on the middle of its edit's line.
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int labelHeight = std::max(e->height(), QFontMetrics(f).height());
    l->setGeometry(c.label.x(), c.edit.y() + (e->height() - labelHeight) / 2, labelWidth, labelHeight);
    // The edit keeps its right edge: its width is its original right (x + editWidth) minus the new
    // left.
    e->setGeometry(editX, c.edit.y(), c.edit.x() + c.editWidth - editX, e->height());
    l->show();
    e->show();
  }
  // A negative panel height from the layout leaves the header panel at its current height.
  if (layout.panelHeight >= 0) pnlHeader->setFixedHeight(layout.panelHeight);
}

void Tf_billedit::BuildDetailGrid() {
  // Any open cell is committed first, because Define resets the model and would otherwise throw
  // away what is being typed.
  gridDetail->CommitEdit();
  const TFieldConfigArray stitles = LineTitles();
  model->Define(stitles);
  const double bei = ctx_.settings.bei;
  for (int c = 0; c < model->columnCount(); ++c) {
    const TFieldConfig& e = stitles[c];
    // A configured width of 120 with bei 1.5 becomes ScaleRound(180).
    gridDetail->setColumnWidth(c, ScaleRound(e.width * bei));
    // The product column is always shown, even when the settings hide it, since it holds the
    // button for picking a product.
    gridDetail->setColumnHidden(c, !e.visible && e.name != kSpName);
  }
  const int product = model->ColumnOf(kSpName);
  // The delegate draws its button in the product column and takes clicks there; -1 means no such
  // column.
  delegate->SetProductColumn(product);

  // The total waits for the grid to be entered when the price is hidden (the outbound
  // side looks only at the last entry, the inbound side at every entry).
  bool off = false;
  if (doc_.Side().totalOffOnAnyHiddenPrice) {
    for (const auto& e : stitles) off = off || (e.name == QLatin1String("s_price") && !e.visible);
  } else if (!stitles.empty()) {
    off = stitles.back().name == QLatin1String("s_price") && !stitles.back().visible;
  }
  // This can only turn the total off; entering the grid, or removing a line, turns it back on.
  if (off) totalOn_ = false;
}

int Tf_billedit::CurrentRow() const {
  const QModelIndex i = gridDetail->currentIndex();
  // Without a current cell, the first line counts as current, and -1 is returned only when there
  // are no lines at all.
  return i.isValid() ? i.row() : (doc_.lines.Empty() ? -1 : 0);
}

void Tf_billedit::UpdateTotal() {
  // The header total shows the lines' sum only while the total is on.
  if (totalOn_) f_money->setText(doc_.lines.Total());
}

void Tf_billedit::resizeEvent(QResizeEvent* e) {
  FormBase::resizeEvent(e);
  // Only a change of width lays the header out again. pnlHeader is tested because a resize can
  // arrive before Build has created it.
  if (e->size().width() == e->oldSize().width() || !pnlHeader) return;
  try {
    BuildHeaderLayout();
  } catch (const std::exception& ex) {
    prompt().Failure(ErrorText(ex));
  }
}

void Tf_billedit::keyPressEvent(QKeyEvent* e) {
  // The grid takes its own Enter before it gets here.
  if (!EnterMovesOn(e, pnlHeader)) FormBase::keyPressEvent(e);
}

void Tf_billedit::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  // FormShow runs only for the first show; showing the editor again keeps what it holds.
  if (shown_) return;
  FormShow();
}

void Tf_billedit::FormShow() {
  shown_ = true;
  QString numberNotice;
  try {
    // The document gets the mode and key set by the caller after construction (see
    // ShowBillEditor).
    doc_.EditMode = EditMode;
    doc_.EditKey = EditKey;
    if (EditMode == 0) {
      // A new bill gets the next number for its side; any notice from the numbering is shown last,
      // after the window is ready.
      f_number->setText(NewBillNumber(ctx_.db, doc_.Side().code, &numberNotice));
      SetHeaderText(QStringLiteral("f_date"), common::FormatDate(ctx_.Today()));
      f_money->setText(QStringLiteral("0.00"));
      model->AppendBlanks(kBlankLines);
    } else {
      LoadBill();
    }
    if (model->rowCount() > 0) {
      const int product = model->ColumnOf(kSpName);
      // The cursor starts in the first line's product column, or in column 0 when there is no
      // product column.
      gridDetail->setCurrentIndex(model->index(0, product >= 0 ? product : 0));
    }
    if (EditMode != 0) {
      // What the window shows of the stored bill; saved untouched, it is not rewritten.
      ReadHeader();
      // The stored state is taken from the header as the edits show it, so a bill saved without
      // changes counts as untouched.
      doc_.MarkStored();
      // Figures older data holds that the grammar cannot read: the lines are marked
      // and the user told once the window is up; nothing is changed for them.
      const std::vector<UnreadableFigure> bad =
          UnreadableFigures(doc_.lines, [this](const QString& field) { return ColumnCaption(field); });
      if (!bad.empty()) {
        // The first such line becomes the current one; the figure's own cell keeps its
        // mark in view rather than disappearing under an open cell editor.
        const int product = model->ColumnOf(kSpName);
        // std::max keeps the column at 0 when there is no product column, which would otherwise
        // make the index invalid.
        gridDetail->setCurrentIndex(model->index(bad.front().row, std::max(0, product)));
        QStringList messages;
        for (const UnreadableFigure& f : bad) messages << f.message;
        // Queued, so the list of unreadable figures appears once the window is up rather than
        // during its show.
        QMetaObject::invokeMethod(
            this, [messages] { prompt().Message(messages.join(QLatin1Char('\n'))); }, Qt::QueuedConnection);
      }
      // The lists name the stored total, the editor the sum of the lines: the user hears
      // once which figure the save will keep.
      if (doc_.TotalDisagrees())
        prompt().Message(TotalMismatchMessage(doc_.StoredTotal(), doc_.lines.Total()));
    }
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("读取数据失败: ") + ErrorText(e));
  }
  // The partner field takes the focus on every first show, whether the bill is new or loaded.
  f_com->setFocus();
  // What has been loaded or filled is taken as the unchanged state; the edits tracked by EditState
  // are measured from here.
  MarkUnchanged();
  if (!numberNotice.isEmpty()) prompt().Message(numberNotice, QStringLiteral("提示"), Prompt::Icon::Warning);
}

void Tf_billedit::LoadBill() {
  // An empty key loads nothing, which leaves the lines and the header as they are.
  if (EditKey.isEmpty()) return;
  doc_.EditKey = EditKey;
  doc_.header.clear();
  try {
    // What another program may change while the bill is open is compared with this.
    doc_.TakeSnapshot(ctx_.db);
    model->ReplaceLines([this](BillLines& lines) {
      lines.Clear();
      bills::LoadBill(ctx_.db, EditKey, &doc_.header, &lines);
    });
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("读取数据失败: ") + ErrorText(e));
  }
  // A stored bill without lines, or one whose read failed, gets the blank lines of a new bill so
  // it can still be typed into.
  if (doc_.lines.Empty()) model->AppendBlanks(kBlankLines);
  WriteHeader();
  UpdateTotal();
}

void Tf_billedit::ReadHeader() {
  // The header map is filled from the edits in HeaderControlNames order; WriteHeader does the
  // reverse.
  for (const QString& n : HeaderControlNames()) doc_.header[n] = HeaderText(n);
}

void Tf_billedit::WriteHeader() {
  for (const auto& [name, value] : doc_.header) SetHeaderText(name, value);
}

bool Tf_billedit::ValidateBill() {
  // The open cell is committed first; a figure refused by that commit sets refusal_, which is
  // checked next.
  gridDetail->CommitEdit();
  // A figure just refused (the cell being typed when 保存 was pressed) stops the save:
  // the user meant that figure, not the one the cell kept.
  if (!refusal_.isEmpty()) {
    TellRefusal();
    return false;
  }
  // The header is read from the edits, so the check and the save see what is on screen.
  ReadHeader();
  const int product = model->ColumnOf(kSpName);
  const QString productCaption = product >= 0 ? model->Columns()[product].title : QString();
  const LineCaption caption = [this](const QString& field) { return ColumnCaption(field); };
  const BillCheck check =
      bills::ValidateBill(doc_.header, doc_.lines, labels[QStringLiteral("f_number")]->text(),
                          labels[QStringLiteral("f_com")]->text(), productCaption, caption,
                          labels[QStringLiteral("f_money")]->text());
  if (check.ok) {
    // Lines that hold something but lack a product name or a quantity are left out by
    // the save: the user decides, with the lines named. A stored bill saved untouched
    // is not written, so it loses nothing.
    int first = -1;
    // An untouched stored bill is not written, so no dropped-lines question is asked for it.
    const QString question = doc_.Untouched() ? QString() : DroppedLinesQuestion(doc_.lines, caption, &first);
    if (question.isEmpty() || prompt().Question(question)) return true;
    gridDetail->setFocus();
    // After "no", the cursor moves to the first line that would have been dropped.
    if (first >= 0) gridDetail->setCurrentIndex(model->index(first, std::max(0, product)));
    return false;
  }
  prompt().Message(check.message);
  // The check names the field to fix, and the focus goes there; the cell cases need a column to
  // exist before they move the cursor.
  switch (check.focus) {
    case BillCheck::Focus::Number:
      f_number->setFocus();
      break;
    case BillCheck::Focus::Partner:
      f_com->setFocus();
      break;
    case BillCheck::Focus::ProductColumn:
      gridDetail->setFocus();
      if (product >= 0) gridDetail->setCurrentIndex(model->index(check.row, product));
      break;
    case BillCheck::Focus::Grid:
      gridDetail->setFocus();
      break;
    case BillCheck::Focus::Money:
      f_money->setFocus();
      break;
    case BillCheck::Focus::Cell:
      gridDetail->setFocus();
      if (model->ColumnOf(check.field) >= 0)
        gridDetail->setCurrentIndex(model->index(check.row, model->ColumnOf(check.field)));
      break;
    case BillCheck::Focus::None:
      break;
  }
  return false;
}

// The store is attempted only when the bill passes validation.
bool Tf_billedit::SaveBillNow() { return ValidateBill() && StoreBill(); }

bool Tf_billedit::StoreBill() {
  doc_.EditMode = EditMode;
  doc_.EditKey = EditKey;
  // This is reset on every store, so only a store just declined counts for btnSavePrintClick.
  saveDeclined_ = false;
  SaveResult r;
  auto save = [&](bool overwrite) {
    try {
      // An exception becomes a failed result carrying its message, so the code below handles a
      // throw like any other failure.
      r = doc_.Save(ctx_.db, {}, overwrite);
    } catch (const std::exception& e) {
      r = SaveResult{};
      r.message = QStringLiteral("保存数据失败: ") + ErrorText(e);
    }
  };
  save(false);
  // A conflict asks the user first; answering yes saves again with overwrite set.
  if (r.conflict) {
    // 否 keeps the editor open with everything typed and writes nothing.
    if (!prompt().Question(r.message)) {
      saveDeclined_ = true;
      return false;
    }
    save(true);
  }
  if (!r.ok) {
    prompt().Failure(r.message);
    return false;
  }
  // The editor takes the document's mode and key after the save; the print that follows uses this
  // EditKey.
  EditMode = doc_.EditMode;
  EditKey = doc_.EditKey;
  // Stored: closing from here on loses nothing that was typed before.
  MarkUnchanged();
  return true;
}

void Tf_billedit::btnSaveClick() {
  if (!SaveBillNow()) return;
  prompt().Message(QStringLiteral("保存成功"));
  // Only a stored bill closes the editor as accepted.
  accept();
}

void Tf_billedit::btnCancelClick() {
  // This button asks whether or not anything was changed.
  if (prompt().Question(kDropEditsQuestion, kDropEditsCaption)) done(QDialog::Rejected);
}

void Tf_billedit::btnSetClick() {
  bool ok = false;
  try {
    // An unset hook counts as cancelled, and nothing is rebuilt.
    ok = billEditorWindows().fieldConfig && billEditorWindows().fieldConfig(this, ctx_, doc_.Side().code);
  } catch (const std::exception& e) {
    prompt().Failure(ErrorText(e));
  }
  if (!ok) return;
  // The lines stay as typed, in the new columns; only a line set emptied before gets
  // the blank lines of a new bill.
  const int row = std::max(0, CurrentRow());
  BuildDetailGrid();
  BuildHeaderLayout();
  if (model->rowCount() == 0) model->AppendBlanks(kBlankLines);
  UpdateTotal();
  if (model->rowCount() > 0 && model->columnCount() > 0) {
    const int product = model->ColumnOf(kSpName);
    gridDetail->setCurrentIndex(model->index(std::min(row, model->rowCount() - 1), product >= 0 ? product : 0));
  }
}

// ---- Print template ----------------------------------------------------------------

namespace {

// The editor whose designer call is running: the library's callback is a plain
// function and finds its database and settings here. Set only for the one call.
struct DesignTarget {
  // Both fields are null outside a designer call, and in that case SaveTemplateOf stores nothing.
  Db* db = nullptr;
  Tsysmain* settings = nullptr;
};
DesignTarget g_designTarget;

void SaveTemplateOf(const BillSide& side, const char* text) {
  if (g_designTarget.db && g_designTarget.settings)
    StoreDesignedTemplate(*g_designTarget.db, *g_designTarget.settings, side, text);
}

// One plain function per side, because the library's callback carries only the text.
void SaveCkTemplateCallback(const char* text) { SaveTemplateOf(OutboundSide(), text); }
void SaveRkTemplateCallback(const char* text) { SaveTemplateOf(InboundSide(), text); }

}  // namespace

std::vector<SampleField> Tf_billedit::DesignHeader() const {
  // Sample fields are taken in a fixed order: the extra fields first, then total, number, partner
  // and date; hidden or missing edits are skipped.
  static const char* const kOrder[] = {"f_txt1", "f_txt2", "f_txt3", "f_txt4",  "f_txt5",  "f_txt6",   "f_txt7", "f_txt8",
                                       "f_txt9", "f_txt10", "f_txt11", "f_money", "f_number", "f_com", "f_date"};
  std::vector<SampleField> out;
  for (const char* n : kOrder) {
    const QString name = QString::fromLatin1(n);
    const QWidget* edit = HeaderEdit(name);
    if (!edit || edit->isHidden()) continue;
    const auto label = labels.find(name);
    out.emplace_back(label != labels.end() && label->second ? label->second->text() : QString(), HeaderText(name));
  }
  return out;
}

std::vector<std::vector<SampleField>> Tf_billedit::DesignLines() const {
  const BillLines& lines = model->Lines();
  const QHeaderView* head = gridDetail->horizontalHeader();
  std::vector<std::vector<SampleField>> out;
  for (int r = 0; r < lines.Count(); ++r) {
    // Only lines that the save would keep go into the sample.
    if (!lines.IsSavedLine(r)) continue;
    std::vector<SampleField> line;
    for (int v = 0; v < head->count(); ++v) {
      // Columns follow the order on screen (visual to logical), so a column the user has moved
      // appears in its new place.
      const int c = head->logicalIndex(v);
      if (c < 0 || gridDetail->isColumnHidden(c)) continue;
      const TFieldConfig& col = model->Columns()[static_cast<size_t>(c)];
      if (!lines.HasField(col.name)) continue;
      line.emplace_back(col.title, lines.Value(r, col.name));
    }
    out.push_back(std::move(line));
  }
  return out;
}

void Tf_billedit::btnMobDesClick() {
  try {
    // The open cell is committed first, so a line just typed can count as a sample line.
    gridDetail->CommitEdit();
    common::PrintLibraryCall call;
    call.masterJson = QByteArray::fromStdString(DesignMasterJson(DesignHeader()));
    const std::vector<std::vector<SampleField>> lines = DesignLines();
    if (lines.empty()) {
      prompt().Message(QStringLiteral("至少填写一行明细数据，商品名称和数量不能为空的。"));
      return;
    }
    call.detailJson = QByteArray::fromStdString(DesignDetailJson(lines));
    call.templateJson = QByteArray::fromStdString(HeldTemplateText(ctx_.settings, doc_.Side()));
    call.saveProc = doc_.Side().code == QLatin1String("rk") ? &SaveRkTemplateCallback : &SaveCkTemplateCallback;
    call.mode = QStringLiteral("ShowDesign");
    call.helpLink = kTemplateHelpLink;

    // The scope sets the design target for the library call alone and clears it on every way out,
    // whether by return or by throw.
    struct Scope {
      explicit Scope(DesignTarget t) { g_designTarget = t; }
      ~Scope() { g_designTarget = {}; }
    } scope(DesignTarget{&ctx_.db, &ctx_.settings});
    const auto& library = billEditorWindows().printLibrary;
    if (!library) return;
    const QString message = common::PrintLibraryMessage(library(call), common::PrintAction::Design);
    if (!message.isEmpty()) prompt().Failure(message);
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("打印功能异常: ") + ErrorText(e));
  }
}

void Tf_billedit::btnSavePrintClick() {
  // A failed save has shown its own message; printing needs a stored bill.
  if (!ValidateBill()) return;
  if (!StoreBill()) {
    // After the user has answered "no" to an overwrite, no second message is shown.
    if (!saveDeclined_) prompt().Failure(QStringLiteral("保存失败，无法进行打印"));
    return;
  }
  try {
    // The print data is read back from the database under the key the store has just set.
    const BillPrintData data = BuildBillPrintData(ctx_.db, ctx_.settings, doc_.Side(), EditKey);
    common::PrintLibraryCall call;
    call.templateJson = QByteArray::fromStdString(HeldTemplateText(ctx_.settings, doc_.Side()));
    call.masterJson = QByteArray::fromStdString(data.master);
    call.detailJson = QByteArray::fromStdString(data.detail);
    call.mode = QStringLiteral("ShowPreview");
    call.helpLink = kTemplateHelpLink;
    const auto& library = billEditorWindows().printLibrary;
    if (!library) return;
    const QString message = common::PrintLibraryMessage(library(call), common::PrintAction::Print);
    if (!message.isEmpty()) {
      // The bill is stored; the editor stays open on it.
      prompt().Failure(message);
      return;
    }
    accept();
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("保存并打印失败: ") + ErrorText(e));
  }
}

void Tf_billedit::FillProductLine(const QString& productId) {
  // The product goes into the current line, which OnProductButton and OnEnter set before the
  // picker opens.
  const int row = CurrentRow();
  if (row < 0) return;
  try {
    const bool filled = model->ChangeLine(row, [&](BillLines& lines, int r) {
      return bills::FillProductLine(ctx_.db, doc_.Side(), model->Columns(), lines, r, productId);
    });
    // The total is recomputed only when the line was actually filled.
    if (filled) UpdateTotal();
  } catch (const std::exception& e) {
    prompt().Failure(QStringLiteral("读取数据失败: ") + ErrorText(e));
  }
}

void Tf_billedit::SelectProductByText(const QString& text) {
  // With no lines there is nowhere to put a product, so the picker is not opened.
  if (doc_.lines.Empty()) {
    prompt().Message(QStringLiteral("请先添加明细行"));
    return;
  }
  QString id;
  bool chosen = false;
  try {
    chosen = billEditorWindows().pickProduct &&
             billEditorWindows().pickProduct(this, ctx_, doc_.Side().code, text, id);
  } catch (const std::exception& e) {
    prompt().Failure(ErrorText(e));
  }
  // Only a product actually chosen is filled in; a failed or cancelled pick changes nothing.
  if (chosen) FillProductLine(id);
}

void Tf_billedit::btnSelectProductClick() {
  gridDetail->CommitEdit();
  // With empty text, the picker opens with no search term.
  SelectProductByText(QString());
}

void Tf_billedit::OnProductButton(int row) {
  if (doc_.lines.Empty() || row < 0 || row >= doc_.lines.Count()) return;
  gridDetail->CommitEdit();
  const int product = model->ColumnOf(kSpName);
  // The clicked line becomes current, so FillProductLine fills that line and not the one that was
  // current before.
  gridDetail->setCurrentIndex(model->index(row, product));
  // The name already in the cell is passed to the picker as its search text.
  SelectProductByText(doc_.lines.Value(row, kSpName));
}

void Tf_billedit::OnEnter(int row, int column) {
  if (row < 0 || row >= doc_.lines.Count() || column < 0 || column >= model->columnCount()) return;
  const QString field = model->Columns()[column].name;
  // Enter in the product column opens the picker with the name typed so far.
  if (field == kSpName) {
    gridDetail->CommitEdit();
    SelectProductByText(doc_.lines.Value(row, kSpName));
  } else if (field == QLatin1String("s_number") || field == QLatin1String("s_price")) {
    try {
      // The post works the amount out when the quantity or price changed; a line
      // Enter leaves as it was keeps its amount.
      gridDetail->CommitEdit();
      UpdateTotal();
    } catch (const std::exception& e) {
      prompt().Failure(QStringLiteral("保存数据时出错: ") + ErrorText(e));
    }
  }
}

void Tf_billedit::f_numberButtonClick() {
  try {
    // An unset hook does nothing.
    if (billEditorWindows().orderRule) billEditorWindows().orderRule(this, ctx_, doc_.Side().code);
  } catch (const std::exception& e) {
    prompt().Failure(ErrorText(e));
  }
}

void Tf_billedit::f_comButtonClick() {
  PartnerChoice choice;
  bool chosen = false;
  try {
    chosen = billEditorWindows().pickPartner && billEditorWindows().pickPartner(this, ctx_, doc_.Side().code, choice);
  } catch (const std::exception& e) {
    prompt().Failure(ErrorText(e));
  }
  if (!chosen) return;
  f_com->setText(choice.name);
  HeaderValues values;
  // Only the header edits currently shown receive values from the partner's row.
  ApplyPartnerRow(choice.row, HeaderTitles(),
                  [this](const QString& name) {
                    QWidget* e = HeaderEdit(name);
                    return e && !e->isHidden();
                  },
                  values);
  for (const auto& [name, value] : values) SetHeaderText(name, value);
}

void Tf_billedit::Label1Click() {
  gridDetail->CommitEdit();
  // The new blank line goes at the end; the cursor keeps its current column, or the product column
  // when there is no current cell.
  const int row = model->AppendBlank();
  gridDetail->setFocus();
  const QModelIndex cur = gridDetail->currentIndex();
  gridDetail->setCurrentIndex(model->index(row, cur.isValid() ? cur.column() : qMax(0, model->ColumnOf(kSpName))));
}

void Tf_billedit::Label2Click() {
  if (doc_.lines.Empty()) {
    prompt().Message(QStringLiteral("请先选择要删除的行"));
    return;
  }
  try {
    // The cell being typed belongs to the line that goes.
    gridDetail->CancelEdit();
    // With no current cell, CurrentRow gives 0, so the first line is removed.
    const int row = CurrentRow();
    model->RemoveLine(row);
    // Removing a line always turns the total on.
    totalOn_ = true;
    UpdateTotal();
  } catch (...) {
    // a line that cannot go simply stays
  }
}

}  // namespace bills

bool ShowBillEditor(const WindowContext& ctx, const QString& side, int editMode, const QString& editKey,
                    QWidget* owner) {
  // An unknown side code returns false without building a window.
  const bills::BillSide* s = bills::SideByCode(side);
  if (!s) return false;
  bills::Tf_billedit dlg(ctx, *s, owner);
  dlg.EditMode = editMode;
  dlg.EditKey = editKey;
  // Modal; true only when the editor was accepted, that is after Save or after Save and Print.
  return dlg.exec() == QDialog::Accepted;
}

