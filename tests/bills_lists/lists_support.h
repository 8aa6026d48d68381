#pragma once
// A delivered database in memory with a few bills on both sides, and the settings the
// list pages read.
#include <QDate>
#include <QString>
#include <memory>
#include <string>

#include "../core/test_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace liststest {

struct Bill {
  const char* no;
  const char* type;
  const char* com;
  const char* date;
  const char* money;
  const char* txt1 = "";
};

inline void AddBill(Db& db, const Bill& b, int lines = 2) {
  SQLite::Statement h(db.raw(),
                      "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money, f_txt1, f_txt12) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, '')");
  h.bind(1, b.no);
  h.bind(2, std::string("N") + b.no);
  h.bind(3, b.type);
  h.bind(4, b.com);
  h.bind(5, b.date);
  h.bind(6, b.money);
  h.bind(7, b.txt1);
  h.exec();
  for (int i = 0; i < lines; ++i) {
    SQLite::Statement l(db.raw(), "INSERT INTO jy_kus (s_fno, s_ftype, s_spname, s_number) VALUES (?, ?, ?, '1')");
    l.bind(1, b.no);
    l.bind(2, b.type);
    l.bind(3, "商品" + std::to_string(i));
    l.exec();
  }
}

inline int Count(Db& db, const std::string& sql) { return db.raw().execAndGet(sql).getInt(); }

// The settings row's field configuration, as the login hands it to the settings object.
inline void LoadSettings(Db& db, Tsysmain& s, const QString& xsort = QStringLiteral("asc")) {
  const std::string text = db.raw().execAndGet("SELECT s_setjson FROM jy_sys WHERE s_id = 1").getString();
  s.setjson = ojson::parse(text);
  s.xsort = xsort;
}

inline QDate Today() { return QDate(2024, 6, 30); }

}  // namespace liststest
