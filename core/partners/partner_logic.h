#pragma once
// Customers and suppliers (table jy_company): what the partner list, the partner
// editor and the partner picker do with the database, without any window.
//
// The side is the module code ("ck" customers, "rk" suppliers): every read is limited
// to the rows of that side, every write stamps it.
#include <QString>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/data/sql_allow_list.h"
#include "core/grid/grid_model.h"
#include "core/settings/fieldconfig.h"

class Db;
class Prompt;
class WorkProgress;
struct SheetTable;
enum class SheetWrite;
struct SheetData;

// Field name -> text of one partner row.
using PartnerValues = std::vector<std::pair<QString, QString>>;

class PartnerLogic {
 public:
  PartnerLogic(Db& db, QString module);

  Db& db() { return db_; }
  const QString& Module() const { return module_; }

  // Columns a stored field entry may name: the real columns of jy_company except the
  // key and the side, which the program manages itself. Read once per object.
  const SqlAllowList& Columns();
  bool IsPartnerColumn(const QString& name);

  // The side's field entries (module code + "titles").
  static TFieldConfigArray SideFields(const std::optional<ojson>& setjson, const QString& module);

  // List page columns: "ID" (f_id, hidden) and then the entries except f_number,
  // f_date, f_money and empty names or captions; width 145; f_com always shown. A
  // name that is no partner column keeps its (empty) column; queries refuse it.
  std::vector<GridColumn> ListColumns(const TFieldConfigArray& fields);
  // Picker columns: "ID" (f_id, width 0, hidden) and then the entries except f_number,
  // f_date and f_money, with their own widths; f_com always shown.
  std::vector<GridColumn> PickerColumns(const TFieldConfigArray& fields);

  // The side's partners with the key also as "fid", by key.
  std::unique_ptr<SQLite::Statement> ListQuery();
  // The same narrowed to rows where any of the fields contains text (LIKE "%text%";
  // the text is bound). No field but the key: the whole side. A field that is no
  // partner column is refused (SqlNameRefused).
  std::unique_ptr<SQLite::Statement> SearchQuery(const QString& text, const QStringList& fields);
  // One partner of the side by key (every column).
  std::unique_ptr<SQLite::Statement> RowQuery(long long id);
  // The picker's list: the side's partners whose name contains text literally (no
  // wildcards), by name; every partner of the side for an empty text.
  std::unique_ptr<SQLite::Statement> PickerQuery(const QString& text);

  // Raises the database's error.
  void Delete(long long id);

  // Every column of one partner of the side, or nothing when there is none.
  std::optional<PartnerValues> LoadRecord(long long id);
  // Writes the given fields (the editor's visible ones, in its order) with the side:
  // a new row (editMode 0) or the row id (editMode 1). Raises on failure, also when
  // the row to change no longer exists or a field is no partner column.
  void Save(int editMode, long long id, const PartnerValues& fields);

  // The table to one sheet "Company Data" of a new .xlsx file. Never replaces a file:
  // an existing one makes it fail with a message in error. With progress it is
  // written away from the window and "取消" there leaves no file.
  static SheetWrite Export(const QString& path, const SheetTable& table, WorkProgress* progress, QString* error);

  // Imports the rows of the first sheet of path under the given list columns (f_id
  // excluded) in one transaction; a refused row is reported and skipped, the rest
  // land. Shows every message through p, the progress dialog gone first. Returns the
  // number of rows imported, -1 when nothing was stored (unreadable file, with the
  // reader's reason; header not matched; a failure that refuses every row, such as a
  // read-only file or a full disk, with its cause; the commit failed).
  int Import(const QString& path, const std::vector<GridColumn>& columns, Prompt& p);
  int Import(const SheetData& sheet, const std::vector<GridColumn>& columns, Prompt& p,
             WorkProgress* progress = nullptr);

  // Header cell -> field for every sheet column (empty when the cell maps to nothing):
  // per list column in order, caption then field name, ignoring ASCII case; a field
  // already taken by an earlier sheet column is not taken again.
  static QStringList MapHeader(const QStringList& header, const std::vector<GridColumn>& columns);

 private:
  std::vector<GridColumn> ConfiguredColumns(const TFieldConfigArray& fields, bool forList);

  Db& db_;
  QString module_;
  std::optional<SqlAllowList> columns_;
};

// Equal when they differ at most in the case of ASCII letters.
bool SameIgnoringAsciiCase(const QString& a, const QString& b);
