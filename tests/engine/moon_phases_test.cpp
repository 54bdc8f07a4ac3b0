#include "engine/moon_phases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

// How far a phase instant may lie from a published one, in minutes. The series keeps the
// eight largest periodic terms of each phase; the terms it leaves out (the rest of Meeus'
// series, ch. 49, and the planetary arguments) reach about 0.004 day (6 minutes) only if
// all of them add up in one sense, and partly cancel in practice. It does not tell
// ephemeris time from universal time (about 1 minute apart around 2000), and the published
// times are rounded to the minute. The test of 2004 prints the largest difference found.
constexpr double kToleranceMinutes = 6.0;

enum Phase { kNew = 1, kFirstQuarter = 2, kFull = 3, kLastQuarter = 4 };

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

  // Lunation 2: the phases of January 2000, at their published instants (UT: U.S. Naval
  // Observatory, Phases of the Moon 2000), and the day numbers of the window they fall on.
  struct Published { int phase; int day, hour, minute; std::int16_t dayIndex; };
  const Published january[] = {
      {kNew, 6, 18, 14, 7}, {kFirstQuarter, 14, 13, 34, 15}, {kFull, 21, 4, 40, 22}, {kLastQuarter, 28, 7, 57, 29}};
  for (const Published& p : january) {
    EXPECT_NEAR(table.phaseInstant[2][p.phase], julianDay(2000, 1, p.day, p.hour, p.minute),
                kToleranceMinutes * kMinute)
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

// Every principal phase of 2004 as the Osservatorio Astronomico di Capodimonte (INAF, Naples)
// published them in its ephemerides for that year ("Fasi lunari", Effemeridi 2004,
// http://dame.na.astro.it/effemeridi/effemeridi04/moon_phase.html), in Central European
// time (UT + 1 h all year), as printed.
struct PublishedPhase {
  int month, day, hour, minute;
  Phase phase;
};
constexpr PublishedPhase kPhases2004[] = {
    {1, 7, 16, 40, kFull},          {1, 15, 5, 46, kLastQuarter},
    {1, 21, 22, 5, kNew},           {1, 29, 7, 3, kFirstQuarter},   {2, 6, 9, 47, kFull},   {2, 13, 14, 40, kLastQuarter},
    {2, 20, 10, 18, kNew},          {2, 28, 4, 24, kFirstQuarter},  {3, 7, 0, 14, kFull},   {3, 13, 22, 1, kLastQuarter},
    {3, 20, 23, 41, kNew},          {3, 29, 0, 48, kFirstQuarter},  {4, 5, 12, 3, kFull},   {4, 12, 4, 46, kLastQuarter},
    {4, 19, 14, 21, kNew},          {4, 27, 18, 32, kFirstQuarter}, {5, 4, 21, 33, kFull},  {5, 11, 12, 4, kLastQuarter},
    {5, 19, 5, 52, kNew},           {5, 27, 8, 57, kFirstQuarter},  {6, 3, 5, 20, kFull},   {6, 9, 21, 2, kLastQuarter},
    {6, 17, 21, 27, kNew},          {6, 25, 20, 8, kFirstQuarter},  {7, 2, 12, 9, kFull},   {7, 9, 8, 34, kLastQuarter},
    {7, 17, 12, 24, kNew},          {7, 25, 4, 37, kFirstQuarter},  {7, 31, 19, 5, kFull},  {8, 7, 23, 1, kLastQuarter},
    {8, 16, 2, 24, kNew},           {8, 23, 11, 12, kFirstQuarter}, {8, 30, 3, 22, kFull},  {9, 6, 16, 11, kLastQuarter},
    {9, 14, 15, 29, kNew},          {9, 21, 16, 54, kFirstQuarter}, {9, 28, 14, 9, kFull},  {10, 6, 11, 12, kLastQuarter},
    {10, 14, 3, 48, kNew},          {10, 20, 22, 59, kFirstQuarter}, {10, 28, 4, 7, kFull}, {11, 5, 6, 53, kLastQuarter},
    {11, 12, 15, 27, kNew},         {11, 19, 6, 50, kFirstQuarter}, {11, 26, 21, 7, kFull}, {12, 5, 1, 53, kLastQuarter},
    {12, 12, 2, 29, kNew},          {12, 18, 17, 40, kFirstQuarter}, {12, 26, 16, 6, kFull},
};
static_assert(std::size(kPhases2004) == 49);

TEST(MoonPhases, EveryPhaseOf2004AsPublished) {
  constexpr double kCetHours = 1.0;
  const double first = julianDay(2004, 1, 7, 16, 40) - kCetHours / 24.0;
  const double last = julianDay(2004, 12, 26, 16, 6) - kCetHours / 24.0;

  // The phases of the tables of a prediction starting on the first of each month, each kept
  // once, from the first published instant to the last.
  struct Computed {
    double instant;
    int phase;
  };
  std::vector<Computed> computed;
  for (int month = 12; month <= 24; ++month) {
    const int year = month <= 12 ? 2003 : 2004;
    MoonPhaseTable table;
    computePhaseInstants(julianDayAtMidnight(year, (month - 1) % 12 + 1, 1), table);
    for (int lunation = 1; lunation <= kLunations; ++lunation) {
      for (int phase = 1; phase <= kPhases; ++phase) {
        const double instant = table.phaseInstant[lunation][phase];
        if (instant < first - 0.5 || instant > last + 0.5) continue;
        const bool seen = std::any_of(computed.begin(), computed.end(), [&](const Computed& c) {
          return c.phase == phase && std::abs(c.instant - instant) < 2.0;
        });
        if (!seen) computed.push_back({instant, phase});
      }
    }
  }
  std::sort(computed.begin(), computed.end(), [](const Computed& a, const Computed& b) { return a.instant < b.instant; });

  // One computed phase for each published one, in the same order, within the tolerance.
  ASSERT_EQ(computed.size(), std::size(kPhases2004));
  double largestMinutes = 0.0;
  const PublishedPhase* largestAt = nullptr;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    const PublishedPhase& p = kPhases2004[i];
    const double published = julianDay(2004, p.month, p.day, p.hour, p.minute) - kCetHours / 24.0;
    const double minutes = (computed[i].instant - published) / kMinute;
    EXPECT_EQ(computed[i].phase, p.phase) << "entry " << i;
    EXPECT_LE(std::abs(minutes), kToleranceMinutes) << "2004-" << p.month << "-" << p.day << " phase " << p.phase;
    if (std::abs(minutes) > std::abs(largestMinutes)) {
      largestMinutes = minutes;
      largestAt = &p;
    }
  }
  ASSERT_NE(largestAt, nullptr);
  std::printf("moon phases of 2004: largest difference from the published instants %+.1f min (2004-%02d-%02d, "
              "phase %d), tolerance %.0f min\n",
              largestMinutes, largestAt->month, largestAt->day, static_cast<int>(largestAt->phase), kToleranceMinutes);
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
