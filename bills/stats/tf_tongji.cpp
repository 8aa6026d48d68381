/*
 * Shows grouped statistics of bill lines on a page with a strip of tab buttons, one per saved
 * setting, above a date-filtered grid. The constructor builds the page and loads the settings. The
 * first show builds the tabs and runs the first one. Tab clicks, search and F5 then pass the
 * setting's group items through GroupedStats::BuildGroupQuery and load the result into the grid.
 * StatisticSettingDialog lets the user check and order the group choices, preview them on the
 * page's grid, and save them through the page's logic, after which the strip is rebuilt.
 * TongjiSide holds the captions, messages and switches that separate the outbound and inbound
 * pages. An empty message string in it usually turns the matching prompt or check off. Each tab
 * button knows its position in the strip, and FTabButtons maps that position to a setting index.
 */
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
#include "core/ui/caption_fit.h"
#include "core/ui/context_scale.h"
#include "core/ui/my_popup_menu.h"
#include "prompt/prompt.h"
#include "prompt/slot_guard.h"

namespace stats {

namespace {

// x of the first tab, and the gap between tabs, in Scr_tab; ScrollTabs keeps kTabStart as its
// margin.
constexpr int kTabStart = 10;
constexpr int kTabGap = 10;

// The fallback message when there is nothing to run.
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

namespace {

// What the two bill pages share.
TongjiSide BillTongji(const QString& module) {
  TongjiSide s;
  s.source = BillStatsSource(module);
  // Made when the page is constructed, for the page's own database.
  s.allow = [](Db& db) { return SqlAllowList::StockLines(db); };
  s.customStatsCaption = U("+自定义统计");
  s.exportCaption = U("导出Excel");
  s.exportTitle = U("统计分析表");
  s.loadCreated = U("信息：未找到自定义设置，已创建新的设置存储。");
  // The settings key is part of the message, e.g. "tongjick" on the outbound page.
  s.loadFailed = U("加载") + QString::fromStdString(s.source.settingsKey) + U("配置时出错：");
  s.showFailed = U("窗体显示初始化失败：");
  s.queryFailed = U("应用分组查询失败：");
  s.querySql = U("\n\nSQL语句：\n");
  s.deleteFailed = U("删除统计设置失败：");
  SettingDialogLook& d = s.dialog;
  d.title = U("自定义分组统计设置");
  // Geometry of the dialog in unscaled pixels; a nameEdit height of 0 means the edit's own size
  // hint.
  d.size = {550, 500};
  d.nameLabel = {20, 20};
  d.nameEdit = {90, 17, 320, 0};
  d.nameHint = U("请输入自定义统计名称");
  d.listCaption = U("选择分组列:");
  d.listLabel = {20, 60};
  d.list = {20, 85, 390, 320};
  d.up = {430, 120, 80, 35};
  d.down = {430, 170, 80, 35};
  d.previewCaption = U("预览分组统计");
  d.preview = {20, 420, 120, 35};
  d.save = {160, 420, 120, 35};
  d.previewNone = U("请至少选择一个分组字段！");
  d.previewFailed = U("预览统计失败：");
  d.saveNone = U("请至少选择一项分组列！");
  return s;
}

}  // namespace

TongjiSide OutboundTongji() {
  TongjiSide s = BillTongji(QStringLiteral("ck"));
  s.pageClass = QStringLiteral("Tf_cktongji");
  s.caption = U("出库统计汇总对账");
  s.gridName = QStringLiteral("grid_cktongji");
  s.tabClickFailed = U("切换标签页失败：");
  s.refreshFailed = U("刷新表格失败：");
  s.deleteStoreFailed = U("删除设置失败：");
  // Offered when GroupChoices throws.
  s.choicesFallback = {U("f_com - 客户名称"), U("f_date - 日期")};
  return s;
}

TongjiSide InboundTongji() {
  TongjiSide s = BillTongji(QStringLiteral("rk"));
  s.pageClass = QStringLiteral("Tf_rktongji");
  s.caption = U("入库统计汇总对账");
  s.gridName = QStringLiteral("grid_rktongji");
  s.missingConfig = U("警告：系统配置JSON未初始化！");
  s.tabClickFailed = U("切换统计设置失败：");
  s.refreshFailed = U("刷新表格时出错：");
  s.deleteStoreFailed = U("保存到数据库失败：");
  // Only the inbound page binds F5, and only it runs a tab's setting directly with its own checks.
  s.f5Reruns = true;
  s.tabRunsDirectly = true;
  return s;
}

// --- the setting dialog ---

StatisticSettingDialog::StatisticSettingDialog(TongjiPage& page, const QStringList& choices)
    : QDialog(&page), page_(page) {
  // The look belongs to the page's side_, so the dialog may keep referring to it while the page
  // lives.
  const SettingDialogLook& look = page.Side().dialog;
  setWindowTitle(look.title);
  setFixedSize(look.size);
  setModal(true);
  // The dialog is placed in pixels and never scaled, so it keeps the text size its
  // positions were drawn for rather than the page's larger text.
  QFont small = font();
  small.setPixelSize(13);
  setFont(small);

  auto label = [this](const QString& text, QPoint at) {
    auto* l = new QLabel(text, this);
    l->move(at);
    return l;
  };
  if (!look.heading.isEmpty()) {
    QLabel* heading = label(look.heading, {20, 20});
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
  }
  label(U("统计名称:"), look.nameLabel);
  SettingNameEdit = new QLineEdit(look.nameText, this);
  SettingNameEdit->setObjectName(QStringLiteral("SettingNameEdit"));
  SettingNameEdit->setPlaceholderText(look.nameHint);
  QRect name = look.nameEdit;
  // A look without a height takes the height the edit asks for.
  if (name.height() <= 0) name.setHeight(SettingNameEdit->sizeHint().height());
  SettingNameEdit->setGeometry(name);

  label(look.listCaption, look.listLabel);
  GroupCheckList = new QListWidget(this);
  GroupCheckList->setObjectName(QStringLiteral("GroupCheckList"));
  GroupCheckList->setGeometry(look.list);
  // Every choice starts unchecked, and the list order becomes the group order once it is saved.
  for (const QString& c : choices) {
    auto* item = new QListWidgetItem(c, GroupCheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // The grey note appears only when the look provides one.
  if (!look.note.isEmpty()) label(look.note, look.notePos)->setStyleSheet(QStringLiteral("color: #808080;"));

  auto button = [this](const char* name, const QString& text, QRect geometry, void (StatisticSettingDialog::*click)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    // Keeps Enter in the name edit from pressing a button just because it has focus.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, click);
    return b;
  };
  btn_up = button("btn_up", U("上移"), look.up, &StatisticSettingDialog::MoveUpClick);
  btn_down = button("btn_down", U("下移"), look.down, &StatisticSettingDialog::MoveDownClick);
  btn_preview = button("btn_preview", look.previewCaption, look.preview, &StatisticSettingDialog::PreviewSettingClick);
  btn_save = button("btn_save", U("保存统计设置"), look.save, &StatisticSettingDialog::SaveSettingClick);
}

QStringList StatisticSettingDialog::CheckedItems() const {
  QStringList items;
  for (int i = 0; i < GroupCheckList->count(); ++i)
    if (GroupCheckList->item(i)->checkState() == Qt::Checked) items << GroupCheckList->item(i)->text();
  return items;
}

// Swaps text and check state instead of moving items, and the current row follows the moved entry
// to b.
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

void StatisticSettingDialog::Move(int delta) {
  const SettingDialogLook& look = page_.Side().dialog;
  const int i = GroupCheckList->currentRow();
  const QString* refusal = nullptr;
  // Picks the reason a move is refused; an empty reason string makes the refusal silent.
  if (i < 0)
    refusal = &look.moveNoSelection;
  else if (delta < 0 && i == 0)
    refusal = &look.moveAtTop;
  else if (delta > 0 && i >= GroupCheckList->count() - 1)
    refusal = &look.moveAtBottom;
  if (!refusal) {
    Swap(i, i + delta);
    return;
  }
  if (!refusal->isEmpty()) prompt().Message(*refusal);
}

void StatisticSettingDialog::MoveUpClick() { Move(-1); }

void StatisticSettingDialog::MoveDownClick() { Move(1); }

void StatisticSettingDialog::PreviewSettingClick() {
  const SettingDialogLook& look = page_.Side().dialog;
  Guarded(look.previewFailed, [&] {
    const QStringList items = CheckedItems();
    if (items.isEmpty()) {
      prompt().Message(look.previewNone);
      return;
    }
    // The preview runs on the page's grid without a keyword and stores nothing.
    page_.ApplyGroupQuery(items, QString());
  });
}

void StatisticSettingDialog::SaveSettingClick() {
  const SettingDialogLook& look = page_.Side().dialog;
  const QString typed = SettingNameEdit->text();
  // Checked trimmed but passed on as typed, which is how the title is stored.
  if (typed.trimmed().isEmpty()) {
    prompt().Message(U("请输入统计名称！"));
    SettingNameEdit->setFocus();
    return;
  }
  // Without titleTaken, an existing title is allowed, and SaveSetting then replaces the last
  // setting of that title.
  if (!look.titleTaken.isEmpty() && page_.Logic().HasTitle(typed)) {
    prompt().Message(look.titleTaken.arg(typed));
    SettingNameEdit->setFocus();
    return;
  }
  const QStringList items = CheckedItems();
  if (items.isEmpty()) {
    prompt().Message(look.saveNone);
    return;
  }
  // A setting that cannot be built is refused before anything is stored.
  if (!Guarded([&] { page_.Logic().BuildStatisticSetting(typed, items); })) return;
  if (!Guarded(U("保存失败："), [&] { page_.Logic().SaveSetting(typed, items); })) return;
  // The new setting's tab appears at the end of the strip, and the dialog closes as accepted.
  page_.RefreshTabButtons();
  accept();
}

// --- the page ---

TongjiPage::TongjiPage(const TongjiSide& side, QWidget* parent, const WindowContext& ctx)
    : ListPage(ctx, parent), side_(side), logic_(ctx.db, ctx.settings, side.source, side.allow(ctx.db)) {
  // Widgets and settings are ready before the first show, which fills the tabs.
  FormCreate();
}

TongjiPage::~TongjiPage() = default;

void TongjiPage::FormCreate() {
  // The date filter's search button runs btn_searchClick, and its "more" button opens PopMore.
  BuildPage(side_.pageClass, side_.caption, QSize(1235, 750),
            WithDateFilter({}, {"Label2", "Label3", &dates, &datee, [this] { btn_searchClick(); }, &btn_more,
                                [this] { PopMore(); }, {}}),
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
  btn_custom_stats =
      FixedButton("btn_custom_stats", side_.customStatsCaption, side_.customStatsWidth, 40, Panel_TabContainer);
  btn_custom_stats->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  btn_scroll_right = FixedButton("btn_scroll_right", QStringLiteral(">"), 30, 40, Panel_TabContainer);
  row->addWidget(btn_scroll_left);
  row->addWidget(Scr_tab, 1);
  row->addWidget(btn_custom_stats);
  row->addWidget(btn_scroll_right);
  // The tab row goes above everything else in the page's vertical layout, if the page has one.
  if (auto* root = qobject_cast<QVBoxLayout*>(layout())) root->insertWidget(0, Panel_TabContainer);
  // The left button passes +leftScroll, moving the tabs right to reveal earlier ones; the right
  // button passes the opposite.
  connect(btn_scroll_left, &QPushButton::clicked, this, [this] { ScrollTabs(side_.leftScroll); });
  connect(btn_scroll_right, &QPushButton::clicked, this, [this] { ScrollTabs(-side_.leftScroll); });
  connect(btn_custom_stats, &QPushButton::clicked, this, [this] { ShowStatisticSettingDialog(); });

  BuildMoreMenu(btn_more);
  // With addInMenu the menu gets "add" and export; otherwise it gets export and a separator, and
  // MenuItem7 holds the separator action.
  if (side_.addInMenu) {
    MenuItem3 = pop_more->addAction(U("添加自定义统计"));
    MenuItem7 = pop_more->addAction(side_.exportCaption);
    connect(MenuItem3, &QAction::triggered, this, [this] { ShowStatisticSettingDialog(); });
    connect(MenuItem7, &QAction::triggered, this, [this] { MenuItem2Click(); });
  } else {
    MenuItem3 = pop_more->addAction(side_.exportCaption);
    MenuItem7 = pop_more->addSeparator();
    connect(MenuItem3, &QAction::triggered, this, [this] { MenuItem2Click(); });
  }
  if (side_.f5Reruns)
    BindKeys({.insert = {}, .enter = {}, .del = {}, .f5 = [this] { RunSelectedStatistic(QString()); }});

  const QDate today = Context().Today();
  // The range starts daysBack days before today and ends today.
  dates->setDate(today.addDays(-side_.daysBack));
  datee->setDate(today);
  // Only the settings are loaded here; tabs are built in FormShow.
  LoadStatisticSettings();
  ScaleForm(this, Context());
  // The caption is red and bold and wider than its design width at the usual text size.
  WidenToCaption(btn_custom_stats);
}

namespace {

// The warning for a stored setting that cannot run, empty when it is sound.
QString SettingFault(const ojson& setting, int i) {
  // Checked in turn: not an object, no "title", neither "group" nor "sum". A non-string title is
  // shown as its JSON text.
  if (!setting.is_object()) return U("警告：设置项 ") + QString::number(i) + U(" 数据无效！");
  auto title = setting.find("title");
  if (title == setting.end()) return U("警告：设置项 ") + QString::number(i) + U(" 缺少标题字段！");
  if (!setting.contains("group") && !setting.contains("sum"))
    return U("警告：设置项 \"") + QString::fromStdString(title->is_string() ? title->get<std::string>() : title->dump()) +
           U("\" 缺少分组或统计字段！");
  return {};
}

}  // namespace

void TongjiPage::LoadStatisticSettings() {
  try {
    // A newly created array is empty, so there is nothing to validate.
    if (logic_.LoadStatisticSettings() == GroupedStats::Load::Created) {
      if (!side_.loadCreated.isEmpty()) prompt().Message(side_.loadCreated);
      return;
    }
    if (!side_.validateSettings) return;
    // Found means the key holds an array.
    const ojson& arr = *logic_.SettingsArray();
    for (size_t i = 0; i < arr.size(); ++i) {
      // Each entry is checked on its own, so one throwing check does not stop the others.
      try {
        const QString fault = SettingFault(arr[i], static_cast<int>(i));
        if (!fault.isEmpty()) prompt().Message(fault, U("提示"), Prompt::Icon::Warning);
      } catch (const std::exception& e) {
        prompt().Message(U("警告：验证设置项 ") + QString::number(i) + U(" 时出错：") + QString::fromUtf8(e.what()),
                         U("提示"), Prompt::Icon::Warning);
      }
    }
  } catch (const std::exception& e) {
    // A missing settings object gets the missingConfig warning when the side has one; every other
    // load error gets loadFailed as an error.
    if (!(Context().settings.*(logic_.Source().object)) && !side_.missingConfig.isEmpty())
      prompt().Message(side_.missingConfig, U("提示"), Prompt::Icon::Warning);
    else
      prompt().Message(side_.loadFailed + QString::fromUtf8(e.what()) + side_.loadFailedTail, U("提示"),
                       Prompt::Icon::Error);
  }
}

void TongjiPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // FormShow runs at the first show only; hiding and showing the page again does not rebuild or
  // rerun.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TongjiPage::FormShow() {
  // Rebuilds the tabs, then selects the first one and runs it.
  Guarded(side_.showFailed, [&] {
    RefreshTabButtons();
    if (!logic_.SettingsArray() && !side_.missingAtShow.isEmpty()) {
      prompt().Message(side_.missingAtShow);
      return;
    }
    // Without tabs the grid stays empty and nothing is said.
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
        // Hidden at once, because the actual deletion waits for the event loop.
        b->hide();
        b->deleteLater();
      }
  FTabButtons.clear();
}

void TongjiPage::RefreshTabButtons() {
  // A call made while the strip is being rebuilt is dropped.
  if (FIsUpdatingTabs) return;
  FIsUpdatingTabs = true;
  Guarded(U("更新自定义标签页失败："), [&] {
    ClearTabButtons();
    const int n = logic_.SettingCount();
    for (int i = 0; i < n; ++i) {
      TTabButtonInfo t;
      t.TabCaption = logic_.SettingTitle(i);
      t.SettingIndex = i;
      // Only when duplicateTab is set: a later tab with the same title is reported and left out,
      // and the first keeps its tab. Otherwise each duplicate gets its own tab.
      if (!side_.duplicateTab.isEmpty() &&
          std::any_of(FTabButtons.begin(), FTabButtons.end(),
                      [&](const TTabButtonInfo& other) { return other.TabCaption == t.TabCaption; })) {
        prompt().Message(side_.duplicateTab.arg(t.TabCaption));
        continue;
      }
      // A tab's buttons carry its position in the strip, which can differ from its
      // setting's index once a duplicate title was left out.
      const int p = static_cast<int>(FTabButtons.size());
      t.TabButton = new QToolButton(Scr_tab);
      t.TabButton->setObjectName(QStringLiteral("tab_%1").arg(p));
      t.TabButton->setText(t.TabCaption);
      t.TabButton->setFont(btn_scroll_left->font());
      t.TabButton->setCursor(Qt::PointingHandCursor);
      t.TabButton->setCheckable(true);
      // Text width plus 40 with a close button or 20 without, at least 80; e.g. 50 text pixels
      // with a close button give 90.
      const int w = t.TabButton->fontMetrics().horizontalAdvance(t.TabCaption) + (t.CanClose ? 40 : 20);
      t.TabButton->resize(std::max(w, 80), btn_scroll_left->height() - 2);
      // p is captured by value, so each button reports its own strip position.
      connect(t.TabButton, &QToolButton::clicked, this, [this, p] { TabButtonClick(p); });
      if (t.CanClose) {
        t.TabCloseButton = new QToolButton(Scr_tab);
        t.TabCloseButton->setObjectName(QStringLiteral("tab_close_%1").arg(p));
        t.TabCloseButton->setText(U("×"));
        t.TabCloseButton->setFixedSize(18, 18);
        t.TabCloseButton->setAutoRaise(true);
        t.TabCloseButton->setStyleSheet(
            QStringLiteral("QToolButton { color: red; background: white; font-size: 12pt; font-weight: bold; }"));
        connect(t.TabCloseButton, &QToolButton::clicked, this, [this, p] { CloseButtonClick(p); });
      }
      FTabButtons.push_back(t);
    }
    LayoutTabButtons();
    // Keeps the previous position. If that position is gone, no tab is checked and CurrentSetting
    // returns -1.
    SelectTab(FCurrentTabIndex);
    // Shown only after layout, so the buttons never appear at their default position.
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
      // The close button sits 20 px inside the tab's right edge and 4 px down; raise() keeps it
      // above the tab.
      t.TabCloseButton->move(x + t.TabButton->width() - 20, 4);
      t.TabCloseButton->raise();
    }
    // Example: tabs 100 and 80 wide land at x 10 and 120, and the next would go at 210.
    x += t.TabButton->width() + kTabGap;
  }
}

void TongjiPage::SelectTab(int k) {
  FCurrentTabIndex = k;
  // A k outside the strip leaves every tab unchecked.
  for (size_t i = 0; i < FTabButtons.size(); ++i) FTabButtons[i].TabButton->setChecked(static_cast<int>(i) == k);
}

int TongjiPage::CurrentSetting() const {
  // -1 means no current tab; otherwise the result is a setting index, not a strip position.
  if (FCurrentTabIndex < 0 || FCurrentTabIndex >= static_cast<int>(FTabButtons.size())) return -1;
  return FTabButtons[static_cast<size_t>(FCurrentTabIndex)].SettingIndex;
}

void TongjiPage::ScrollTabs(int d) {
  std::vector<QWidget*> tabs;
  for (const auto& t : FTabButtons) {
    tabs.push_back(t.TabButton);
    if (t.TabCloseButton) tabs.push_back(t.TabCloseButton);
  }
  if (tabs.empty()) return;
  if (side_.scrollLimited) {
    int left = tabs.front()->x(), right = left;
    for (QWidget* w : tabs) {
      left = std::min(left, w->x());
      right = std::max(right, w->x() + w->width());
    }
    // Moving right only while the leftmost edge stays at or left of kTabStart, moving left only
    // while the right edge stays past the width minus kTabStart. E.g. left -50, d 60 gives 10:
    // shift; left 10, d 60 gives 70: no shift.
    const bool shift = d > 0 ? left + d <= kTabStart : right + d >= Scr_tab->width() - kTabStart;
    if (!shift) return;
  }
  // Widgets move by hand; the next LayoutTabButtons puts them back at their start positions.
  for (QWidget* w : tabs) w->move(w->x() + d, w->y());
}

void TongjiPage::RunSetting(int index, const QString& keyword) {
  const QStringList groups = logic_.SettingGroups(index);
  // Empty groups run only when noItems is set, and ApplyGroupQuery then just shows that message.
  if (!groups.isEmpty() || !side_.noItems.isEmpty()) ApplyGroupQuery(groups, keyword);
}

void TongjiPage::RunSelectedStatistic(const QString& keyword) {
  const int s = CurrentSetting();
  QString notice;
  // The no-setting notice comes before the no-tab notice; an empty notice string passes on to the
  // checks below.
  if (logic_.SettingCount() == 0)
    notice = side_.searchNoSetting;
  else if (s < 0)
    notice = side_.searchNoTab;
  const QStringList groups =
      notice.isEmpty() && s >= 0 && s < logic_.SettingCount() ? logic_.SettingGroups(s) : QStringList();
  // With no notice but empty groups and no noItems, the standard text explaining how to create a
  // setting is shown.
  if (!notice.isEmpty() || (groups.isEmpty() && side_.noItems.isEmpty())) {
    prompt().Message(notice.isEmpty() ? NoSettingText() : notice);
    return;
  }
  ApplyGroupQuery(groups, keyword);
}

void TongjiPage::ApplyGroupQuery(const QStringList& items, const QString& keyword) {
  if (items.isEmpty() && !side_.noItems.isEmpty()) {
    prompt().Message(side_.noItems);
    return;
  }
  GroupQuery q;
  try {
    // The busy cursor lasts through building, binding and loading.
    BusyCursor busy;
    q = logic_.BuildGroupQuery(items, {}, keyword, dates->date(), datee->date());
    // Each group column the allow-list left out is reported separately.
    for (const QString& column : q.ignored) prompt().Message(side_.ignoredColumn.arg(column));
    // When every group was refused and noColumnTaken is empty, the ungrouped totals run instead.
    if (q.groups == 0 && !side_.noColumnTaken.isEmpty()) {
      prompt().Message(side_.noColumnTaken);
      return;
    }
    SQLite::Statement st(Context().db.raw(), q.sql);
    // SQLite binds from 1, in params order.
    for (size_t i = 0; i < q.params.size(); ++i) st.bind(static_cast<int>(i) + 1, q.params[i]);
    // The page was scaled when it opened; columns built since take the factor here.
    for (GridColumn& c : q.columns) c.width = ScaleRound(c.width * Context().settings.bei);
    Guarded(side_.refreshFailed, [&] {
      // Columns are set before loading, so after a failed load the grid is closed under the new
      // columns instead of keeping old rows.
      Grid()->SetColumns(q.columns);
      try {
        Grid()->LoadFromStatement(st);
      } catch (...) {
        Grid()->Close();  // no earlier rows under the new columns
        throw;
      }
    });
  } catch (const std::exception& e) {
    // Includes the SQL text, which is empty when building the query failed.
    prompt().Message(side_.queryFailed + QString::fromUtf8(e.what()) + side_.querySql + QString::fromStdString(q.sql),
                     U("提示"), Prompt::Icon::Error);
  }
}

void TongjiPage::ShowStatisticSettingDialog() {
  Guarded([&] {
    QStringList choices;
    try {
      choices = logic_.GroupChoices();
    } catch (const std::exception&) {
      // Without a fallback the error goes on to Guarded.
      if (side_.choicesFallback.isEmpty()) throw;
      choices = side_.choicesFallback;
    }
    StatisticSettingDialog dialog(*this, choices);
    // A runDialog hook drives the dialog instead of exec(), and its result is read afterwards.
    const int result = runDialog ? (runDialog(dialog), dialog.result()) : dialog.exec();
    // Runs the saved items only on sides with runAfterSave; the dialog's list outlives the
    // dialog's exec.
    if (result != QDialog::Accepted || !side_.dialog.runAfterSave) return;
    // The new setting's result shows while the tab that was current stays pressed.
    const QStringList items = dialog.CheckedItems();
    if (items.isEmpty())
      prompt().Message(U("请至少选择一个分组字段！"));
    else
      ApplyGroupQuery(items, QString());
  });
}

void TongjiPage::btn_searchClick() {
  // The keyword is the text of the search edit, untrimmed; BuildGroupQuery ignores a blank one.
  Guarded(side_.searchFailed, [&] { RunSelectedStatistic(edt_search->text()); });
}

void TongjiPage::TabButtonClick(int index) {
  Guarded(side_.tabClickFailed, [&] {
    // index is a strip position, since the buttons carry it.
    if (index < 0 || index >= static_cast<int>(FTabButtons.size())) return;
    SelectTab(index);
    // This path maps the just-selected position through CurrentSetting.
    if (!side_.tabRunsDirectly) {
      RunSelectedStatistic(QString());
      return;
    }
    // The setting index, which can differ from index once a duplicate was left out.
    const int s = FTabButtons[static_cast<size_t>(index)].SettingIndex;
    if (!logic_.SettingsArray() && !side_.tabNoConfig.isEmpty()) {
      prompt().Message(side_.tabNoConfig);
      return;
    }
    // The message ends with the setting index that was out of range.
    if (s >= logic_.SettingCount() && !side_.tabOutOfRange.isEmpty()) {
      prompt().Message(side_.tabOutOfRange + QString::number(s));
      return;
    }
    RunSetting(s, QString());
  });
}

void TongjiPage::CloseButtonClick(int index) {
  Guarded(side_.deleteFailed, [&] {
    if (index < 0 || index >= static_cast<int>(FTabButtons.size())) return;
    // Deletion goes by title: DeleteSetting removes the last setting with this caption.
    const QString title = FTabButtons[static_cast<size_t>(index)].TabCaption;
    if (!prompt().Question(U("确定要删除统计设置 \"") + title + U("\" 吗？"), U("确认删除"))) return;
    // Only a failed store stops here; when DeleteSetting returns false, the strip is still
    // rebuilt.
    if (!Guarded(side_.deleteStoreFailed, [&] { logic_.DeleteSetting(title); })) return;
    if (side_.keepCurrentAfterDelete) {
      // The strip loses one tab; the current one stays current, or the first when it went.
      int current = FCurrentTabIndex;
      // Example with tab 3 current: closing tab 3 makes 0 current, closing tab 1 makes it 2,
      // closing tab 5 leaves it 3.
      if (index == current)
        current = 0;
      else if (index < current)
        --current;
      // Reset so that RefreshTabButtons checks no tab before SelectTab(current) picks one.
      FCurrentTabIndex = -1;
      RefreshTabButtons();
      SelectTab(current);
      // When current is past the new strip the first tab runs; an empty strip runs nothing.
      const int k = current >= 0 && current < static_cast<int>(FTabButtons.size()) ? current : 0;
      if (k < static_cast<int>(FTabButtons.size())) RunSetting(FTabButtons[static_cast<size_t>(k)].SettingIndex, {});
      return;
    }
    RefreshTabButtons();
    // Otherwise the first tab is selected and run, and RunSelectedStatistic reports when no
    // setting is left.
    SelectTab(0);
    RunSelectedStatistic(QString());
  });
}

void TongjiPage::MenuItem2Click() {
  // The export carries the side's exportTitle.
  Guarded([&] { ExportList(side_.exportTitle); });
}

}  // namespace stats
