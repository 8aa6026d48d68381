#include "common/decimal_sum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/money_text.h"

namespace common {
namespace {

constexpr int kScale = 18;                 // decimals kept
constexpr int kMaxDigits = 38;             // 10^38 > the largest kept value, < 2^127
constexpr long kMaxIntegerDigits = 400;    // a product's whole digits, far past any amount

__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

const __int128 kLimit = Pow10(kMaxDigits);  // |value| x 10^18 must stay below this

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

enum class Parsed { kNotNumber, kExact, kTooLarge };

double TextValue(std::string_view text) {
  return std::strtod(std::string(text).c_str(), nullptr);
}

// The exponent of a number NumberAtStart took, read from position i (its "e" or its
// end); beyond 100000 it stops growing, far past any figure that is kept.
long ExponentFrom(std::string_view number, size_t i) {
  const size_t n = number.size();
  long exponent = 0;
  if (i >= n) return 0;
  ++i;
  bool negative = false;
  if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
  for (; i < n; ++i)
    if (exponent < 100000) exponent = exponent * 10 + (number[i] - '0');
  return negative ? -exponent : exponent;
}

// The whole of text (blanks around it allowed) as a number of the one grammar; empty
// when it is none.
std::string_view WholeNumber(std::string_view text) {
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  const std::string_view number = NumberAtStart(text);
  if (number.empty() || number.data() + number.size() != text.data() + text.size()) return {};
  return number;
}

// Reads text as units of 10^-18, rounded half away from zero beyond that. Sums run
// over every row of a statistic, so the common case (a short plain decimal) reads
// its digits once and allocates nothing; value is set only for kTooLarge.
Parsed Parse(std::string_view text, __int128& units, double& value) {
  const std::string_view number = WholeNumber(text);
  if (number.empty()) return Parsed::kNotNumber;
  const size_t n = number.size();
  size_t i = 0;
  bool negative = false;
  if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
  // Where the significant digits start and how many there are.
  size_t firstSignificant = std::string_view::npos;
  long significant = 0;  // digits from the first non-zero one on
  long fraction = 0;     // digits after the point
  bool point = false;
  for (; i < n && (Digit(number[i]) || number[i] == '.'); ++i) {
    const char c = number[i];
    if (c == '.') {
      point = true;
      continue;
    }
    if (point) ++fraction;
    if (firstSignificant != std::string_view::npos) ++significant;
    else if (c != '0') firstSignificant = i, significant = 1;
  }
  const size_t digitsEnd = i;
  const long exponent = ExponentFrom(number, i);
  units = 0;
  if (significant == 0) return Parsed::kExact;  // zero, whatever its form

  // The significant digits times 10^shift are the units.
  const long shift = exponent - fraction + kScale;
  if (significant + shift > kMaxDigits) {
    value = TextValue(number);
    return std::isfinite(value) ? Parsed::kTooLarge : Parsed::kNotNumber;
  }
  long keep = significant;
  if (shift < 0) {
    keep += shift;  // digits below 10^-18 go
    if (keep < 0) return Parsed::kExact;  // far below the last kept decimal
  }
  __int128 u = 0;
  long taken = 0;
  bool roundUp = false;
  for (size_t k = firstSignificant; k < digitsEnd; ++k) {
    const char c = number[k];
    if (c == '.') continue;
    if (taken == keep) {
      roundUp = c >= '5';
      break;
    }
    u = u * 10 + (c - '0');
    ++taken;
  }
  if (shift > 0) u *= Pow10(static_cast<int>(shift));
  if (roundUp) ++u;
  if (u >= kLimit) {
    value = TextValue(number);
    return Parsed::kTooLarge;
  }
  units = negative ? -u : u;
  return Parsed::kExact;
}

std::string UnsignedText(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return std::string(s.rbegin(), s.rend());
}

std::string UnitsText(__int128 units);

double UnitsValue(__int128 units) { return std::strtod(UnitsText(units).c_str(), nullptr); }

// Up to 15 significant digits without an exponent, for sums past the exact range.
std::string DoubleText(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  const double rounded = std::strtod(buf, nullptr);
  std::string out(400, '\0');
  const int len = std::snprintf(out.data(), out.size(), std::fabs(rounded) >= 1e15 ? "%.0f" : "%.15g", rounded);
  out.resize(len > 0 ? static_cast<size_t>(len) : 0);
  return out == "-0" ? "0" : out;
}

// The text of a figure kept to `decimals` decimals, given as its whole count of the
// last decimal: "701" at two is "7.01", "5" at two "0.05". Never "-0".
std::string FixedText(bool negative, std::string kept, int decimals) {
  const size_t places = static_cast<size_t>(decimals);
  if (kept.size() <= places) kept.insert(0, places + 1 - kept.size(), '0');
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  if (places > 0) kept.insert(kept.size() - places, ".");
  return negative && !zero ? '-' + kept : kept;
}

std::string UnitsText(__int128 units) {
  const unsigned __int128 mag = units < 0 ? -static_cast<unsigned __int128>(units) : units;
  const unsigned __int128 scale = static_cast<unsigned __int128>(Pow10(kScale));
  std::string out = UnsignedText(mag / scale);
  std::string frac = UnsignedText(mag % scale);
  frac.insert(0, kScale - frac.size(), '0');
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += '.' + frac;
  return units < 0 ? '-' + out : out;
}

}  // namespace

bool DecimalSum::Add(std::string_view text) {
  __int128 units = 0;
  double value = 0;
  const Parsed p = Parse(text, units, value);
  if (p == Parsed::kNotNumber) return false;
  if (p == Parsed::kExact) value = 0;  // only needed once the sum is no longer exact
  if (exact_) {
    __int128 sum;
    if (p == Parsed::kExact && !__builtin_add_overflow(units_, units, &sum) && sum < kLimit && sum > -kLimit) {
      units_ = sum;
      return true;
    }
    approx_ = Value();
    exact_ = false;
  }
  approx_ += p == Parsed::kExact ? UnitsValue(units) : value;
  return true;
}

void DecimalSum::Add(const DecimalSum& other) {
  if (exact_ && other.exact_) {
    __int128 sum;
    if (!__builtin_add_overflow(units_, other.units_, &sum) && sum < kLimit && sum > -kLimit) {
      units_ = sum;
      return;
    }
  }
  if (exact_) approx_ = Value();
  exact_ = false;
  approx_ += other.Value();
}

bool DecimalSum::IsZero() const { return exact_ ? units_ == 0 : approx_ == 0; }

std::string DecimalSum::Text() const { return exact_ ? UnitsText(units_) : DoubleText(approx_); }

double DecimalSum::Value() const { return exact_ ? UnitsValue(units_) : approx_; }

std::string DecimalSum::Fixed(int decimals) const {
  decimals = std::clamp(decimals, 0, kScale);
  if (!exact_) {
    // Past the exact range only the money rule has a sound answer for two decimals.
    if (decimals == 2) return FixedTwoDecimals(approx_);
    std::string out(400, '\0');
    const int len = std::snprintf(out.data(), out.size(), "%.*f", std::min(decimals, 15), approx_);
    out.resize(len > 0 ? static_cast<size_t>(len) : 0);
    return out;
  }
  const unsigned __int128 mag = units_ < 0 ? -static_cast<unsigned __int128>(units_) : units_;
  const unsigned __int128 step = static_cast<unsigned __int128>(Pow10(kScale - decimals));
  const unsigned __int128 kept = (mag + step / 2) / step;  // halves away from zero
  return FixedText(units_ < 0, UnsignedText(kept), decimals);
}

std::string_view NumberAtStart(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && Blank(text[i])) ++i;
  const size_t start = i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && Digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && Digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return {};
  size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < n && Digit(text[j])) {
      while (j < n && Digit(text[j])) ++j;
      end = j;
    }
  }
  return text.substr(start, end - start);
}

