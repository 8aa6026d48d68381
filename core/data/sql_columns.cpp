/*
 * Builds parameterised INSERT and UPDATE text from the table and column names exactly as the
 * caller passes them, without quoting; values bind to the ? placeholders in column order.
 */
#include "core/data/sql_columns.h"

std::string InsertSql(const std::string& table, const std::vector<std::string>& columns) {
  std::string names, params;
  for (size_t i = 0; i < columns.size(); ++i) {
    names += (i ? ", " : "") + columns[i];
    params += i ? ", ?" : "?";
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")";
}

std::string UpdateSql(const std::string& table, const std::vector<std::string>& columns,
                      const std::string& where) {
  std::string sql = "UPDATE " + table + " SET ";
  for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i] + " = ?";
  // An empty where updates every row.
  if (!where.empty()) sql += " WHERE " + where;
  return sql;
}
