#pragma once
// The page "商品资料管理": the product list with search, add, change, delete, import
// and export.
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class Db;
class ListGrid;
class QLineEdit;
class QPushButton;
class QShowEvent;
class TF_spbase_edit;

namespace products {
class ProductStore;
}

class TF_spbase : public QWidget {
  Q_OBJECT
 public:
  // db nullptr: the data module's connection.
  explicit TF_spbase(QWidget* parent = nullptr, Db* db = nullptr);
  ~TF_spbase() override;

  QPushButton* btn_add = nullptr;
  QPushButton* btn_edit = nullptr;
  QPushButton* btn_delete = nullptr;
  QLineEdit* edt_search = nullptr;
  QPushButton* btn_search = nullptr;
  QPushButton* btn_export = nullptr;
  QPushButton* btn_import = nullptr;
  QPushButton* btn_field_config = nullptr;  // never shown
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
  Db& Database() const;
  products::ProductStore& Store();
  void RefreshRow(long long key, int rememberedRow);
  long long CurrentKey() const;

  Db* db_;
  std::unique_ptr<products::ProductStore> store_;
  bool shown_ = false;
};
