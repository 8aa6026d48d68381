/*
 * Lists, adds and deletes the per-set values of an editor field as jy_fenlei rows, keyed by ftype
 * for the field and f_zt for the set.
 */
#include "ledger/values/value_list.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include "core/data/db.h"
#include "core/settings/fieldconfig.h"

namespace ledger {

bool HasValueList(const QString& field) {
  if (field == QLatin1String("f_com")) return true;
  if (!field.startsWith(QLatin1String("f_txt"))) return false;
  bool ok = false;
  const int n = field.mid(5).toInt(&ok);
  // The round-trip comparison refuses forms that toInt still accepts. For example, "f_txt01"
  // parses as 1 but is not "f_txt1".
  return ok && n >= 1 && n <= 15 && field == QStringLiteral("f_txt%1").arg(n);
}

std::vector<ListedValue> ListValues(Db& db, const QString& zhangtao, const QString& field, const QString& keyword) {
  const bool filtered = !keyword.trimmed().isEmpty();
  std::string sql = "SELECT fname, id FROM jy_fenlei WHERE ftype = :ftype and f_zt=:fzt";
  // The ESCAPE clause matches how LikeEscape marks literal % and _ in the keyword.
  if (filtered) sql += " and fname like :xlike ESCAPE '\\'";
  sql += " ORDER BY fname";
  SQLite::Statement st(db.raw(), sql);
  st.bind(":ftype", field.toStdString());
  st.bind(":fzt", zhangtao.toStdString());
  if (filtered) st.bind(":xlike", (QLatin1Char('%') + LikeEscape(keyword) + QLatin1Char('%')).toStdString());
  std::vector<ListedValue> out;
  while (st.executeStep()) out.push_back({st.getColumn(1).getInt64(), ColumnText(st.getColumn(0))});
  return out;
}

void AddValue(Db& db, const QString& zhangtao, const QString& field, const QString& value) {
  SQLite::Statement st(db.raw(), "INSERT INTO jy_fenlei (fname, ftype,f_zt) VALUES (:fname, :ftype,:fzt)");
  // The value is stored trimmed; nothing here refuses an empty one or a duplicate.
  st.bind(":fname", value.trimmed().toStdString());
  st.bind(":ftype", field.toStdString());
  st.bind(":fzt", zhangtao.toStdString());
  st.exec();
}

void DeleteValue(Db& db, qint64 id) {
  SQLite::Statement st(db.raw(), "DELETE FROM jy_fenlei WHERE id = :id");
  st.bind(":id", static_cast<int64_t>(id));
  st.exec();
}

}  // namespace ledger
