/*
 * Runs the outbound and inbound bill list pages on ListPage, with BillListLogic doing the database
 * work. Construction builds the toolbar, menu, key bindings and columns. The first show runs the
 * first search. Add, refresh and F5 reload with or without the typed keyword, as the side's
 * reloadWithKeyword says. Editing re-reads only the changed row, and deleting hands the selected
 * key to BillListLogic. runEditor and runFieldConfig are members set in the constructor, and every
 * editor and caption-dialog call goes through them. After the caption dialog the columns are
 * rebuilt and the list reloaded.
 */
#include "bills/lists/bill_list_page.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "bills/editor/bill_editor.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "core/ui/caption_fit.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_popup_menu.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"

namespace bills {

namespace {

// The line-detail page of a side, as the main window opens it.
struct DetailsPage {
  QString className, caption;
};
DetailsPage DetailsOf(const BillListSide& side) {
  // Any side code other than "rk" leads to the outbound details page.
  if (side.code == QLatin1String("rk")) return {QStringLiteral("Tf_rklists"), U("入库明细查询")};
  return {QStringLiteral("Tf_cklists"), U("出库明细查询")};
}

}  // namespace

BillListPage::BillListPage(const BillListSide& side, QWidget* parent, const WindowContext& ctx)
    : ListPage(ctx, parent), side_(side), logic_(ctx.db) {
  // editMode 0 opens a new bill and 1 the stored bill editKey. The returned flag is what AddRecord
  // and EditCurrent receive.
  runEditor = [this](int editMode, const QString& editKey, QWidget* owner) {
    return ShowBillEditor(Context(), side_.code, editMode, editKey, owner);
  };
  runFieldConfig = [this] { return ShowFieldConfigDialog(this, Context(), side_.code); };
  FormCreate();
}

BillListPage::~BillListPage() = default;

void BillListPage::FormCreate() {
  BuildPage(side_.pageClass, side_.caption, QSize(1178, 672),
            WithDateFilter(
                {
                    Button("btn_add", "添加", &btn_add, [this] { btn_addClick(); }),
                    Button("btn_edit", "修改", &btn_edit, [this] { btn_editClick(); }),
                    Button("btn_delete", "删除", &btn_delete, [this] { btn_deleteClick(); }),
                    Space(16),
                },
                {"lbl_filter", "lbl_to", &dates, &datee, [this] { btn_searchClick(); }, &btn_more,
                 [this] { btn_moreClick(); }, {}},
                {HiddenButton("btn_field_config", "字段配置", &btn_field_config, [this] { btn_field_configClick(); })}),
            side_.gridName, QStringLiteral("f_no"));
  grid = Grid();
  lbl_filter = Toolbar()->findChild<QLabel*>(QStringLiteral("lbl_filter"));

  BuildMoreMenu(btn_more);
  MenuItem3 = pop_more->addAction(side_.detailsCaption);
  MenuItem1 = pop_more->addAction(U("保存表格布局"));
  MenuItem2 = pop_more->addAction(U("导出Excel"));
  MenuItem4 = pop_more->addAction(U("自定义配置"));
  MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
  MenuItem4->setObjectName(QStringLiteral("MenuItem4"));
  connect(MenuItem1, &QAction::triggered, this, &BillListPage::MenuItem1Click);
  connect(MenuItem2, &QAction::triggered, this, &BillListPage::MenuItem2Click);
  connect(MenuItem3, &QAction::triggered, this, &BillListPage::MenuItem3Click);
  connect(MenuItem4, &QAction::triggered, this, &BillListPage::MenuItem4Click);

  const QDate today = Context().Today();
  datee->setDate(today);
  dates->setDate(today.addDays(-30));

  connect(grid, &ListGrid::TitleClicked, this, &BillListPage::gridTitleBtnClick);
  BindKeys({.insert = {},
            .enter = [this] { btn_editClick(); },
            .del = [this] { btn_deleteClick(); },
            .f5 = [this] { btn_refreshClick(); }});

  // Columns exist before the first show, so the grid is laid out when the page appears. The search
  // itself waits for showEvent.
  BuildColumns();
  ScaleForm(this, Context());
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
  // The outbound list leaves out any text already in the search edit on this first load; the
  // inbound list applies it.
  SearchBills(side_.reloadWithKeyword ? edt_search->text() : QString());
}

void BillListPage::BuildColumns() {
  // titles_ is kept because SearchColumns reads it on the outbound side, where hidden configured
  // fields are searched too.
  titles_ = ReadFieldConfig(Context().settings.setjson, side_.titlesKey, QStringLiteral("f_txt"));
  grid->SetColumns(BillListLogic::ListColumns(titles_));
  grid->SetSortMarker(QStringLiteral("f_date"),
                      IsDescending(Context().settings.xsort) ? Qt::DescendingOrder : Qt::AscendingOrder);
  GridLayout(*grid, QStringLiteral("gridset"), true);
  savedWidths_ = GridLayoutWidths(QStringLiteral("gridset"));
}

QStringList BillListPage::SearchColumns() const {
  QStringList cols;
  // Outbound: every configured field, shown or not. Inbound: the shown columns only, without the
  // hidden f_id key.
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
    // Search columns are gathered only with a keyword. Without one, ListSql adds no keyword
    // condition at all.
    if (!keyword.trimmed().isEmpty()) q.searchColumns = SearchColumns();
    q.xsort = Context().settings.xsort;
    q.fidAlias = side_.fidAlias;
    auto st = logic_.ListQuery(q);
    grid->LoadFromStatement(*st);
    GrowColumnsToText(*grid, DateAndNumberColumns(), savedWidths_);
  });
}

