/*
 * Builds a list page as a toolbar row over a ListGrid that fills the rest of the page, and runs
 * the record actions on the grid's current row. Toolbar items are described as Tool values by
 * Button, Label, Search, Widget, Space, Stretch and WithDateFilter, and BuildPage turns them into
 * widgets in vector order. BuildPage must run before BindKeys, the record actions, BuildMoreMenu,
 * SaveLayout and ExportList, which all use grid_ or toolbar_. AddRecord, EditCurrent and
 * DeleteCurrent run the caller's editor and reload callbacks through Guarded with the caller's
 * error text, then put the current row back where they can.
 */
#include "core/ui/list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/export/export_grid.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/ui/date_edit.h"
#include "core/ui/dialog_button.h"
#include "core/ui/form_base.h"
#include "core/ui/my_popup_menu.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "prompt/slot_guard.h"

namespace {
// Height of every toolbar button; the search edit is 4 px lower.
constexpr int kToolHeight = 44;
}

ListPage::ListPage(const WindowContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {}

ListPage::~ListPage() = default;

ListPage::Tool ListPage::Button(const char* name, const char* caption, QPushButton** out,
                                std::function<void()> action, int width) {
  Tool t;
  t.kind = Tool::Kind::Button;
  t.name = name;
  t.text = QString::fromUtf8(caption);
  t.button = out;
  t.action = std::move(action);
  t.width = width;
  return t;
}

ListPage::Tool ListPage::HiddenButton(const char* name, const char* caption, QPushButton** out,
                                      std::function<void()> action) {
  // Built, stored and connected like any button, but hidden once it has been added to the row.
  Tool t = Button(name, caption, out, std::move(action));
  t.hidden = true;
  return t;
}

ListPage::Tool ListPage::Label(const char* name, const QString& text) {
  Tool t;
  t.kind = Tool::Kind::Label;
  t.name = name;
  t.text = text;
  return t;
}

// The name is always "edt_search", and MakeTool stores the edit in the edt_search member, so a
// second Search tool would replace the first in that member.
ListPage::Tool ListPage::Search(int minWidth, std::function<void()> search, bool stretch) {
  Tool t;
  t.kind = Tool::Kind::Search;
  t.name = "edt_search";
  t.width = minWidth;
  t.action = std::move(search);
  t.stretch = stretch;
  return t;
}

ListPage::Tool ListPage::Widget(QWidget* w) {
  Tool t;
  t.kind = Tool::Kind::Widget;
  t.widget = w;
  return t;
}

// The date edits are created here and handed out through f.from and f.to, so the caller holds them
// before BuildPage runs. The row reads: before, label, aheadOfDates, from ~ to, 8 px space, a 220
// px search edit, the search button (stored in btn_search), the more button, then after. The
// edit's Return and the search button both run f.search.
std::vector<ListPage::Tool> ListPage::WithDateFilter(std::vector<Tool> before, DateFilter f, std::vector<Tool> after) {
  *f.from = ListDateEdit("dates");
  *f.to = ListDateEdit("datee");
  auto* tilde = new QLabel(QStringLiteral("~"));
  tilde->setObjectName(QString::fromLatin1(f.tildeName));
  std::vector<Tool> tools = std::move(before);
  tools.push_back(Label(f.labelName, U("筛选：")));
  for (QWidget* w : f.aheadOfDates) tools.push_back(Widget(w));
  tools.push_back(Widget(*f.from));
  tools.push_back(Widget(tilde));
  tools.push_back(Widget(*f.to));
  tools.push_back(Space(8));
  tools.push_back(Search(220, f.search));
  tools.push_back(Button("btn_search", "搜索", &btn_search, f.search));
  tools.push_back(Button("btn_more", "更多", f.more, std::move(f.moreAction)));
  for (Tool& t : after) tools.push_back(std::move(t));
  return tools;
}

ListPage::Tool ListPage::Space(int px) {
  Tool t;
  t.kind = Tool::Kind::Space;
  t.width = px;
  return t;
}

ListPage::Tool ListPage::Stretch() {
  Tool t;
  t.kind = Tool::Kind::Stretch;
  return t;
}

QWidget* ListPage::MakeTool(const Tool& t, QBoxLayout* row) {
  switch (t.kind) {
    case Tool::Kind::Button: {
      // An empty geometry: the row layout places the button, and the size is set just below.
      QPushButton* b = DialogButton(toolbar_, t.name, t.text, QRect());
      b->setFocusPolicy(Qt::NoFocus);  // the grid keeps the keyboard
      // Sized now, not only by the layout: a page that was never shown still takes clicks.
      if (t.width > 0) {
        b->setFixedSize(t.width, kToolHeight);
      } else {
        b->setMinimumHeight(kToolHeight);
        b->resize(b->sizeHint().width(), kToolHeight);
      }
      if (t.button) *t.button = b;
      // The action is copied into the lambda, so the Tool vector need not outlive BuildPage.
      if (t.action) connect(b, &QPushButton::clicked, this, [a = t.action] { a(); });
      row->addWidget(b);
      if (t.hidden) b->hide();
      return b;
    }
    case Tool::Kind::Label: {
      auto* l = new QLabel(t.text, toolbar_);
      l->setObjectName(QString::fromLatin1(t.name));
      row->addWidget(l);
      return l;
    }
    case Tool::Kind::Search: {
      edt_search = new QLineEdit(toolbar_);
      edt_search->setObjectName(QString::fromLatin1(t.name));
      edt_search->setPlaceholderText(U("关键字模糊查询"));
      edt_search->setToolTip(U("关键字模糊查询"));
      edt_search->setMinimumHeight(kToolHeight - 4);
      // A stretching edit grows with the row from its minimum width; any other edit stays at
      // exactly that width.
      if (t.stretch)
        edt_search->setMinimumWidth(t.width);
      else
        edt_search->setFixedWidth(t.width);
      if (t.action) connect(edt_search, &QLineEdit::returnPressed, this, [a = t.action] { a(); });
      row->addWidget(edt_search, t.stretch ? 1 : 0);
      return edt_search;
    }
    case Tool::Kind::Widget:
      // The toolbar becomes the widget's parent, so the page owns it from here on.
      t.widget->setParent(toolbar_);
      row->addWidget(t.widget);
      return t.widget;
    case Tool::Kind::Space:
      row->addSpacing(t.width);
      // Space and Stretch add no widget, so nullptr is returned for them.
      return nullptr;
    case Tool::Kind::Stretch:
      row->addStretch(1);
      return nullptr;
  }
  return nullptr;
}

void ListPage::BuildPage(const QString& className, const QString& caption, const QSize& designSize,
                         const std::vector<Tool>& tools, const QString& gridName, const QString& keyField) {
  setObjectName(className);
  setProperty(kFormMarker, true);
  setWindowTitle(caption);
  resize(designSize);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);

  toolbar_ = new QWidget(this);
  toolbar_->setObjectName(QStringLiteral("pnl_top"));
  auto* row = new QHBoxLayout(toolbar_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Tools are built in vector order, so the vector reads left to right along the row.
  for (const Tool& t : tools) MakeTool(t, row);
  root->addWidget(toolbar_);

  grid_ = new ListGrid(this);
  grid_->setObjectName(gridName);
  grid_->SetKeyField(keyField);
  root->addWidget(grid_, 1);
}

void ListPage::BindKeys(const Keys& keys) {
  // A double click on any row runs the Enter action; the row index is not used.
  if (keys.enter) connect(grid_, &ListGrid::RowDoubleClicked, this, [f = keys.enter](int) { f(); });
  // keys is copied into the lambda, so the caller's Keys may go out of scope.
  connect(grid_, &ListGrid::KeyPressed, this, [keys](int key, Qt::KeyboardModifiers) {
    const std::function<void()>* act = nullptr;
    if (key == Qt::Key_Insert) act = &keys.insert;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) act = &keys.enter;
    if (key == Qt::Key_Delete) act = &keys.del;
    if (key == Qt::Key_F5) act = &keys.f5;
    // An action left empty is skipped: Insert on a page without keys.insert does nothing.
    if (act && *act) (*act)();
  });
  if (keys.f5) {
    // F5 refreshes wherever the focus is on the page, not only in the grid.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // The shortcut fires while the focus is on the page or any child of it, such as the search
    // edit.
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, [f = keys.f5] { f(); });
  }
}

