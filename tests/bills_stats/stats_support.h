#pragma once
// A delivered database in memory with bills of both sides, each with its lines, and
// the field configuration loaded as the login loads it.
#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/test_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace statstest {

struct Line {
  const char* spname;
  const char* number;
  const char* money;
};

inline void AddBill(Db& db, const char* no, const char* type, const char* com, const char* date,
                    const std::vector<Line>& lines) {
  SQLite::Statement h(db.raw(), "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date) VALUES (?, ?, ?, ?, ?)");
  h.bind(1, no);
  h.bind(2, std::string("N") + no);
  h.bind(3, type);
  h.bind(4, com);
  h.bind(5, date);
  h.exec();
  for (const Line& l : lines) {
    SQLite::Statement s(db.raw(),
                        "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_money) VALUES (?, ?, ?, ?, ?)");
    s.bind(1, no);
    s.bind(2, type);
    s.bind(3, l.spname);
    s.bind(4, l.number);
    s.bind(5, l.money);
    s.exec();
  }
}

// Bills over two years on both sides; one customer name holds a quote, one a "%".
inline std::unique_ptr<Db> StatsDb() {
  auto db = testsupport::MemoryDb();
  AddBill(*db, "K1", "ck", "O'Brien", "2024-05-31", {{"苹果", "2", "20"}});
  AddBill(*db, "K2", "ck", "O'Brien", "2024-06-01", {{"苹果", "1", "10"}, {"梨", "3", "15.5"}});
  AddBill(*db, "K3", "ck", "50%商贸", "2024-06-30", {{"梨", "4", "20"}});
  AddBill(*db, "K4", "ck", "500商贸", "2024-07-01", {{"苹果", "5", "50"}});
  AddBill(*db, "K5", "ck", "O'Brien", "2025-01-01", {{"苹果", "1", "10"}});
  AddBill(*db, "R1", "rk", "O'Brien", "2024-06-15", {{"苹果", "100", "800"}});
  return db;
}

inline void LoadSettings(Db& db, Tsysmain& s) {
  s.setjson = ojson::parse(db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
}

inline ojson StoredConfig(Db& db) {
  return ojson::parse(db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
}

}  // namespace statstest
