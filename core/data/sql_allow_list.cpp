#include "core/data/sql_allow_list.h"

#include <algorithm>

#include "core/data/db.h"

namespace {

// A refused name is shown, never trusted: a hostile setting could be any length.
QString Shown(const QString& name) {
  // A 100-character name, for example, is shown as its first 64 characters plus an ellipsis, while
  // Name() keeps it whole.
  constexpr int kShownChars = 64;
  return name.size() > kShownChars ? name.left(kShownChars) + QStringLiteral("…") : name;
}

}  // namespace

SqlNameRefused::SqlNameRefused(const QString& message, QString name)
    : std::runtime_error((message + Shown(name)).toStdString()), name_(std::move(name)) {}

SqlAllowList::SqlAllowList(Db& db, std::string table, const std::set<std::string>& excluded,
                           std::vector<std::string> expressions)
    : table_(std::move(table)), expressions_(std::move(expressions)) {
  // The table name is bound as a parameter and needs no quoting; an unknown table gives no rows
  // and so an empty column set.
  SQLite::Statement q(db.raw(), "SELECT name FROM pragma_table_info(?)");
  q.bind(1, table_);
  while (q.executeStep()) {
    std::string name = q.getColumn(0).getString();
    if (!excluded.count(name)) columns_.insert(std::move(name));
  }
}

SqlAllowList SqlAllowList::Products(Db& db) { return SqlAllowList(db, "jy_spbase"); }

SqlAllowList SqlAllowList::Partners(Db& db) { return SqlAllowList(db, "jy_company", {"f_id", "f_type"}); }

SqlAllowList SqlAllowList::BillHeaders(Db& db) { return SqlAllowList(db, "jy_kuf"); }

SqlAllowList SqlAllowList::BillLines(Db& db) { return SqlAllowList(db, "jy_kus"); }

// Only the stock view accepts the two date expressions.
SqlAllowList SqlAllowList::StockLines(Db& db) { return SqlAllowList(db, "v_kuall", {}, {kMonthOfDate, kYearOfDate}); }

SqlAllowList SqlAllowList::AccountBook(Db& db) { return SqlAllowList(db, "jy_jzb"); }

bool SqlAllowList::IsColumn(const QString& name) const {
  // The empty name is never a column, and the lookup is an exact, case-sensitive match on the
  // UTF-8 text.
  return !name.isEmpty() && columns_.count(name.toStdString()) > 0;
}

bool SqlAllowList::Allows(const QString& name) const {
  if (IsColumn(name)) return true;
  const std::string n = name.toStdString();
  return std::find(expressions_.begin(), expressions_.end(), n) != expressions_.end();
}

std::string SqlAllowList::Quoted(const QString& name, const QString& refusal) const {
  if (IsColumn(name)) return QuoteIdent(name.toStdString());
  const std::string n = name.toStdString();
  if (std::find(expressions_.begin(), expressions_.end(), n) != expressions_.end()) return n;
  throw SqlNameRefused(refusal, name);
}

// Each double quote is doubled inside the surrounding quotes: a"b becomes "a""b".
std::string QuoteIdent(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

QString QuoteIdent(const QString& name) { return QString::fromStdString(QuoteIdent(name.toStdString())); }
