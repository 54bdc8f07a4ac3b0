#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zorval {
namespace {

TEST(Calendar, LeapYearRule) {
  struct Case { std::int16_t year; bool leap; };
  const Case cases[] = {{1996, true}, {2000, true}, {1995, false}, {1900, false},
                        {2100, false}, {2400, true}, {4, true}, {1, false}, {32767, false}};
  for (const auto& c : cases) EXPECT_EQ(isLeapYear(c.year), c.leap) << c.year;
}

TEST(Calendar, TablesOfACommonYear) {
  const auto names = makeMonthNames();
  const auto lengths = makeMonthLengths();
  EXPECT_EQ(names[1], "January");
  EXPECT_EQ(names[9], "September");
  EXPECT_EQ(names[12], "December");
  EXPECT_EQ(lengths[2], 28);
  EXPECT_EQ(std::accumulate(lengths.begin() + 1, lengths.end(), 0), 365);
}

}  // namespace
}  // namespace zorval
