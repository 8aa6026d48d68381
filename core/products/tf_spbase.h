#pragma once
// The page "商品资料管理": the product list with search, add, change, delete, import
// and export.
#include <QString>
#include <functional>
#include <memory>

#include "core/ui/list_page.h"

class QPushButton;
class QShowEvent;
class TF_spbase_edit;

namespace products {
class ProductStore;
}

class TF_spbase : public ListPage {
  Q_OBJECT
 public:
  // module: the side whose header captions the (never shown) caption button edits.
  TF_spbase(QWidget* parent, const WindowContext& ctx, const QString& module = {});
  ~TF_spbase() override;

  QPushButton* btn_export = nullptr;
  QPushButton* btn_import = nullptr;
  ListGrid* grid_spbase = nullptr;

  // Shows an editor modally and returns its result; tests answer in its place.
  std::function<int(TF_spbase_edit&)> runEditor;

 public slots:
  // Columns, then the full list (runs once, when first shown).
  void FormShow();
  void BuildColumns();
  void LoadList();
  void btn_searchClick();
  void btn_addClick();
  void btn_editClick();
  void btn_deleteClick();
  void btn_exportClick();
  void btn_importClick();
  void btn_field_configClick();
  // Without a file name asks for one.
  void ImportProducts(const QString& fileName = {});

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  products::ProductStore& Store();

  QString module_;
  std::unique_ptr<products::ProductStore> store_;
  bool shown_ = false;
};