namespace {

// A number as its significant digits (no leading zeros; empty for zero) and a power
// of ten: the value is digits x 10^power.
struct Digits {
  bool negative = false;
  std::string digits;
  long power = 0;
};

bool SplitDigits(std::string_view text, Digits& out) {
  const std::string_view number = WholeNumber(text);
  if (number.empty()) return false;
  size_t i = 0;
  if (number[i] == '+' || number[i] == '-') out.negative = number[i++] == '-';
  bool point = false;
  for (; i < number.size() && (Digit(number[i]) || number[i] == '.'); ++i) {
    if (number[i] == '.') {
      point = true;
      continue;
    }
    if (!out.digits.empty() || number[i] != '0') out.digits.push_back(number[i]);
    if (point) --out.power;
  }
  out.power += ExponentFrom(number, i);
  return true;
}

// The product of two digit strings, without leading zeros.
std::string MultiplyDigits(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return {};
  std::vector<unsigned> acc(a.size() + b.size(), 0);  // lowest digit first
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned da = static_cast<unsigned>(a[a.size() - 1 - i] - '0');
    unsigned carry = 0;
    size_t k = i;
    for (size_t j = 0; j < b.size(); ++j, ++k) {
      const unsigned cur = acc[k] + da * static_cast<unsigned>(b[b.size() - 1 - j] - '0') + carry;
      acc[k] = cur % 10;
      carry = cur / 10;
    }
    for (; carry; ++k) {
      const unsigned cur = acc[k] + carry;
      acc[k] = cur % 10;
      carry = cur / 10;
    }
  }
  while (!acc.empty() && acc.back() == 0) acc.pop_back();
  std::string out;
  for (auto it = acc.rbegin(); it != acc.rend(); ++it) out.push_back(static_cast<char>('0' + *it));
  return out;
}

}  // namespace

std::optional<std::string> FixedProduct(std::string_view a, std::string_view b, int decimals) {
  Digits x, y;
  if (!SplitDigits(a, x) || !SplitDigits(b, y)) return std::nullopt;
  decimals = std::clamp(decimals, 0, kScale);
  const std::string digits = MultiplyDigits(x.digits, y.digits);
  // The product counted in units of its last kept decimal: digits x 10^shift.
  const long shift = x.power + y.power + decimals;
  std::string kept;
  if (digits.empty()) {
    kept = "0";
  } else if (shift >= 0) {
    if (static_cast<long>(digits.size()) + shift > kMaxIntegerDigits + decimals) return std::nullopt;
    kept = digits + std::string(static_cast<size_t>(shift), '0');
  } else if (static_cast<size_t>(-shift) > digits.size()) {
    kept = "0";  // below half the last decimal
  } else {
    const size_t keep = digits.size() - static_cast<size_t>(-shift);
    kept = keep == 0 ? std::string("0") : digits.substr(0, keep);
    if (digits[keep] >= '5') {  // halves away from zero
      size_t k = kept.size();
      while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
      if (k == 0) kept.insert(kept.begin(), '1');
      else ++kept[k - 1];
    }
  }
  return FixedText(x.negative != y.negative, std::move(kept), decimals);
}

bool DecimalSum::AddLeadingNumber(std::string_view text) { return Add(NumberAtStart(text)); }

bool IsDecimalText(std::string_view text) {
  __int128 units = 0;
  double value = 0;
  return Parse(text, units, value) == Parsed::kExact;
}

}  // namespace common
