#include "bills/lists/bill_list_page.h"

#include <QAction>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <stdexcept>

#include "bills/editor/bill_editor.h"
#include "core/data/db.h"
#include "core/export/export_grid.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/settings/inifile.h"
#include "core/main/tf_main.h"
#include "core/ui/prompt.h"
#include "core/data/tf_data.h"
#include "core/settings/tsysmain.h"
#include "core/helpers/u8.h"
#include "core/ui/form_base.h"
#include "core/ui/my_popup_menu.h"
#include "core/ui/scaling.h"
#include "core/ui/slot_guard.h"

namespace bills {

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QDateEdit* DateEdit(const char* name, QWidget* parent) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(150);
  return d;
}

Tsysmain& Settings() {
  if (!sysmain) throw std::runtime_error("settings not loaded");
  return *sysmain;
}

}  // namespace

BillListPage::BillListPage(const BillListSide& side, QWidget* parent, Db& db, Tsysmain& settings, IniFile* ini,
                           Clock today)
    : QWidget(parent),
      side_(side),
      settings_(settings),
      ini_(ini),
      today_(today ? std::move(today) : Clock([] { return QDate::currentDate(); })),
      logic_(db) {
  runEditor = [this](int editMode, const QString& editKey, QWidget* owner) {
    return ShowBillEditor(side_.code, editMode, editKey, owner);
  };
  runFieldConfig = [this] { return ShowFieldConfigDialog(this); };
  FormCreate();
}

BillListPage::~BillListPage() = default;

void BillListPage::FormCreate() {
  setObjectName(side_.pageClass);
  setProperty(kFormMarker, true);
  setWindowTitle(side_.caption);
  resize(1178, 672);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("pnl_top"));
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  btn_add = Button("btn_add", "添加", top);
  btn_edit = Button("btn_edit", "修改", top);
  btn_delete = Button("btn_delete", "删除", top);
  lbl_filter = new QLabel(U("筛选："), top);
  lbl_filter->setObjectName(QStringLiteral("lbl_filter"));
  dates = DateEdit("dates", top);
  auto* tilde = new QLabel(QStringLiteral("~"), top);
  tilde->setObjectName(QStringLiteral("lbl_to"));
  datee = DateEdit("datee", top);
  edt_search = new QLineEdit(top);
  edt_search->setObjectName(QStringLiteral("edt_search"));
  edt_search->setPlaceholderText(U("关键字模糊查询"));
  edt_search->setToolTip(U("关键字模糊查询"));
  edt_search->setMinimumWidth(220);
  btn_search = Button("btn_search", "搜索", top);
  btn_more = Button("btn_more", "更多", top);
  btn_field_config = Button("btn_field_config", "字段配置", top);
  btn_field_config->hide();

  for (QWidget* w : {static_cast<QWidget*>(btn_add), static_cast<QWidget*>(btn_edit),
                     static_cast<QWidget*>(btn_delete)})
    row->addWidget(w);
  row->addSpacing(16);
  for (QWidget* w : {static_cast<QWidget*>(lbl_filter), static_cast<QWidget*>(dates), static_cast<QWidget*>(tilde),
                     static_cast<QWidget*>(datee)})
    row->addWidget(w);
  row->addSpacing(8);
  row->addWidget(edt_search, 1);
  for (QWidget* w : {static_cast<QWidget*>(btn_search), static_cast<QWidget*>(btn_more),
                     static_cast<QWidget*>(btn_field_config)})
    row->addWidget(w);
  root->addWidget(top);

  grid = new ListGrid(this);
  grid->setObjectName(side_.gridName);
  grid->SetKeyField(QStringLiteral("f_no"));
  root->addWidget(grid, 1);

  pop_more = new TMyPopupMenu(this);
  pop_more->setObjectName(QStringLiteral("pop_more"));
  pop_more->SetItemHeight(34);
  pop_more->SetItemFontHeight(26);
  MenuItem3 = pop_more->addAction(side_.detailsCaption);
  MenuItem1 = pop_more->addAction(U("保存表格布局"));
  MenuItem2 = pop_more->addAction(U("导出Excel"));
  MenuItem4 = pop_more->addAction(U("自定义配置"));
  MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
  MenuItem4->setObjectName(QStringLiteral("MenuItem4"));

  const QDate today = today_();
  datee->setDate(today);
  dates->setDate(today.addDays(-30));

  connect(btn_add, &QPushButton::clicked, this, &BillListPage::btn_addClick);
  connect(btn_edit, &QPushButton::clicked, this, &BillListPage::btn_editClick);
  connect(btn_delete, &QPushButton::clicked, this, &BillListPage::btn_deleteClick);
  connect(btn_search, &QPushButton::clicked, this, &BillListPage::btn_searchClick);
  connect(edt_search, &QLineEdit::returnPressed, this, &BillListPage::btn_searchClick);
  connect(btn_more, &QPushButton::clicked, this, &BillListPage::btn_moreClick);
  connect(btn_field_config, &QPushButton::clicked, this, &BillListPage::btn_field_configClick);
  connect(MenuItem1, &QAction::triggered, this, &BillListPage::MenuItem1Click);
  connect(MenuItem2, &QAction::triggered, this, &BillListPage::MenuItem2Click);
  connect(MenuItem3, &QAction::triggered, this, &BillListPage::MenuItem3Click);
  connect(MenuItem4, &QAction::triggered, this, &BillListPage::MenuItem4Click);
  connect(grid, &ListGrid::TitleClicked, this, &BillListPage::gridTitleBtnClick);
  connect(grid, &ListGrid::RowDoubleClicked, this, [this](int) { btn_editClick(); });
  connect(grid, &ListGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) btn_editClick();
    if (key == Qt::Key_Delete) btn_deleteClick();
    if (key == Qt::Key_F5) btn_refreshClick();
  });
  auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &BillListPage::btn_refreshClick);

  BuildColumns();
  ScaleForm(this);
}

void BillListPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void BillListPage::FormShow() {
  shown_ = true;
  SearchBills(side_.reloadWithKeyword ? edt_search->text() : QString());
}

void BillListPage::BuildColumns() {
  titles_ = ReadFieldConfig(settings_.setjson, side_.titlesKey, QStringLiteral("f_txt"));
  grid->SetColumns(BillListLogic::ListColumns(titles_));
  grid->SetSortMarker(QStringLiteral("f_date"),
                      IsDescending(settings_.xsort) ? Qt::DescendingOrder : Qt::AscendingOrder);
  GridLayout(*grid, QStringLiteral("gridset"), true);
}

QStringList BillListPage::SearchColumns() const {
  QStringList cols;
  if (side_.searchAllConfigured) {
    for (const TFieldConfig& f : titles_) cols << f.name;
  } else {
    for (int c : grid->VisibleColumnsInOrder()) {
      const QString& field = grid->Columns()[static_cast<size_t>(c)].field;
      if (field != QLatin1String("f_id")) cols << field;
    }
  }
  return cols;
}

QString BillListPage::ReloadKeyword() const { return side_.reloadWithKeyword ? edt_search->text() : QString(); }

void BillListPage::SearchBills(const QString& keyword) {
  Guarded(side_.searchError, [this, &keyword] {
    BillListQuery q;
    q.side = side_.code;
    q.from = dates->date();
    q.to = datee->date();
    q.keyword = keyword;
    if (!keyword.trimmed().isEmpty()) q.searchColumns = SearchColumns();
    q.xsort = settings_.xsort;
    q.fidAlias = side_.fidAlias;
    auto st = logic_.ListQuery(q);
    grid->LoadFromStatement(*st);
  });
}

void BillListPage::btn_addClick() {
  bool saved = false;
  if (!Guarded(U("添加记录失败: "),
               [this, &saved] { saved = runEditor(0, QString(), side_.editorOwnedByPage ? this : nullptr); }))
    return;
  if (saved) SearchBills(ReloadKeyword());
}

void BillListPage::btn_editClick() {
  const int row = grid->CurrentRow();
  if (grid->RowCount() == 0 || row < 0) {
    prompt().Message(U("请先选择要编辑的记录"));
    return;
  }
  const QString key = grid->Text(row, QStringLiteral("f_no"));
  bool saved = false;
  if (!Guarded(U("编辑记录失败: "), [this, &saved, &key] { saved = runEditor(1, key, this); })) return;
  if (saved) RefreshRow(key);
}

