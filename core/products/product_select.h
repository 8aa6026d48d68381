#pragma once
// The product picker "选择商品" of the bill editors.
#include <QString>
#include <memory>

#include "core/ui/picker_dialog.h"

class ListGrid;
class QPushButton;

namespace products {
class ProductStore;
}

class TfrmProductSelect : public PickerDialog {
  Q_OBJECT
 public:
  // side: the module code whose price is shown ("rk": the inbound price).
  TfrmProductSelect(QWidget* parent, const WindowContext& ctx, const QString& side);
  ~TfrmProductSelect() override;

  // Valid after Execute returned true.
  QString SelectedId;
  QString SelectedName;
  double SelectedPrice = 0;

  QPushButton* btn_search = nullptr;  // "显示全部"
  ListGrid* gridProducts = nullptr;

 public slots:
  void FormShow() override;
  // Loads the list with the search text as typed.
  void btnSearchClick() override;
  // Empties the search and loads every product.
  void btn_searchClick();
  void btnSelectClick() override;

 private:
  void BuildColumns();
  void LoadList(const QString& text);
  void ClearResults();
  products::ProductStore& Store();

  QString side_;
  std::unique_ptr<products::ProductStore> store_;
};
