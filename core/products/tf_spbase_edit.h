#pragma once
// The product editor "添加商品" / "编辑商品": its inputs laid out from the line-field
// configuration, then the three prices.
#include <QString>
#include <map>
#include <vector>

#include "core/ui/form_base.h"
#include "core/ui/window_context.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

class TF_spbase_edit : public FormBase {
  Q_OBJECT
 public:
  TF_spbase_edit(QWidget* parent, const WindowContext& ctx);

  // Set by the opener before showing: 0 add, 1 edit the product RecordId.
  int EditMode = 0;
  long long RecordId = 0;

  QWidget* pnl_edit = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  // The input named after a column and its label "lbl_" + column; nullptr when none.
  QLineEdit* Edit(const QString& name) const;
  QLabel* Label(const QString& name) const;

 public slots:
  // Caption and, in edit mode, the stored values (runs once, when first shown).
  void FormShow();
  void btn_okClick();
  void btn_cancelClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void LayoutFields();

  WindowContext ctx_;
  std::vector<std::pair<QString, QLineEdit*>> edits_;  // in their order on the panel
  std::map<QString, QLabel*> labels_;
  bool shown_ = false;
};
