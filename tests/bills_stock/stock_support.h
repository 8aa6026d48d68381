#pragma once
// A delivered database in memory with bills on both sides and their lines, for the
// stock statistics and the line queries.
#include <QString>
#include <string>

#include "../core/test_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace stocktest {

struct Line {
  const char* fno;
  const char* type;  // f_type of the bill and s_ftype of the line
  const char* date;
  const char* product;
  const char* number;
  const char* txt1 = "";
  const char* money = "";
  const char* com = "";
};

// Adds the line, and its bill unless that exists already.
inline void AddLine(Db& db, const Line& l) {
  if (db.raw().execAndGet("SELECT COUNT(*) FROM jy_kuf WHERE f_no = '" + std::string(l.fno) + "'").getInt() == 0) {
    SQLite::Statement h(db.raw(),
                        "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date) VALUES (?, ?, ?, ?, ?)");
    h.bind(1, l.fno);
    h.bind(2, std::string("N") + l.fno);
    h.bind(3, l.type);
    h.bind(4, l.com);
    h.bind(5, l.date);
    h.exec();
  }
  SQLite::Statement s(db.raw(),
                      "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number, s_txt1, s_money) "
                      "VALUES (?, ?, ?, ?, ?, ?)");
  s.bind(1, l.fno);
  s.bind(2, l.type);
  s.bind(3, l.product);
  s.bind(4, l.number);
  s.bind(5, l.txt1);
  s.bind(6, l.money);
  s.exec();
}

// The settings row's field configuration, as the login hands it to the settings object.
inline void LoadSettings(Db& db, Tsysmain& s) {
  s.setjson = ojson::parse(db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString());
  s.xsort = QStringLiteral("asc");
}

// The line-field entry named name in the settings.
inline ojson& Entry(Tsysmain& s, const char* name) {
  for (ojson& e : s.setjson->at("stitles"))
    if (e.at("name") == name) return e;
  throw std::runtime_error(std::string("no entry ") + name);
}

}  // namespace stocktest