void BillListPage::btn_addClick() {
  AddRecord(
      U("添加记录失败: "), [this] { return runEditor(0, QString(), side_.editorOwnedByPage ? this : nullptr); },
      [this] { SearchBills(ReloadKeyword()); });
}

void BillListPage::btn_editClick() {
  EditCurrent({U("请先选择要编辑的记录"), QString(), U("编辑记录失败: ")},
              [this](const QString& key) { return runEditor(1, key, this); },
              [this](const QString& key) { RefreshRow(key); });
}

void BillListPage::RefreshRow(const QString& key) {
  auto q = logic_.RowQuery(key);
  // A bill no longer in jy_kuf leaves the grid untouched. A bill not found in the grid is not
  // added, though the widths are still refitted.
  if (!q->executeStep()) return;
  const int row = grid->FindRow(QStringLiteral("f_no"), key);
  if (row >= 0) grid->ReplaceRow(row, *q);
  // A changed bill may carry a longer number.
  GrowColumnsToText(*grid, DateAndNumberColumns(), savedWidths_);
}

void BillListPage::btn_deleteClick() {
  // The deleted bill leaves the grid; the rest of a long list is not read again.
  const DeleteTexts texts{
      {U("请先选择要删除的记录"), QString(), U("删除记录失败: ")}, U("确定要删除选中的记录吗?"), U("确认"), QString()};
  // DeleteCurrent passes the selected bill's key. The lambda removes its header and lines through
  // DeleteBill's single transaction.
  DeleteCurrent(texts, [this](const QString& key) { logic_.DeleteBill(key); });
}

// Refresh follows the side's reload rule, while the search button always uses the typed keyword.
void BillListPage::btn_refreshClick() { SearchBills(ReloadKeyword()); }

void BillListPage::btn_searchClick() { SearchBills(edt_search->text()); }

void BillListPage::btn_moreClick() { PopMore(); }

void BillListPage::btn_field_configClick() { prompt().Message(U("字段配置功能待实现")); }

void BillListPage::gridTitleBtnClick(const QString& field) {
  if (field != QLatin1String("f_date")) return;
  const bool showsDescending =
      grid->SortField() == QLatin1String("f_date") && grid->SortOrder() == Qt::DescendingOrder;
  Context().settings.xsort = showsDescending ? QStringLiteral("asc") : QStringLiteral("desc");
  grid->SetSortMarker(QStringLiteral("f_date"), showsDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (IniFile* ini = Context().ini)
    ini->WriteString(QStringLiteral("myset"), QStringLiteral("xsort"), Context().settings.xsort);
  // Unlike refresh, a sort change reloads with the typed keyword on both sides.
  SearchBills(edt_search->text());
}

void BillListPage::MenuItem1Click() { SaveLayout(QStringLiteral("gridset")); }

void BillListPage::MenuItem2Click() { ExportList(side_.exportTitle); }

void BillListPage::MenuItem3Click() {
  if (Navigator* nav = Context().navigator) {
    const DetailsPage page = DetailsOf(side_);
    nav->OpenPage(page.className, page.caption);
  }
}

void BillListPage::MenuItem4Click() {
  bool ok = false;
  // Stops when the dialog throws or ends without OK, and nothing is rebuilt then.
  if (!Guarded(side_.configDialogError, [this, &ok] { ok = runFieldConfig(); }) || !ok) return;
  const bool rebuilt = Guarded(side_.reloadConfigError, [this] { BuildColumns(); });
  // The list is reloaded only after a successful rebuild, with the typed keyword.
  if (rebuilt) SearchBills(edt_search->text());
  // The inbound side confirms the update even after a failed rebuild. The outbound side confirms
  // it only after a successful one.
  if (rebuilt || side_.messageAfterFailedReload) prompt().Message(U("字段配置已更新，界面已刷新！"));
}

}  // namespace bills


Tf_cklistf::Tf_cklistf(QWidget* parent, const WindowContext& ctx)
    : BillListPage(bills::OutboundListSide(), parent, ctx) {}


Tf_rklistf::Tf_rklistf(QWidget* parent, const WindowContext& ctx)
    : BillListPage(bills::InboundListSide(), parent, ctx) {}
