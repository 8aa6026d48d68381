/*
 * Builds the stock statistics page. FormCreate lays out the buttons, the "更多" menu and the grid
 * columns, and the first showEvent runs the all-time statistic. Every period button and menu entry
 * goes through RunStockStatistic, which reads the "stitles" field config, queries the database for
 * that period and then relabels the sum columns. The field button reads the choices and shows them
 * through runFieldDialog (ExecStockFieldDialog unless it is replaced). It then saves them,
 * rebuilds the columns and reruns the all-time statistic.
 */
#include "bills/stock/tf_kucun.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/grid/grid_layout.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "core/ui/busy_cursor.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_popup_menu.h"
#include "prompt/prompt.h"
#include "core/ui/scaling.h"
#include "prompt/slot_guard.h"

namespace bills {

// List row i mirrors choices[i], which is how the marks map back. On cancel or close, choices
// stays untouched.
bool ExecStockFieldDialog(QWidget* owner, std::vector<StockFieldChoice>& choices) {
  QDialog dlg(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dlg.setWindowTitle(U("库存统计字段配置"));
  dlg.setFixedSize(300, 400);
  auto* list = new QListWidget(&dlg);
  for (const StockFieldChoice& c : choices) {
    auto* item = new QListWidgetItem(c.text, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(c.checked ? Qt::Checked : Qt::Unchecked);
  }
  auto* bottom = new QWidget(&dlg);
  auto* ok = new QPushButton(U("确定"), bottom);
  auto* cancel = new QPushButton(U("取消"), bottom);
  // The buttons carry the program's text size: the bar grows with them, and "取消"
  // starts after "确定" however wide that became.
  ok->move(50, 10);
  ok->resize(ok->sizeHint());
  // "取消" starts at x 150 or 11 px past the right edge of "确定", whichever is further. With "确定" 80
  // wide (right edge 129) it sits at 150; at 120 wide (right edge 169) it sits at 180.
  cancel->setGeometry(std::max(150, ok->geometry().right() + 11), 10, cancel->sizeHint().width(),
                      cancel->sizeHint().height());
  // The bar stays 50 high unless the taller button plus 20 exceeds that: 36 px buttons give 56.
  const int bar = std::max(50, std::max(ok->height(), cancel->height()) + 20);
  bottom->setFixedHeight(bar);
  // The width keeps 51 px past the right edge of "取消", and is never under 300. The height grows by
  // whatever the bar gains over 50, so the list keeps 350 px.
  dlg.setFixedSize(std::max(300, cancel->geometry().right() + 51), 400 + bar - 50);
  QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dlg);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(list);
  layout->addWidget(bottom);
  // Centres the dialog on the primary screen's free area; with no screen, Qt's own placement
  // stands.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dlg.move(screen->availableGeometry().center() - dlg.rect().center());
  if (dlg.exec() != QDialog::Accepted) return false;
  // This relies on the list still holding one row per choice, in the same order as choices.
  for (int i = 0; i < list->count(); ++i)
    choices[static_cast<size_t>(i)].checked = list->item(i)->checkState() == Qt::Checked;
  return true;
}

}  // namespace bills

using namespace bills;

Tf_kucun::Tf_kucun(QWidget* parent, const WindowContext& ctx) : ListPage(ctx, parent) {
  runFieldDialog = [this](std::vector<StockFieldChoice>& choices) { return ExecStockFieldDialog(this, choices); };
  FormCreate();
}

Tf_kucun::~Tf_kucun() = default;

void Tf_kucun::FormCreate() {
  BuildPage(QStringLiteral("Tf_kucun"), U("库存统计"), QSize(1250, 750),
            {
                Button("btn_field_config", "统计字段配置", &btn_field_config, [this] { btn_field_configClick(); }),
                Button("btn_all", "总出入库统计", &btn_all, [this] { btn_searchClick(); }),
                Button("day_btn", "今日出入库统计", &day_btn, [this] { day_btnClick(); }),
                Button("month_btn", "本月出入库统计", &month_btn, [this] { month_btnClick(); }),
                Button("year_btn", "本年出入库统计", &year_btn, [this] { year_btnClick(); }),
                Button("btn_more", "更多", &btn_more, [this] { btn_moreClick(); }),
                Stretch(),
            },
            QStringLiteral("grid_kucun"), QStringLiteral("s_spname"));
  grid_kucun = Grid();

  BuildMoreMenu(btn_more);
  const struct {
    QAction** action;
    const char* name;
    QString text;
    std::function<void()> run;
  } items[] = {
      {&MenuItem2, "MenuItem2", U("保存表格布局"), [this] { MenuItem2Click(); }},
      {&MenuItem1, "MenuItem1", U("导出Excel表格"), [this] { MenuItem1Click(); }},
      {&MenuItem3, "MenuItem3", StockPeriodCaption(StatPeriod::Yesterday),
       [this] { RunStockStatistic(StatPeriod::Yesterday); }},
      {&MenuItem4, "MenuItem4", StockPeriodCaption(StatPeriod::LastMonth),
       [this] { RunStockStatistic(StatPeriod::LastMonth); }},
      {&MenuItem5, "MenuItem5", StockPeriodCaption(StatPeriod::LastYear),
       [this] { RunStockStatistic(StatPeriod::LastYear); }},
  };
  // Each action is stored in its member pointer and named. The lambda copies run because items is
  // a local array that is gone once FormCreate returns.
  for (const auto& it : items) {
    *it.action = pop_more->addAction(it.text);
    (*it.action)->setObjectName(QString::fromLatin1(it.name));
    connect(*it.action, &QAction::triggered, this, [run = it.run] { run(); });
  }

  ScaleForm(this, Context());
  BuildStockColumns();
}

void Tf_kucun::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // shown_ makes only the first show run the statistic; showing the page again after a hide does
  // not rerun it.
  if (!shown_) FormShow();
}

