#pragma once
// Entries of the open account set from the first worksheet of a spreadsheet: the title
// row is matched against the entry list's column captions, every data row is checked,
// refused rows are reported one message each, and the good rows land in one
// transaction with the amount signed by their type and the date written "yyyy-mm-dd".
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/grid/grid_model.h"

class Db;
struct SheetData;
struct Tsysmain;
class WorkProgress;

namespace ledger {

// The field each sheet column feeds: the first list column whose caption equals the
// trimmed title. When several sheet columns carry the same title the first of them
// keeps the field and the later ones feed nothing.
QStringList MatchImportHeader(const QStringList& header, const std::vector<GridColumn>& listColumns);

// "2024-01-05" for dates written year-month-day with "-" (month and day with one or
// two digits) that exist in the calendar; nothing otherwise.
std::optional<QString> NormalizeImportDate(const QString& text);

// The reasons row (the sheet's 0-based index) is refused, each beginning with "第" and
// the sheet's row number; empty when the row may be imported.
QString ValidateImportRow(int row, const QString& com, const QString& type, const QString& date,
                          const QString& money);

struct EntryImportResult {
  bool matched = false;  // false: no sheet title matched a list column
  int ok = 0;
  int failed = 0;
  bool cancelled = false;  // the user stopped the rows halfway: nothing was stored
  QString skipped;         // rows left out for a blank first cell, with their reason
};

// Imports sheet's data rows; rowMessage hears each refused row's reasons. Throws for
// what is no single row's fault (the database refusing the whole file). progress
// hears every row stored and may stop them between two rows.
EntryImportResult ImportEntrySheet(Db& db, const Tsysmain& s, const SheetData& sheet,
                                   const std::vector<GridColumn>& listColumns,
                                   const std::function<void(const QString&)>& rowMessage,
                                   WorkProgress* progress = nullptr);

// "导入完成！" with both counts and the skipped rows, as the summary box shows it; a
// cancelled import says that nothing was imported.
QString ImportSummary(int ok, int failed, bool cancelled = false, const QString& skipped = {});

}  // namespace ledger
