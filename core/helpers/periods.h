#pragma once
// The fixed periods the statistics offer, as date ranges the queries bind. The range
// is worked out from the local date the program's clock gives, so "today" is the
// user's today, not the database engine's UTC day.
#include <QDate>
#include <QString>

enum class StatPeriod { All, Today, Yesterday, ThisMonth, LastMonth, ThisYear, LastYear };

// Both ends included, as "yyyy-mm-dd" texts; compare them with the day of f_date
// (DATE(f_date)), so that a stored date with a time of day still falls in its day.
// All has two empty texts: no date condition at all, so rows whose date is empty or
// unreadable still count, as they do in the all-time figures.
struct DateRange {
  QString from;
  QString to;
  bool Bounded() const { return !from.isEmpty(); }
};

DateRange PeriodRange(StatPeriod period, const QDate& today);
