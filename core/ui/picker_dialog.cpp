/*
 * Lays out the picker's body top to bottom: the search row (label, edit, search button and any
 * buttons added later), the grid taking the free height, and a right-aligned row with select and
 * cancel. A subclass calls BuildPicker, then AddSearchButton as needed, then FinishPicker, which
 * closes the search row and either scales the form or only sets its font and centres it. Fill
 * records the search text of the list it loaded, and SearchEntered compares that with the edit to
 * choose between searching again and choosing the current row. The list loads through FormShow
 * when the program shows the window.
 */
#include "core/ui/picker_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QShowEvent>
#include <QVBoxLayout>
#include <SQLiteCpp/SQLiteCpp.h>

#include "common/screen_fit.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/ui/context_scale.h"
#include "core/ui/dialog_button.h"
#include "prompt/slot_guard.h"

namespace {

QPushButton* SizedButton(QWidget* parent, const char* name, const QString& caption, int width) {
  // An empty rect leaves the placement to the layouts; the fixed size keeps every button 44 px
  // high and the given width.
  QPushButton* b = DialogButton(parent, name, caption, QRect());
  b->setFixedSize(width, 44);
  return b;
}

}  // namespace

PickerDialog::PickerDialog(QWidget* parent, const WindowContext& ctx) : FormBase(parent), ctx_(ctx) {}

void PickerDialog::BuildPicker(const Shape& shape) {
  shape_ = shape;
  setObjectName(shape.objectName);
  setTitle(shape.title);
  if (!shape.windowTitle.isEmpty()) setWindowTitle(shape.windowTitle);
  setMinimiseVisible(false);
  // The design size; FinishPicker either scales it or keeps it.
  resize(952, 673);

  body()->setProperty(screenfit::kReflows, true);  // the list takes the room the screen leaves
  auto* root = new QVBoxLayout(body());
  root->setContentsMargins(10, 6, 10, 6);
  root->setSpacing(6);

  auto* searchPanel = new QWidget(body());
  searchPanel->setObjectName(QStringLiteral("pnl_search"));
  searchRow_ = new QHBoxLayout(searchPanel);
  searchRow_->setContentsMargins(4, 8, 4, 8);
  searchRow_->setSpacing(10);
  lblSearch = new QLabel(shape.searchLabel, searchPanel);
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  searchRow_->addWidget(lblSearch);
  edtSearch = new QLineEdit(searchPanel);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  if (!shape.hint.isEmpty()) {
    edtSearch->setPlaceholderText(shape.hint);
    edtSearch->setToolTip(shape.hint);
  }
  edtSearch->setFixedSize(300, 40);
  searchRow_->addWidget(edtSearch);
  btnSearch = SizedButton(searchPanel, "btnSearch", shape.searchButton, 130);
  searchRow_->addWidget(btnSearch);
  root->addWidget(searchPanel);

  grid_ = new ListGrid(body());
  grid_->setObjectName(shape.gridName);
  grid_->SetKeyField(shape.keyField);
  // Stretch 1 gives the grid all the height the search and bottom panels leave.
  root->addWidget(grid_, 1);

  auto* bottom = new QWidget(body());
  bottom->setObjectName(QStringLiteral("pnl_bottom"));
  auto* br = new QHBoxLayout(bottom);
  br->setContentsMargins(4, 10, 20, 10);
  br->setSpacing(20);
  br->addStretch(1);
  btnSelect = SizedButton(bottom, "btnSelect", U("选择"), 120);
  br->addWidget(btnSelect);
  btnCancel = SizedButton(bottom, "btnCancel", U("取消"), 120);
  br->addWidget(btnCancel);
  root->addWidget(bottom);

  // No button is the default: Enter means what the control with the focus makes of it.
  connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  // Enter goes to SearchEntered rather than straight to a search, so a second Enter on an
  // unchanged text chooses instead.
  connect(edtSearch, &QLineEdit::returnPressed, this, [this] { SearchEntered(); });
  // The filter catches Down in the edit to move into the rows; see eventFilter.
  edtSearch->installEventFilter(this);
  connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &PickerDialog::btnCancelClick);
  // The row index is not used; btnSelectClick works from the grid's current row state.
  connect(grid_, &ListGrid::RowDoubleClicked, this, [this](int) { btnSelectClick(); });
  connect(grid_, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btnSelectClick();
  });
}

QPushButton* PickerDialog::AddSearchButton(const char* name, const char* caption) {
  // Parented to the search panel and appended after the buttons already in the row; it must come
  // before FinishPicker, which adds the closing stretch, or the button lands after the stretch at
  // the far right.
  QPushButton* b = SizedButton(btnSearch->parentWidget(), name, U(caption), 130);
  searchRow_->addWidget(b);
  return b;
}

void PickerDialog::FinishPicker() {
  // The stretch keeps the label, edit and buttons packed to the left.
  searchRow_->addStretch(1);
  // The scaled path leaves size and position to ScaleForm and skips the centring below.
  if (shape_.scaled) {
    ScaleForm(this, ctx_);
    return;
  }
  SetFontHeight(this, ctx_.settings.fontsize, ctx_.settings.font);
  // Centred over the main window (or the screen); the picker keeps its design size.
  const QRect over = mainform ? mainform->frameGeometry() : screen()->availableGeometry();
  // Example: 952 by 673 over a window centred at (960, 540) puts the top-left at (484, 204).
  move(over.center() - QPoint(width() / 2, height() / 2));
}

bool PickerDialog::Execute() { return exec() == QDialog::Accepted; }

void PickerDialog::btnCancelClick() { reject(); }

void PickerDialog::Fill(const QString& failedPrefix, const QString& searchText,
                        const std::function<std::unique_ptr<SQLite::Statement>()>& query) {
  // listed_ is set only after the load succeeded, so a failed search keeps the earlier text and
  // the next Enter on the new text searches again.
  Guarded(failedPrefix, [&] {
    auto q = query();
    grid_->LoadFromStatement(*q);
    listed_ = searchText;
  });
}

void PickerDialog::SearchEntered() {
  // Nothing loaded yet, or the edit changed since the last load: search. Example: the list was
  // loaded for "ab", the user types "abc" and presses Enter, which searches; Enter again on "abc"
  // chooses.
  if (!listed_ || *listed_ != edtSearch->text()) {
    btnSearchClick();
    return;
  }
  btnSelectClick();
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSearch && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && grid_->RowCount() > 0) {
    // With no current row the first one is made current, so focus lands on a row.
    if (grid_->CurrentRow() < 0) grid_->SetCurrentRow(0);
    grid_->View()->setFocus(Qt::TabFocusReason);
    // Consumed, so the edit does not handle this Down itself.
    return true;
  }
  return FormBase::eventFilter(watched, event);
}

void PickerDialog::showEvent(QShowEvent* event) {
  FormBase::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimised window; only
  // shows the program asks for reload the list.
  if (!event->spontaneous()) FormShow();
}
