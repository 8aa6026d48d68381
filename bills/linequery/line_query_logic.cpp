/*
 * Describes the outbound and inbound line pages as two static records and turns them, the
 * line-field settings and the user's filters into grid columns and a bound SQLite statement over
 * v_kuall. LineColumns decides what the grid shows. The page passes the shown fields back as
 * LineQuery.columns, and LineSql selects just those plus the line and bill keys, quoting each name
 * through the allow-list. LineQueryStatement prepares that text and binds the side, the date
 * bounds and the keyword.
 */
#include "bills/linequery/line_query_logic.h"

#include "common/datefmt.h"

#include <algorithm>

#include "bills/lists/bill_list_logic.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/helpers/u8.h"

namespace bills {

const LineQuerySide& OutboundLineSide() {
  static const LineQuerySide side{
      QStringLiteral("ck"), QStringLiteral("Tf_cklists"), U("出库明细查询"), QStringLiteral("grid_cklists"),
      U("客户"),
      /*sidColumn=*/true,
      /*searchDate=*/true,   QStringLiteral("gridset_cklists"), U("出库明细"), U("出库单查询"),
      QStringLiteral("Tf_cklistf"),
  };
  return side;
}

const LineQuerySide& InboundLineSide() {
  static const LineQuerySide side{
      QStringLiteral("rk"), QStringLiteral("Tf_rklists"), U("入库明细查询"), QStringLiteral("grid_rklists"),
      U("供应商"),
      /*sidColumn=*/false,
      /*searchDate=*/false,  QStringLiteral("gridset_rklists"), U("入库明细"), U("入库单查询"),
      QStringLiteral("Tf_rklistf"),
  };
  return side;
}

std::vector<GridColumn> LineColumns(const LineQuerySide& side, const TFieldConfigArray& stitles) {
  std::vector<GridColumn> cols;
  cols.push_back({QStringLiteral("f_date"), U("日期"), 100, true, false});
  if (side.sidColumn) cols.push_back({QStringLiteral("s_id"), QStringLiteral("ID"), 60, false, false});
  cols.push_back({QStringLiteral("f_com"), side.comCaption, 150, true, false});
  cols.push_back({QStringLiteral("f_number"), U("单据编号"), 120, true, false});
  for (const TFieldConfig& f : stitles) {
    // The product name is forced visible whatever its setting. Only a shown s_money or s_number is
    // summed, and a summed column takes a fixed width of 120 instead of the configured one.
    const bool shown = f.visible || f.name == QLatin1String("s_spname");
    const bool summed = shown && (f.name == QLatin1String("s_money") || f.name == QLatin1String("s_number"));
    GridColumn c{f.name, f.title, summed ? 120 : f.width, shown, summed};
    // Of the two summed fields, only the quantity is marked sumPlain.
    c.sumPlain = summed && f.name == QLatin1String("s_number");
    cols.push_back(c);
  }
  // A footer appears with the sums; its first cell names the row.
  if (std::any_of(cols.begin(), cols.end(), [](const GridColumn& c) { return c.sum; })) cols.front().footer = "合计";
  return cols;
}

std::string LineSql(const LineQuery& q, const SqlAllowList& allowed) {
  const QString refusal = U("无效的查询字段：");
  QStringList fields = q.columns;
  for (const char* k : kLineKeyFields) fields << QString::fromLatin1(k);
  fields << QStringLiteral("f_date");
  // A shown f_date or key field would otherwise appear twice. The first occurrence is kept, e.g.
  // columns f_date,s_spname become f_date,s_spname,s_id,f_no.
  fields.removeDuplicates();
  std::string select;
  for (const QString& f : fields) select += (select.empty() ? "" : ",") + allowed.Quoted(f, refusal);
  // A half-open day range takes the whole last day, time of day included, and lets the
  // date index serve it.
  std::string sql = "SELECT " + select + " FROM v_kuall WHERE f_type = :side AND f_date >= :from AND f_date < :to";
  if (!q.keyword.trimmed().isEmpty()) {
    std::string any;
    for (const QString& c : q.searchColumns)
      any += (any.empty() ? "" : " OR ") + allowed.Quoted(c, refusal) + " LIKE :kw ESCAPE '\\'";
    // With a keyword but no search columns the condition is AND (0), so nothing matches rather
    // than everything.
    sql += " AND (" + (any.empty() ? std::string("0") : any) + ")";
  }
  const std::string dir = SortKeyword(q.xsort);
  // s_id orders lines of the same date in the same direction as the date.
  return sql + " ORDER BY f_date " + dir + ", s_id " + dir;
}

std::unique_ptr<SQLite::Statement> LineQueryStatement(Db& db, const LineQuery& q) {
  auto st = std::make_unique<SQLite::Statement>(db.raw(), LineSql(q, SqlAllowList::StockLines(db)));
  st->bind(":side", q.side.toStdString());
  st->bind(":from", DateText(q.from).toStdString());
  st->bind(":to", common::EndOfRangeBound(q.to).toStdString());
  // :kw is bound only in the case where LineSql emitted it. The keyword goes through LikeEscape to
  // suit the ESCAPE '\' clause and is wrapped in % to match anywhere in a value.
  if (!q.keyword.trimmed().isEmpty() && !q.searchColumns.isEmpty())
    st->bind(":kw", (QLatin1Char('%') + LikeEscape(q.keyword) + QLatin1Char('%')).toStdString());
  return st;
}

}  // namespace bills
