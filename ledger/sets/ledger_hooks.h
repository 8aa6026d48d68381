#pragma once
// Windows of the account book that the set page opens without knowing their headers:
// the program block registers them, and one not registered simply does not open.
#include <QString>
#include <functional>

class QWidget;
struct WindowContext;

struct LedgerHooks {
  // The entry editor for a new entry of the open set; s2z is "收入" or "支出".
  std::function<void(const WindowContext& ctx, const QString& s2z, QWidget* parent)> showEntryEditor;
};

LedgerHooks& ledgerHooks();
