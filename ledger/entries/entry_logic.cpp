/*
 * Turns the editor's column-to-text map into checked, signed jy_jzb rows and back, and builds the
 * list's search. EntryTitles reads the set's "jzbtitles" layout, which both CheckEntry and
 * EntryColumns walk; without that layout CheckEntry falls back to fixed checks of number, date and
 * amount. SaveEntry signs the amount by the entry type through SignedAmount, and LoadEntry strips
 * the sign again, so the editor sees an unsigned figure. SearchSql and PrepareSearch must be used
 * as a pair with the same EntrySearch, because the text only names the parameters the binding step
 * fills.
 */
#include "ledger/entries/entry_logic.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <stdexcept>

#include "common/datefmt.h"
#include "common/number_text.h"
#include "core/data/db.h"
#include "core/data/sql_allow_list.h"
#include "core/data/sql_columns.h"
#include "core/settings/settings_array.h"
#include "core/settings/tsysmain.h"

namespace ledger {

namespace {

// Compared as UTF-8 text with the search type: this value, like an empty type, adds no type
// filter.
const char* const kAll = "全部";

// A missing column reads as an empty text, so callers treat an absent field and an empty one
// alike.
QString ValueOf(const EntryValues& values, const QString& column) {
  const auto it = values.find(column);
  return it == values.end() ? QString() : it->second;
}

}  // namespace

// LoadEntry reads exactly these 19 columns from the row, in this order.
QStringList EntryColumnNames() {
  QStringList names;
  for (int i = 1; i <= 15; ++i) names << QStringLiteral("f_txt%1").arg(i);
  names << QStringLiteral("f_com") << QStringLiteral("f_no") << QStringLiteral("f_date") << QStringLiteral("f_money");
  return names;
}

QString EntryFieldOf(const QString& configuredName) {
  if (configuredName == QLatin1String("f_number")) return QStringLiteral("f_no");
  // Built once on the first call; any configured name outside these columns, f_zhangtao among
  // them, yields an empty text, which CheckEntry skips.
  static const QStringList names = EntryColumnNames();
  return names.contains(configuredName) ? configuredName : QString();
}

bool HasEntryTitles(const Tsysmain& s) {
  return FindSettingsArray(s.jzbset, "jzbtitles") != nullptr;
}

TFieldConfigArray EntryTitles(const Tsysmain& s) {
  TFieldConfigArray out;
  if (!HasEntryTitles(s)) return out;
  out = ReadFieldConfig(*s.jzbset, "jzbtitles", QStringLiteral("f_txt"));
  // A slot whose entry names nothing stays empty rather than taking a made-up column.
  const ojson& arr = (*s.jzbset)["jzbtitles"];
  // The loop stops at the shorter of the two arrays, so no index reaches past either.
  for (size_t i = 0; i < out.size() && i < arr.size(); ++i) {
    const ojson& e = arr[i];
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) out[i].name.clear();
  }
  return out;
}

EntryCheck CheckEntry(const Tsysmain& s, const EntryValues& values) {
  // Without a layout the checks are fixed: number (blanks alone fail), then date, then amount,
  // where an empty amount counts as 0 and passes. Example: f_money "-5" reads as -5 and fails as
  // negative; "abc" fails as unreadable.
  if (!HasEntryTitles(s)) {
    if (ValueOf(values, QStringLiteral("f_no")).trimmed().isEmpty())
      return {QStringLiteral("请输入单号"), QStringLiteral("f_no")};
    if (ValueOf(values, QStringLiteral("f_date")).isEmpty())
      return {QStringLiteral("请选择日期"), QStringLiteral("f_date")};
    const QString money = ValueOf(values, QStringLiteral("f_money")).trimmed();
    const auto v = money.isEmpty() ? std::optional<double>(0) : ReadTypedNumber(money);
    if (!v) return {QStringLiteral("金额格式不正确，请输入有效的数字"), QStringLiteral("f_money")};
    if (*v < 0) return {QStringLiteral("金额不能为负数"), QStringLiteral("f_money")};
    return {};
  }
  const TFieldConfigArray titles = EntryTitles(s);
  // Fields are checked in settings order, so the first failing visible field is the one reported
  // and focused; hidden or unmapped entries are never checked.
  for (size_t i = 0; i < titles.size() && i < 22; ++i) {
    const TFieldConfig& f = titles[i];
    const QString field = EntryFieldOf(f.name);
    if (field.isEmpty() || !f.visible) continue;
    const QString value = ValueOf(values, field).trimmed();
    static const QStringList required = {QStringLiteral("f_zhangtao"), QStringLiteral("f_com"),
                                         QStringLiteral("f_no"), QStringLiteral("f_date")};
    // Required is decided by the configured name; an empty amount passes here, while a malformed
    // or negative one fails below.
    if (required.contains(f.name) && value.isEmpty()) return {f.title + QStringLiteral(" 不能为空！"), field};
    if (f.name == QLatin1String("f_money") && !value.isEmpty()) {
      const auto v = ReadTypedNumber(value);
      if (!v) return {QStringLiteral("金额格式不正确！"), field};
      if (*v < 0) return {QStringLiteral("金额不能为负数"), field};
    }
  }
  return {};
}

