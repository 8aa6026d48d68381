#pragma once
// The grouped statistics pages: one tab per saved setting above the grid, a setting
// run over the date range with the keyword, settings deleted and made in the setting
// dialog, the result exported. The two bill sides and the account book differ only in
// the data of their TongjiSide.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "bills/stats/grouped_stats.h"
#include "core/ui/list_page.h"

class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QAction;

namespace stats {

// How the setting dialog looks and speaks on one page.
struct SettingDialogLook {
  QString title;
  QSize size;
  QString heading;  // bold line above the name; empty: none
  QPoint nameLabel;
  QRect nameEdit;   // height 0: the edit's own
  QString nameText;
  QString nameHint;
  QString listCaption;
  QPoint listLabel;
  QRect list;
  QRect up, down;
  QString note;  // grey line under the list; empty: none
  QPoint notePos;
  QString previewCaption;
  QRect preview, save;
  QString moveNoSelection;  // empty: the moves say nothing
  QString moveAtTop, moveAtBottom;
  QString previewNone;
  QString previewFailed;
  QString saveNone;
  QString titleTaken;  // with %1 the title; empty: a save replaces the setting of that title
  bool runAfterSave = false;  // the saved setting's groups run on the page once the dialog closed
};

// Where the statistics pages differ.
struct TongjiSide {
  QString pageClass;  // "Tf_cktongji"
  QString caption;
  QString gridName;
  GroupedStatsSource source;
  std::function<SqlAllowList(Db&)> allow;
  int daysBack = 90;  // the range opens this many days before today
  QString customStatsCaption;
  int customStatsWidth = 120;
  bool addInMenu = true;  // "更多" also opens the setting dialog
  QString exportCaption;
  QString exportTitle;
  QString missingConfig;      // shown when there is no field configuration; empty: the load error
  QString loadCreated;        // shown when the settings array was created; empty: nothing
  QString loadFailed;         // before the load error's message
  QString loadFailedTail;     // after it
  bool validateSettings = false;  // each stored setting is checked at load, with a warning per fault
  QString showFailed;
  QString missingAtShow;      // shown at showing when the settings array is missing; empty: nothing
  QString searchNoSetting;    // empty: the long notice how to make a setting
  QString searchNoTab;        // empty: the same notice
  QString searchFailed;
  QString queryFailed;        // the statement's error, then querySql and the statement
  QString querySql;
  QString noItems;            // no group item given; empty: the statement runs without groups
  QString ignoredColumn;      // %1 the column left out (source.skipRefused)
  QString noColumnTaken;
  QString tabClickFailed;     // "切换标签页失败："
  QString tabNoConfig;        // a tab click without the settings array; empty: nothing
  QString tabOutOfRange;      // before the index of a tab without its setting; empty: nothing
  QString refreshFailed;      // "刷新表格失败："
  QString deleteFailed;       // before any error of a deletion
  QString deleteStoreFailed;  // "删除设置失败："
  bool keepCurrentAfterDelete = false;  // the current tab stays current (else the first)
  QString duplicateTab;       // %1 a caption a tab already has: no second tab; empty: allowed
  int leftScroll = 120;       // "<" moves the tabs by this many pixels, ">" the other way
  bool scrollLimited = true;  // the tabs stop at the strip's ends
  // The choices offered when the field configuration cannot be read; empty: the
  // dialog does not open and the error is shown.
  QStringList choicesFallback;
  bool f5Reruns = false;       // F5 in the grid reruns the current setting
  bool tabRunsDirectly = false;  // a tab click runs its setting without the "no setting" notice
  SettingDialogLook dialog;
};
TongjiSide OutboundTongji();
TongjiSide InboundTongji();

class TongjiPage;

// "自定义分组统计设置": names a setting, checks and orders its group columns, previews
// it on the page behind and saves it.
class StatisticSettingDialog : public QDialog {
  Q_OBJECT
 public:
  StatisticSettingDialog(TongjiPage& page, const QStringList& choices);

  QLineEdit* SettingNameEdit = nullptr;
  QListWidget* GroupCheckList = nullptr;
  QPushButton* btn_up = nullptr;
  QPushButton* btn_down = nullptr;
  QPushButton* btn_preview = nullptr;
  QPushButton* btn_save = nullptr;

  // The checked items in list order.
  QStringList CheckedItems() const;

  void MoveUpClick();
  void MoveDownClick();
  void PreviewSettingClick();
  void SaveSettingClick();

 private:
  void Swap(int a, int b);
  void Move(int delta);
  TongjiPage& page_;
};

class TongjiPage : public ListPage {
  Q_OBJECT
 public:
  TongjiPage(const TongjiSide& side, QWidget* parent, const WindowContext& ctx);
  ~TongjiPage() override;

  const TongjiSide& Side() const { return side_; }
  GroupedStats& Logic() { return logic_; }
  // The setting index of the current tab, -1 when no tab is current.
  int CurrentSetting() const;
  int CurrentTabIndex() const { return FCurrentTabIndex; }

  QWidget* Panel_TabContainer = nullptr;
  QPushButton* btn_scroll_left = nullptr;
  QWidget* Scr_tab = nullptr;
  QPushButton* btn_custom_stats = nullptr;
  QPushButton* btn_scroll_right = nullptr;
  QDateEdit* dates = nullptr;
  QDateEdit* datee = nullptr;
  QPushButton* btn_more = nullptr;
  QAction* MenuItem3 = nullptr;  // "添加自定义统计"; the account book: "导出到Excel"
  QAction* MenuItem7 = nullptr;  // "导出Excel"; the account book: a separator

  struct TTabButtonInfo {
    QToolButton* TabButton = nullptr;
    QToolButton* TabCloseButton = nullptr;
    QString TabCaption;
    int SettingIndex = -1;
    bool CanClose = true;
  };
  const std::vector<TTabButtonInfo>& TabButtons() const { return FTabButtons; }

  // Called by the setting dialog, and by the tabs and buttons.
  void ApplyGroupQuery(const QStringList& items, const QString& keyword);
  void RefreshTabButtons();
  void ShowStatisticSettingDialog();
  void SelectTab(int k);
  void RunSelectedStatistic(const QString& keyword);
  void ScrollTabs(int d);

  void btn_searchClick();
  void TabButtonClick(int index);
  void CloseButtonClick(int index);
  void MenuItem2Click();

  // Tests open the dialog without its modal loop; the program leaves this empty.
  std::function<void(StatisticSettingDialog&)> runDialog;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void FormShow();
  void LoadStatisticSettings();
  void ClearTabButtons();
  void LayoutTabButtons();
  void RunSetting(int index, const QString& keyword);

  TongjiSide side_;
  GroupedStats logic_;
  std::vector<TTabButtonInfo> FTabButtons;
  bool FIsUpdatingTabs = false;
  int FCurrentTabIndex = -1;
  bool shown_ = false;
};

}  // namespace stats

class Tf_cktongji : public stats::TongjiPage {
  Q_OBJECT
 public:
  Tf_cktongji(QWidget* parent, const WindowContext& ctx) : TongjiPage(stats::OutboundTongji(), parent, ctx) {}
};

class Tf_rktongji : public stats::TongjiPage {
  Q_OBJECT
 public:
  Tf_rktongji(QWidget* parent, const WindowContext& ctx) : TongjiPage(stats::InboundTongji(), parent, ctx) {}
};
