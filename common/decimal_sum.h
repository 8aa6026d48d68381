#pragma once
// Sums of decimal numbers given as text, added exactly. Amounts and quantities are
// stored as the user typed them ("0.1", "4669.74"); adding them as binary doubles
// leaves noise ("1000.00000000016") that can tip a money rounding by a fen, so
// footers, statistics and printed totals add the texts themselves.
#include <optional>
#include <string>
#include <string_view>

namespace common {

class DecimalSum {
 public:
  // Adds a plain decimal number given as text: optional blanks and sign, digits with
  // an optional "." and an optional exponent. Anything else (empty, words, "nan",
  // "inf", an exponent past what a double holds) adds nothing and returns false.
  // Values are kept to 18 decimals; from 1e20 on the sum goes on as a double and
  // Exact() turns false.
  bool Add(std::string_view text);
  void Add(const DecimalSum& other);
  // Adds a stored quantity or amount as every footer and statistic reads one, and as
  // SQLite's SUM does: by the number the text starts with (" 12abc" is 12). A text
  // that starts with no number adds nothing and returns false.
  bool AddLeadingNumber(std::string_view text);

  bool Exact() const { return exact_; }
  bool IsZero() const;
  // The nearest double.
  double Value() const;
  // Exact text, no exponent, no trailing zeros, never "-0": "1000", "964.435", "-0.5".
  std::string Text() const;
  // Two decimals, halves away from zero on the exact value: the rule of
  // common::FixedTwoDecimals, applied to the true sum instead of a binary one.
  std::string Money() const { return Fixed(2); }
  // The same rule for 0 to 18 decimals. Past the exact range two decimals follow
  // common::FixedTwoDecimals and others the binary sum, to at most 15 decimals.
  std::string Fixed(int decimals) const;

 private:
  __extension__ __int128 units_ = 0;  // value x 10^18
  double approx_ = 0;   // the same sum in binary, used once it leaves the exact range
  bool exact_ = true;
};

// The number a text starts with, after blanks, as SQLite reads one when it casts a
// text: sign, digits with an optional "." and decimals, an exponent when digits follow
// its "e". Empty when the text starts with no digits. The one grammar of numbers:
// DecimalSum and IsDecimalText take a text that is such a number and nothing more.
std::string_view NumberAtStart(std::string_view text);

// a x b worked out exactly in decimal and rounded once to `decimals` (0 to 18) decimals
// with halves away from zero, the rule of DecimalSum::Fixed, in the same text: at two
// decimals "3" x "2.335" is "7.01" and "1.005" x "1" is "1.01", where a binary product
// gives 7.00 and 1.00. No value when either text (blanks around it allowed) is no number
// of the one grammar, or the product has hundreds of whole digits.
std::optional<std::string> FixedProduct(std::string_view a, std::string_view b, int decimals);

// True when text is a plain decimal number that DecimalSum adds exactly.
bool IsDecimalText(std::string_view text);

}  // namespace common
