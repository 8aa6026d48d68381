/*
 * Builds a line page for one LineQuerySide: a toolbar with a date range and search, a grid, and a
 * pop-up menu for layout, export and the bill list. Columns wait for the first show, since they
 * come from the line-field settings and the saved layout. FormShow builds them and runs the first
 * search. Each search reads the grid's shown fields, so visibility decides both what is selected
 * and where a keyword is looked for. Clicking the date title flips the stored sort, writes it to
 * the ini file and searches again.
 */
#include "bills/linequery/line_query_page.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "bills/lists/bill_list_logic.h"
#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/inifile.h"
#include "core/settings/tsysmain.h"
#include "core/ui/busy_cursor.h"
#include "core/ui/caption_fit.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_popup_menu.h"
#include "core/ui/scaling.h"
#include "platform/memory_tuning.h"
#include "prompt/slot_guard.h"

namespace bills {

LineQueryPage::LineQueryPage(const LineQuerySide& side, QWidget* parent, const WindowContext& ctx)
    : ListPage(ctx, parent), side_(side) {
  FormCreate();
}

LineQueryPage::~LineQueryPage() = default;

void LineQueryPage::FormCreate() {
  BuildPage(side_.pageClass, side_.caption, QSize(1178, 672),
            WithDateFilter({}, {"lbl_filter", "lbl_to", &dates, &datee, [this] { btn_searchClick(); }, &btn_more,
                                [this] { PopMore(); }, {}}),
            side_.gridName, QStringLiteral("s_id"));
  const QDate today = Context().Today();
  // The starting range is the thirty days before today through today.
  dates->setDate(today.addDays(-30));
  datee->setDate(today);
  grid = Grid();
  lbl_filter = Toolbar()->findChild<QLabel*>(QStringLiteral("lbl_filter"));

  BuildMoreMenu(btn_more);
  MenuItem3 = pop_more->addAction(side_.listCaption);
  MenuItem1 = pop_more->addAction(U("保存表格布局"));
  MenuItem2 = pop_more->addAction(U("导出Excel"));
  MenuItem3->setObjectName(QStringLiteral("MenuItem3"));
  MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
  MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
  connect(MenuItem1, &QAction::triggered, this, &LineQueryPage::MenuItem1Click);
  connect(MenuItem2, &QAction::triggered, this, &LineQueryPage::MenuItem2Click);
  connect(MenuItem3, &QAction::triggered, this, &LineQueryPage::MenuItem3Click);
  connect(grid, &ListGrid::TitleClicked, this, &LineQueryPage::gridTitleBtnClick);
  ScaleForm(this, Context());
}

void LineQueryPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // shown_ limits column building and the first search to the first show. Later shows keep the
  // grid as it is.
  if (!shown_) FormShow();
}

void LineQueryPage::FormShow() {
  shown_ = true;
  BuildColumns();
  btn_searchClick();
}

void LineQueryPage::BuildColumns() {
  std::vector<GridColumn> cols = LineColumns(side_, ReadFieldConfig(Context().settings.setjson, "stitles"));
  // The columns are built after the page was scaled, so they take the factor here.
  const double bei = Context().settings.bei;
  // Each width is multiplied by the factor and rounded, e.g. a 120 column at bei 1.25 becomes 150.
  for (GridColumn& c : cols) c.width = ScaleRound(c.width * bei);
  grid->SetColumns(std::move(cols));
  grid->SetSortMarker(QStringLiteral("f_date"),
                      IsDescending(Context().settings.xsort) ? Qt::DescendingOrder : Qt::AscendingOrder);
  FitDateAndNumber();
  // The saved layout is applied after scaling. savedWidths_ keeps the fields whose widths it set,
  // so the text fitting can tell them apart.
  GridLayout(*grid, side_.layoutSection, true);
  savedWidths_ = GridLayoutWidths(side_.layoutSection);
}

void LineQueryPage::FitDateAndNumber() { GrowColumnsToText(*grid, DateAndNumberColumns(), savedWidths_); }

QStringList LineQueryPage::ShownColumns() const {
  QStringList cols;
  // Visible columns in display order become field names. Hidden ones, such as s_id on the outbound
  // side, are left out here and added back as keys by LineSql.
  for (int c : grid->VisibleColumnsInOrder()) cols << grid->Columns()[static_cast<size_t>(c)].field;
  return cols;
}

QStringList LineQueryPage::SearchColumns() const {
  QStringList cols = ShownColumns();
  // On the inbound side the date can be shown but a keyword is never matched against f_date.
  if (!side_.searchDate) cols.removeAll(QStringLiteral("f_date"));
  return cols;
}

void LineQueryPage::btn_searchClick() {
  Guarded(U("搜索数据失败："), [this] {
    BusyCursor busy;
    LineQuery q;
    q.side = side_.code;
    q.from = dates->date();
    q.to = datee->date();
    q.keyword = edt_search->text();
    q.columns = ShownColumns();
    q.searchColumns = SearchColumns();
    q.xsort = Context().settings.xsort;
    // A refused column name or a database error thrown from here on is handed to Guarded with the
    // side's failure text, and the grid keeps its previous rows.
    auto st = LineQueryStatement(Context().db, q);
    grid->LoadFromStatement(*st);
    // The new rows may hold longer dates or numbers than the previous ones, so these two columns
    // are widened again after each load.
    FitDateAndNumber();
  });
  // Five years of lines make a row index and header sections of megabytes, and the
  // previous search's were freed just now between blocks that stay: their pages go
  // back, or every repeated search would leave the program larger.
  platform::GiveBackFreeMemory();
}

void LineQueryPage::gridTitleBtnClick(const QString& field) {
  if (field != QLatin1String("f_date")) return;
  // The next order is read from the grid's marker, not from the setting. Anything other than a
  // descending date marker turns into descending.
  const bool showsDescending =
      grid->SortField() == QLatin1String("f_date") && grid->SortOrder() == Qt::DescendingOrder;
  Context().settings.xsort = showsDescending ? QStringLiteral("asc") : QStringLiteral("desc");
  grid->SetSortMarker(QStringLiteral("f_date"), showsDescending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // Without an ini file the new order holds only in the in-memory settings.
  if (IniFile* ini = Context().ini)
    ini->WriteString(QStringLiteral("myset"), QStringLiteral("xsort"), Context().settings.xsort);
  btn_searchClick();
}

void LineQueryPage::MenuItem1Click() { SaveLayout(side_.layoutSection); }

void LineQueryPage::MenuItem2Click() { ExportList(side_.exportTitle); }

void LineQueryPage::MenuItem3Click() {
  if (Navigator* nav = Context().navigator) nav->OpenPage(side_.listClass, side_.listCaption);
}

}  // namespace bills

Tf_cklists::Tf_cklists(QWidget* parent, const WindowContext& ctx)
    : LineQueryPage(bills::OutboundLineSide(), parent, ctx) {}

Tf_rklists::Tf_rklists(QWidget* parent, const WindowContext& ctx)
    : LineQueryPage(bills::InboundLineSide(), parent, ctx) {}
