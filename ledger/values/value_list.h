#pragma once
// The values the user keeps per account set and editor field (jy_fenlei rows with
// ftype = the field's column and f_zt = the set), offered under the editor's text fields.
#include <QString>
#include <vector>

class Db;

namespace ledger {

struct ListedValue {
  qint64 id = 0;
  QString name;
};

// The fields that offer a list: the name and the fifteen free texts.
bool HasValueList(const QString& field);

// The set's values of field, sorted by value; a keyword (as typed, blanks only: none)
// keeps those containing it literally.
std::vector<ListedValue> ListValues(Db& db, const QString& zhangtao, const QString& field, const QString& keyword);
// Adds value (trimmed, never empty: the caller asks first); equal values may repeat.
void AddValue(Db& db, const QString& zhangtao, const QString& field, const QString& value);
void DeleteValue(Db& db, qint64 id);

}  // namespace ledger
