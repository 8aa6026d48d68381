#pragma once
// The line pages "出库明细查询" (Tf_cklists) and "入库明细查询" (Tf_rklists): single
// bill lines of one side within a date range, searched by keyword across the shown
// columns, sorted by date, with layout, export and the way back to the bill list.
#include <QString>
#include <QStringList>

#include "bills/linequery/line_query_logic.h"
#include "core/ui/list_page.h"

class QAction;
class QDateEdit;
class QLabel;
class QPushButton;
class QShowEvent;

namespace bills {

class LineQueryPage : public ListPage {
  Q_OBJECT
 public:
  LineQueryPage(const LineQuerySide& side, QWidget* parent, const WindowContext& ctx);
  ~LineQueryPage() override;

  const LineQuerySide& Side() const { return side_; }

  QLabel* lbl_filter = nullptr;
  QDateEdit* dates = nullptr;
  QDateEdit* datee = nullptr;
  QPushButton* btn_more = nullptr;
  ListGrid* grid = nullptr;
  QAction* MenuItem3 = nullptr;  // back to the bill list
  QAction* MenuItem1 = nullptr;  // "保存表格布局"
  QAction* MenuItem2 = nullptr;  // "导出Excel"

  // The fields the grid shows and those a keyword is looked for in.
  QStringList ShownColumns() const;
  QStringList SearchColumns() const;

 public slots:
  // Rebuilds the columns from the current settings and queries.
  void FormShow();
  void btn_searchClick();
  void gridTitleBtnClick(const QString& field);
  void MenuItem1Click();
  void MenuItem2Click();
  void MenuItem3Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  void BuildColumns();
  void FitDateAndNumber();

  const LineQuerySide& side_;
  bool shown_ = false;
  QStringList savedWidths_;  // fields whose width the user saved
};

}  // namespace bills

// The two pages keep their own class names (the main window opens them by name).
class Tf_cklists : public bills::LineQueryPage {
  Q_OBJECT
 public:
  Tf_cklists(QWidget* parent, const WindowContext& ctx);
};

class Tf_rklists : public bills::LineQueryPage {
  Q_OBJECT
 public:
  Tf_rklists(QWidget* parent, const WindowContext& ctx);
};
