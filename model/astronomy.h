// The astronomical arguments of the tide at any instant: the mean longitudes of Schureman's
// Table 1 and the quantities of the Moon's orbit that the node factors and the u terms use.
#pragma once

namespace zorval::model {

// Julian day of the Unix epoch, 1970-01-01 00:00 UTC.
inline constexpr double kUnixEpochJulianDay = 2440587.5;
// Julian day of 1899 December 31, 12 h (Greenwich mean noon): the origin of Schureman's Table 1.
inline constexpr double kSchuremanEpochJulianDay = 2415020.0;
// Days in a Julian century.
inline constexpr double kDaysPerJulianCentury = 36525.0;

// The six arguments whose whole multiples make every constituent's V.
enum class Argument : int { T = 0, s, h, p, N, p1 };
inline constexpr int kArgumentCount = 6;

// Rates of the arguments, degrees per mean solar hour: the linear terms of Schureman's Table 1
// divided by 876,600 hours a century (T, the hour angle of the mean Sun, turns 15 degrees an hour).
inline constexpr double kArgumentRateDegreesPerHour[kArgumentCount] = {
    15.0,                         // T
    481267.8831 / 876600.0,       // s: 0.5490165 (mean longitude of the Moon)
    36000.768925 / 876600.0,      // h: 0.0410686 (mean longitude of the Sun)
    4069.034033 / 876600.0,       // p: 0.0046418 (lunar perigee)
    -1934.142008 / 876600.0,      // N: -0.0022064 (Moon's ascending node)
    1.719175 / 876600.0,          // p1: 0.0000020 (solar perigee)
};

// The arguments at one instant. Angles in degrees; T, s, h, p, N, p1 reduced to [0, 360),
// nu, xi, nuPrime, twoNuSecond, Q - P and R in (-180, 180].
struct Astronomy {
  double T = 0.0;            // hour angle of the mean Sun at Greenwich, 180 at 0 h UTC
  double s = 0.0;            // mean longitude of the Moon
  double h = 0.0;            // mean longitude of the Sun
  double p = 0.0;            // longitude of the lunar perigee
  double N = 0.0;            // longitude of the Moon's ascending node
  double p1 = 0.0;           // longitude of the solar perigee
  double omega = 0.0;        // obliquity of the ecliptic
  double I = 0.0;            // inclination of the Moon's orbit to the equator
  double nu = 0.0;           // right ascension of the lunar intersection
  double xi = 0.0;           // longitude in the Moon's orbit of the lunar intersection
  double nuPrime = 0.0;      // nu' of the K1 argument
  double twoNuSecond = 0.0;  // 2nu'' of the K2 argument
  double P = 0.0;            // p - xi, reduced to [0, 360)
  double QMinusP = 0.0;      // Q - P of the M1 argument (Q alone grows with P)
  double R = 0.0;            // R of the L2 argument
  double oneOverQa = 0.0;    // 1/Qa of the M1 factor (dimensionless)
  double oneOverRa = 0.0;    // 1/Ra of the L2 factor (dimensionless)
};

// The Julian day (UTC) of an instant in seconds since the Unix epoch.
inline constexpr double julianDayOfUnixSeconds(double unixSeconds) {
  return kUnixEpochJulianDay + unixSeconds / 86400.0;
}

// The arguments at an instant.
// Given:    unixSeconds  double  seconds since 1970-01-01 00:00 UTC (UTC is used for the
//                                mean time of the formulas; the difference is far below
//                                what a tide prediction can show)
// Returned: the Astronomy record.
// Notes:    s, h, p, N, p1 and the obliquity are the polynomials of Schureman's Table 1 in
//           Julian centuries from 1899 December 31, 12 h; I, nu, xi from his formulas 191-197,
//           nu' and 2nu'' from 224 and 232, Q from 203, R from 214, 1/Qa from 197, 1/Ra from 213.
// Reference: P. Schureman, Manual of Harmonic Analysis and Prediction of Tides, US Coast and
//           Geodetic Survey Special Publication 98 (1958), pp. 156-162 and Table 1.
Astronomy astronomyAt(double unixSeconds);

// An angle in degrees reduced to [0, 360).
double reduceDegrees(double degrees);
// An angle in degrees reduced to (-180, 180].
double wrapDegrees(double degrees);

}  // namespace zorval::model
