#pragma once
// Fixtures of the product tests: a delivered database in memory and its field
// configuration, products inserted by name.
#include <QApplication>
#include <QString>
#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>

#include "../core/test_support.h"
#include "app_support.h"
#include "core/data/tf_data.h"

namespace productstest {

inline void EnsureApp() { testsupport::EnsureApp("products_tests"); }

inline nlohmann::ordered_json DeliveredConfig(Db& db) {
  SQLite::Statement q(db.raw(), "SELECT s_setjson FROM jy_sys WHERE s_id = 1");
  q.executeStep();
  return nlohmann::ordered_json::parse(q.getColumn(0).getString());
}

inline long long AddProduct(Db& db, const QString& name, const QString& rk = {}, const QString& ck = {}) {
  SQLite::Statement q(db.raw(), "INSERT INTO jy_spbase (s_spname, s_rkprice, s_ckprice) VALUES (?, ?, ?)");
  q.bind(1, name.toStdString());
  q.bind(2, rk.toStdString());
  q.bind(3, ck.toStdString());
  q.exec();
  return db.raw().getLastInsertRowid();
}

inline int CountProducts(Db& db) { return db.raw().execAndGet("SELECT COUNT(*) FROM jy_spbase").getInt(); }

inline QString Field(Db& db, long long id, const char* field) {
  SQLite::Statement q(db.raw(), std::string("SELECT ") + field + " FROM jy_spbase WHERE s_id = ?");
  q.bind(1, static_cast<int64_t>(id));
  return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QStringLiteral("<gone>");
}

// Settings object with the delivered configuration at scale 1 (the globals the
// windows read), torn down at the end of each test.
struct Globals {
  explicit Globals(Db& db, const QString& module = {}) {
    sysmain = new Tsysmain();
    sysmain->bei = 1.0;
    sysmain->setjson = DeliveredConfig(db);
    xmodule = module;
  }
  ~Globals() {
    delete sysmain;
    sysmain = nullptr;
    xmodule.clear();
  }
};

}  // namespace productstest
