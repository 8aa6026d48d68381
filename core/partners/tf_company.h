#pragma once
// The partner page "客户资料管理" / "供应商资料管理": the partners of one side, with
// search, add, edit, delete, import and export.
#include <functional>
#include <memory>

#include "core/partners/partner_logic.h"
#include "core/ui/list_page.h"

class QPushButton;
class TF_company_edit;

class TF_company : public ListPage {
  Q_OBJECT
 public:
  // side: the module code whose partners are listed ("ck" customers, "rk" suppliers).
  TF_company(QWidget* parent, const WindowContext& ctx, const QString& side);
  ~TF_company() override;

  QPushButton* btn_export = nullptr;
  QPushButton* btn_import = nullptr;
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
  std::unique_ptr<TF_company_edit> NewEditor();

  std::unique_ptr<PartnerLogic> logic_;
};
