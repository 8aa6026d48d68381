#pragma once
// Names that come from stored settings (field configuration, statistics settings,
// account-set settings) reach SQL only through one of these lists: the real columns of
// one table or view, read from the database itself, plus the few fixed expressions the
// statistics group by. An allowed column goes into the statement double-quoted, an
// expression as it stands; anything else is refused with the caller's own message.
#include <QString>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class Db;

// The refusal: what() is the caller's message followed by the refused name.
class SqlNameRefused : public std::runtime_error {
 public:
  SqlNameRefused(const QString& message, QString name);
  const QString& Name() const { return name_; }

 private:
  QString name_;
};

class SqlAllowList {
 public:
  // The columns of table as PRAGMA table_info gives them (none for an unknown table),
  // less the names in excluded, plus the fixed expressions.
  SqlAllowList(Db& db, std::string table, const std::set<std::string>& excluded = {},
               std::vector<std::string> expressions = {});

  // The tables and views whose columns the settings may name.
  static SqlAllowList Products(Db& db);      // jy_spbase
  static SqlAllowList Partners(Db& db);      // jy_company, without its key and side
  static SqlAllowList BillHeaders(Db& db);   // jy_kuf
  static SqlAllowList BillLines(Db& db);     // jy_kus
  static SqlAllowList StockLines(Db& db);    // v_kuall and the two date groupings
  static SqlAllowList AccountBook(Db& db);   // jy_jzb

  const std::string& Table() const { return table_; }
  const std::set<std::string>& Columns() const { return columns_; }
  const std::vector<std::string>& Expressions() const { return expressions_; }

  bool IsColumn(const QString& name) const;
  bool Allows(const QString& name) const;

  // The name as it goes into SQL: a column double-quoted, a fixed expression verbatim.
  // Raises SqlNameRefused with refusal (the caller's message) for anything else.
  std::string Quoted(const QString& name, const QString& refusal) const;

 private:
  std::string table_;
  std::set<std::string> columns_;
  std::vector<std::string> expressions_;
};

// The fixed date-grouping expressions of the statistics: by month and by year.
inline constexpr const char* kMonthOfDate = "strftime('%Y-%m', f_date)";
inline constexpr const char* kYearOfDate = "strftime('%Y', f_date)";

// "name" with embedded quotes doubled; for names the program itself fixes.
std::string QuoteIdent(const std::string& name);
QString QuoteIdent(const QString& name);
