#pragma once
// The other parts' windows a bill editor opens: partner and product pickers, the
// field-caption dialog and the numbering-rule editor. One replaceable entry each, so
// the editor needs none of their headers and tests can answer in their place.
#include <QString>
#include <functional>
#include <map>

#include "common/print_library.h"

class QWidget;
struct WindowContext;

namespace bills {

struct PartnerChoice {
  QString id;
  QString name;
  std::map<QString, QString> row;  // columns of the chosen jy_company row
};

// Each opens its window on the editor's context and for the editor's side.
struct BillEditorWindows {
  // The partner picker of a side; true with the chosen partner.
  std::function<bool(QWidget* owner, const WindowContext& ctx, const QString& side, PartnerChoice& choice)>
      pickPartner;
  // The product picker with its search text; true with the chosen product's key.
  std::function<bool(QWidget* owner, const WindowContext& ctx, const QString& side, const QString& search,
                     QString& productId)>
      pickProduct;
  // The field-caption dialog; true when it ended with OK.
  std::function<bool(QWidget* owner, const WindowContext& ctx, const QString& side)> fieldConfig;
  // The numbering-rule editor of a side.
  std::function<void(QWidget* owner, const WindowContext& ctx, const QString& side)> orderRule;
  // One call of the print library (loaded for the call and unloaded after it).
  std::function<common::PrintLibraryResult(const common::PrintLibraryCall& call)> printLibrary;
};

// The entries in force (the program's windows unless a test replaced them).
BillEditorWindows& billEditorWindows();
// Puts the program's windows back.
void ResetBillEditorWindows();

}  // namespace bills
