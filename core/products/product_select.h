#pragma once
// The product picker "选择商品" of the bill editors.
#include <QString>
#include <memory>

#include "core/ui/form_base.h"

class Db;
class ListGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace products {
class ProductStore;
}

class TfrmProductSelect : public FormBase {
  Q_OBJECT
 public:
  // db nullptr: the data module's connection. The price column follows the side
  // (`xmodule`) at creation.
  explicit TfrmProductSelect(QWidget* parent = nullptr, Db* db = nullptr);
  ~TfrmProductSelect() override;

  // Modal; true when a product was chosen.
  bool Execute();

  // Valid after Execute returned true.
  QString SelectedId;
  QString SelectedName;
  double SelectedPrice = 0;

  QLabel* lblSearch = nullptr;
  QLineEdit* edtSearch = nullptr;
  QPushButton* btnSearch = nullptr;
  QPushButton* btn_search = nullptr;  // "显示全部"
  ListGrid* gridProducts = nullptr;
  QPushButton* btnSelect = nullptr;
  QPushButton* btnCancel = nullptr;

 public slots:
  void FormShow();
  // Loads the list with the search text as typed.
  void btnSearchClick();
  // Empties the search and loads every product.
  void btn_searchClick();
  void btnSelectClick();
  void btnCancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void BuildColumns();
  void LoadList(const QString& text);
  void ClearResults();
  Db& Database() const;
  products::ProductStore& Store();

  Db* db_;
  std::unique_ptr<products::ProductStore> store_;
};
