#pragma once
// A delivered database in memory and the settings object as the login fills it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core/test_support.h"
#include "core/settings/tsysmain.h"
#include "qt_text.h"

namespace fieldcfgtest {

inline std::string StoredText(Db& db, const char* column) {
  SQLite::Statement q(db.raw(), std::string("SELECT ") + column + " FROM jy_sys WHERE s_id = 1");
  q.executeStep();
  return q.getColumn(0).getString();
}

inline void Store(Db& db, const char* column, const std::string& text) {
  SQLite::Statement q(db.raw(), std::string("UPDATE jy_sys SET ") + column + " = ? WHERE s_id = 1");
  q.bind(1, text);
  q.exec();
}

// Makes every later write of the settings row fail as a full disk would.
inline void BreakStores(Db& db) {
  db.Exec("CREATE TRIGGER no_store BEFORE UPDATE ON jy_sys BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
}

struct DbFixture : ::testing::Test {
  std::unique_ptr<Db> db = testsupport::MemoryDb();
  Tsysmain settings;

  void SetUp() override { settings.setjson = ojson::parse(StoredText(*db, "s_setjson")); }
};

// The keys of a JSON object in stored order.
inline std::vector<std::string> Keys(const ojson& o) {
  std::vector<std::string> k;
  for (auto it = o.begin(); it != o.end(); ++it) k.push_back(it.key());
  return k;
}

}  // namespace fieldcfgtest
