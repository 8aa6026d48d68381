/*
 * Formats dates and times by scanning a pattern left to right. Quoted text is copied without its
 * quotes, "/" becomes "-", and a run of one ASCII letter (case ignored) becomes one field; every
 * other character passes through. FormatDate and EndOfRangeBound build the stored "yyyy-mm-dd"
 * texts on top of it.
 */
#include "common/datefmt.h"

namespace common {

// Pads with zeros but never cuts: Pad(7, 2) is "07", while Pad(123, 2) stays "123".
static QString Pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

QString FormatDateTime(const QString& pattern, const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  QString out;
  QChar lastLetter;
  const int n = static_cast<int>(pattern.size());
  for (int i = 0; i < n;) {
    const QChar c = pattern[i];
    // An unclosed quote copies the rest of the pattern and ends the scan.
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      int j = i + 1;
      while (j < n && pattern[j] != c) ++j;
      out += pattern.mid(i + 1, j - i - 1);
      i = (j < n) ? j + 1 : n;
      continue;
    }
    if (c == QLatin1Char('/')) { out += QLatin1Char('-'); ++i; continue; }
    // Only ASCII letters form fields, so a non-ASCII letter such as 年 is copied as it stands.
    if (!c.isLetter() || c.unicode() > 0x7f) { out += c; ++i; continue; }

    const QChar u = c.toUpper();
    int run = 1;
    while (i + run < n && pattern[i + run].toUpper() == u) ++run;
    QChar token = u;
    // lastLetter holds the last field letter, not the previous character, so "hh:mm" gives minutes
    // while "hh dd mm" gives a month.
    if (token == QLatin1Char('M') && lastLetter == QLatin1Char('H')) token = QLatin1Char('N');
    switch (token.unicode()) {
      // A run of one or two gives the year modulo 100 (2026 gives "26"); three or more give four
      // digits.
      case 'Y': out += run <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4); break;
      case 'M': out += run == 1 ? QString::number(d.month()) : Pad(d.month(), 2); break;
      case 'D': out += run == 1 ? QString::number(d.day()) : Pad(d.day(), 2); break;
      case 'H': out += run == 1 ? QString::number(t.hour()) : Pad(t.hour(), 2); break;
      case 'N': out += run == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2); break;
      case 'S': out += run == 1 ? QString::number(t.second()) : Pad(t.second(), 2); break;
      case 'Z': out += run < 3 ? QString::number(t.msec()) : Pad(t.msec(), 3); break;
      // Any other letter run is copied as written: "QQ" stays "QQ".
      default: out += pattern.mid(i, run); break;
    }
    // A minute run records N, so a later M run reads as a month again: "hh:mm/mm" gives minutes,
    // then "-", then the month.
    lastLetter = token == QLatin1Char('N') ? QLatin1Char('N') : u;
    i += run;
  }
  return out;
}

QString FormatDate(const QDate& d) { return FormatDateTime(QStringLiteral("yyyy-mm-dd"), QDateTime(d, QTime(0, 0))); }

QString EndOfRangeBound(const QDate& last) {
  const QDate next = last.addDays(1);
  // A five-digit year would sort before "9999" as text: nothing stored lies beyond this.
  if (!next.isValid() || next.year() > 9999) return QStringLiteral("9999-12-32");
  // The date 2026-12-31 gives "2027-01-01".
  return FormatDate(next);
}

}  // namespace common
