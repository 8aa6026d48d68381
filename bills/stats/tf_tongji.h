#pragma once
// The grouped statistics pages of the two sides: one tab per saved setting above the
// grid, a setting run over the date range with the keyword, settings deleted and
// made in the setting dialog, the result exported. The twins differ only in the data
// of their side.
#include <QDialog>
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

// Where the two pages differ.
struct TongjiSide {
  QString pageClass;  // "Tf_cktongji"
  QString caption;
  QString gridName;
  QString module;  // "ck", "rk"
  QString missingConfig;      // shown when there is no field configuration; empty: the load error
  QString tabClickFailed;     // "切换标签页失败："
  QString refreshFailed;      // "刷新表格失败："
  QString deleteStoreFailed;  // "删除设置失败："
  // The choices offered when the field configuration cannot be read; empty: the
  // dialog does not open and the error is shown.
  QStringList choicesFallback;
  bool f5Reruns = false;       // F5 in the grid reruns the current setting
  bool tabRunsDirectly = false;  // a tab click runs its setting without the "no setting" notice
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
  TongjiPage& page_;
};

class TongjiPage : public ListPage {
  Q_OBJECT
 public:
  TongjiPage(const TongjiSide& side, QWidget* parent, const WindowContext& ctx);
  ~TongjiPage() override;

  const TongjiSide& Side() const { return side_; }
  GroupedStats& Logic() { return logic_; }
  int CurrentTabIndex() const { return FCurrentTabIndex; }

  QWidget* Panel_TabContainer = nullptr;
  QPushButton* btn_scroll_left = nullptr;
  QWidget* Scr_tab = nullptr;
  QPushButton* btn_custom_stats = nullptr;
  QPushButton* btn_scroll_right = nullptr;
  QDateEdit* dates = nullptr;
  QDateEdit* datee = nullptr;
  QPushButton* btn_more = nullptr;
  QAction* MenuItem3 = nullptr;  // "添加自定义统计"
  QAction* MenuItem7 = nullptr;  // "导出Excel"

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
