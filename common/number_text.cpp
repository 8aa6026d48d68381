/*
 * Converts between doubles and the program's number text. FormatNumber writes up to 15 significant
 * digits without an exponent. ReadNumber accepts only text that IsDecimalText passes and that
 * from_chars reads in full to a value below kNumberLimit. The typed form first maps full-width
 * digits, point and minus to ASCII.
 */
#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/decimal_sum.h"

QString FormatNumber(double v) {
  // Zero returns early, so -0.0 never shows as "-0".
  if (!std::isfinite(v) || v == 0) return QStringLiteral("0");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  if (!std::strchr(buf, 'e')) return QString::fromLatin1(buf);
  // Spell out what %g put in exponent form: 15 significant digits, then zeros.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  // E.g. 1.5e20 gives digits "150000000000000" and exponent 20, trimmed to "15" and padded with 19
  // zeros; 1.25e-7 gives "0." plus six zeros and "125".
  const int exp10 = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out;
  if (exp10 >= 0) {
    out = digits;
    if (static_cast<int>(out.size()) <= exp10) out.append(exp10 + 1 - out.size(), '0');
    else out.insert(static_cast<size_t>(exp10 + 1), ".");
  } else {
    out = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + digits;
  }
  if (v < 0) out.insert(out.begin(), '-');
  return QString::fromStdString(out);
}

std::optional<double> ReadNumber(const QString& text) {
  const std::string t = text.trimmed().toStdString();
  if (!common::IsDecimalText(t)) return std::nullopt;
  // from_chars takes no leading "+".
  const char* first = t.data() + (t.front() == '+' ? 1 : 0);
  const char* const end = t.data() + t.size();
  double v = 0;
  const auto r = std::from_chars(first, end, v);
  // The grammar still lets an exponent push a value out of range: "1e999" makes from_chars report
  // an error, and "2e13" passes it but fails the limit.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v) || std::fabs(v) >= kNumberLimit) return std::nullopt;
  return v;
}

QString PlainNumberText(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0xFF10 && u <= 0xFF19) c = QChar(u'0' + (u - 0xFF10));
    else if (u == 0xFF0E) c = QLatin1Char('.');
    else if (u == 0xFF0D) c = QLatin1Char('-');
  }
  return out;
}

std::optional<double> ReadTypedNumber(const QString& text) { return ReadNumber(PlainNumberText(text)); }
