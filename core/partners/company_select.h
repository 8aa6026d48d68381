#pragma once
// The partner picker: the customers or suppliers of the current side (`xmodule`), with
// a name search; Execute() returns true when the user chose one.
#include <memory>
#include <optional>

#include "core/partners/partner_logic.h"
#include "core/ui/form_base.h"

class ListGrid;
class GridModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class Tf_company_select : public FormBase {
  Q_OBJECT
 public:
  // The program's window: the data module's connection, the settings and `xmodule`.
  explicit Tf_company_select(QWidget* parent = nullptr);
  Tf_company_select(QWidget* parent, Db& db, const std::optional<ojson>& setjson, const QString& module);
  ~Tf_company_select() override;

  // Modal; true when a partner was chosen.
  bool Execute();

  // Valid after Execute() returned true.
  QString SelectedId;
  QString SelectedName;
  // Every column of the chosen jy_company row, by name (empty for a column the row
  // does not have); HasField tells the two apart.
  QString Value(const QString& fieldName) const;
  bool HasField(const QString& fieldName) const;
  // The listed partners; its chosen row is ChosenRow().
  const GridModel& cds_companies() const;
  int ChosenRow() const { return chosenRow_; }

  QLabel* lblSearch = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  ListGrid* gridCompanies = nullptr;
  QPushButton* btnSelect = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  void FormShow();
  void btnSearchClick();
  void btnSelectClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate(const std::optional<ojson>& setjson);
  void LoadData(const QString& search);

  std::unique_ptr<PartnerLogic> logic_;
  int chosenRow_ = -1;
};
