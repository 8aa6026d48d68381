#pragma once
// Money amounts as text with two decimals ("#0.00"). The amount in Chinese capitals
// is spelt from the same text, so the figures and the capitals printed side by side
// always name the same fen.
#include <string>

namespace common {

// Two decimals, "." point, halves rounded away from zero on the decimal text of the
// number with up to 15 significant digits, i.e. on the number as the user sees it
// and not on its binary fraction: 1.005 (stored as 1.00499999...) gives "1.01".
// From 10^13 on, where 15 digits no longer reach the fen, the exact value's own two
// decimals count. Never "-0.00"; not a number gives "0.00".
std::string FixedTwoDecimals(double v);

}  // namespace common
