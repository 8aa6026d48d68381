/*
 * Decides from a number format code or built-in id whether a numeric cell is a plain number, a
 * date or a time, then turns serial values into date or time text in either workbook date system,
 * and decodes OOXML's "_xHHHH_" escapes. The serial conversions round to the whole second before
 * splitting off the day.
 */
#include "core/import/excel_format.h"

#include <QDate>
#include <cmath>

#include "common/number_text.h"

namespace excelfmt {

namespace {

bool StartsWithNoCase(QStringView s, qsizetype at, QLatin1StringView word) {
  return s.size() - at >= word.size() && s.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

constexpr double kSecondsPerDay = 86400.0;
// 9999-12-31 in the 1900 system, the last day Excel shows.
constexpr double kLastSerial1900 = 2958465.0;
// The 1904 system numbers the same day 1462 lower, so its last serial is that much smaller.
constexpr double kLastSerial1904 = kLastSerial1900 - 1462.0;

}  // namespace

NumberKind ClassifyFormatCode(QStringView code) {
  bool date = false, time = false, month = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    // Lowercased once so "YYYY" and "yyyy" count alike; i may jump past quoted, bracketed or
    // escaped parts.
    const char16_t ch = code[i].toLower().unicode();
    switch (ch) {
      case u'"': {
        const qsizetype end = code.indexOf(u'"', i + 1);
        // A quote with no closing one makes the rest of the code literal.
        i = end < 0 ? code.size() : end;
        break;
      }
      case u'[': {
        const qsizetype end = code.indexOf(u']', i + 1);
        const QStringView inside = code.mid(i + 1, (end < 0 ? code.size() : end) - i - 1);
        // Elapsed time ([h], [mm], [ss]) is the one bracket that speaks of the value.
        bool elapsed = !inside.isEmpty();
        for (QChar c : inside) elapsed = elapsed && QStringView(u"hHmMsS").contains(c);
        if (elapsed) time = true;
        i = end < 0 ? code.size() : end;
        break;
      }
      case u'\\':
      case u'_':
      case u'*':
        ++i;  // the next character is literal or padding
        break;
      case u'a':
        // AM/PM markers are stepped over whole, so their m is not taken for a month.
        if (StartsWithNoCase(code, i, QLatin1StringView("am/pm"))) i += 4;
        else if (StartsWithNoCase(code, i, QLatin1StringView("a/p"))) i += 2;
        break;
      case u'y':
      case u'd':
        date = true;
        break;
      case u'h':
      case u's':
        time = true;
        break;
      case u'm':
        month = true;
        break;
      default:
        break;
    }
  }
  if (date) return NumberKind::Date;
  if (time) return NumberKind::Time;  // an m beside h or s counts minutes
  // An m with no h, s or elapsed bracket, as in "mmm", is a month.
  if (month) return NumberKind::Date;
  return NumberKind::Number;
}

NumberKind BuiltinFormatKind(int id) {
  if ((id >= 14 && id <= 17) || id == 22) return NumberKind::Date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberKind::Time;
  // Ids Excel fills from the locale; in Chinese workbooks these are year-month-day
  // and hour-minute formats ("yyyy年m月d日", "h时mm分").
  if ((id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58)
    return NumberKind::Date;
  if ((id >= 32 && id <= 35) || id == 55 || id == 56) return NumberKind::Time;
  return NumberKind::Number;
}

QString SerialToDate(double serial, bool date1904) {
  const double last = date1904 ? kLastSerial1904 : kLastSerial1900;
  if (!std::isfinite(serial) || serial < 0 || serial >= last + 1) return {};
  // Rounded to the second first, so 0.9999999 of a day is the next day as Excel shows it.
  const double seconds = std::nearbyint(serial * kSecondsPerDay);
  // Example: 45000.9999999 days is 3888000000 seconds once rounded, so day 45001.
  const qint64 day = static_cast<qint64>(std::floor(seconds / kSecondsPerDay));
  // Rounding can carry the last serial's final second into a day beyond 9999-12-31, which is
  // refused.
  if (day > static_cast<qint64>(last)) return {};
  if (date1904) return QDate(1904, 1, 1).addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
  if (day < 1) return {};
  // Excel counts 1900 as a leap year: serial 60 is a day that never was.
  if (day == 60) return QStringLiteral("1900-02-29");
  // Before the phantom day the base is one day later: day 1 gives 1900-01-01, day 61 gives
  // 1900-03-01.
  const QDate base = day < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
  return base.addDays(day).toString(QStringLiteral("yyyy-MM-dd"));
}

QString SerialToTime(double serial) {
  if (!std::isfinite(serial) || serial < 0 || serial >= kLastSerial1900 + 1) return {};
  // The modulo keeps only the time of day: 0.75 gives 64800 seconds, 18:00:00, and 1.9999999
  // rounds up to 00:00:00.
  const qint64 seconds = static_cast<qint64>(std::nearbyint(serial * kSecondsPerDay)) % 86400;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
      .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString NumberText(double v) { return FormatNumber(v); }

QString DecodeOoxmlEscapes(const QString& s) {
  if (!s.contains(QLatin1String("_x"))) return s;
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Needs the whole seven-character form, so "_x000D_" becomes a carriage return while a short
    // "_x00_" is copied as is.
    if (s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_') {
      char16_t code = 0;
      bool hex = true;
      for (qsizetype k = i + 2; k < i + 6 && hex; ++k) {
        const char16_t c = s[k].unicode();
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        hex = digit >= 0;
        // A non-hex digit stops the loop and the underscore is copied as plain text.
        code = static_cast<char16_t>(code * 16 + (hex ? digit : 0));
      }
      if (hex) {
        out += QChar(code);
        i += 6;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace excelfmt
