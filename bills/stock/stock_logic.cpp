/*
 * Turns the line-field settings into stock statistics: captions per period, grid columns and
 * grouping keys taken from "stitles", and the grouped statement over v_kuall. StockQuery joins
 * these pieces: PeriodBounds gives the bind values, StockKeys and StockSql give the text, and
 * StockStatement prepares it under a smaller page cache. StockFieldChoices and
 * SaveStockFieldChoices carry the field dialog's marks, where saving works on a copy, re-marks the
 * product key, then hands it to StoreFieldConfig.
 */
#include "bills/stock/stock_logic.h"

#include <stdexcept>

#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/helpers/u8.h"
#include "core/settings/settings_array.h"
#include "core/settings/tsysmain.h"

namespace bills {

namespace {

const char kNoFieldConfig[] = "字段配置不存在";
const QString kProduct = QStringLiteral("s_spname");

// Exact, case-sensitive match of name against each listed Latin-1 name; an empty list gives false.
bool Is(const QString& name, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (name == QLatin1String(n)) return true;
  return false;
}

// Quantities are added as the decimal numbers they are stored as (a text by its
// leading number, as a cast reads it), exactly, so 0.1 ten thousand times is 1000;
// lines of any other type count nothing.
constexpr const char* kSumExpressions =
    "decimal_sum(CASE WHEN s_ftype = 'rk' THEN s_number ELSE 0 END) AS rksum,"
    "decimal_sum(CASE WHEN s_ftype = 'ck' THEN s_number ELSE 0 END) AS cksum,"
    "decimal_sum(CASE s_ftype WHEN 'rk' THEN s_number WHEN 'ck' THEN decimal_neg(s_number) ELSE 0 END)"
    " AS kusum";

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

std::vector<QString> StockSumCaptions(StatPeriod period) {
  if (period == StatPeriod::All) return {U("总入库"), U("总出库"), U("当前库存")};
  return {U("入库"), U("出库"), U("出入差额")};
}

QString StockPeriodCaption(StatPeriod period) {
  switch (period) {
    case StatPeriod::All: return U("总出入库统计");
    case StatPeriod::Today: return U("今日出入库统计");
    case StatPeriod::Yesterday: return U("昨日出入库统计");
    case StatPeriod::ThisMonth: return U("本月出入库统计");
    case StatPeriod::LastMonth: return U("上月出入库统计");
    case StatPeriod::ThisYear: return U("本年出入库统计");
    case StatPeriod::LastYear: return U("去年出入库统计");
  }
  return {};
}

// PeriodRange gives an inclusive last day; adding one day makes the upper bound exclusive, so for
// a last day D a line stamped "D 15:30" still compares below "D+1" as text.
DayBounds PeriodBounds(StatPeriod period, const QDate& today) {
  const DateRange r = PeriodRange(period, today);
  if (!r.Bounded()) return {};
  const QDate last = QDate::fromString(r.to, QStringLiteral("yyyy-MM-dd"));
  return {r.from, Day(last.addDays(1))};
}

// Sets iskucun to true on each entry named s_spname, whatever it held before; without a "stitles"
// array nothing changes.
void MarkProductKey(std::optional<ojson>& setjson) {
  ojson* stitles = FindSettingsArray(setjson, "stitles");
  if (!stitles) return;
  for (ojson& e : *stitles) {
    if (!e.is_object()) break;
    auto name = e.find("name");
    if (name != e.end() && name->is_string() && name->get<std::string>() == "s_spname") e["iskucun"] = true;
  }
}

std::vector<GridColumn> StockColumns(const TFieldConfigArray& stitles) {
  std::vector<GridColumn> cols;
  bool product = false;
  // The product column is taken even when its entry is not flagged, so it never appears twice and
  // never goes missing.
  for (const TFieldConfig& f : stitles) {
    const bool isProduct = f.name == kProduct;
    product = product || isProduct;
    if (f.iskucun || isProduct) cols.push_back(GridColumn{f.name, f.title, f.width, true, false});
  }
  if (!product) cols.push_back(GridColumn{kProduct, U("商品名称"), 150, true, false});
  const QString created[] = {U("入库总数"), U("出库总数"), U("库存总数")};
  for (size_t i = 0; i < 3; ++i)
    cols.push_back(GridColumn{QString::fromLatin1(kStockSumFields[i]), created[i], 100, true, false});
  return cols;
}

QStringList StockKeys(const TFieldConfigArray& stitles) {
  QStringList keys{kProduct};
  for (const TFieldConfig& f : stitles)
    if (f.iskucun && !Is(f.name, {"s_spname", "s_price", "s_number", "s_money"})) keys << f.name;
  return keys;
}

// The same quoted list serves both SELECT and GROUP BY, so the selected keys always match the
// grouping; Quoted raises on the first refused name before any text is returned.
std::string StockSql(const QStringList& keys, const SqlAllowList& columns, bool bounded) {
  std::string group;
  for (const QString& k : keys) {
    if (!group.empty()) group += ",";
    group += columns.Quoted(k, U("统计字段无效："));
  }
  std::string sql = "SELECT " + group + "," + kSumExpressions + " FROM v_kuall";
  if (bounded) sql += " WHERE f_date >= :from AND f_date < :to";
  return sql + " GROUP BY " + group;
}

// The connection's cache size is read before it is changed, so it can be put back later.
StockStatement::StockStatement(Db& db, const std::string& sql,
                               const std::vector<std::pair<std::string, std::string>>& binds)
    : db_(db), cacheSize_(db.raw().execAndGet("PRAGMA cache_size").getInt64()) {
  // A negative cache_size counts KiB rather than pages, so this sets the cache to 2000 KiB.
  db_.raw().exec("PRAGMA cache_size=-2000");
  try {
    statement_ = std::make_unique<SQLite::Statement>(db_.raw(), sql);
    for (const auto& [name, value] : binds) statement_->bind(name, value);
  } catch (...) {
    db_.raw().exec("PRAGMA cache_size=" + std::to_string(cacheSize_));
    throw;
  }
}

StockStatement::~StockStatement() {
  statement_.reset();
  try {
    db_.raw().exec("PRAGMA cache_size=" + std::to_string(cacheSize_));
  } catch (...) {
    // The connection only keeps the smaller cache; nothing is lost.
  }
}

StockStatement StockQuery(Db& db, const TFieldConfigArray& stitles, StatPeriod period, const QDate& today) {
  const DayBounds b = PeriodBounds(period, today);
  std::vector<std::pair<std::string, std::string>> binds;
  // All time binds nothing, which matches StockSql leaving out the WHERE clause.
  if (b.Bounded()) binds = {{":from", b.from.toStdString()}, {":to", b.to.toStdString()}};
  // The statement is returned as a prvalue, so C++17 copy elision lets it leave the function even
  // though copying is deleted.
  return StockStatement(db, StockSql(StockKeys(stitles), SqlAllowList::StockLines(db), b.Bounded()), binds);
}

std::vector<StockFieldChoice> StockFieldChoices(const std::optional<ojson>& setjson) {
  if (!setjson || !setjson->is_object()) throw std::runtime_error(kNoFieldConfig);
  const ojson& stitles = SettingsArray(setjson, "stitles", "字段配置中没有明细字段（stitles）");
  std::vector<StockFieldChoice> out;
  // The index i is counted for skipped entries too, so each choice's entry stays its true position
  // in "stitles"; at() raises when an entry has no title or name.
  for (size_t i = 0; i < stitles.size(); ++i) {
    const ojson& e = stitles[i];
    const QString title = QString::fromStdString(e.at("title").get<std::string>());
    const QString name = QString::fromStdString(e.at("name").get<std::string>());
    if (Is(name, {"s_number", "s_ftype", "s_price", "s_money"})) continue;
    auto k = e.find("iskucun");
    // Only a boolean true counts as checked; a missing value or any non-boolean value leaves the
    // item unchecked.
    const bool checked = k != e.end() && k->is_boolean() && k->get<bool>();
    out.push_back({i, title + QStringLiteral(" (") + name + QStringLiteral(")"), checked});
  }
  return out;
}

void SaveStockFieldChoices(Db& db, Tsysmain& settings, const std::vector<StockFieldChoice>& choices) {
  if (!settings.setjson || !settings.setjson->is_object()) throw std::runtime_error(kNoFieldConfig);
  ojson changed = *settings.setjson;
  ojson& stitles = changed.at("stitles");
  // at() raises when "stitles" is missing or a position is out of range, and this happens before
  // anything is stored.
  for (const StockFieldChoice& c : choices) stitles.at(c.entry)["iskucun"] = c.checked;
  std::optional<ojson> marked(std::move(changed));
  MarkProductKey(marked);
  StoreFieldConfig(db, settings, std::move(*marked), 2);
}

}  // namespace bills
