#pragma once
// The entry fields of the open account set as the configuration grid edits them: one
// row per "jzbtitles" entry, six cells (fixed label, caption, shown, width, summed,
// column), and the save that writes them back into the set's settings and row.
#include <QString>
#include <array>
#include <vector>

#include "core/settings/tsysmain.h"

class Db;

namespace ledger {

using FieldRow = std::array<QString, 6>;  // oldname, title, visible "1"/"0", width, isheji "1"/"0", name

// The grid's rows: none without settings, 14 empty ones when the settings lack
// "jzbtitles", else one per entry.
std::vector<FieldRow> LoadFieldRows(const Tsysmain& s);

// The "jzbtitles" array the rows stand for (row number i is 1-based): rows with an
// empty fixed label are dropped, an empty caption becomes "字段" + i, an empty column
// "f_txt" + i, a width that is no integer 120.
ojson BuildEntryTitles(const std::vector<FieldRow>& rows);

// Stores the rows as the open set's "jzbtitles" (other members kept) in its row of
// jy_fenlei, then in memory. Throws on failure, and then memory is as it was.
void SaveLedgerFieldConfig(Db& db, Tsysmain& s, const std::vector<FieldRow>& rows);

// Swaps row (0-based) with its neighbour; false (nothing moved) at the edge.
bool MoveFieldRow(std::vector<FieldRow>& rows, int row, int delta);

}  // namespace ledger
