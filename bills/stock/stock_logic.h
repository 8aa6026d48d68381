#pragma once
// What the stock statistics do with the database, without any window: the grid
// columns and the grouped statement from the line-field settings, the period bounds
// from the program's clock, and the grouping flags the field dialog stores.
#include <QDate>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/grid/grid_model.h"
#include "core/helpers/periods.h"
#include "core/settings/fieldconfig.h"

class Db;
class SqlAllowList;
struct Tsysmain;

namespace bills {

// The three sum columns, in grid order.
inline constexpr const char* kStockSumFields[] = {"rksum", "cksum", "kusum"};

// Captions of the sum columns for a period: "总入库"/"总出库"/"当前库存" over all time,
// "入库"/"出库"/"出入差额" for one period.
std::vector<QString> StockSumCaptions(StatPeriod period);
// The page caption of a period's button or menu item ("总出入库统计", "今日出入库统计", ...).
QString StockPeriodCaption(StatPeriod period);

// The half-open day range [from, to) a period covers, as "yyyy-mm-dd" texts, worked out
// from today; compared with f_date as text it also takes dates stored with a time of
// day. All time has no bounds.
struct DayBounds {
  QString from, to;
  bool Bounded() const { return !from.isEmpty(); }
};
DayBounds PeriodBounds(StatPeriod period, const QDate& today);

// Marks the product name as a grouping key of the entries under "stitles" in memory
// (the member is created when absent), so it reaches the database with the next save
// of the field configuration. Nothing happens without such an entry.
void MarkProductKey(std::optional<ojson>& setjson);

// Grid columns: every flagged entry in order (caption, width, shown), the product
// name when no entry names it ("商品名称", 150), then the sum columns (100 wide) with
// the captions they have when the page is created.
std::vector<GridColumn> StockColumns(const TFieldConfigArray& stitles);

// The grouping keys of the statement: the product name first, then every flagged
// entry that is not the product name, price, quantity or amount, in order.
QStringList StockKeys(const TFieldConfigArray& stitles);

// The statement text. Each key must be a column of v_kuall; a stored name outside the
// allow-list raises SqlNameRefused with "统计字段无效：" and nothing runs. A bounded
// period compares f_date with the bound parameters :from and :to.
std::string StockSql(const QStringList& keys, const SqlAllowList& columns, bool bounded);
// A stock statement, prepared and bound, ready to be stepped. SQLite's GROUP BY sorter
// may keep as much in memory as the page cache may hold; with the large cache the
// program's connection has for its lists, one in-memory sort of a million line records
// takes longer than sorting SQLite's default-sized runs and merging them. So the
// statement runs with SQLite's default cache, and the connection's own setting comes
// back when the statement goes (reads go through the memory map and lose nothing).
class StockStatement {
 public:
  // binds: parameter name and text value.
  StockStatement(Db& db, const std::string& sql, const std::vector<std::pair<std::string, std::string>>& binds);
  ~StockStatement();
  StockStatement(const StockStatement&) = delete;
  StockStatement& operator=(const StockStatement&) = delete;
  SQLite::Statement* operator->() { return statement_.get(); }
  SQLite::Statement& operator*() { return *statement_; }

 private:
  Db& db_;
  long long cacheSize_ = 0;
  std::unique_ptr<SQLite::Statement> statement_;
};
StockStatement StockQuery(Db& db, const TFieldConfigArray& stitles, StatPeriod period, const QDate& today);

// One item of the field dialog: the entry's position in "stitles", its text
// "title (name)" and whether it groups.
struct StockFieldChoice {
  size_t entry = 0;
  QString text;
  bool checked = false;
};
// The dialog's items: every "stitles" entry except quantity, line type, price and
// amount. Raises when the field configuration cannot be read.
std::vector<StockFieldChoice> StockFieldChoices(const std::optional<ojson>& setjson);

// Stores the dialog's choices: each item's mark goes to the entry it was made from (by
// position, never by its text), the product name stays a key whatever its mark. The
// new configuration is built on a copy and takes the place of settings.setjson only
// after the write committed; on any failure it raises and memory stays as it was.
void SaveStockFieldChoices(Db& db, Tsysmain& settings, const std::vector<StockFieldChoice>& choices);

}  // namespace bills
