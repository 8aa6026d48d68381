/*
 * Offers the form designer a single verb that opens the cell dialog and reports a changed form
 * only when the dialog is accepted.
 */
#include "gridpanel/dialog/component_editor.h"

#include "gridpanel/text/event_guard.h"
#include "gridpanel/dialog/cell_proper.h"

namespace gridpanel {

QString TKXGridPanelComponentEditor::GetVerb(int index) {
  return index == 0 ? QStringLiteral("KXGridPanelComponent Editor") : QString();
}

void TKXGridPanelComponentEditor::ExecuteVerb(int index, TKXGridPanelComponent& grid,
                                              const std::function<void()>& modified) {
  if (index != 0) return;
  bool accepted = false;
  // accepted is set only inside the guarded call, so it stays false unless DesignCellDialog
  // returns true.
  GuardedSlot([&] { accepted = DesignCellDialog(grid); });
  if (accepted && modified) modified();
}

}  // namespace gridpanel
