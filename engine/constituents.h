// The constituent table: speeds set up once at start-up, node factors and equilibrium
// arguments computed for the epoch of each prediction, and the Julian day of that epoch.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/calendar.h"

namespace zorval {

// Constituent slots 1 to 110; line k of a harmonic constants file belongs to slot k.
inline constexpr int kConstituentSlots = 110;
// Slots 1 to 102 have a speed; 103 to 110 have none and hold 0.
inline constexpr int kSlotsWithSpeed = 102;
// Angle units per degree: 8192 units make a full turn (8192 / 360, as the engine holds it).
inline constexpr double kUnitsPerDegree = 22.755555556;
// Radians per degree (pi / 180), the factor of every degree-to-radian conversion here.
inline constexpr double kRadiansPerDegree = 0.0174532925199433;
// Julian day of 31 December 1988, 0 h: the origin of the day count T of the mean longitudes.
inline constexpr double kArgumentOriginJulianDay = 2447526.5;

// One constituent slot.
struct ConstituentSlot {
  double speed = 0.0;               // angle units per hour (degrees per hour x kUnitsPerDegree)
  float nodeFactor = 0.0f;          // f for the epoch
  float equilibriumArgument = 0.0f; // V0 + u for the epoch, degrees in [0, 360)
};

// Slots 1 to 110; element 0 exists and is never used.
using ConstituentTable = std::array<ConstituentSlot, kConstituentSlots + 1>;

// A civil date.
struct CalendarDate {
  std::int16_t day = 0;
  std::int16_t month = 0;
  std::int16_t year = 0;
};

// The quantities of the epoch (degrees unless stated). Only the epoch computation uses them.
struct AstronomicalArguments {
  std::int32_t T = 0;        // days from 31 December 1988, 0 h, to the epoch
  float h = 0.0f;            // mean longitude of the Sun, [0, 360)
  float p1 = 0.0f;           // longitude of the solar perigee, not reduced
  float s = 0.0f;            // mean longitude of the Moon, [0, 360)
  float p = 0.0f;            // longitude of the lunar perigee, [0, 360)
  float N = 0.0f;            // longitude of the Moon's ascending node, [0, 360)
  double omega = 0.0;        // obliquity of the ecliptic, radians
  float I = 0.0f;            // inclination of the Moon's orbit to the equator, radians
  float nu = 0.0f;           // right ascension term of the lunar intersection
  float xi = 0.0f;           // longitude term of the lunar intersection
  float nuPrime = 0.0f;      // term of the K1 argument, [0, 360)
  float twoNuSecond = 0.0f;  // term of the K2 argument, [0, 360)
  float P = 0.0f;            // p - xi, radians
  double Ra = 0.0;           // amplitude term of L2
  double Qa = 0.0;           // amplitude term of M1
  float Q = 0.0f;            // phase term of M1, not reduced
  float R = 0.0f;            // phase term of L2
};

// Sets the speeds of slots 1 to 102 (angle units per hour) and 0 for slots 103 to 110.
void setUpSpeeds(ConstituentTable& table);

// Speed of a slot in degrees per hour as listed (0 for slots 103 to 110).
double listedSpeedDegreesPerHour(int slot);
// The usual name of a slot's constituent ("M2" for slot 34); empty for a slot without one.
std::string_view slotName(int slot);

// The day before a start date. The start day is not compared with its month's length;
// monthLengths gives the length of the month before (February as the caller has set it).
CalendarDate dayBefore(std::int16_t startMonth, std::int16_t startDay, std::int16_t startYear,
                       const MonthLengthTable& monthLengths);

// Julian day number of 0 h of a Gregorian date (always ends in .5).
double julianDayAtMidnight(const CalendarDate& date);

// The mean longitudes and node terms of the epoch whose Julian day is baseJulianDay.
AstronomicalArguments computeAstronomicalArguments(double baseJulianDay);

// Node factors and equilibrium arguments of all 110 slots from the epoch's quantities,
// in slot order, compound slots from the unreduced values, arguments reduced at the end.
// The speeds are left as they are.
void computeNodeFactorsAndArguments(const AstronomicalArguments& arguments, ConstituentTable& table);

// The whole epoch computation of a prediction: the day before the start date, its Julian
// day (returned: the prediction's baseJulianDay), the node factors and the arguments.
double computeEpoch(std::int16_t startMonth, std::int16_t startDay, std::int16_t startYear,
                    const MonthLengthTable& monthLengths, ConstituentTable& table);

// Month lengths as the request screen leaves them: February 29 days in a leap start year.
MonthLengthTable monthLengthsForStartYear(std::int16_t startYear);

}  // namespace zorval
