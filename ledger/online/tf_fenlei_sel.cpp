/*
 * Dialog for choosing a category name from a one-column list, with a keyword filter and a "管理"
 * menu for adding, renaming and deleting categories in an inline edit box. Showing the window,
 * confirming a delete and saving the edit box each build a request with the online builders and
 * keep it in lastRequest_. Names reach the list only through SetNames. Selecting a row stores its
 * text in result_ and accepts the dialog.
 */
#include "ledger/online/tf_fenlei_sel.h"

#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "core/settings/tsysmain.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"
#include "ledger/online/online_requests.h"

// ftype_ is the category type sent with the list and insert requests, and titleText_ becomes both
// the window title and the column header when the window is shown.
TF_fenlei_sel::TF_fenlei_sel(QWidget* parent, const WindowContext& ctx, const QString& titleText, const QString& ftype)
    : FormBase(parent), ctx_(ctx), ftype_(ftype), titleText_(titleText) {
  setObjectName(QStringLiteral("TF_fenlei_sel"));
  setTitle(QStringLiteral("分类选择"));
  resize(360, 480);
  QWidget* b = body();
  edt_key_ = new QLineEdit(b);
  edt_key_->setObjectName(QStringLiteral("edt_key"));
  edt_key_->setPlaceholderText(QStringLiteral("关键词模糊查询 "));
  edt_key_->setGeometry(10, 10, 200, 30);
  auto* select = new QPushButton(QStringLiteral("选择"), b);
  select->setGeometry(215, 10, 65, 30);
  auto* manage = new QPushButton(QStringLiteral("管理"), b);
  manage->setGeometry(285, 10, 65, 30);
  list_ = new QTableWidget(0, 1, b);
  list_->setObjectName(QStringLiteral("list"));
  list_->setGeometry(10, 50, 340, 370);
  // Cells cannot be edited in place, so a name changes only through the edit box.
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->horizontalHeader()->setStretchLastSection(true);

  menu_ = new QMenu(this);
  connect(menu_->addAction(QStringLiteral("增加")), &QAction::triggered, this, [this] { Guarded([this] { AddClick(); }); });
  connect(menu_->addAction(QStringLiteral("修改")), &QAction::triggered, this, [this] { Guarded([this] { EditClick(); }); });
  connect(menu_->addAction(QStringLiteral("删除")), &QAction::triggered, this,
          [this] { Guarded([this] { DeleteClick(); }); });

  editBox_ = new QFrame(b);
  editBox_->setObjectName(QStringLiteral("editBox"));
  editBox_->setFrameShape(QFrame::Box);
  editBox_->setGeometry(20, 150, 320, 120);
  editTitle_ = new QLabel(editBox_);
  editTitle_->setGeometry(10, 5, 200, 25);
  edt_id_ = new QLineEdit(editBox_);
  // The hidden field carries the id of the category being edited. It is empty when adding, which
  // makes CategorySaveRequest build an insert.
  edt_id_->hide();
  edt_name_ = new QLineEdit(editBox_);
  edt_name_->setObjectName(QStringLiteral("edt_name"));
  edt_name_->setGeometry(10, 40, 300, 30);
  auto* save = new QPushButton(QStringLiteral("保存"), editBox_);
  save->setGeometry(230, 80, 80, 30);
  editBox_->hide();

  connect(edt_key_, &QLineEdit::textChanged, this, [this](const QString& t) { KeywordChanged(t); });
  connect(select, &QPushButton::clicked, this, [this] { SelectClick(); });
  connect(manage, &QPushButton::clicked, this, [this] { menu_->popup(QCursor::pos()); });
  connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
  // A single click hides the edit box and drops the edit in progress; a double click selects only
  // while the box is hidden.
  connect(list_, &QTableWidget::cellClicked, this, [this] { editBox_->hide(); });
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] {
    if (!editBox_->isVisible()) SelectClick();
  });
}

void TF_fenlei_sel::showEvent(QShowEvent* e) {
  FormBase::showEvent(e);
  // Each time the window is shown, the title is applied and the list request is rebuilt from the
  // current set code and token.
  setTitle(titleText_);
  list_->setHorizontalHeaderLabels({titleText_});
  lastRequest_ = online::CategoryListRequest(ftype_, ctx_.settings.fjzb, ctx_.settings.token);
}

void TF_fenlei_sel::SetNames(const QStringList& ids, const QStringList& names) {
  // The number of names sets the row count. ids.value(i) gives an empty string when ids is
  // shorter, and saving such a row from the edit box then builds an insert.
  list_->setRowCount(static_cast<int>(names.size()));
  for (int i = 0; i < names.size(); ++i) {
    auto* item = new QTableWidgetItem(names[i]);
    item->setData(Qt::UserRole, ids.value(i));
    list_->setItem(i, 0, item);
  }
}

void TF_fenlei_sel::KeywordChanged(const QString& text) {
  for (int r = 0; r < list_->rowCount(); ++r) {
    const QTableWidgetItem* item = list_->item(r, 0);
    // An empty keyword shows every row. Otherwise a row stays visible only if its text contains
    // the keyword, with case counted.
    list_->setRowHidden(r, !text.isEmpty() && !(item && item->text().contains(text)));
  }
}

void TF_fenlei_sel::SelectClick() {
  const QTableWidgetItem* item = list_->currentItem();
  // A row hidden by the filter can still be current, and refusing it keeps the choice among the
  // visible names.
  if (!item || list_->isRowHidden(item->row())) return;
  result_ = item->text();
  accept();
}

void TF_fenlei_sel::OpenEditBox(const QString& caption, const QString& id, const QString& name) {
  editTitle_->setText(caption);
  edt_id_->setText(id);
  edt_name_->setText(name);
  editBox_->show();
  editBox_->raise();
}

void TF_fenlei_sel::AddClick() { OpenEditBox(QStringLiteral("增加"), {}, {}); }

void TF_fenlei_sel::EditClick() {
  const QTableWidgetItem* item = list_->currentItem();
  if (!item) return;
  // The row's id comes from the UserRole data set by SetNames, and its name fills the edit box.
  OpenEditBox(QStringLiteral("修改"), item->data(Qt::UserRole).toString(), item->text());
}

void TF_fenlei_sel::DeleteClick() {
  const QTableWidgetItem* item = list_->currentItem();
  if (!item) return;
  // When the question is declined, lastRequest_ keeps its previous value.
  if (!prompt().Question(QStringLiteral("是真的要删除吗？"))) return;
  lastRequest_ = online::CategoryDeleteRequest(item->data(Qt::UserRole).toString(), ctx_.settings.token);
}

void TF_fenlei_sel::SaveClick() {
  if (edt_name_->text().trimmed().isEmpty()) {
    prompt().Message(QStringLiteral("请填写完整再保存"));
    return;
  }
  // The name is trimmed both for the emptiness check and for the request. The edit box stays open
  // and the list is not changed here.
  lastRequest_ = online::CategorySaveRequest(edt_id_->text(), ftype_, ctx_.settings.fjzb, edt_name_->text().trimmed(),
                                             ctx_.settings.token);
}
