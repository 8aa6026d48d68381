#pragma once
// A delivered in-memory database with its field configuration, for the bill editor.
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "../core/test_support.h"
#include "bills/editor/bill_logic.h"
#include "core/data/db.h"
#include "core/settings/tsysmain.h"

namespace editortest {

inline ojson DeliveredSetjson(Db& db) {
  SQLite::Statement q(db.raw(), "SELECT s_setjson FROM jy_sys WHERE s_id = 1");
  q.executeStep();
  return ojson::parse(q.getColumn(0).getString());
}

inline int Count(Db& db, const std::string& sql) {
  SQLite::Statement q(db.raw(), sql);
  q.executeStep();
  return q.getColumn(0).getInt();
}

inline QString Text(Db& db, const std::string& sql) {
  SQLite::Statement q(db.raw(), sql);
  if (!q.executeStep() || q.getColumn(0).isNull()) return {};
  return QString::fromStdString(q.getColumn(0).getString());
}

// Column values down one query, rows joined by "|".
inline QString Column(Db& db, const std::string& sql) {
  SQLite::Statement q(db.raw(), sql);
  QStringList out;
  while (q.executeStep()) out << (q.getColumn(0).isNull() ? QStringLiteral("<null>")
                                                          : QString::fromStdString(q.getColumn(0).getString()));
  return out.join(QLatin1Char('|'));
}

// Every row of a table as SQLite holds it, in row-key order: each column's storage
// class and bytes, so a NULL, a number and a text never look alike.
inline QStringList StoredRows(Db& db, const std::string& table) {
  SQLite::Statement q(db.raw(), "SELECT * FROM " + table + " ORDER BY rowid");
  QStringList out;
  while (q.executeStep()) {
    QStringList row;
    for (int i = 0; i < q.getColumnCount(); ++i) {
      const SQLite::Column c = q.getColumn(i);
      row << QString::number(c.getType()) + QLatin1Char(':') + QString::fromStdString(c.getString());
    }
    out << row.join(QLatin1Char('|'));
  }
  return out;
}

// A bill as older data or another program left it: line amounts of more decimals than
// the fen, NULLs where the editor writes texts, a header text the editor empties, gaps
// in the line keys. Line k (from 1) costs 1.004 for the first and 1.001 after it.
inline void StoreOldBill(Db& db, const char* key, const char* date, int lines, const char* total) {
  SQLite::Statement h(db.raw(),
                      "INSERT INTO jy_kuf (f_no, f_number, f_type, f_com, f_date, f_money, f_txt1, f_txt12) "
                      "VALUES (?, 'CK-OLD', 'ck', '甲公司', ?, ?, NULL, '旧备注')");
  h.bind(1, key);
  h.bind(2, date);
  h.bind(3, total);
  h.exec();
  for (int k = 1; k <= lines; ++k) {
    SQLite::Statement l(db.raw(),
                        "INSERT INTO jy_kus (s_id, s_fno, s_ftype, s_spname, s_number, s_price, s_money, s_cbprice, "
                        "s_txt1) VALUES (?, ?, 'ck', ?, '1', ?, ?, '1.50', NULL)");
    const char* amount = k == 1 ? "1.004" : "1.001";
    l.bind(1, 10 * k);
    l.bind(2, key);
    l.bind(3, "货品" + std::to_string(k));
    l.bind(4, amount);
    l.bind(5, amount);
    l.exec();
  }
}

// Sets an entry's "visible" flag in one array of the configuration.
inline void SetVisible(ojson& setjson, const char* key, const char* name, bool visible) {
  for (auto& e : setjson[key])
    if (e["name"] == name) e["visible"] = visible;
}

// Lines: (name, quantity, price) each; the line set is defined from stitles.
inline bills::BillLines MakeLines(const TFieldConfigArray& stitles,
                                  std::initializer_list<std::tuple<const char*, const char*, const char*>> rows) {
  bills::BillLines lines;
  lines.Define(stitles);
  for (const auto& [name, number, price] : rows) {
    const int r = lines.AppendBlank();
    lines.SetValue(r, QStringLiteral("s_spname"), QString::fromUtf8(name));
    lines.SetValue(r, QStringLiteral("s_number"), QString::fromUtf8(number));
    lines.SetValue(r, QStringLiteral("s_price"), QString::fromUtf8(price));
    lines.UpdateAmount(r);
  }
  return lines;
}

struct EditorDbTest : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  ojson setjson = DeliveredSetjson(*db);
  TFieldConfigArray Stitles() const { return ReadFieldConfig(setjson, "stitles"); }
  static bills::HeaderValues Header(const char* number, const char* com) {
    return {{QStringLiteral("f_number"), QString::fromUtf8(number)},
            {QStringLiteral("f_com"), QString::fromUtf8(com)},
            {QStringLiteral("f_date"), QStringLiteral("2026-03-01")},
            {QStringLiteral("f_money"), QStringLiteral("0.00")}};
  }
};

}  // namespace editortest
