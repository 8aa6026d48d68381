#pragma once
// The entry list of the open account set: date range, type filter, keyword, the
// set's columns with the amount summed in the footer, and the entry actions.
#include <QString>
#include <QStringList>
#include <functional>

#include "core/ui/list_page.h"

class QAction;
class QDateEdit;
class TMyComboBox;

class Tf_jzb : public ListPage {
  Q_OBJECT
 public:
  Tf_jzb(QWidget* parent, const WindowContext& ctx);
  ~Tf_jzb() override;

  QPushButton* btn_sradd = nullptr;
  QPushButton* btn_zcadd = nullptr;
  QPushButton* btn_more = nullptr;
  TMyComboBox* com_s2z = nullptr;
  QDateEdit* dates = nullptr;
  QDateEdit* datee = nullptr;
  QAction* men_edit = nullptr;
  QAction* MenuItem3 = nullptr;
  QAction* Menu_imp = nullptr;
  QAction* MenuItem_FieldConfig = nullptr;
  QAction* MenuItem1 = nullptr;
  QAction* Menu_duoxuan = nullptr;
  QAction* MenuItem2 = nullptr;

  // The entry editor and the field configuration; tests replace them.
  std::function<bool(const QString& type, int editmode, const QString& editid)> runEditor;
  std::function<bool()> runFieldConfig;

  void SearchEntries();
  void BuildEntryColumns();
  void ImportEntriesFromExcel(const QString& fileName);
  void MenuItem2Click();  // delete
  void Menu_duoxuanClick();
  void men_editClick();
  void grid_jzbTitleBtnClick(const QString& field);
  bool MultiSelect() const { return multi_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FormCreate();
  QStringList SelectedIds() const;

  bool shown_ = false;
  bool multi_ = false;
  QStringList savedWidths_;  // fields whose width the user saved: left as saved
};
