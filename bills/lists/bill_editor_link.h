#pragma once
// How the bill lists open the bill editor of their side.
#include <QString>
#include <functional>

class QWidget;

namespace bills {

// Opens the editor of side ("ck" / "rk") modally: a new bill (editMode 0) or the stored
// bill editKey (editMode 1), owned by owner (may be null). True when the user saved.
using BillEditorOpener =
    std::function<bool(const QString& side, int editMode, const QString& editKey, QWidget* owner)>;

// The opener the lists use. The program block installs the editor here; without one
// nothing opens and the lists report that nothing was saved.
void SetBillEditorOpener(BillEditorOpener opener);
bool OpenBillEditor(const QString& side, int editMode, const QString& editKey, QWidget* owner);

}  // namespace bills
