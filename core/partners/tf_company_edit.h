#pragma once
// The partner editor "添加公司" / "编辑公司": one customer or supplier, its fields laid
// out from the side's header-field configuration.
#include <array>
#include <memory>
#include <optional>

#include "core/partners/partner_logic.h"
#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TF_company_edit : public FormBase {
  Q_OBJECT
 public:
  static constexpr int kFieldCount = 12;  // f_com, f_txt1..f_txt11

  // side: the module code the partner belongs to.
  TF_company_edit(QWidget* parent, const WindowContext& ctx, const QString& side);
  ~TF_company_edit() override;

  int EditMode = 0;        // 0 add, 1 edit
  long long RecordId = 0;  // f_id of the partner being edited

  QWidget* pnl_edit = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  // The edit and label of a column (f_com, f_txt1..f_txt11); nullptr for others.
  QLineEdit* Edit(const QString& name) const;
  QLabel* Label(const QString& name) const;
  // Whether the layout placed the column's edit (hidden ones are never written).
  bool IsPlaced(const QString& name) const;

 public slots:
  void FormShow();
  void btn_okClick();
  void btn_cancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void LayoutFields();
  int IndexOf(const QString& name) const;

  WindowContext ctx_;
  std::unique_ptr<PartnerLogic> logic_;
  std::array<QLineEdit*, kFieldCount> edits_{};
  std::array<QLabel*, kFieldCount> labels_{};
  std::array<bool, kFieldCount> placed_{};
};
