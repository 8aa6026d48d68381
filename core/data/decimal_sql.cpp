#include "core/data/decimal_sql.h"

#include <sqlite3.h>

#include <cstdint>
#include <new>
#include <string>

#include "common/decimal_sum.h"

namespace {

// What one group adds up, in the memory sqlite3_aggregate_context hands out: zeroed,
// and aligned for 8 bytes only, while the sum's 128-bit figure needs 16. Byte 0 says
// whether a value came (the sum is set up with the first one that is not NULL); the
// sum lives at the next address aligned for it.
constexpr size_t kGroupBytes = sizeof(common::DecimalSum) + alignof(common::DecimalSum);

common::DecimalSum* SumIn(unsigned char* base) {
  const auto at = reinterpret_cast<std::uintptr_t>(base + 1);
  const std::uintptr_t align = alignof(common::DecimalSum);
  return reinterpret_cast<common::DecimalSum*>((at + align - 1) / align * align);
}

std::string_view ValueNumber(sqlite3_value* v) {
  // A number's text as SQLite writes it (a REAL with 15 significant digits), a text
  // as stored.
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
  if (!text) return "0";
  return LeadingNumber(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(v))));
}

void Step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto* base = static_cast<unsigned char*>(sqlite3_aggregate_context(ctx, kGroupBytes));
  if (!base) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  common::DecimalSum* sum = SumIn(base);
  if (!base[0]) {
    new (sum) common::DecimalSum();
    base[0] = 1;
  }
  sum->Add(ValueNumber(argv[0]));
}

void Negate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string_view number = ValueNumber(argv[0]);
  std::string out;
  if (number.front() == '-' || number.front() == '+') {
    if (number.front() == '+') out.push_back('-');
    number.remove_prefix(1);
  } else {
    out.push_back('-');
  }
  out.append(number);
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void Final(sqlite3_context* ctx) {
  auto* base = static_cast<unsigned char*>(sqlite3_aggregate_context(ctx, 0));
  if (!base || !base[0]) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string text = SumIn(base)->Text();
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string_view LeadingNumber(std::string_view text) {
  const std::string_view number = common::NumberAtStart(text);
  return number.empty() ? std::string_view("0") : number;
}

bool RegisterDecimalSum(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  return sqlite3_create_function(db, kDecimalSum, 1, flags, nullptr, nullptr, Step, Final) == SQLITE_OK &&
         sqlite3_create_function(db, kDecimalNeg, 1, flags, nullptr, Negate, nullptr, nullptr) == SQLITE_OK;
}
