#pragma once
// The account book's entries (jy_jzb rows of the open set) without windows: the
// fields the set's "jzbtitles" lay out, the checks of the editor, saving with the
// amount signed by the entry type, loading, the list's search and deleting.
#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/grid/grid_model.h"
#include "core/settings/fieldconfig.h"

class Db;
struct Tsysmain;
namespace SQLite {
class Statement;
}

namespace ledger {

inline constexpr const char* kIncome = "收入";
inline constexpr const char* kExpense = "支出";
// The rule engine's module of the entry numbers.
inline constexpr const char* kEntryModule = "jzb";

// The editor's fields by jy_jzb column, in the order they are written.
QStringList EntryColumnNames();  // f_txt1..f_txt15, f_com, f_no, f_date, f_money
// The column a configured name stands for ("f_number" is the number field too); empty
// when the name is no field of the editor.
QString EntryFieldOf(const QString& configuredName);

// Whether the open set's settings hold a "jzbtitles" array.
bool HasEntryTitles(const Tsysmain& s);
// Its entries; an entry without "name" keeps an empty name (an empty slot).
TFieldConfigArray EntryTitles(const Tsysmain& s);

// Editor texts by column; the date "yyyy-mm-dd" or empty when none is set.
using EntryValues = std::map<QString, QString>;

struct EntryCheck {
  QString message;  // empty: the entry may be saved
  QString field;    // the column to focus
};
// The editor's checks in the order of the fields; the first failure wins.
EntryCheck CheckEntry(const Tsysmain& s, const EntryValues& values);

// The amount text as stored: the number in its shortest form, "-" in front unless the
// type is income. Unreadable or empty text counts as 0.
QString SignedAmount(const QString& amountText, const QString& type);

// What the database holds of entry id, byte for byte; empty when no row has it.
std::vector<std::string> ReadStoredEntry(Db& db, const QString& id);

// Raised by SaveEntry when the stored entry is no longer what the editor opened:
// another program changed it, and nothing was written.
class EntryChanged : public std::runtime_error {
 public:
  EntryChanged() : std::runtime_error("entry changed by another program") {}
};

// Inserts (editId empty) or updates the row; returns its key. Throws on failure with
// nothing written; an entry deleted meanwhile fails too. With expected (the row as
// the editor opened it) an update first compares the stored row with it inside the
// save's transaction and raises EntryChanged when they differ.
QString SaveEntry(Db& db, const Tsysmain& s, const QString& type, const EntryValues& values,
                  const QString& editId = {}, const std::vector<std::string>* expected = nullptr);
// The stored row's texts with the amount shown unsigned; nothing when no row has id.
std::optional<EntryValues> LoadEntry(Db& db, const QString& id);

// ---- list ------------------------------------------------------------------------

struct EntrySearch {
  QDate from, to;
  QString type;     // "全部", "收入" or "支出"
  QString keyword;  // as typed; blanks only: no keyword
  bool descending = false;
};
// The list's statement: every column plus f_id as "fid", rows of the open set, the
// keyword matched literally. Values bound; only fixed names enter the text.
void PrepareSearch(SQLite::Statement& st, const QString& zhangtao, const EntrySearch& search);
QString SearchSql(const EntrySearch& search);

// The type column, then the visible entries with a name in the settings' order; the
// amount column sums in the footer. Only the grid sees these names: the import passes
// them through the table's allow-list before they reach a statement.
std::vector<GridColumn> EntryColumns(const Tsysmain& s);

// Deletes the rows in one transaction: all of them or, on an error, none. Returns how
// many rows went.
int DeleteEntries(Db& db, const QStringList& ids);

}  // namespace ledger
