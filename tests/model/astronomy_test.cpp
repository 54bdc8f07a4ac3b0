// The astronomical arguments against independently published formulas and values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/astronomy.h"

namespace zorval::model {
namespace {

// Angles agree modulo a whole turn.
double angleDifference(double a, double b) { return std::fabs(wrapDegrees(a - b)); }

// Unix seconds of 0 h UTC of a Julian day number + 0.5.
double unixOfJulianDay(double jd) { return (jd - kUnixEpochJulianDay) * 86400.0; }

// Meeus, Astronomical Algorithms (2nd ed., 1998), 47.1, 47.7, 22.2 and 25.2: the Moon's mean
// longitude, its perigee and node, the Sun's mean longitude and the obliquity, in Julian centuries
// from J2000.0 (terrestrial time; the 69 s of Delta T move s by 0.01 degrees, inside the tolerance).
TEST(Astronomy, MeanLongitudesAgreeWithMeeus) {
  constexpr double kTolerance = 0.02;  // degrees
  double worst = 0.0;
  for (double jd : {2415020.5, 2440587.5, 2451545.0, 2461406.5, 2488069.5}) {
    const double t = (jd - 2451545.0) / 36525.0;
    const Astronomy a = astronomyAt(unixOfJulianDay(jd));
    const double s = 218.3164477 + t * (481267.88123421 + t * (-0.0015786));
    const double h = 280.46646 + t * (36000.76983 + t * 0.0003032);
    const double p = 83.3532465 + t * (4069.0137287 + t * (-0.0103200));
    const double N = 125.04452 + t * (-1934.136261 + t * 0.0020708);
    const double omega = 23.4392911 - 0.0130042 * t;
    SCOPED_TRACE(jd);
    EXPECT_LT(angleDifference(a.s, s), kTolerance);
    EXPECT_LT(angleDifference(a.h, h), kTolerance);
    EXPECT_LT(angleDifference(a.p, p), kTolerance);
    EXPECT_LT(angleDifference(a.N, N), kTolerance);
    EXPECT_NEAR(a.omega, omega, 0.001);
    worst = std::max({worst, angleDifference(a.s, s), angleDifference(a.h, h), angleDifference(a.p, p),
                      angleDifference(a.N, N)});
  }
  std::printf("largest difference from Meeus: %.4f degrees\n", worst);
}

// The hour angle of the mean Sun: 180 at 0 h UTC, 15 degrees an hour.
TEST(Astronomy, HourAngleOfTheMeanSun) {
  EXPECT_NEAR(astronomyAt(0.0).T, 180.0, 1e-9);
  EXPECT_NEAR(astronomyAt(6.0 * 3600.0).T, 270.0, 1e-9);
  EXPECT_NEAR(astronomyAt(-3600.0).T, 165.0, 1e-9);
  EXPECT_NEAR(astronomyAt(12.0 * 3600.0 + 86400.0 * 20000.0).T, 0.0, 1e-6);
}

// Schureman Table 6: at the node's extremes I is the obliquity plus or minus the Moon's
// inclination to the ecliptic; nu reaches 13.02 degrees and xi 12.0 degrees (their tabulated
// maxima); nu' and 2nu'' stay below 9 and 18 degrees.
TEST(Astronomy, LunarOrbitTermsOverANodalCycle) {
  // N passes 0 at 2006-03-31 (about) and falls 19.34 degrees a year: sweep 18.61 years daily.
  const double start = unixOfJulianDay(2453800.5);
  double maxNu = 0.0, maxXi = 0.0, maxNuPrime = 0.0, max2NuSecond = 0.0, minI = 90.0, maxI = 0.0;
  for (int day = 0; day < 6800; ++day) {
    const Astronomy a = astronomyAt(start + day * 86400.0);
    maxNu = std::max(maxNu, std::fabs(a.nu));
    maxXi = std::max(maxXi, std::fabs(a.xi));
    maxNuPrime = std::max(maxNuPrime, std::fabs(a.nuPrime));
    max2NuSecond = std::max(max2NuSecond, std::fabs(a.twoNuSecond));
    minI = std::min(minI, a.I);
    maxI = std::max(maxI, a.I);
    // Signs: nu and xi follow sin N (nu positive while N is in (0, 180)), xi has the sign of nu.
    if (std::fabs(a.nu) > 1.0) {
      EXPECT_EQ(a.nu > 0, a.xi > 0) << day;
    }
  }
  EXPECT_NEAR(maxI, 23.45 + 5.15, 0.02);   // 28.60 at N = 0
  EXPECT_NEAR(minI, 23.44 - 5.15, 0.02);   // 18.30 at N = 180
  EXPECT_NEAR(maxNu, 13.02, 0.02);
  EXPECT_NEAR(maxXi, 12.0, 0.1);
  EXPECT_GT(maxNuPrime, 8.0);
  EXPECT_LT(maxNuPrime, 9.0);
  EXPECT_GT(max2NuSecond, 17.0);
  EXPECT_LT(max2NuSecond, 18.0);
}

TEST(Astronomy, ReductionOfAngles) {
  EXPECT_EQ(reduceDegrees(360.0), 0.0);
  EXPECT_EQ(reduceDegrees(-0.0), 0.0);
  EXPECT_NEAR(reduceDegrees(-90.0), 270.0, 1e-12);
  EXPECT_NEAR(reduceDegrees(725.0), 5.0, 1e-12);
  EXPECT_EQ(wrapDegrees(180.0), 180.0);
  EXPECT_NEAR(wrapDegrees(190.0), -170.0, 1e-12);
  EXPECT_NEAR(wrapDegrees(-180.0), 180.0, 1e-12);
}

}  // namespace
}  // namespace zorval::model
