#include "engine/moon_phases.h"

#include <gtest/gtest.h>

#include <cmath>


namespace zorval {
namespace {

// Julian day of 0 h UT of a Gregorian date (Fliegel and Van Flandern's day number, less a half).
double julianDayAtMidnight(int year, int month, int day) {
  const int a = (14 - month) / 12;
  const int y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  const long dayNumber = day + (153 * m + 2) / 5 + 365L * y + y / 4 - y / 100 + y / 400 - 32045;
  return static_cast<double>(dayNumber) - 0.5;
}

double julianDay(int year, int month, int day, int hour, int minute) {
  return julianDayAtMidnight(year, month, day) + (hour + minute / 60.0) / 24.0;
}

constexpr double kMinute = 1.0 / 1440.0;

TEST(MoonPhases, ReduceDegrees) {
  struct Case { double degrees; double reduced; };
  const Case cases[] = {{370.0, 10.0}, {-10.0, 350.0}, {720.0, 0.0}, {0.0, 0.0},
                        {360.0, 0.0},  {-360.0, 0.0},  {-720.5, 359.5}, {359.75, 359.75}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(reduceDegrees(c.degrees), c.reduced) << c.degrees;
}

TEST(MoonPhases, StartOfJanuary2000) {
  // Start date 1 January 2000: the epoch is 0 h UT of 31 December 1999.
  const double jd0 = julianDayAtMidnight(1999, 12, 31);
  ASSERT_DOUBLE_EQ(jd0, 2451543.5);
  MoonPhaseTable table;
  computeMoonPhases(jd0, 0.0f, table);

  // Lunation 1 starts with the mean new moon of December 1999 (no step back needed).
  EXPECT_LT(table.phaseInstant[1][1], jd0);
  EXPECT_GT(table.phaseInstant[1][1], jd0 - 29.6);

  // Lunation 2: the phases of January 2000 as this series gives them, to the minute.
  struct Phase { int phase; int day, hour, minute; std::int16_t dayIndex; };
  const Phase january[] = {{1, 6, 18, 14, 7}, {2, 14, 13, 37, 15}, {3, 21, 4, 42, 22}, {4, 28, 7, 57, 29}};
  for (const Phase& p : january) {
    EXPECT_NEAR(table.phaseInstant[2][p.phase], julianDay(2000, 1, p.day, p.hour, p.minute), 1.0 * kMinute)
        << "phase " << p.phase;
    EXPECT_EQ(table.phaseDay[2][p.phase], p.dayIndex) << "phase " << p.phase;
  }
  // December's phases fall before the window.
  for (int phase = 1; phase <= kPhases; ++phase) EXPECT_LT(table.phaseDay[1][phase], 1);
}

TEST(MoonPhases, InstantsFollowEachOtherByAQuarterLunation) {
  MoonPhaseTable table;
  for (double jd0 : {2449731.5, 2451543.5, 2460400.5, 2415020.5}) {
    computePhaseInstants(jd0, table);
    double previous = table.phaseInstant[1][1];
    EXPECT_LE(previous, jd0 + 0.6) << jd0;  // the new moon of the last mean new moon at or before jd0
    for (int n = 1; n < kLunations * kPhases; ++n) {
      const double instant = table.phaseInstant[n / kPhases + 1][n % kPhases + 1];
      EXPECT_GT(instant - previous, 5.8) << jd0 << " entry " << n;
      EXPECT_LT(instant - previous, 9.0) << jd0 << " entry " << n;
      previous = instant;
    }
  }
}

TEST(MoonPhases, EpochJustBeforeTheMeanNewMoonStepsBackOneLunation) {
  // Start date 7 January 2000: the epoch (0 h UT of 6 January) lies before the mean new
  // moon of lunation 0, so the table starts one lunation earlier and the new moon of
  // 6 January 2000 is lunation 2, on day 1 (the day before the start date).
  const double jd0 = julianDayAtMidnight(2000, 1, 6);
  MoonPhaseTable table;
  computeMoonPhases(jd0, 0.0f, table);
  EXPECT_NEAR(table.phaseInstant[2][1], julianDay(2000, 1, 6, 18, 14), 1.0 * kMinute);
  EXPECT_EQ(table.phaseDay[2][1], 1);
  EXPECT_LT(table.phaseInstant[1][1], jd0 - 29.0);
}

TEST(MoonPhases, TimeZoneMovesThePhaseToTheLocalDay) {
  // Start date 15 June 1995; the new moon of 28 June 1995, 00:50 UT.
  const double jd0 = julianDayAtMidnight(1995, 6, 14);
  struct Case { float zone; std::int16_t dayIndex; };
  const Case cases[] = {{5.0f, 14}, {0.0f, 15}, {-1.0f, 15}, {0.5f, 15}, {1.0f, 14}};
  for (const Case& c : cases) {
    MoonPhaseTable table;
    computeMoonPhases(jd0, c.zone, table);
    EXPECT_NEAR(table.phaseInstant[2][1], julianDay(1995, 6, 28, 0, 50), 2.0 * kMinute);
    EXPECT_EQ(table.phaseDay[2][1], c.dayIndex) << "zone " << c.zone;
  }
}

TEST(MoonPhases, AgreesWithPublishedPhaseTimes) {
  // Published instants (UT) of phases; the shortened series holds them within a few minutes.
  struct Case { int year, month, day, hour, minute; int phase; };
  const Case cases[] = {
      {2000, 1, 14, 13, 34, 2},  // first quarter
      {2000, 1, 21, 4, 40, 3},   // full moon (total lunar eclipse)
      {2017, 8, 21, 18, 30, 1},  // new moon (total solar eclipse)
      {2023, 8, 31, 1, 36, 3},   // full moon
      {2024, 4, 8, 18, 21, 1},   // new moon (total solar eclipse)
  };
  for (const Case& c : cases) {
    const double published = julianDay(c.year, c.month, c.day, c.hour, c.minute);
    MoonPhaseTable table;
    computePhaseInstants(std::floor(published - 0.5) + 0.5 - 10.0, table);  // ten days before
    double nearest = 1e9;
    for (int lunation = 1; lunation <= kLunations; ++lunation) {
      const double instant = table.phaseInstant[lunation][c.phase];
      if (std::abs(instant - published) < std::abs(nearest - published)) nearest = instant;
    }
    EXPECT_NEAR(nearest, published, 5.0 * kMinute) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(MoonPhases, PhaseDaysOfANonsensicalEpochMatchNoDay) {
  MoonPhaseTable table;
  for (double jd0 : {1.0e300, std::nan("")}) {
    computeMoonPhases(jd0, 0.0f, table);
    for (int lunation = 1; lunation <= kLunations; ++lunation) {
      for (int phase = 1; phase <= kPhases; ++phase) EXPECT_LT(table.phaseDay[lunation][phase], 1) << jd0;
    }
  }
}

}  // namespace
}  // namespace zorval
