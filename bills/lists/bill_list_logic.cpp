/*
 * Holds the per-side data of the outbound and inbound bill lists and the database work behind
 * them. BillListLogic reads the jy_kuf column allow-list on first need and quotes every search
 * column through it before it enters the SQL. ListQuery prepares the text from ListSql and binds
 * the side, the dates and the keyword. RowQuery re-reads one header by f_no, and DeleteBill
 * removes a header with its lines in one transaction.
 */
#include "bills/lists/bill_list_logic.h"

#include "common/datefmt.h"

#include <stdexcept>

#include "core/data/db.h"
#include "core/helpers/u8.h"

namespace bills {

const BillListSide& OutboundListSide() {
  static const BillListSide side{
      QStringLiteral("ck"),
      QStringLiteral("Tf_cklistf"),
      U("出库单查询"),
      "cktitles",
      QStringLiteral("grid_cklistf"),
      /*fidAlias=*/true,
      /*searchAllConfigured=*/true,
      /*reloadWithKeyword=*/false,
      /*editorOwnedByPage=*/true,
      U("查询出库明细"),
      U("出库单"),
      U("搜索数据时发生错误: "),
      U("重新加载配置时出错："),
      U("重新加载配置时出错："),
      /*messageAfterFailedReload=*/false,
  };
  return side;
}

const BillListSide& InboundListSide() {
  static const BillListSide side{
      QStringLiteral("rk"),
      QStringLiteral("Tf_rklistf"),
      U("入库单查询"),
      "rktitles",
      QStringLiteral("grid_rklistf"),
      /*fidAlias=*/false,
      /*searchAllConfigured=*/false,
      /*reloadWithKeyword=*/true,
      /*editorOwnedByPage=*/false,
      U("入库明细查询"),
      U("入库单"),
      U("搜索数据失败："),
      U("重新加载配置失败: "),
      U("重新加载配置时出错: "),
      /*messageAfterFailedReload=*/true,
  };
  return side;
}

bool IsDescending(const QString& xsort) { return xsort == QLatin1String("desc"); }

const char* SortKeyword(const QString& xsort) { return IsDescending(xsort) ? "DESC" : "ASC"; }

// Only the exact text "desc" counts as descending, so an empty or misspelled stored value toggles
// to "desc".
QString ToggledSort(const QString& xsort) {
  return IsDescending(xsort) ? QStringLiteral("asc") : QStringLiteral("desc");
}

QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

const std::vector<TextColumn>& DateAndNumberColumns() {
  // Typical texts for an empty grid: a date and a fallback bill number.
  static const std::vector<TextColumn> columns{{"f_date", "0000-00-00"}, {"f_number", "D00000000000000"}};
  return columns;
}

BillListLogic::BillListLogic(Db& db) : db_(db) {}

const SqlAllowList& BillListLogic::Columns() {
  // The allow-list is built on the first call and reused for the life of this object.
  if (!columns_) columns_ = SqlAllowList::BillHeaders(db_);
  return *columns_;
}

bool BillListLogic::IsBillColumn(const QString& name) { return Columns().IsColumn(name); }

std::vector<GridColumn> BillListLogic::ListColumns(const TFieldConfigArray& titles) {
  std::vector<GridColumn> cols;
  // One extra slot for the leading hidden f_id column.
  cols.reserve(titles.size() + 1);
  cols.push_back(GridColumn{QStringLiteral("f_id"), QStringLiteral("ID"), 60, false, false});
  for (const TFieldConfig& f : titles) {
    // These three are shown even when their setting hides them. Every other field follows its
    // visible flag.
    const bool always = f.name == QLatin1String("f_com") || f.name == QLatin1String("f_date") ||
                        f.name == QLatin1String("f_number");
    cols.push_back(GridColumn{f.name, f.title, f.width, f.visible || always, f.isheji});
  }
  return cols;
}

std::string BillListLogic::ListSql(const BillListQuery& q) {
  // fid repeats f_id under a second name; only the outbound side asks for it.
  std::string sql = q.fidAlias ? "SELECT *, f_id AS fid FROM jy_kuf" : "SELECT * FROM jy_kuf";
  // The end date counts whole, time of day included, as on every dated page.
  sql += " WHERE f_type = :side AND f_date >= :dates AND f_date < :datee";
  if (!q.keyword.trimmed().isEmpty()) {
    std::string any;
    for (const QString& c : q.searchColumns) {
      if (!any.empty()) any += " OR ";
      any += Columns().Quoted(c, U("无效的查询字段：")) + " LIKE :kw ESCAPE '\\'";
    }
    // A keyword with no search columns yields AND (0), which matches no bill.
    sql += " AND (" + (any.empty() ? std::string("0") : any) + ")";
  }
  const std::string dir = SortKeyword(q.xsort);
  // f_id orders bills of one day in the same direction as the date.
  sql += " ORDER BY f_date " + dir + ", f_id " + dir;
  return sql;
}

std::unique_ptr<SQLite::Statement> BillListLogic::ListQuery(const BillListQuery& q) {
  auto st = std::make_unique<SQLite::Statement>(db_.raw(), ListSql(q));
  st->bind(":side", q.side.toStdString());
  st->bind(":dates", DateText(q.from).toStdString());
  st->bind(":datee", common::EndOfRangeBound(q.to).toStdString());
  // :kw exists only when a keyword produced search conditions, so it is bound under the same two
  // tests.
  if (!q.keyword.trimmed().isEmpty() && !q.searchColumns.isEmpty())
    st->bind(":kw", (QLatin1Char('%') + LikeEscape(q.keyword) + QLatin1Char('%')).toStdString());
  return st;
}

std::unique_ptr<SQLite::Statement> BillListLogic::RowQuery(const QString& key) {
  auto st = std::make_unique<SQLite::Statement>(db_.raw(), "SELECT * FROM jy_kuf WHERE f_no = :f_no");
  st->bind(":f_no", key.toStdString());
  return st;
}

void BillListLogic::DeleteBill(const QString& key) {
  const std::string k = key.toStdString();
  // Commit is reached only after both deletes ran, so a throw from either leaves the transaction
  // uncommitted.
  TxGuard tx(db_);
  SQLite::Statement header(db_.raw(), "DELETE FROM jy_kuf WHERE f_no = :f_no");
  header.bind(":f_no", k);
  header.exec();
  // Lines are matched by s_fno, which holds their bill's f_no.
  SQLite::Statement lines(db_.raw(), "DELETE FROM jy_kus WHERE s_fno = :f_no");
  lines.bind(":f_no", k);
  lines.exec();
  tx.Commit();
}

}  // namespace bills
