// The statistics' fixed periods as date ranges from a given local day.
#include <gtest/gtest.h>

#include "core/helpers/periods.h"
#include "core/test_support.h"

namespace {

TEST(PeriodRange, EachPeriodFromTheGivenDay) {
  using P = StatPeriod;
  const struct {
    QDate today;
    P period;
    const char* from;
    const char* to;
  } cases[] = {
      {{2026, 12, 14}, P::Today, "2026-12-14", "2026-12-14"},
      {{2026, 12, 14}, P::Yesterday, "2026-12-13", "2026-12-13"},
      {{2026, 12, 14}, P::ThisMonth, "2026-12-01", "2026-12-31"},
      {{2026, 12, 14}, P::LastMonth, "2026-11-01", "2026-11-30"},
      {{2026, 12, 14}, P::ThisYear, "2026-01-01", "2026-12-31"},
      {{2026, 12, 14}, P::LastYear, "2025-01-01", "2025-12-31"},
      // 1 January: yesterday and last month are in the year before
      {{2027, 1, 1}, P::Yesterday, "2026-12-31", "2026-12-31"},
      {{2027, 1, 1}, P::LastMonth, "2026-12-01", "2026-12-31"},
      {{2027, 1, 1}, P::ThisMonth, "2027-01-01", "2027-01-31"},
      {{2027, 1, 1}, P::LastYear, "2026-01-01", "2026-12-31"},
      // 1 January of a leap year
      {{2028, 1, 1}, P::Today, "2028-01-01", "2028-01-01"},
      {{2028, 1, 1}, P::Yesterday, "2027-12-31", "2027-12-31"},
      {{2028, 1, 1}, P::ThisYear, "2028-01-01", "2028-12-31"},
      // 1 March of a leap year: yesterday is the 29th, last month has 29 days
      {{2028, 3, 1}, P::Yesterday, "2028-02-29", "2028-02-29"},
      {{2028, 3, 1}, P::LastMonth, "2028-02-01", "2028-02-29"},
      {{2027, 3, 1}, P::LastMonth, "2027-02-01", "2027-02-28"},
      {{2028, 2, 10}, P::ThisMonth, "2028-02-01", "2028-02-29"},
      // the last day of a long month: last month is the whole shorter month
      {{2026, 3, 31}, P::LastMonth, "2026-02-01", "2026-02-28"},
      {{2026, 7, 31}, P::LastMonth, "2026-06-01", "2026-06-30"},
      {{2026, 12, 31}, P::Today, "2026-12-31", "2026-12-31"},
  };
  for (const auto& c : cases) {
    const DateRange r = PeriodRange(c.period, c.today);
    EXPECT_TRUE(r.Bounded());
    EXPECT_EQ(r.from, QString::fromLatin1(c.from)) << c.today.toString(Qt::ISODate).toStdString() << " "
                                                   << static_cast<int>(c.period);
    EXPECT_EQ(r.to, QString::fromLatin1(c.to)) << c.today.toString(Qt::ISODate).toStdString() << " "
                                               << static_cast<int>(c.period);
  }
}

TEST(PeriodRange, AllTimeHasNoBounds) {
  const DateRange r = PeriodRange(StatPeriod::All, QDate(2026, 12, 14));
  EXPECT_FALSE(r.Bounded());
  EXPECT_TRUE(r.from.isEmpty());
  EXPECT_TRUE(r.to.isEmpty());
}

}  // namespace
