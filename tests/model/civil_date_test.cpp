// The civil date helpers against the date library's calendar, day by day over ten thousand years.
#include <gtest/gtest.h>

#include <date/date.h>

#include "model/civil_date.h"

namespace zorval::model {
namespace {

TEST(CivilDate, KnownDays) {
  EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(daysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
  int year = 0, month = 0, day = 0;
  civilFromDays(-719468, year, month, day);  // the proleptic calendar's 0000-03-01
  EXPECT_EQ(year, 0);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 1);
}

TEST(CivilDate, EveryDayOfTheYearsOneTo9999AsTheDateLibraryCountsIt) {
  const std::int64_t first = date::sys_days{date::year{1} / 1 / 1}.time_since_epoch().count();
  const std::int64_t end = date::sys_days{date::year{10000} / 1 / 1}.time_since_epoch().count();
  int failures = 0;
  for (std::int64_t days = first; days < end && failures < 5; ++days) {
    const date::year_month_day ymd{date::sys_days{date::days{days}}};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    int year = 0, month = 0, day = 0;
    civilFromDays(days, year, month, day);
    if (year != y || month != m || day != d || daysFromCivil(y, m, d) != days) {
      ADD_FAILURE() << "day " << days << ": " << y << "-" << m << "-" << d << " against " << year << "-" << month << "-"
                    << day << ", back " << daysFromCivil(y, m, d);
      ++failures;
    }
  }
}

}  // namespace
}  // namespace zorval::model