QString SignedAmount(const QString& amountText, const QString& type) {
  // Only a checked amount gets here; the fallback keeps a stray text from becoming a
  // number it never was.
  const QString number = FormatNumber(ReadTypedNumber(amountText).value_or(0));
  // Every type but the income text gets the minus sign. Example: with FormatNumber's shortest
  // form, "12.50" as an expense is stored as "-12.5", as income as "12.5".
  return type == QString::fromUtf8(kIncome) ? number : QStringLiteral("-") + number;
}

std::vector<std::string> ReadStoredEntry(Db& db, const QString& id) {
  SQLite::Statement st(db.raw(), "SELECT * FROM jy_jzb WHERE f_id = :f_id");
  st.bind(":f_id", id.toStdString());
  // SaveEntry compares this whole vector with the one taken when the editor opened the row.
  return RowImages(st);
}

QString SaveEntry(Db& db, const Tsysmain& s, const QString& type, const EntryValues& values,
                  const QString& editId, const std::vector<std::string>* expected) {
  // Every column is a fixed name of this file; only values are bound.
  std::vector<std::pair<QString, QString>> pairs;
  // Columns go in a fixed order: f_txt1..f_txt15, then set, type, date, f_com, number and amount,
  // 21 in all; the bind loop below walks the same vector.
  for (int i = 1; i <= 15; ++i) {
    const QString c = QStringLiteral("f_txt%1").arg(i);
    pairs.emplace_back(c, ValueOf(values, c));
  }
  // The set comes from the open settings, never from the editor's values.
  pairs.emplace_back(QStringLiteral("f_zhangtao"), s.zhangtao);
  pairs.emplace_back(QStringLiteral("f_s2z"), type);
  pairs.emplace_back(QStringLiteral("f_date"), ValueOf(values, QStringLiteral("f_date")));
  pairs.emplace_back(QStringLiteral("f_com"), ValueOf(values, QStringLiteral("f_com")));
  pairs.emplace_back(QStringLiteral("f_no"), ValueOf(values, QStringLiteral("f_no")));
  pairs.emplace_back(QStringLiteral("f_money"), SignedAmount(ValueOf(values, QStringLiteral("f_money")), type));

  std::vector<std::string> cols;
  for (const auto& p : pairs) cols.push_back(p.first.toStdString());
  const bool update = !editId.isEmpty();
  // For an update the WHERE placeholder follows the 21 value placeholders, so editId binds at
  // position 22.
  const std::string sql = update ? UpdateSql("jy_jzb", cols, "f_id = ?") : InsertSql("jy_jzb", cols);
  // A trigger that refuses the row after part of its work leaves nothing behind.
  TxGuard tx(db);
  if (update && expected) {
    // Under the write lock: nobody changes the row between this look and the write.
    const std::vector<std::string> now = ReadStoredEntry(db, editId);
    // A vanished row gets its own error before the comparison, instead of counting as a changed
    // one.
    if (now.empty()) throw std::runtime_error("单据不存在或已被删除");
    if (now != *expected) throw EntryChanged();
  }
  SQLite::Statement st(db.raw(), sql);
  int n = 1;
  for (const auto& p : pairs) st.bind(n++, p.second.toStdString());
  if (update) st.bind(n, editId.toStdString());
  // An update that finds no row has saved nothing: that is no success.
  if (st.exec() == 0 && update) throw std::runtime_error("单据不存在或已被删除");
  // Read before Commit on the same connection, so it is the rowid of this insert.
  const QString id = update ? editId : QString::number(db.raw().getLastInsertRowid());
  tx.Commit();
  return id;
}

