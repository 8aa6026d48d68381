#pragma once
// Printing an entry through the open set's templates, without windows: the data the
// print library gets for a preview (read back from the stored row) and for a design
// call (the editor's fields), the templates of an entry type, and keeping a template
// that comes back from the designer.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class Db;
struct Tsysmain;
struct TZhangtaoConfig;

namespace ledger {

// The editor's fields in the order the designer gets them as sample data.
QStringList EntryDesignOrder();  // f_no, f_date, f_com, f_money, f_txt1..f_txt15

// The preview's master data: one object from the jy_jzb row id, one member per
// "jzbtitles" entry whose name is a column of the row (hidden ones too), in the
// settings' order, keyed by the entry's title, the stored text as value (the amount
// with its sign, NULL as ""). Nothing when no row has id.
std::optional<std::string> EntryPrintMasterJson(Db& db, const Tsysmain& s, const QString& id);

// The held template of the type ("收入": income, anything else: expense) as text;
// the delivered template of the type when the open set has none.
std::string HeldEntryTemplateText(const Tsysmain& s, const QString& type);

// The type's template as stored in the open set's row, the delivered one when the
// row's is empty; nothing when the set has no row.
std::optional<std::string> StoredEntryTemplateText(Db& db, const QString& zhangtao, const QString& type);

struct TemplateStore {
  bool taken = false;  // the text was a template and is now the type's template
  QString error;       // the row could not be written (memory and cache hold it)
};
// A template text from the designer: a JSON object with "v_module" becomes the held
// template of the type, goes into the set's cache element (when a cache is given) and
// into the set's row with the other type's template unchanged. Anything else changes
// nothing. Never throws.
TemplateStore StoreLedgerTemplate(Db& db, Tsysmain& s, std::vector<TZhangtaoConfig>* cache, const QString& type,
                                  const char* text) noexcept;

}  // namespace ledger
