#pragma once
// Shared test fixtures: a temporary folder and databases built from the schema script.
#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>

#include "core/data/db.h"
#include "core/security/secret_hash.h"
#include "schema/seed.h"
#include "qt_text.h"

namespace testsupport {

// A fresh delivered database in memory (minimum hashing cost).
inline std::unique_ptr<Db> MemoryDb(const SeedOptions& opt = {}) {
  secret_hash::UseMinimumCost(true);
  auto db = std::make_unique<Db>();
  std::string err;
  if (!db->OpenOrCreate(":memory:", &err) || !SeedDatabase(*db, LoadSchemaSql(), opt, &err))
    throw std::runtime_error("cannot build the test database: " + err);
  return db;
}

// A fresh delivered database file at path.
inline void DatabaseFile(const QString& path, const SeedOptions& opt = {}) {
  secret_hash::UseMinimumCost(true);
  std::string err;
  if (!BuildDatabaseFile(path, opt, {}, &err)) throw std::runtime_error("cannot build " + err);
}

}  // namespace testsupport
