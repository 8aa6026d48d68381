#pragma once
// An in-memory delivered database with two account sets and the delivered entry
// settings, as the account-set pages open a set.
#include <SQLiteCpp/SQLiteCpp.h>

#include <QDate>
#include <memory>
#include <string>

#include "../core/test_support.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace ledgertest {

inline std::string DeliveredEntrySettings(Db& db) {
  return db.raw().execAndGet("SELECT s_jzb FROM jy_sys WHERE s_id = 1").getString();
}

inline void AddSet(Db& db, const char* name) {
  SQLite::Statement st(db.raw(), "INSERT INTO jy_fenlei (fname, ftype, f_jzbset) VALUES (?, 'f_zhangtao', ?)");
  st.bind(1, name);
  st.bind(2, DeliveredEntrySettings(db));
  st.exec();
}

// Opens set as the open set with the delivered settings.
inline void OpenSet(Db& db, Tsysmain& s, const char* name) {
  s.zhangtao = QString::fromUtf8(name);
  s.jzbset = ojson::parse(DeliveredEntrySettings(db));
  s.xsort = QStringLiteral("asc");
}

inline void AddEntry(Db& db, const char* set, const char* type, const char* date, const char* money,
                     const char* com = "客户", const char* txt1 = "") {
  SQLite::Statement st(db.raw(),
                       "INSERT INTO jy_jzb (f_zhangtao, f_s2z, f_date, f_money, f_com, f_no, f_txt1) "
                       "VALUES (?, ?, ?, ?, ?, 'N1', ?)");
  st.bind(1, set);
  st.bind(2, type);
  st.bind(3, date);
  st.bind(4, money);
  st.bind(5, com);
  st.bind(6, txt1);
  st.exec();
}

inline int Count(Db& db, const std::string& sql) { return db.raw().execAndGet(sql).getInt(); }

inline QDate Today() { return QDate(2024, 6, 30); }

}  // namespace ledgertest
