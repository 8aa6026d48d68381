#include "common/money_text.h"

#include <cmath>
#include <cstdio>

namespace common {

std::string FixedTwoDecimals(double v) {
  if (!std::isfinite(v)) return "0.00";
  const double a = std::fabs(v);
  if (a < 0.001) return "0.00";  // also keeps "%.15g" below out of its exponent form
  char buf[400];
  // Below 10^13 the 15-digit text holds every fen; above it the exact binary value
  // has at most nine decimals, which twelve show in full.
  std::snprintf(buf, sizeof buf, a < 1e13 ? "%.15g" : "%.12f", a);
  const std::string text = buf;
  const size_t dot = text.find('.');
  std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
  const bool up = frac.size() > 2 && frac[2] >= '5';
  frac.resize(2, '0');
  std::string digits = text.substr(0, dot) + frac;  // whole fen
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) digits.insert(digits.begin(), '1');
    else ++digits[i - 1];
  }
  std::string out = digits.substr(0, digits.size() - 2) + '.' + digits.substr(digits.size() - 2);
  if (out == "0.00") return out;
  return v < 0 ? '-' + out : out;
}

}  // namespace common