void BillListPage::RefreshRow(const QString& key) {
  Guarded(U("刷新当前记录时出错："), [this, &key] {
    auto q = logic_.RowQuery(key);
    if (!q->executeStep()) return;
    const int row = grid->FindRow(QStringLiteral("f_no"), key);
    if (row >= 0) grid->ReplaceRow(row, *q);
  });
}

void BillListPage::btn_deleteClick() {
  const int row = grid->CurrentRow();
  if (grid->RowCount() == 0 || row < 0) {
    prompt().Message(U("请先选择要删除的记录"));
    return;
  }
  const QString key = grid->Text(row, QStringLiteral("f_no"));
  if (!prompt().Question(U("确定要删除选中的记录吗?"), U("确认"))) return;
  if (Guarded(U("删除记录失败: "), [this, &key] { logic_.DeleteBill(key); })) SearchBills(ReloadKeyword());
}

void BillListPage::btn_refreshClick() { SearchBills(ReloadKeyword()); }

void BillListPage::btn_searchClick() { SearchBills(edt_search->text()); }

void BillListPage::btn_moreClick() { pop_more->popup(btn_more->mapToGlobal(btn_more->rect().bottomLeft())); }

void BillListPage::btn_field_configClick() { prompt().Message(U("字段配置功能待实现")); }

void BillListPage::gridTitleBtnClick(const QString& field) {
  if (field != QLatin1String("f_date")) return;
  const bool showsDescending =
      grid->SortField() == QLatin1String("f_date") && grid->SortOrder() == Qt::DescendingOrder;
  settings_.xsort = showsDescending ? QStringLiteral("asc") : QStringLiteral("desc");
  grid->SetSortMarker(QStringLiteral("f_date"), showsDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (ini_) ini_->WriteString(QStringLiteral("myset"), QStringLiteral("xsort"), settings_.xsort);
  SearchBills(edt_search->text());
}

void BillListPage::MenuItem1Click() {
  prompt().Message(U("1、表格上的标题栏可以拉宽和拉窄调\n2、按住表格上的标题，可以拖动位置"));
  // The layout file may be unwritable: only a save that happened is reported as one.
  if (GridLayout(*grid, QStringLiteral("gridset"), false))
    prompt().Message(U("表格布局保存成功"));
  else
    prompt().Message(U("表格布局保存失败"), U("提示"), Prompt::Icon::Error);
}

void BillListPage::MenuItem2Click() { ExportGridToExcel(grid->View(), side_.exportTitle); }

void BillListPage::MenuItem3Click() {
  if (auto* main = qobject_cast<TF_main*>(mainform)) main->btn_cklistsClick();
}

void BillListPage::MenuItem4Click() {
  bool ok = false;
  if (!Guarded(side_.configDialogError, [this, &ok] { ok = runFieldConfig(); }) || !ok) return;
  const bool rebuilt = Guarded(side_.reloadConfigError, [this] { BuildColumns(); });
  if (rebuilt) SearchBills(edt_search->text());
  if (rebuilt || side_.messageAfterFailedReload) prompt().Message(U("字段配置已更新，界面已刷新！"));
}

}  // namespace bills

Tf_cklistf::Tf_cklistf(QWidget* parent) : Tf_cklistf(parent, DataDb(), bills::Settings(), setini) {}

Tf_cklistf::Tf_cklistf(QWidget* parent, Db& db, Tsysmain& settings, IniFile* ini, Clock today)
    : BillListPage(bills::OutboundListSide(), parent, db, settings, ini, std::move(today)) {}

Tf_rklistf::Tf_rklistf(QWidget* parent) : Tf_rklistf(parent, DataDb(), bills::Settings(), setini) {}

Tf_rklistf::Tf_rklistf(QWidget* parent, Db& db, Tsysmain& settings, IniFile* ini, Clock today)
    : BillListPage(bills::InboundListSide(), parent, db, settings, ini, std::move(today)) {}
