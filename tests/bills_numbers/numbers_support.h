#pragma once
// Rule rows and a settable clock for the numbering tests.
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <optional>
#include <string>

#include "../core/test_support.h"
#include "bills/numbers/order_number.h"
#include "qt_text.h"

namespace numtest {

// A delivered database whose rule rows were removed, as in a file made before rules
// were delivered: each test makes the rules it needs, and a module it leaves out has
// none.
inline std::unique_ptr<Db> RulelessDb() {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  db->Exec("DELETE FROM order_number_rules");
  return db;
}

// A clock the test sets, counting how often it is read.
struct TestClock {
  QDateTime now{QDate(2026, 12, 13), QTime(9, 5, 7, 42)};
  int reads = 0;
  OrderClock fn() {
    return [this] {
      ++reads;
      return now;
    };
  }
};

struct RuleRow {
  int64_t seq = 0;
  std::optional<std::string> lastDate;  // nullopt = NULL
};

inline void InsertRule(Db& db, const std::string& code, const std::string& prefix, const std::string& fmt, int len,
                       int type, int64_t seq, const std::optional<std::string>& lastDate, int enabled = 1,
                       const std::string& name = "出库单") {
  SQLite::Statement q(db.raw(),
                      "INSERT INTO order_number_rules (module_code, module_name, prefix, date_format, "
                      "sequence_length, sequence_type, current_sequence, last_generate_date, is_enabled) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, code);
  q.bind(2, name);
  q.bind(3, prefix);
  q.bind(4, fmt);
  q.bind(5, len);
  q.bind(6, type);
  q.bind(7, static_cast<int64_t>(seq));
  if (lastDate)
    q.bind(8, *lastDate);
  else
    q.bind(8);
  q.bind(9, enabled);
  q.exec();
}

inline RuleRow ReadRule(Db& db, const std::string& code) {
  SQLite::Statement q(db.raw(),
                      "SELECT current_sequence, last_generate_date FROM order_number_rules WHERE module_code = ?");
  q.bind(1, code);
  if (!q.executeStep()) throw std::runtime_error("no rule " + code);
  RuleRow r;
  r.seq = q.getColumn(0).getInt64();
  if (!q.getColumn(1).isNull()) r.lastDate = q.getColumn(1).getString();
  return r;
}

inline int RuleCount(Db& db) { return db.raw().execAndGet("SELECT COUNT(*) FROM order_number_rules").getInt(); }

// Every column of every rule row, to show that nothing was written.
inline std::string Snapshot(Db& db) {
  SQLite::Statement q(db.raw(), "SELECT * FROM order_number_rules ORDER BY id");
  std::string out;
  while (q.executeStep()) {
    for (int i = 0; i < q.getColumnCount(); ++i)
      out += (q.getColumn(i).isNull() ? std::string("<null>") : q.getColumn(i).getString()) + "|";
    out += "\n";
  }
  return out;
}

}  // namespace numtest