void ListPage::AddRecord(const QString& failed, const std::function<bool()>& runEditor,
                         const std::function<void()>& reload) {
  bool saved = false;
  // The reload runs only when the editor finished without an error and returned true; a cancel or
  // a failure leaves the list as it was.
  if (!Guarded(failed, [&] { saved = runEditor(); }) || !saved) return;
  Guarded(failed, reload);
}

namespace {

// The current row's key, or empty after telling the user why there is none.
QString KeyOfCurrent(const ListGrid& grid, const QString& noRow, const QString& badKey) {
  if (grid.RowCount() == 0 || grid.CurrentRow() < 0) {
    prompt().Message(noRow);
    return {};
  }
  const QString key = grid.CurrentKey();
  // When badKey is given, the key must read as a nonzero number: "0", "abc" and "" all give 0 from
  // toLongLong and show badKey. An empty badKey skips the check.
  if (!badKey.isEmpty() && key.toLongLong() == 0) {
    prompt().Message(badKey);
    return {};
  }
  return key;
}

}  // namespace

void ListPage::EditCurrent(const RowTexts& texts, const std::function<bool(const QString&)>& runEditor,
                           const std::function<void(const QString&)>& refresh) {
  const QString key = KeyOfCurrent(*grid_, texts.noRow, texts.badKey);
  if (key.isEmpty()) return;
  // The row index is taken before the editor runs, as the refresh may rebuild the grid.
  const int remembered = grid_->CurrentRow();
  bool saved = false;
  if (!Guarded(texts.failed, [&] { saved = runEditor(key); }) || !saved) return;
  Guarded(U("刷新当前记录时出错："), [&] { refresh(key); });
  // The same row index is restored while it is still in range; otherwise the key is looked up, and
  // failing that the first row is chosen. With row 5 remembered and 3 rows left after the refresh,
  // SelectKey is tried and then row 0.
  if (remembered >= 0 && remembered < grid_->RowCount())
    grid_->SetCurrentRow(remembered);
  else if (!grid_->SelectKey(key) && grid_->RowCount() > 0)
    grid_->SetCurrentRow(0);
}

