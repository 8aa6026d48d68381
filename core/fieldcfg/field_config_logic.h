#pragma once
// The caption dialog's data without widgets: the rows of its two grids as text, how
// they are filled from the field configuration, moved, checked and stored.
#include <QString>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class Db;
struct Tsysmain;
using ojson = nlohmann::ordered_json;

namespace fieldcfg {

// Grid columns, in display order. Check-box cells hold "1" checked, "0" unchecked,
// "2" grayed.
enum FieldCol {
  kColOldname = 0,  // "字段", read-only
  kColTitle,        // "标题名称"
  kColVisible,      // "是否显示"
  kColWidth,        // "列宽"
  kColIsheji,       // "是否合计"
  kColName,         // "字段名", hidden
  kColKucun,        // "库存设置", hidden, line grid only
  kColCount
};

using FieldGridRow = std::array<QString, kColCount>;
using FieldGridRows = std::vector<FieldGridRow>;

// A grid whose entries cannot be read at all shows this many empty data rows.
inline constexpr int kEmptyGridRows = 14;

inline constexpr const char* kLineKey = "stitles";
QString LineNamePrefix();    // "s_txt"
QString ModuleNamePrefix();  // "f_txt"
// Key of the header fields of a side: module code + "titles".
std::string ModuleTitlesKey(const QString& module);

// Data rows of one grid from the entries under key, with the defaults for absent
// keys (caption "字段" + row, name namePrefix + row, shown, width 120). No field
// configuration gives no rows; a key that is missing or not an array gives
// kEmptyGridRows empty rows; an entry that is not an object ends the filling and the
// rows from there on stay empty. withKucun fills the stock-grouping column.
FieldGridRows FieldRowsFromConfig(const std::optional<ojson>& setjson, const std::string& key,
                                  const QString& namePrefix, bool withKucun);

// The entries the rows stand for, keys in the order the readers expect.
ojson FieldArrayFromRows(const FieldGridRows& rows, const QString& namePrefix, bool withKucun);

// True when some row's trimmed caption is empty.
bool HasEmptyCaption(const FieldGridRows& rows);

// Swap the current data row (0-based) with its neighbour; returns the new current
// row. The first row does not move up, the last does not move down, and a row
// outside the grid does not move at all.
int MoveRowUp(FieldGridRows& rows, int current);
int MoveRowDown(FieldGridRows& rows, int current);

// Store one array of the field configuration. The new configuration is built on a
// copy and replaces settings.setjson only after the write is committed, so a failed
// store leaves memory as it was; the error text is returned in *error.
bool SaveLineFieldConfig(Db& db, Tsysmain& settings, const FieldGridRows& rows, QString* error = nullptr);
bool SaveModuleFieldConfig(Db& db, Tsysmain& settings, const QString& module, const FieldGridRows& rows,
                           QString* error = nullptr);

// What "确定" does: asks about empty captions, stores both arrays (each failure shown
// with its own message), has the print template's table columns rebuilt (its errors
// ignored). True when the dialog may close with OK: the user went on and both
// stores succeeded.
bool ConfirmAndSaveFieldConfig(Db& db, Tsysmain& settings, const QString& module, const FieldGridRows& lineRows,
                               const FieldGridRows& headerRows);

}  // namespace fieldcfg
