#include "bills/editor/editor_windows.h"

#include <QLineEdit>
#include <QWidget>
#include <optional>

#include "bills/editor/bill_logic.h"
#include "bills/numbers/tf_order_edit.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/partners/company_select.h"
#include "core/products/product_select.h"
#include "core/data/tf_data.h"
#include "core/ui/window_context.h"

namespace bills {

namespace {

bool PickPartner(QWidget* owner, const QString& side, PartnerChoice& choice) {
  if (!f_data) return false;
  // Created without owner, like the picker expects; freed when this returns.
  Tf_company_select dlg(nullptr, ProgramContext(), side);
  (void)owner;
  if (!dlg.Execute()) return false;
  choice.id = dlg.SelectedId;
  choice.name = dlg.SelectedName;
  for (const QString& name : HeaderControlNames())
    if (dlg.HasField(name)) choice.row[name] = dlg.Value(name);
  return true;
}

bool PickProduct(QWidget* owner, const QString& side, const QString& search, QString& productId) {
  if (!f_data) return false;
  TfrmProductSelect dlg(owner, ProgramContext(), side);
  dlg.edtSearch->setText(search);
  dlg.btnSearchClick();
  if (!dlg.Execute()) return false;
  productId = dlg.SelectedId;
  return true;
}

bool EditFieldConfig(QWidget* owner) { return f_data && ShowFieldConfigDialog(owner); }

void EditOrderRule(QWidget* owner, const QString&) {
  if (f_data) ShowOrderEdit(owner);
}

BillEditorWindows Defaults() { return {PickPartner, PickProduct, EditFieldConfig, EditOrderRule}; }

}  // namespace

BillEditorWindows& billEditorWindows() {
  static BillEditorWindows w = Defaults();
  return w;
}

void ResetBillEditorWindows() { billEditorWindows() = Defaults(); }

}  // namespace bills
