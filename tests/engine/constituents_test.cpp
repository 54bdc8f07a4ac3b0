// The constituent speeds, the Julian day of the epoch, the astronomical arguments and the
// node factors and equilibrium arguments of the slots.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/constituents.h"

namespace zorval {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

struct EpochCase {
  std::int16_t month, day, year;
  CalendarDate before;
  double baseJulianDay;
  std::int32_t T;
};

TEST(Epoch, DayBeforeAndJulianDay) {
  const std::vector<EpochCase> cases = {
      // Julian days of 0 h of the day before, as the almanacs give them (2451544.5 is
      // 1 January 2000, 0 h); T is the whole days since 31 December 1988.
      {1, 1, 2000, {31, 12, 1999}, 2451543.5, 4017},
      {1, 1, 1989, {31, 12, 1988}, 2447526.5, 0},
      {3, 1, 2000, {29, 2, 2000}, 2451603.5, 4077},  // leap year: February has 29 days
      {3, 1, 1999, {28, 2, 1999}, 2451237.5, 3711},
      {6, 15, 1995, {14, 6, 1995}, 2449882.5, 2356},
      {4, 31, 1995, {30, 4, 1995}, 2449837.5, 2311},  // the start day is not checked against April
      {1, 15, 1995, {14, 1, 1995}, 2449731.5, 2205},
  };
  for (const EpochCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" + std::to_string(c.year));
    CalendarDate before = dayBefore(c.month, c.day, c.year, monthLengthsForStartYear(c.year));
    EXPECT_EQ(before.day, c.before.day);
    EXPECT_EQ(before.month, c.before.month);
    EXPECT_EQ(before.year, c.before.year);
    ConstituentTable table{};
    double jd = computeEpoch(c.month, c.day, c.year, monthLengthsForStartYear(c.year), table);
    EXPECT_EQ(jd, c.baseJulianDay);
    EXPECT_EQ(computeAstronomicalArguments(jd).T, c.T);
  }
}

TEST(Epoch, FebruaryFollowsTheTableItIsGiven) {
  // The month-length table decides the day before 1 March, not the year.
  MonthLengthTable common = makeMonthLengths();
  EXPECT_EQ(dayBefore(3, 1, 2000, common).day, 28);
  EXPECT_EQ(dayBefore(3, 1, 1996, monthLengthsForStartYear(1996)).day, 29);
  EXPECT_EQ(dayBefore(3, 1, 1900, monthLengthsForStartYear(1900)).day, 28);
}

// A value given approximately to a number of decimals: within one unit of the last digit
// (p of 1 January 2000 is 83.18647, given as 83.187).
void expectToDigits(double value, double given, int decimals, const char* what) {
  double tolerance = std::pow(10.0, -decimals);
  EXPECT_NEAR(value, given, tolerance) << what;
}

// Where the expected values of the epoch come from: Schureman's formulas (Special
// Publication 98, formulas 73 to 78, 197 to 215, 224, 227, 232 and 235) evaluated apart from
// this code, in double precision with a four-quadrant arctangent, from the linear mean
// longitudes of the origin below. Schureman's Table 1 polynomials give the same mean
// longitudes to within 0.01 degrees (h 278.987, s 198.553, p 83.196, N 125.121 for this day).
TEST(AstronomicalArguments, FirstOfJanuary2000) {
  ConstituentTable table{};
  double jd = computeEpoch(1, 1, 2000, monthLengthsForStartYear(2000), table);
  AstronomicalArguments a = computeAstronomicalArguments(jd);
  expectToDigits(a.h, 278.988, 3, "h");
  expectToDigits(a.s, 198.552, 3, "s");
  expectToDigits(a.p, 83.187, 3, "p");
  expectToDigits(a.N, 125.124, 3, "N");
  expectToDigits(a.p1, 282.938, 3, "p1");
  expectToDigits(a.I * kDegreesPerRadian, 20.883, 3, "I");
  expectToDigits(a.xi, 11.006, 3, "xi");
  expectToDigits(a.nu, 11.875, 3, "nu");
  expectToDigits(a.nuPrime, 7.910, 3, "nu'");
  expectToDigits(a.twoNuSecond, 15.151, 3, "2nu''");
  expectToDigits(a.P * kDegreesPerRadian, 72.180, 3, "P");
  expectToDigits(a.Ra, 0.8535, 4, "Ra");
  expectToDigits(a.Qa, 0.9350, 4, "Qa");
  expectToDigits(a.Q, 56.569, 3, "Q");
  expectToDigits(a.R, 5.816, 3, "R");

  expectToDigits(table[3].nodeFactor, 1.0218, 4, "f3 (M2)");
  expectToDigits(table[34].nodeFactor, 1.0218, 4, "f34 (M2)");
  expectToDigits(table[13].nodeFactor, 0.9072, 4, "f13 (O1)");
  expectToDigits(table[33].nodeFactor, 0.9431, 4, "f33 (K1)");
  expectToDigits(table[47].nodeFactor, 0.8531, 4, "f47 (K2)");
  expectToDigits(table[34].equilibriumArgument, 159.134, 3, "V34 (M2)");
  expectToDigits(table[33].equilibriumArgument, 1.078, 3, "V33 (K1)");
  expectToDigits(table[13].equilibriumArgument, 162.021, 3, "V13 (O1)");
}

// On the origin day T is 0: the mean longitudes are the constant terms of their formulas.
TEST(AstronomicalArguments, OriginDayGivesTheConstantTerms) {
  AstronomicalArguments a = computeAstronomicalArguments(2447526.5);
  EXPECT_EQ(a.T, 0);
  expectToDigits(a.h, 279.642, 3, "h");
  expectToDigits(a.s, 188.967, 3, "s");
  expectToDigits(a.p, 355.678, 3, "p");
  expectToDigits(a.N, 337.839, 3, "N");
}

// The same independent evaluation as for 1 January 2000.
TEST(AstronomicalArguments, NodeAboveHalfTurnAndPerigeeInThirdQuadrant) {
  // 15 June 1995: N above 180 makes xi negative; P in [180, 270) adds 180 to Q.
  ConstituentTable table{};
  AstronomicalArguments a =
      computeAstronomicalArguments(computeEpoch(6, 15, 1995, monthLengthsForStartYear(1995), table));
  expectToDigits(a.N, 213.080, 3, "N");
  expectToDigits(a.xi, -7.929, 3, "xi");
  expectToDigits(a.P * kDegreesPerRadian, 266.074, 3, "P");
  expectToDigits(a.Q, 262.010, 3, "Q");
}

TEST(ConstituentTable, Speeds) {
  ConstituentTable table{};
  setUpSpeeds(table);
  struct SpeedCase { int slot; double degreesPerHour; };
  const std::vector<SpeedCase> cases = {
      {1, 0.5443747}, {13, 13.9430356}, {33, 15.0410686}, {34, 28.9841042},
      {42, 30.0}, {71, 57.9682084}, {102, 116.9523127},
  };
  for (const SpeedCase& c : cases) {
    EXPECT_DOUBLE_EQ(table[static_cast<std::size_t>(c.slot)].speed, c.degreesPerHour * 22.755555556) << c.slot;
  }
  for (int k = 1; k <= kConstituentSlots; ++k) {
    EXPECT_EQ(table[static_cast<std::size_t>(k)].speed > 0.0, k <= 102) << k;
  }
}

TEST(ConstituentTable, CompoundFactorsAndEmptySlots) {
  ConstituentTable table{};
  computeEpoch(1, 1, 2000, monthLengthsForStartYear(2000), table);
  auto f = [&](int k) { return static_cast<double>(table[static_cast<std::size_t>(k)].nodeFactor); };
  auto V = [&](int k) { return static_cast<double>(table[static_cast<std::size_t>(k)].equilibriumArgument); };

  EXPECT_NEAR(f(2), f(3) * f(3), 1e-6);            // the square of the M2 factor
  EXPECT_NEAR(f(53), f(2) * f(3), 1e-6);           // its cube
  EXPECT_NEAR(f(104), f(35) * f(46) * f(47), 1e-6);
  // Slot 30 takes the K2 factor of the same epoch (it is not left at 0).
  EXPECT_GT(f(30), 0.5);
  EXPECT_FLOAT_EQ(table[30].nodeFactor, table[47].nodeFactor);

  // Compound arguments agree with their parts modulo a whole turn.
  auto sameAngle = [](double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d < 0) d += 360.0;
    return std::min(d, 360.0 - d);
  };
  EXPECT_LT(sameAngle(V(53), 2 * V(34) - V(35)), 1e-3);
  EXPECT_LT(sameAngle(V(51), -V(34)), 1e-3);
  EXPECT_LT(sameAngle(V(104), V(46) - V(47) + V(35)), 1e-3);
  EXPECT_LT(sameAngle(V(84), 3 * V(34) - V(47)), 1e-3);

  for (int k = 1; k <= kConstituentSlots; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(V(k), 0.0);
    EXPECT_LT(V(k), 360.0);
    if (k >= 106) {
      EXPECT_EQ(f(k), 0.0);
      EXPECT_EQ(V(k), 0.0);
    } else {
      EXPECT_GT(f(k), 0.0);
    }
  }
}

}  // namespace
}  // namespace zorval
