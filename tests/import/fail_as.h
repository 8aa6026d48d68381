#pragma once
// fail_as(code): an SQL function that fails the statement calling it with that SQLite
// result code, as the disk, the file or its folder would. A trigger calling it makes
// chosen rows meet the failure.
#include <sqlite3.h>

#include "core/data/db.h"

namespace failas {

inline void FailAs(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_error(ctx, "refused", -1);
  sqlite3_result_error_code(ctx, sqlite3_value_int(argv[0]));
}

inline void Install(Db& db) {
  sqlite3_create_function(db.raw().getHandle(), "fail_as", 1, SQLITE_UTF8, nullptr, &FailAs, nullptr, nullptr);
}

}  // namespace failas
