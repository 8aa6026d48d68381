#include "bills/stats/tf_tongji.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/data/db.h"
#include "core/grid/list_grid.h"
#include "core/helpers/u8.h"
#include "core/settings/tsysmain.h"
#include "core/ui/busy_cursor.h"
#include "core/ui/date_edit.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_popup_menu.h"
#include "core/ui/prompt.h"
#include "core/ui/slot_guard.h"

namespace stats {

namespace {

constexpr int kTabStart = 10;
constexpr int kTabGap = 10;
constexpr int kScrollStep = 120;

QString NoSettingText() {
  return U("当前没有自定义统计配置，请先创建自定义统计。\n\n操作步骤：\n1. 点击\"自定义统计\"按钮\n"
           "2. 选择需要的分组字段和统计字段\n3. 保存配置后即可使用搜索功能");
}

QPushButton* FixedButton(const char* name, const QString& text, int w, int h, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFixedSize(w, h);
  return b;
}

}  // namespace

TongjiSide OutboundTongji() {
  TongjiSide s;
  s.pageClass = QStringLiteral("Tf_cktongji");
  s.caption = U("出库统计汇总对账");
  s.gridName = QStringLiteral("grid_cktongji");
  s.module = QStringLiteral("ck");
  s.tabClickFailed = U("切换标签页失败：");
  s.refreshFailed = U("刷新表格失败：");
  s.deleteStoreFailed = U("删除设置失败：");
  s.choicesFallback = {U("f_com - 客户名称"), U("f_date - 日期")};
  return s;
}

TongjiSide InboundTongji() {
  TongjiSide s;
  s.pageClass = QStringLiteral("Tf_rktongji");
  s.caption = U("入库统计汇总对账");
  s.gridName = QStringLiteral("grid_rktongji");
  s.module = QStringLiteral("rk");
  s.missingConfig = U("警告：系统配置JSON未初始化！");
  s.tabClickFailed = U("切换统计设置失败：");
  s.refreshFailed = U("刷新表格时出错：");
  s.deleteStoreFailed = U("保存到数据库失败：");
  s.f5Reruns = true;
  s.tabRunsDirectly = true;
  return s;
}

// --- the setting dialog ---

StatisticSettingDialog::StatisticSettingDialog(TongjiPage& page, const QStringList& choices)
    : QDialog(&page), page_(page) {
  setWindowTitle(U("自定义分组统计设置"));
  setFixedSize(550, 500);
  setModal(true);

  auto* nameLabel = new QLabel(U("统计名称:"), this);
  nameLabel->move(20, 20);
  SettingNameEdit = new QLineEdit(this);
  SettingNameEdit->setObjectName(QStringLiteral("SettingNameEdit"));
  SettingNameEdit->setPlaceholderText(U("请输入自定义统计名称"));
  SettingNameEdit->setGeometry(90, 17, 320, SettingNameEdit->sizeHint().height());

  auto* listLabel = new QLabel(U("选择分组列:"), this);
  listLabel->move(20, 60);
  GroupCheckList = new QListWidget(this);
  GroupCheckList->setObjectName(QStringLiteral("GroupCheckList"));
  GroupCheckList->setGeometry(20, 85, 390, 320);
  for (const QString& c : choices) {
    auto* item = new QListWidgetItem(c, GroupCheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }

  auto button = [this](const char* name, const char* text, QRect geometry, void (StatisticSettingDialog::*click)()) {
    auto* b = new QPushButton(U(text), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    return b;
  };
  btn_up = button("btn_up", "上移", {430, 120, 80, 35}, &StatisticSettingDialog::MoveUpClick);
  btn_down = button("btn_down", "下移", {430, 170, 80, 35}, &StatisticSettingDialog::MoveDownClick);
  btn_preview = button("btn_preview", "预览分组统计", {20, 420, 120, 35}, &StatisticSettingDialog::PreviewSettingClick);
  btn_save = button("btn_save", "保存统计设置", {160, 420, 120, 35}, &StatisticSettingDialog::SaveSettingClick);
}

QStringList StatisticSettingDialog::CheckedItems() const {
  QStringList items;
  for (int i = 0; i < GroupCheckList->count(); ++i)
    if (GroupCheckList->item(i)->checkState() == Qt::Checked) items << GroupCheckList->item(i)->text();
  return items;
}

void StatisticSettingDialog::Swap(int a, int b) {
  QListWidgetItem* x = GroupCheckList->item(a);
  QListWidgetItem* y = GroupCheckList->item(b);
  const QString text = x->text();
  const Qt::CheckState check = x->checkState();
  x->setText(y->text());
  x->setCheckState(y->checkState());
  y->setText(text);
  y->setCheckState(check);
  GroupCheckList->setCurrentRow(b);
}

void StatisticSettingDialog::MoveUpClick() {
  const int i = GroupCheckList->currentRow();
  if (i > 0) Swap(i, i - 1);
}

void StatisticSettingDialog::MoveDownClick() {
  const int i = GroupCheckList->currentRow();
  if (i >= 0 && i < GroupCheckList->count() - 1) Swap(i, i + 1);
}

void StatisticSettingDialog::PreviewSettingClick() {
  Guarded(U("预览统计失败："), [&] {
    const QStringList items = CheckedItems();
    if (items.isEmpty()) {
      prompt().Message(U("请至少选择一个分组字段！"));
      return;
    }
    page_.ApplyGroupQuery(items, QString());
  });
}

void StatisticSettingDialog::SaveSettingClick() {
  const QString typed = SettingNameEdit->text();
  if (typed.trimmed().isEmpty()) {
    prompt().Message(U("请输入统计名称！"));
    SettingNameEdit->setFocus();
    return;
  }
  const QStringList items = CheckedItems();
  if (items.isEmpty()) {
    prompt().Message(U("请至少选择一项分组列！"));
    return;
  }
  // A setting that cannot be built is refused before anything is stored.
  if (!Guarded([&] { page_.Logic().BuildStatisticSetting(typed, items); })) return;
  if (!Guarded(U("保存失败："), [&] { page_.Logic().SaveSetting(typed, items); })) return;
  page_.RefreshTabButtons();
  accept();
}

// --- the page ---

TongjiPage::TongjiPage(const TongjiSide& side, QWidget* parent, const WindowContext& ctx)
    : ListPage(ctx, parent),
      side_(side),
      logic_(ctx.db, ctx.settings, BillStatsSource(side.module), SqlAllowList::StockLines(ctx.db)) {
  FormCreate();
}

TongjiPage::~TongjiPage() = default;

void TongjiPage::FormCreate() {
  dates = ListDateEdit("dates");
  datee = ListDateEdit("datee");
  auto* tilde = new QLabel(QStringLiteral("~"));
  tilde->setObjectName(QStringLiteral("Label3"));
  BuildPage(side_.pageClass, side_.caption, QSize(1235, 750),
            {
                Label("Label2", U("筛选：")),
                Widget(dates),
                Widget(tilde),
                Widget(datee),
                Space(8),
                Search(220, [this] { btn_searchClick(); }),
                Button("btn_search", "搜索", &btn_search, [this] { btn_searchClick(); }),
                Button("btn_more", "更多", &btn_more, [this] { PopMore(); }),
            },
            side_.gridName, QString());
  Toolbar()->setObjectName(QStringLiteral("Panel1"));

  Panel_TabContainer = new QWidget(this);
  Panel_TabContainer->setObjectName(QStringLiteral("Panel_TabContainer"));
  Panel_TabContainer->setFixedHeight(44);
  auto* row = new QHBoxLayout(Panel_TabContainer);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(0);
  btn_scroll_left = FixedButton("btn_scroll_left", QStringLiteral("<"), 30, 40, Panel_TabContainer);
  Scr_tab = new QWidget(Panel_TabContainer);
  Scr_tab->setObjectName(QStringLiteral("Scr_tab"));
  btn_custom_stats = FixedButton("btn_custom_stats", U("+自定义统计"), 120, 40, Panel_TabContainer);
  btn_custom_stats->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  btn_scroll_right = FixedButton("btn_scroll_right", QStringLiteral(">"), 30, 40, Panel_TabContainer);
  row->addWidget(btn_scroll_left);
  row->addWidget(Scr_tab, 1);
  row->addWidget(btn_custom_stats);
  row->addWidget(btn_scroll_right);
  if (auto* root = qobject_cast<QVBoxLayout*>(layout())) root->insertWidget(0, Panel_TabContainer);
  connect(btn_scroll_left, &QPushButton::clicked, this, [this] { ScrollTabs(kScrollStep); });
  connect(btn_scroll_right, &QPushButton::clicked, this, [this] { ScrollTabs(-kScrollStep); });
  connect(btn_custom_stats, &QPushButton::clicked, this, [this] { ShowStatisticSettingDialog(); });

  BuildMoreMenu(btn_more);
  MenuItem3 = pop_more->addAction(U("添加自定义统计"));
  MenuItem7 = pop_more->addAction(U("导出Excel"));
  connect(MenuItem3, &QAction::triggered, this, [this] { ShowStatisticSettingDialog(); });
  connect(MenuItem7, &QAction::triggered, this, [this] { MenuItem2Click(); });
  if (side_.f5Reruns)
    BindKeys({.insert = {}, .enter = {}, .del = {}, .f5 = [this] { RunSelectedStatistic(QString()); }});

  const QDate today = Context().Today();
  dates->setDate(today.addDays(-90));
  datee->setDate(today);
  LoadStatisticSettings();
  ScaleForm(this, Context());
}

void TongjiPage::LoadStatisticSettings() {
  try {
    if (logic_.LoadStatisticSettings() == GroupedStats::Load::Created)
      prompt().Message(U("信息：未找到自定义设置，已创建新的设置存储。"));
  } catch (const std::exception& e) {
    if (!Context().settings.setjson && !side_.missingConfig.isEmpty())
      prompt().Message(side_.missingConfig, U("提示"), Prompt::Icon::Warning);
    else
      prompt().Message(U("加载") + QString::fromStdString(logic_.Source().settingsKey) + U("配置时出错：") +
                           QString::fromUtf8(e.what()),
                       U("提示"), Prompt::Icon::Error);
  }
}

void TongjiPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TongjiPage::FormShow() {
  Guarded(U("窗体显示初始化失败："), [&] {
    RefreshTabButtons();
    if (FTabButtons.empty()) return;
    SelectTab(0);
    RunSelectedStatistic(QString());
  });
}

void TongjiPage::ClearTabButtons() {
  // A close button rebuilds the strip from its own click: the buttons go once the
  // click is over.
  for (auto& t : FTabButtons)
    for (QToolButton* b : {t.TabButton, t.TabCloseButton})
      if (b) {
        b->hide();
        b->deleteLater();
      }
  FTabButtons.clear();
}

void TongjiPage::RefreshTabButtons() {
  if (FIsUpdatingTabs) return;
  FIsUpdatingTabs = true;
  Guarded(U("更新自定义标签页失败："), [&] {
    ClearTabButtons();
    const int n = logic_.SettingCount();
    for (int i = 0; i < n; ++i) {
      TTabButtonInfo t;
      t.TabCaption = logic_.SettingTitle(i);
      t.SettingIndex = i;
      t.TabButton = new QToolButton(Scr_tab);
      t.TabButton->setObjectName(QStringLiteral("tab_%1").arg(i));
      t.TabButton->setText(t.TabCaption);
      t.TabButton->setFont(btn_scroll_left->font());
      t.TabButton->setCursor(Qt::PointingHandCursor);
      t.TabButton->setCheckable(true);
      const int w = t.TabButton->fontMetrics().horizontalAdvance(t.TabCaption) + (t.CanClose ? 40 : 20);
      t.TabButton->resize(std::max(w, 80), btn_scroll_left->height() - 2);
      connect(t.TabButton, &QToolButton::clicked, this, [this, i] { TabButtonClick(i); });
      if (t.CanClose) {
        t.TabCloseButton = new QToolButton(Scr_tab);
        t.TabCloseButton->setObjectName(QStringLiteral("tab_close_%1").arg(i));
        t.TabCloseButton->setText(U("×"));
        t.TabCloseButton->setFixedSize(18, 18);
        t.TabCloseButton->setAutoRaise(true);
        t.TabCloseButton->setStyleSheet(
            QStringLiteral("QToolButton { color: red; background: white; font-size: 12pt; font-weight: bold; }"));
        connect(t.TabCloseButton, &QToolButton::clicked, this, [this, i] { CloseButtonClick(i); });
      }
      FTabButtons.push_back(t);
    }
    LayoutTabButtons();
    SelectTab(FCurrentTabIndex);
    for (auto& t : FTabButtons) {
      t.TabButton->show();
      if (t.TabCloseButton) t.TabCloseButton->show();
    }
  });
  FIsUpdatingTabs = false;
}

void TongjiPage::LayoutTabButtons() {
  int x = kTabStart;
  for (auto& t : FTabButtons) {
    t.TabButton->move(x, 0);
    if (t.TabCloseButton) {
      t.TabCloseButton->move(x + t.TabButton->width() - 20, 4);
      t.TabCloseButton->raise();
    }
    x += t.TabButton->width() + kTabGap;
  }
}

void TongjiPage::SelectTab(int k) {
  FCurrentTabIndex = k;
  for (auto& t : FTabButtons) t.TabButton->setChecked(t.SettingIndex == k);
}

void TongjiPage::ScrollTabs(int d) {
  std::vector<QWidget*> tabs;
  for (const auto& t : FTabButtons) {
    tabs.push_back(t.TabButton);
    if (t.TabCloseButton) tabs.push_back(t.TabCloseButton);
  }
  if (tabs.empty()) return;
  int left = tabs.front()->x(), right = left;
  for (QWidget* w : tabs) {
    left = std::min(left, w->x());
    right = std::max(right, w->x() + w->width());
  }
  const bool shift = d > 0 ? left + d <= kTabStart : right + d >= Scr_tab->width() - kTabStart;
  if (!shift) return;
  for (QWidget* w : tabs) w->move(w->x() + d, w->y());
}

void TongjiPage::RunSelectedStatistic(const QString& keyword) {
  const QStringList groups =
      FCurrentTabIndex >= 0 && FCurrentTabIndex < logic_.SettingCount() ? logic_.SettingGroups(FCurrentTabIndex)
                                                                        : QStringList();
  if (groups.isEmpty()) {
    prompt().Message(NoSettingText());
    return;
  }
  ApplyGroupQuery(groups, keyword);
}

void TongjiPage::ApplyGroupQuery(const QStringList& items, const QString& keyword) {
  GroupQuery q;
  try {
    BusyCursor busy;
    q = logic_.BuildGroupQuery(items, {}, keyword, dates->date(), datee->date());
    SQLite::Statement st(Context().db.raw(), q.sql);
    for (size_t i = 0; i < q.params.size(); ++i) st.bind(static_cast<int>(i) + 1, q.params[i]);
    Guarded(side_.refreshFailed, [&] {
      Grid()->SetColumns(q.columns);
      try {
        Grid()->LoadFromStatement(st);
      } catch (...) {
        Grid()->Close();  // no earlier rows under the new columns
        throw;
      }
    });
  } catch (const std::exception& e) {
    prompt().Message(U("应用分组查询失败：") + QString::fromUtf8(e.what()) + U("\n\nSQL语句：\n") +
                         QString::fromStdString(q.sql),
                     U("提示"), Prompt::Icon::Error);
  }
}

void TongjiPage::ShowStatisticSettingDialog() {
  Guarded([&] {
    QStringList choices;
    try {
      choices = logic_.GroupChoices();
    } catch (const std::exception&) {
      if (side_.choicesFallback.isEmpty()) throw;
      choices = side_.choicesFallback;
    }
    StatisticSettingDialog dialog(*this, choices);
    if (runDialog)
      runDialog(dialog);
    else
      dialog.exec();
  });
}

void TongjiPage::btn_searchClick() {
  Guarded([&] { RunSelectedStatistic(edt_search->text()); });
}

void TongjiPage::TabButtonClick(int index) {
  Guarded(side_.tabClickFailed, [&] {
    SelectTab(index);
    if (!side_.tabRunsDirectly) {
      RunSelectedStatistic(QString());
      return;
    }
    const QStringList groups = logic_.SettingGroups(index);
    if (!groups.isEmpty()) ApplyGroupQuery(groups, QString());
  });
}

void TongjiPage::CloseButtonClick(int index) {
  Guarded(U("删除统计设置失败："), [&] {
    if (index >= logic_.SettingCount()) return;
    const QString title = logic_.SettingTitle(index);
    if (!prompt().Question(U("确定要删除统计设置 \"") + title + U("\" 吗？"), U("确认删除"))) return;
    if (!Guarded(side_.deleteStoreFailed, [&] { logic_.DeleteSetting(title); })) return;
    RefreshTabButtons();
    SelectTab(0);
    RunSelectedStatistic(QString());
  });
}

void TongjiPage::MenuItem2Click() {
  Guarded([&] { ExportList(U("统计分析表")); });
}

}  // namespace stats
