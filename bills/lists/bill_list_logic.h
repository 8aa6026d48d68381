#pragma once
// What the bill lists do with the database, without any window: the two sides as
// data, the grid columns from the header-field settings, the list query, re-reading
// one bill and deleting a bill with its lines.
#include <QDate>
#include <QString>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/sql_allow_list.h"
#include "core/grid/grid_model.h"
#include "core/settings/fieldconfig.h"
#include "core/ui/caption_fit.h"

class Db;

namespace bills {

// The differences between the outbound and the inbound list, as data.
struct BillListSide {
  QString code;              // module code and f_type: "ck" / "rk"
  QString pageClass;         // "Tf_cklistf" / "Tf_rklistf"
  QString caption;           // page caption
  std::string titlesKey;     // header-field settings: "cktitles" / "rktitles"
  QString gridName;          // "grid_cklistf" / "grid_rklistf"
  bool fidAlias;             // the list query also gives f_id as "fid"
  // Search columns: every configured header field, shown or not (outbound), or
  // only the grid's shown columns (inbound).
  bool searchAllConfigured;
  // Whether add, delete, refresh and F5 (and showing the page) reload with the
  // keyword of the search edit; the outbound list reloads without it.
  bool reloadWithKeyword;
  bool editorOwnedByPage;    // a new bill's editor is owned by the page (outbound)
  QString detailsCaption;    // pop-up item that leads to the line details
  QString exportTitle;
  QString searchError;       // texts shown before the error message
  QString reloadConfigError;  // rebuilding columns and list after the caption dialog
  QString configDialogError;  // anything else around the caption dialog
  bool messageAfterFailedReload;  // "字段配置已更新，界面已刷新！" even after a failed rebuild
};

const BillListSide& OutboundListSide();
const BillListSide& InboundListSide();

// "desc" sorts newest first; any other stored text sorts oldest first. Only these two
// keywords ever reach SQL.
const char* SortKeyword(const QString& xsort);
bool IsDescending(const QString& xsort);
// The value the date title switches to: "asc" after descending, "desc" otherwise.
QString ToggledSort(const QString& xsort);

// Date text as stored and compared: "yyyy-mm-dd".
QString DateText(const QDate& d);

// The columns the bill pages show whole after every load: a date or a bill number cut
// short reads as another one.
const std::vector<TextColumn>& DateAndNumberColumns();

struct BillListQuery {
  QString side;      // f_type
  QDate from, to;    // both ends included
  QString keyword;   // as typed; blank means no keyword
  QStringList searchColumns;
  QString xsort;
  bool fidAlias = false;
};

class BillListLogic {
 public:
  explicit BillListLogic(Db& db);

  Db& db() { return db_; }

  // The allow-list of jy_kuf for names from the settings, read once.
  const SqlAllowList& Columns();
  bool IsBillColumn(const QString& name);

  // Grid columns: the hidden "ID" (f_id, 60) and then every entry in order with its
  // caption, width and visibility; f_com, f_date and f_number always shown; "isheji"
  // gives a footer sum.
  static std::vector<GridColumn> ListColumns(const TFieldConfigArray& titles);

  // The SQL text of a list query (values are bound by ListQuery). Raises with a
  // message naming the column when a search column is not a column of jy_kuf.
  std::string ListSql(const BillListQuery& q);
  // Prepared and bound, ready to be stepped.
  std::unique_ptr<SQLite::Statement> ListQuery(const BillListQuery& q);

  // One bill header by its internal key (every column), ready to be stepped.
  std::unique_ptr<SQLite::Statement> RowQuery(const QString& key);

  // Deletes the header and the lines of bill key in one transaction: either both go
  // or, when anything fails, both stay and the database's error is raised.
  void DeleteBill(const QString& key);

 private:
  Db& db_;
  std::optional<SqlAllowList> columns_;
};

}  // namespace bills