std::optional<EntryValues> LoadEntry(Db& db, const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  SQLite::Statement st(db.raw(), "SELECT * FROM jy_jzb WHERE f_id = :f_id");
  st.bind(":f_id", id.toStdString());
  if (!st.executeStep()) return std::nullopt;
  EntryValues v;
  for (const QString& c : EntryColumnNames()) v[c] = ColumnText(st, c.toUtf8().constData());
  // Undoes SignedAmount: every '-' is removed, so "-12.5" loads as "12.5"; the type lives in
  // f_s2z, which this map does not hold.
  v[QStringLiteral("f_money")].remove(QLatin1Char('-'));
  return v;
}

QString SearchSql(const EntrySearch& search) {
  // fid repeats f_id under a fixed alias, the key column the list grid is built on.
  QString sql = QStringLiteral("SELECT *, f_id AS fid FROM jy_jzb WHERE f_zhangtao = :zt");
  if (!search.keyword.trimmed().isEmpty()) {
    QStringList ors;
    // One :kw pattern serves all 17 OR terms, with backslash as the LIKE escape character so % and
    // _ in the keyword stay literal.
    for (int i = 1; i <= 15; ++i) ors << QStringLiteral("f_txt%1 LIKE :kw ESCAPE '\\'").arg(i);
    ors << QStringLiteral("f_com LIKE :kw ESCAPE '\\'") << QStringLiteral("f_no LIKE :kw ESCAPE '\\'");
    sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QStringLiteral(")");
  }
  if (search.type != QString::fromUtf8(kAll) && !search.type.isEmpty()) sql += QStringLiteral(" AND f_s2z = :s2z");
  sql += QStringLiteral(" AND f_date >= :d1 AND f_date < :d2");  // the end date counts whole
  const QString dir = search.descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
  // f_id breaks ties between rows of the same date in the same direction, so equal dates keep one
  // order between searches.
  sql += QStringLiteral(" ORDER BY f_date %1, f_id %1").arg(dir);
  return sql;
}

// Each conditional bind repeats its condition in SearchSql: binding a name the text does not
// contain fails in SQLiteCpp.
void PrepareSearch(SQLite::Statement& st, const QString& zhangtao, const EntrySearch& search) {
  st.bind(":zt", zhangtao.toStdString());
  if (!search.keyword.trimmed().isEmpty())
    st.bind(":kw", (QLatin1Char('%') + LikeEscape(search.keyword) + QLatin1Char('%')).toStdString());
  if (search.type != QString::fromUtf8(kAll) && !search.type.isEmpty()) st.bind(":s2z", search.type.toStdString());
  // The start date is inclusive and compared as yyyy-MM-dd text against f_date.
  st.bind(":d1", search.from.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  st.bind(":d2", common::EndOfRangeBound(search.to).toStdString());
}

std::vector<GridColumn> EntryColumns(const Tsysmain& s) {
  std::vector<GridColumn> cols;
  // The type column comes first and carries the footer label; the amount column, when visible and
  // named, is the one that sums.
  GridColumn type;
  type.field = QStringLiteral("f_s2z");
  type.caption = QStringLiteral("类型");
  type.width = 80;
  type.footer = "合计";
  cols.push_back(type);
  for (const TFieldConfig& f : EntryTitles(s)) {
    if (f.name.isEmpty() || !f.visible) continue;
    GridColumn c;
    c.field = f.name;
    c.caption = f.title;
    // A width of 0 or less in the settings falls back to 120.
    c.width = f.width > 0 ? f.width : 120;
    c.sum = f.name == QLatin1String("f_money");
    cols.push_back(c);
  }
  return cols;
}

int DeleteEntries(Db& db, const QStringList& ids) {
  TxGuard tx(db);
  SQLite::Statement st(db.raw(), "DELETE FROM jy_jzb WHERE f_id = :f_id");
  int n = 0;
  for (const QString& id : ids) {
    // reset lets the one prepared statement run again for each id.
    st.reset();
    st.bind(":f_id", id.toStdString());
    // exec counts rows actually removed, so a missing or repeated id adds 0: ids {"3","3","9"}
    // with no row 9 return 1.
    n += st.exec();
  }
  // Reached only after every id ran; an exception skips Commit and none of the deletions persist.
  tx.Commit();
  return n;
}

}  // namespace ledger
