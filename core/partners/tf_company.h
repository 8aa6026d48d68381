#pragma once
// The partner page "客户资料管理" / "供应商资料管理": the partners of the current side
// (`xmodule`), with search, add, edit, delete, import and export.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/partners/partner_logic.h"

class ListGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class TF_company_edit;

class TF_company : public QWidget {
  Q_OBJECT
 public:
  // The program's page: the data module's connection, the settings and `xmodule`.
  explicit TF_company(QWidget* parent = nullptr);
  TF_company(QWidget* parent, Db& db, const std::optional<ojson>& setjson, const QString& module);
  ~TF_company() override;

  QPushButton* btn_add = nullptr;
  QPushButton* btn_edit = nullptr;
  QPushButton* btn_delete = nullptr;
  QLineEdit* edt_search = nullptr;
  QPushButton* btn_search = nullptr;
  QPushButton* btn_export = nullptr;
  QPushButton* btn_import = nullptr;
  QPushButton* btn_field_config = nullptr;
  ListGrid* grid_company = nullptr;

  PartnerLogic& logic() { return *logic_; }

  // Shows the editor modally and returns whether it ended with OK. Tests replace it
  // to drive the editor without a modal loop.
  std::function<bool(TF_company_edit&)> runEditor;

 public slots:
  void FormShow();
  void LoadList();
  void btn_addClick();
  void btn_editClick();
  void btn_deleteClick();
  void btn_searchClick();
  void btn_exportClick();
  void btn_importClick();
  void btn_field_configClick();
  // Imports fileName, or a file chosen in a dialog when it is empty.
  void ImportPartners(const QString& fileName);

 private:
  void FormCreate();
  void BuildColumns();
  void RefreshRow(long long id);
  long long CurrentId() const;
  std::unique_ptr<TF_company_edit> NewEditor();

  Db& db_;
  const std::optional<ojson>& setjson_;
  std::unique_ptr<PartnerLogic> logic_;
};
