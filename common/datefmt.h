#pragma once
#include <QDateTime>
#include <QString>

namespace common {

// The program's one date pattern language (bill numbers, bill keys, backup names,
// fallback numbers). Letters in either case: yyyy / yy year, mm month (minutes when
// the last pattern letter before it was an hour letter, as in "hhmm" or "hh:mm"),
// dd day, hh hour, nn minutes, ss seconds, zzz milliseconds; "/" writes "-" and ":"
// writes ":"; text in single or double quotes and every other character are copied.
// Never consults or changes the system locale.
QString FormatDateTime(const QString& pattern, const QDateTime& when);

// "yyyy-mm-dd" of a date, the form every stored date has.
QString FormatDate(const QDate& d);

// The text a date range ending on last is compared below (date < bound): the day
// after it. Every dated page takes its end date whole, so a date stored with a time
// of day ("2026-12-14 09:30:00") counts on its own day wherever it is summed or listed.
QString EndOfRangeBound(const QDate& last);

}  // namespace common
