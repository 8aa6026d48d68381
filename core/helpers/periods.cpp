/*
 * Turns a fixed statistics period into inclusive day bounds as "yyyy-MM-dd" texts, counted from
 * the caller's today; All gives an unbounded range.
 */
#include "core/helpers/periods.h"

namespace {

QString Text(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

DateRange Span(const QDate& first, const QDate& last) { return {Text(first), Text(last)}; }

DateRange Month(const QDate& any) {
  const QDate first(any.year(), any.month(), 1);
  // The last day is the next month's first less one: 2024-02-10 gives 2024-02-01 to 2024-02-29.
  return Span(first, first.addMonths(1).addDays(-1));
}

DateRange Year(int year) { return Span(QDate(year, 1, 1), QDate(year, 12, 31)); }

}  // namespace

DateRange PeriodRange(StatPeriod period, const QDate& today) {
  switch (period) {
    case StatPeriod::All:
      return {};
    case StatPeriod::Today:
      return Span(today, today);
    case StatPeriod::Yesterday:
      return Span(today.addDays(-1), today.addDays(-1));
    case StatPeriod::ThisMonth:
      return Month(today);
    case StatPeriod::LastMonth:
      // Stepped back from the month's first day, so any day of March, 2024-03-31 too, gives
      // February's range.
      return Month(QDate(today.year(), today.month(), 1).addMonths(-1));
    case StatPeriod::ThisYear:
      return Year(today.year());
    case StatPeriod::LastYear:
      return Year(today.year() - 1);
  }
  return {};
}
