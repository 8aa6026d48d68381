#pragma once
// Products: what the list page, the editor and the picker do with `jy_spbase`,
// without their windows. Column names taken from the field configuration reach SQL
// only through the table's allow-list, double-quoted; every value is bound.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/sql_allow_list.h"
#include "core/grid/grid_model.h"
#include "core/import/import_helper.h"
#include "core/settings/fieldconfig.h"

class Db;
struct SheetData;
namespace SQLite {
class Statement;
}

namespace products {

// ---- columns ---------------------------------------------------------------------

// The list page's columns: "ID" (s_id, hidden), then every "stitles" entry except the
// quantity, price and amount of a bill line (s_spname always shown), then the three
// prices. Without "stitles" only the key column. An entry naming no column of the
// table keeps its column, which stays empty; a query refuses it. Widths are
// multiplied by bei.
std::vector<GridColumn> ListColumns(const std::optional<ojson>& setjson, const SqlAllowList& realColumns,
                                    double bei = 1.0);

// The picker's columns: the same configured entries, then one price column of the
// side: inbound ("rk") s_rkprice "入库单价", any other side s_ckprice "出库单价".
std::vector<GridColumn> PickerColumns(const std::optional<ojson>& setjson, const SqlAllowList& realColumns,
                                      const QString& module, double bei = 1.0);

// ---- list ------------------------------------------------------------------------

class ProductStore {
 public:
  explicit ProductStore(Db& db);

  // The allow-list of jy_spbase (read once).
  const SqlAllowList& Columns();

  // Every product with its key also as "sid", by key. Not stepped yet.
  std::unique_ptr<SQLite::Statement> ListQuery();
  // Products whose shown fields contain text anywhere ("%text%", bound). A blank text,
  // or no searchable field, gives the full list. s_id is left out of the condition; a
  // name that is no column of the table is refused (SqlNameRefused).
  std::unique_ptr<SQLite::Statement> SearchQuery(const QStringList& shownFields, const QString& text);
  // The stored row of one product, stepped onto it; nullptr when it is gone.
  std::unique_ptr<SQLite::Statement> FetchRow(long long id);
  // Bill lines naming the product stay as they are.
  void Delete(long long id);

  // The picker's list: every column plus the key as "x_id", ordered by name; a non-empty
  // text keeps the names that contain it literally ("%" and "_" are plain characters).
  std::unique_ptr<SQLite::Statement> PickerQuery(const QString& text);

 private:
  Db& db_;
  std::optional<SqlAllowList> columns_;
};

// ---- import ----------------------------------------------------------------------

// Field of each sheet column (empty: not imported). A header cell, trimmed, is
// compared exactly and with case against each candidate column in order, first with
// its caption, then with its field name; the first match wins. When two sheet columns
// name the same field, the first of them keeps it.
QStringList MapImportHeaders(const QStringList& header, const std::vector<GridColumn>& candidates);

struct ImportCount {
  int ok = 0;
  int failed = 0;
  // Rows refused before they reached the database (a cell above the length cap): the
  // summary names them, since the database gave no error to count them by.
  QStringList refused;
  bool cancelled = false;  // the user stopped it halfway: nothing was stored
  QString skipped;         // rows left out for a blank name, with their reason
};

// Inserts one product per data row (rows after the first) in one transaction. The
// table starts at the first header cell that is not blank; a row whose cell in that
// column is blank is skipped and named in the summary (a wholly blank row is passed
// over); a row that fails is counted and the rest go on; a cancel stores nothing. Raises for errors outside the rows (a field that is no column, the
// statement cannot be prepared, a failure that would refuse every row such as a
// read-only file or a full disk, the commit fails: then no row is stored).
// progress hears every row and may stop the import between two rows.
ImportCount RunImport(Db& db, const SheetData& sheet, const QStringList& mapping, WorkProgress* progress = nullptr);

// "导入完成！" and the two counts on three lines, then the skipped rows and the refused
// rows, one a line; a cancelled import says that nothing was imported.
QString ImportSummary(const ImportCount& c);

struct ImportOutcome {
  bool ran = false;  // rows were read and inserted: the list reloads
  QString message;   // what the user is shown; empty when the user gave up the reading
  ImportCount count;
};
// The whole import of a file: existence, reading its first sheet, the header mapping
// against candidates (the list's columns except the key), the rows. Never raises.
// progress, when given, watches the reading and the rows and may stop either.
ImportOutcome ImportProductsFile(Db& db, const QString& path, const std::vector<GridColumn>& candidates,
                                 WorkProgress* progress = nullptr);

// ---- editor ----------------------------------------------------------------------

// The editor's inputs in their order on the panel: s_spname, s_txt1..s_txt12 and the
// three prices.
const QStringList& EditorFields();

// Where slot n puts its label and its edit: nine rows of 50 pixels from 21 down, the
// first column at 24 / 128, every later one at 464 / 568; the label 3 pixels lower.
struct SlotPlace {
  QPoint label;
  QPoint edit;
};
SlotPlace EditorSlot(int n);

struct EditorPlacement {
  QString field;
  QString caption;
  int slot = 0;
};
struct EditorLayout {
  // In the order they are placed; a field placed twice shows at its later slot.
  std::vector<EditorPlacement> placed;
  // Captions from the configuration for fields that are not placed.
  std::map<QString, QString> captions;
  // Fields hidden: s_txt1..s_txt12 and every configured field not shown, unless
  // placed afterwards.
  std::set<QString> hidden;
};
// The configured, shown fields the editor has in slot order, then the three prices.
EditorLayout PlanEditorLayout(const std::optional<ojson>& setjson);

// Field texts of one product; nullopt when it is gone.
std::optional<std::map<QString, QString>> LoadProduct(Db& db, long long id);

struct SaveResult {
  bool ok = false;
  QString message;  // "添加成功！" / "修改成功！" or "保存失败：" + reason
};
// Writes the edits (name, text as typed) into a new row (editMode 0) or the row id
// (editMode 1). A name that is no column of the table fails the save with its name.
// An update that finds no row is a failure. Never raises.
SaveResult SaveProduct(Db& db, int editMode, long long id, const std::vector<std::pair<QString, QString>>& fields);

// ---- picker ----------------------------------------------------------------------

struct PickResult {
  bool ok = false;
  QString message;  // shown when not ok
  QString id;
  QString name;
  double price = 0;
};
// The choice on row of the picker's data: its key, the name of the entry s_spname and
// the price of the entry s_price, each only when configured and in the data.
PickResult ChoosePicked(const GridModel& model, int row, const std::optional<ojson>& setjson);

}  // namespace products