void ListPage::DeleteCurrent(const DeleteTexts& texts, const std::function<void(const QString&)>& remove,
                             std::function<void(const QString&)> after) {
  const QString key = KeyOfCurrent(*grid_, texts.row.noRow, texts.row.badKey);
  if (key.isEmpty()) return;
  // The question comes only after a row and a usable key were found; answering no leaves
  // everything as it was.
  if (!prompt().Question(texts.question, texts.caption)) return;
  if (!Guarded(texts.row.failed, [&] { remove(key); })) return;
  if (!texts.removed.isEmpty()) prompt().Message(texts.removed);
  // A caller's after callback replaces the local removal of the row below.
  if (after) {
    Guarded(texts.row.failed, [&] { after(key); });
    return;
  }
  // Only this row goes: a long list is not read again for one bill or product.
  const int row = grid_->FindRow(grid_->KeyField(), key);
  // A key no longer in the grid removes nothing.
  if (row >= 0) grid_->RemoveRow(row);
}

TMyPopupMenu* ListPage::BuildMoreMenu(QPushButton* anchor) {
  // The anchor is kept so PopMore can open the menu under it; before this call PopMore does
  // nothing.
  moreAnchor_ = anchor;
  pop_more = new TMyPopupMenu(this);
  pop_more->setObjectName(QStringLiteral("pop_more"));
  pop_more->SetItemHeight(34);
  pop_more->SetItemFontHeight(26);
  return pop_more;
}

void ListPage::PopMore() {
  // The menu opens at the anchor's bottom-left corner, mapped to screen coordinates.
  if (pop_more && moreAnchor_) pop_more->popup(moreAnchor_->mapToGlobal(moreAnchor_->rect().bottomLeft()));
}

void ListPage::SaveLayout(const QString& section) {
  // The hint on resizing and dragging columns is shown on every save, before the layout is
  // written.
  prompt().Message(U("1、表格上的标题栏可以拉宽和拉窄调\n2、按住表格上的标题，可以拖动位置"));
  // The layout file may be unwritable: only a save that happened is reported as one.
  if (GridLayout(*grid_, section, false))
    prompt().Message(U("表格布局保存成功"));
  else
    prompt().Message(U("表格布局保存失败"), U("提示"), Prompt::Icon::Error);
}

// Exports the grid's view as it is now, under the given title.
void ListPage::ExportList(const QString& title) { ExportGridToExcel(grid_->View(), title); }
