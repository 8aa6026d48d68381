#include "bills/lists/bill_editor_link.h"

namespace bills {

namespace {
BillEditorOpener& Opener() {
  static BillEditorOpener opener;
  return opener;
}
}  // namespace

void SetBillEditorOpener(BillEditorOpener opener) { Opener() = std::move(opener); }

bool OpenBillEditor(const QString& side, int editMode, const QString& editKey, QWidget* owner) {
  // EDITOR CALL SITE: the editor windows of bills/editor are installed through
  // SetBillEditorOpener() from the program block, e.g.
  //   bills::SetBillEditorOpener(&ShowBillEditor);
  // with ShowBillEditor(side, editMode, editKey, owner) returning true after a save.
  if (!Opener()) return false;
  return Opener()(side, editMode, editKey, owner);
}

}  // namespace bills
