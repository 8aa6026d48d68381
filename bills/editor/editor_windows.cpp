/*
 * Fills the bill editor's five replaceable window entries with the program's own pickers, dialogs
 * and print-library call, kept in one function-local static. billEditorWindows() builds that
 * static from Defaults() on first use and returns a reference, so any entry can be overwritten.
 * ResetBillEditorWindows() assigns Defaults() again to restore all five.
 */
#include "bills/editor/editor_windows.h"

#include <QLineEdit>
#include <QWidget>

#include "bills/editor/bill_logic.h"
#include "bills/numbers/tf_order_edit.h"
#include "core/fieldcfg/tf_spbase_field_config.h"
#include "core/partners/company_select.h"
#include "core/products/product_select.h"
#include "core/ui/window_context.h"

namespace bills {

namespace {

bool PickPartner(QWidget*, const WindowContext& ctx, const QString& side, PartnerChoice& choice) {
  // Created without owner, like the picker expects; freed when this returns.
  Tf_company_select dlg(nullptr, ctx, side);
  if (!dlg.Execute()) return false;
  choice.id = dlg.SelectedId;
  choice.name = dlg.SelectedName;
  for (const QString& name : HeaderControlNames())
    if (dlg.HasField(name)) choice.row[name] = dlg.Value(name);
  return true;
}

bool PickProduct(QWidget* owner, const WindowContext& ctx, const QString& side, const QString& search,
                 QString& productId) {
  TfrmProductSelect dlg(owner, ctx, side);
  dlg.edtSearch->setText(search);
  // Runs the search once before the dialog is shown, so it opens already filtered by the editor's
  // text.
  dlg.btnSearchClick();
  if (!dlg.Execute()) return false;
  productId = dlg.SelectedId;
  return true;
}

bool EditFieldConfig(QWidget* owner, const WindowContext& ctx, const QString& side) {
  return ShowFieldConfigDialog(owner, ctx, side);
}

void EditOrderRule(QWidget* owner, const WindowContext& ctx, const QString& side) {
  ShowOrderEdit(ctx, side, owner);
}

common::PrintLibraryResult CallLibrary(const common::PrintLibraryCall& call) { return common::CallPrintLibrary(call); }

BillEditorWindows Defaults() { return {PickPartner, PickProduct, EditFieldConfig, EditOrderRule, CallLibrary}; }

}  // namespace

BillEditorWindows& billEditorWindows() {
  static BillEditorWindows w = Defaults();
  return w;
}

void ResetBillEditorWindows() { billEditorWindows() = Defaults(); }

}  // namespace bills
