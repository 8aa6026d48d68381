#pragma once
// The bill list pages "出库单查询" (Tf_cklistf) and "入库单查询" (Tf_rklistf): the
// bill headers of one side within a date range, searched by keyword, sorted by date,
// with add, change and delete through the side's bill editor, layout, export, the
// caption dialog and the way to the line details.
#include <QString>
#include <functional>
#include <memory>

#include "bills/lists/bill_list_logic.h"
#include "core/ui/list_page.h"

class QAction;
class QDateEdit;
class QLabel;
class QPushButton;
class QShowEvent;

namespace bills {

class BillListPage : public ListPage {
  Q_OBJECT
 public:
  // Everything comes with the context: the connection, the settings object, the
  // settings INI (null: the sort direction is not written), the way to the line
  // details and the program's clock.
  BillListPage(const BillListSide& side, QWidget* parent, const WindowContext& ctx);
  ~BillListPage() override;

  const BillListSide& Side() const { return side_; }
  BillListLogic& logic() { return logic_; }

  QLabel* lbl_filter = nullptr;
  QDateEdit* dates = nullptr;
  QDateEdit* datee = nullptr;
  QPushButton* btn_more = nullptr;
  ListGrid* grid = nullptr;
  QAction* MenuItem3 = nullptr;  // line details
  QAction* MenuItem1 = nullptr;  // "保存表格布局"
  QAction* MenuItem2 = nullptr;  // "导出Excel"
  QAction* MenuItem4 = nullptr;  // "自定义配置"

  // Opens the side's bill editor modally; true when the bill was saved. Tests replace it.
  std::function<bool(int editMode, const QString& editKey, QWidget* owner)> runEditor;
  // Opens the caption dialog; true when it closed with OK. Tests replace it.
  std::function<bool()> runFieldConfig;

  // Search columns of the next keyword search.
  QStringList SearchColumns() const;

 public slots:
  void FormShow();
  // Reloads the list for the dates shown, with keyword (blank: none).
  void SearchBills(const QString& keyword);
  void btn_addClick();
  void btn_editClick();
  void btn_deleteClick();
  void btn_refreshClick();
  void btn_searchClick();
  void btn_moreClick();
  void btn_field_configClick();
  // A click on a column title; only the date column sorts.
  void gridTitleBtnClick(const QString& field);
  void MenuItem1Click();
  void MenuItem2Click();
  void MenuItem3Click();
  void MenuItem4Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  // Rebuilds the grid columns from the side's settings and restores the saved layout.
  void BuildColumns();
  void RefreshRow(const QString& key);
  // The keyword reloads use after add, delete and refresh.
  QString ReloadKeyword() const;

  const BillListSide& side_;
  BillListLogic logic_;
  TFieldConfigArray titles_;
  bool shown_ = false;
  QStringList savedWidths_;  // fields whose width the user saved
};

}  // namespace bills

// The two pages keep their own class names (the main window opens them by name).
class Tf_cklistf : public bills::BillListPage {
  Q_OBJECT
 public:
  Tf_cklistf(QWidget* parent, const WindowContext& ctx);
};

class Tf_rklistf : public bills::BillListPage {
  Q_OBJECT
 public:
  Tf_rklistf(QWidget* parent, const WindowContext& ctx);
};
