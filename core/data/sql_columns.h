#pragma once
// The one way an INSERT or UPDATE gets its column list. The names are the caller's to
// make safe (fixed names of the program, or names passed through an allow-list and
// quoted); every value is a "?" parameter, bound in the order of the names, and
// parameters the caller appends (a WHERE clause) follow them.
#include <string>
#include <vector>

// "INSERT INTO table (a, b) VALUES (?, ?)"
std::string InsertSql(const std::string& table, const std::vector<std::string>& columns);
// "UPDATE table SET a = ?, b = ?", then " WHERE " and where unless where is empty.
std::string UpdateSql(const std::string& table, const std::vector<std::string>& columns,
                      const std::string& where);
