#pragma once
// The partner picker: the customers or suppliers of one side, with a name search;
// Execute() returns true when the user chose one.
#include <memory>

#include "core/partners/partner_logic.h"
#include "core/ui/picker_dialog.h"

class ListGrid;
class GridModel;

class Tf_company_select : public PickerDialog {
  Q_OBJECT
 public:
  // side: the module code whose partners are listed.
  Tf_company_select(QWidget* parent, const WindowContext& ctx, const QString& side);
  ~Tf_company_select() override;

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

  ListGrid* gridCompanies = nullptr;

 public slots:
  void FormShow() override;
  void btnSearchClick() override;
  void btnSelectClick() override;

 private:
  void LoadData(const QString& search);

  std::unique_ptr<PartnerLogic> logic_;
  int chosenRow_ = -1;
};
