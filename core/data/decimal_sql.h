#pragma once
#include <string>
#include <string_view>

struct sqlite3;

// The exact sum the statistics use in place of SUM(): decimal_sum(X) adds the values
// as the decimal texts they are stored as, so 0.1 ten thousand times is 1000 and a
// money rule applied to the result rounds the true sum. decimal_neg(X) is X with its
// sign turned, still as text, for the sums that subtract.
//
// A value counts as SQLite counts it: a text by its leading number ("12abc" is 12, a
// word 0), NULL not at all; the result is NULL when every value was NULL, else the
// exact sum as text ("1000", "964.435", "-0.5").
inline constexpr const char* kDecimalSum = "decimal_sum";
inline constexpr const char* kDecimalNeg = "decimal_neg";

// Registers decimal_sum and decimal_neg on a connection; false when SQLite refused them.
bool RegisterDecimalSum(sqlite3* db);

// The leading number of a text as SQLite reads one (blanks, sign, digits, point,
// digits, an exponent with digits); "0" when there is none.
std::string_view LeadingNumber(std::string_view text);
