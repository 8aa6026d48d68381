#pragma once
// TKXGridPanelComponentEditor: the one verb the form designer offers on a grid panel.
#include <QString>
#include <functional>

namespace gridpanel {

class TKXGridPanelComponent;

class TKXGridPanelComponentEditor {
 public:
  static int GetVerbCount() { return 1; }
  static QString GetVerb(int index);
  // Verb 0 opens the cell dialog on the grid; when it is accepted, modified (if
  // given) tells the designer that the form changed. Other verbs do nothing.
  static void ExecuteVerb(int index, TKXGridPanelComponent& grid, const std::function<void()>& modified);
};

}  // namespace gridpanel
