#pragma once
#include <QStringList>
#include <QWidget>

#include "core/ui/window_context.h"
#include "ledger/online/online_requests.h"

class ListGrid;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

// The online book's entry list. Every request is prepared and dropped, so the list
// stays empty; the rights checks refuse as the settings leave the user without rights.
class TF_people : public QWidget {
  Q_OBJECT
 public:
  TF_people(QWidget* parent, const WindowContext& ctx, const QString& fs2z);

  void SearchClick();
  void AdvancedSearchClick();
  void PageClick(int which);  // 0 first, 1 previous, 2 next, 3 last
  void AddClick();
  void EditClick();
  void DeleteClick();
  void ToggleNumberColumn();
  void SaveLayoutClick();
  void ExportClick();

  const QStringList& LastRequest() const { return lastRequest_; }
  ListGrid* Grid() const { return grid_; }
  QGroupBox* AdvancedPanel() const { return group_search_; }
  QLineEdit* KeywordEdit() const { return edt_key_; }
  void SetPaging(int page, int pageCount) {
    page_ = page;
    pageCount_ = pageCount;
  }
  // The two advanced conditions: field caption, operator, value.
  void SetCondition(int n, const QString& field, const QString& op, const QString& value);

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  online::ListQuery Query() const;
  // The row's refusal, or empty (also when there is no current row).
  bool MayChangeCurrentRow();

  WindowContext ctx_;
  QString fs2z_;
  QStringList lastRequest_;
  QString key1_, key2_;
  int page_ = 1, pageCount_ = 1;
  QDateEdit* date_s_ = nullptr;
  QDateEdit* date_e_ = nullptr;
  QLineEdit* edt_key_ = nullptr;
  ListGrid* grid_ = nullptr;
  QGroupBox* group_search_ = nullptr;
  QComboBox* field_[2] = {};
  QComboBox* op_[2] = {};
  QLineEdit* value_[2] = {};
  QMenu* menu_ = nullptr;
};
