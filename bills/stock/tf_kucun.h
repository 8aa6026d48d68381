#pragma once
// The page "库存统计" (Tf_kucun): per product, and per the line fields marked as
// grouping keys, what came in, what went out and the difference, over all time or one
// fixed period; the dialog that chooses the grouping fields; layout and export.
#include <QString>
#include <functional>
#include <vector>

#include "bills/stock/stock_logic.h"
#include "core/ui/list_page.h"

class QAction;
class QPushButton;
class QShowEvent;

namespace bills {

// The modal dialog "库存统计字段配置" over choices; true (and the marks set in choices)
// when it closed with "确定".
bool ExecStockFieldDialog(QWidget* owner, std::vector<StockFieldChoice>& choices);

}  // namespace bills

class Tf_kucun : public ListPage {
  Q_OBJECT
 public:
  Tf_kucun(QWidget* parent, const WindowContext& ctx);
  ~Tf_kucun() override;

  QPushButton* btn_all = nullptr;
  QPushButton* day_btn = nullptr;
  QPushButton* month_btn = nullptr;
  QPushButton* year_btn = nullptr;
  QPushButton* btn_more = nullptr;
  ListGrid* grid_kucun = nullptr;
  QAction* MenuItem2 = nullptr;  // "保存表格布局"
  QAction* MenuItem1 = nullptr;  // "导出Excel表格"
  QAction* MenuItem3 = nullptr;  // yesterday
  QAction* MenuItem4 = nullptr;  // last month
  QAction* MenuItem5 = nullptr;  // last year

  // The field dialog; tests replace it.
  std::function<bool(std::vector<bills::StockFieldChoice>&)> runFieldDialog;

 public slots:
  void FormShow();
  // The statistics of one period (All: all time) with that period's captions.
  void RunStockStatistic(StatPeriod period);
  void btn_field_configClick();
  void btn_searchClick() { RunStockStatistic(StatPeriod::All); }
  void day_btnClick() { RunStockStatistic(StatPeriod::Today); }
  void month_btnClick() { RunStockStatistic(StatPeriod::ThisMonth); }
  void year_btnClick() { RunStockStatistic(StatPeriod::ThisYear); }
  void btn_moreClick() { PopMore(); }
  void MenuItem1Click();
  void MenuItem2Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void BuildStockColumns();

  bool shown_ = false;
};