void Tf_kucun::FormShow() {
  shown_ = true;
  RunStockStatistic(StatPeriod::All);
}

void Tf_kucun::BuildStockColumns() {
  MarkProductKey(Context().settings.setjson);
  std::vector<GridColumn> cols = StockColumns(ReadFieldConfig(Context().settings.setjson, "stitles"));
  // Built on a scaled page (also again after the grouping fields change): the
  // configured widths take the factor here, and a saved layout then replaces them.
  const double bei = Context().settings.bei;
  // A width of 100 at bei 1.25 becomes ScaleRound(125.0).
  for (GridColumn& c : cols) c.width = ScaleRound(c.width * bei);
  grid_kucun->SetColumns(std::move(cols));
  GridLayout(*grid_kucun, QStringLiteral("gridset"), true);
}

void Tf_kucun::RunStockStatistic(StatPeriod period) {
  Guarded(U("统计失败："), [this, period] {
    BusyCursor busy;
    // The field config is read again on each run, so every run follows the grouping fields last
    // saved.
    const TFieldConfigArray stitles = ReadFieldConfig(Context().settings.setjson, "stitles");
    auto st = StockQuery(Context().db, stitles, period, Context().Today());
    grid_kucun->LoadFromStatement(*st);
    // The captions follow the figures only once they are in the grid.
    const std::vector<QString> captions = StockSumCaptions(period);
    for (size_t i = 0; i < captions.size(); ++i) {
      // Caption i goes to the column of field kStockSumFields[i], so StockSumCaptions must not
      // return more captions than there are sum fields. A field not in the grid (col < 0) keeps
      // its caption.
      const int col = grid_kucun->ColumnOfField(QString::fromLatin1(kStockSumFields[i]));
      if (col >= 0) grid_kucun->SetCaption(col, captions[i]);
    }
  });
}

void Tf_kucun::btn_field_configClick() {
  std::vector<StockFieldChoice> choices;
  // A failure reading the choices ends the click with a message, before any dialog opens.
  try {
    choices = StockFieldChoices(Context().settings.setjson);
  } catch (const std::exception&) {
    prompt().Failure(U("读取字段配置失败"));
    return;
  }
  bool ok = false;
  // Nothing is saved when Guarded returns false or the dialog was cancelled.
  if (!Guarded([&] { ok = runFieldDialog(choices); }) || !ok) return;
  // The save and the column rebuild share one catch, so a failure in either shows the message and
  // skips the rerun.
  try {
    SaveStockFieldChoices(Context().db, Context().settings, choices);
    BuildStockColumns();
  } catch (const std::exception& e) {
    // A full disk or a read-only folder says so on the second line.
    prompt().Failure(U("保存字段配置失败\n") + DbErrorText(e));
    return;
  }
  // Reruns the all-time statistic, whatever period was on screen before.
  RunStockStatistic(StatPeriod::All);
}

void Tf_kucun::MenuItem1Click() { ExportList(U("库存统计")); }

void Tf_kucun::MenuItem2Click() { SaveLayout(QStringLiteral("gridset")); }
