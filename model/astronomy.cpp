// The astronomical arguments: Schureman's Table 1 polynomials and his orbit formulas.
#include "model/astronomy.h"

#include <cmath>
#include <numbers>

namespace zorval::model {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// Inclination of the Moon's orbit to the ecliptic, 5 deg 08' 43.3546" (Schureman p. 162).
constexpr double kLunarInclinationDegrees = 5.0 + 8.0 / 60.0 + 43.3546 / 3600.0;

double sind(double degrees) { return std::sin(reduceDegrees(degrees) * kRadiansPerDegree); }
double cosd(double degrees) { return std::cos(reduceDegrees(degrees) * kRadiansPerDegree); }
double atan2d(double y, double x) { return std::atan2(y, x) / kRadiansPerDegree; }

// c0 + c1 x + c2 x^2 + c3 x^3 in Horner form.
double cubic(double c0, double c1, double c2, double c3, double x) { return c0 + x * (c1 + x * (c2 + x * c3)); }

}  // namespace

double reduceDegrees(double degrees) {
  if (degrees >= 0.0 && degrees < 360.0) return degrees;  // the common case, already reduced
  double reduced = std::fmod(degrees, 360.0);
  if (reduced < 0.0) reduced += 360.0;
  return reduced;
}

double wrapDegrees(double degrees) {
  double reduced = reduceDegrees(degrees);
  return reduced > 180.0 ? reduced - 360.0 : reduced;
}

Astronomy astronomyAt(double unixSeconds) {
  Astronomy a;
  const double julianDay = julianDayOfUnixSeconds(unixSeconds);
  const double c = (julianDay - kSchuremanEpochJulianDay) / kDaysPerJulianCentury;

  // The hour angle of the mean Sun: 180 degrees at 0 h, 15 degrees an hour (from the seconds
  // of the day, which a Julian day number near 2.5 million would hold to only 40 microseconds).
  double secondsOfDay = std::fmod(unixSeconds, 86400.0);
  if (secondsOfDay < 0.0) secondsOfDay += 86400.0;
  a.T = reduceDegrees(180.0 + secondsOfDay / 240.0);

  // Mean longitudes (Schureman Table 1).
  a.s = reduceDegrees(cubic(270.434164, 481267.8831, -0.001133, 0.0000019, c));
  a.h = reduceDegrees(cubic(279.696678, 36000.768925, 0.0003025, 0.0, c));
  a.p = reduceDegrees(cubic(334.329556, 4069.034033, -0.010325, -0.0000125, c));
  a.N = reduceDegrees(cubic(259.183275, -1934.142008, 0.002078, 0.0000022, c));
  a.p1 = reduceDegrees(cubic(281.220844, 1.719175, 0.000453, 0.000003, c));
  a.omega = cubic(23.452294, -0.0130125, -0.00000164, 0.000000503, c);

  // I, nu and xi from the spherical triangle of the ecliptic, equator and lunar orbit (191-197).
  const double i = kLunarInclinationDegrees;
  const double cosI = cosd(i) * cosd(a.omega) - sind(i) * sind(a.omega) * cosd(a.N);
  a.I = std::acos(cosI) / kRadiansPerDegree;
  // Half-sums: A = (N - xi + nu)/2 and B = (N - xi - nu)/2, each in the half-turn of N/2.
  const double halfN = a.N / 2.0;
  const double A = atan2d(cosd((a.omega - i) / 2.0) * sind(halfN), cosd((a.omega + i) / 2.0) * cosd(halfN));
  const double B = atan2d(sind((a.omega - i) / 2.0) * sind(halfN), sind((a.omega + i) / 2.0) * cosd(halfN));
  a.nu = wrapDegrees(A - B);
  a.xi = wrapDegrees(a.N - A - B);

  // nu' (224) and 2nu'' (232).
  const double sin2I = sind(2.0 * a.I);
  const double sinI2 = sind(a.I) * sind(a.I);
  a.nuPrime = atan2d(sin2I * sind(a.nu), sin2I * cosd(a.nu) + 0.3347);
  a.twoNuSecond = atan2d(sinI2 * sind(2.0 * a.nu), sinI2 * cosd(2.0 * a.nu) + 0.0727);

  // The M1 and L2 terms through P = p - xi (197, 203, 213, 214).
  a.P = reduceDegrees(a.p - a.xi);
  const double cos2P = cosd(2.0 * a.P);
  const double tanHalfI = std::tan(a.I / 2.0 * kRadiansPerDegree);
  const double tanHalfI2 = tanHalfI * tanHalfI;
  a.oneOverQa = std::sqrt(2.310 + 1.435 * cos2P);
  a.oneOverRa = std::sqrt(1.0 - 12.0 * tanHalfI2 * cos2P + 36.0 * tanHalfI2 * tanHalfI2);
  // tan Q = (5 cos I - 1) / (7 cos I + 1) tan P, with Q in the quadrant of P.
  const double cosIdeg = cosd(a.I);
  const double Q = atan2d((5.0 * cosIdeg - 1.0) * sind(a.P), (7.0 * cosIdeg + 1.0) * cosd(a.P));
  a.QMinusP = wrapDegrees(Q - a.P);
  a.R = atan2d(sind(2.0 * a.P), 1.0 / (6.0 * tanHalfI2) - cos2P);
  return a;
}

}  // namespace zorval::model
