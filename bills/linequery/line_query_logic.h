#pragma once
// What the line queries do with the database, without any window: the two sides as
// data, the grid columns from the line-field settings and the query over v_kuall that
// reads only the columns the grid shows plus the keys.
#include <QDate>
#include <QString>
#include <QStringList>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <string>
#include <vector>

#include "core/grid/grid_model.h"
#include "core/settings/fieldconfig.h"

class Db;
class SqlAllowList;

namespace bills {

// The differences between the outbound and the inbound line page, as data.
struct LineQuerySide {
  QString code;          // f_type: "ck" / "rk"
  QString pageClass;     // "Tf_cklists" / "Tf_rklists"
  QString caption;
  QString gridName;
  QString comCaption;    // "客户" / "供应商"
  bool sidColumn;        // the hidden "ID" column of the line key, second
  bool searchDate;       // the date column is one of the search columns
  QString layoutSection;
  QString exportTitle;
  QString listCaption;   // pop-up item back to the bill list, and that list's page
  QString listClass;
};

const LineQuerySide& OutboundLineSide();
const LineQuerySide& InboundLineSide();

// Grid columns: "日期" (f_date, 100), the hidden line key on the outbound side, the
// partner and the bill number, then each configured line field in order with its
// caption, width and visibility (the product name always shown); a shown quantity or
// amount is 120 wide and summed in the footer.
std::vector<GridColumn> LineColumns(const LineQuerySide& side, const TFieldConfigArray& stitles);

struct LineQuery {
  QString side;            // f_type
  QDate from, to;          // both days included
  QString keyword;         // as typed; blank means no keyword
  QStringList columns;     // the fields the grid shows
  QStringList searchColumns;
  QString xsort;
};

// The keys every row carries whether shown or not: the line and its bill.
inline constexpr const char* kLineKeyFields[] = {"s_id", "f_no"};

// The statement text; values are bound by LineQueryStatement. Every column name must be
// a column of v_kuall (double-quoted); anything else raises SqlNameRefused with
// "无效的查询字段：" and nothing runs.
std::string LineSql(const LineQuery& q, const SqlAllowList& allowed);
std::unique_ptr<SQLite::Statement> LineQueryStatement(Db& db, const LineQuery& q);

}  // namespace bills
