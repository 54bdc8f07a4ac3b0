// Sun and moon for a place on the Earth: rising and setting (upper limb, standard refraction),
// civil, nautical and astronomical twilight, moonrise and moonset (parallax and semidiameter),
// the moon's illuminated fraction and phase, and the instants of its principal phases
// (findMoonPhases, within a minute of the almanacs). Positions come from ERFA (the IAU's SOFA
// routines under a free licence); the search for the events is our own.
//
// Times are seconds from 1970-01-01 00:00 UT (Universal Time, taken as UTC: the two differ by
// less than 0.9 s since 1972), proleptic Gregorian, for the years 1000 to 3999.
//
// Accuracy, measured against an independent computation (astronomy-engine, checked by its
// authors against JPL Horizons; tests/sky/accuracy.test.mjs): over 2026 at 20 places up to 65
// degrees, the sun's events agree to 0.04 min at most (median under 0.01 min) and the moon's
// to 0.12 min; beyond 65 degrees to 0.17 min, with the same events found. At the years 1000
// and 3999 the two part by up to 0.7 and 1.3 min (the moon, and twilights that only graze
// their depth): ERFA's Moon98 and Plan94 are series for about 1000 BC to AD 3000, and the
// IAU 2006 precession is fitted to the present; both sides still use the same delta T.
// What no computation removes: real refraction at the horizon departs from the standard 34'
// by minutes of time at high latitudes; and delta T (delta_t.h) is known to about a minute at
// the year 1000 and is a guess good to hours by 3999, which moves the moon's events by about
// 2 minutes an hour of error and the sun's by about 10 seconds.
//
// Functions return a status as ERFA does: 0 for OK, negative for an error (the outputs are
// then empty or at their preset values).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorval::sky {

// ---- Records -------------------------------------------------------------------------------

struct Place {
  double latitudeDegrees = 0.0;   // geodetic (WGS84), north positive, -90 to 90
  double longitudeDegrees = 0.0;  // east positive, -360 to 360
  double heightMetres = 0.0;      // above the ellipsoid, -1000 to 10000
};

// What is asked for: the sun's events, the moon's, or both.
enum class Bodies : std::uint8_t { sun = 1, moon = 2, both = 3 };

// The events, in the order they happen in a sunny day.
enum class EventKind : std::uint8_t {
  astronomicalDawn,  // the sun's centre rises through 18 degrees below the horizon
  nauticalDawn,      // ... through 12 degrees below
  civilDawn,         // ... through 6 degrees below
  sunrise,           // the sun's upper limb appears (standard refraction, 34')
  sunset,
  civilDusk,
  nauticalDusk,
  astronomicalDusk,
  moonrise,          // the moon's upper limb appears, as seen from the place (parallax)
  moonset,
};

struct Event {
  double utcSeconds = 0.0;  // seconds from 1970-01-01 00:00 UT
  EventKind kind = EventKind::sunrise;
};

// Where a body stood for a whole day in which it did not cross a line (the horizon, or a
// twilight's depth).
enum class Standing : std::uint8_t {
  crosses,      // it crossed the line at least once that day
  aboveAllDay,  // polar day (or, for a twilight line, a night that never gets that dark)
  belowAllDay,  // polar night (or a day that never gets that light)
};

// The lines of the day, in the order of the Standing array of DaySky.
enum class Line : std::uint8_t { horizon, civil, nautical, astronomical, moonHorizon };
inline constexpr int kLineCount = 5;

// One day at a place: its events and, for each line, whether anything crossed it. A moon that
// sets but does not rise that day has a moonset, no moonrise, and Standing::crosses.
struct DaySky {
  std::vector<Event> events;                                 // in time order
  Standing standing[kLineCount] = {Standing::crosses, Standing::crosses, Standing::crosses,
                                   Standing::crosses, Standing::crosses};
};

// How light the sky is at an instant, from the sun's height.
enum class Light : std::uint8_t { day, civilTwilight, nauticalTwilight, astronomicalTwilight, night };

// The moon's phase by the difference of the moon's and the sun's longitudes, in eight parts
// of 45 degrees centred on 0 (new), 45, 90 (first quarter), ..., 270 (third quarter), 315.
enum class MoonPhase : std::uint8_t {
  newMoon, waxingCrescent, firstQuarter, waxingGibbous, fullMoon, waningGibbous, thirdQuarter,
  waningCrescent,
};

// The four principal phases: the moon's apparent geocentric ecliptic longitude less the sun's
// is 0, 90, 180 or 270 degrees.
enum class PrincipalPhase : std::uint8_t { newMoon, firstQuarter, fullMoon, thirdQuarter };

struct PhaseEvent {
  double utcSeconds = 0.0;  // seconds from 1970-01-01 00:00 UT, to about a second
  PrincipalPhase phase = PrincipalPhase::newMoon;
};

struct Instant {
  double sunAltitudeDegrees = 0.0;   // of the centre, as seen from the place, no refraction
  double moonAltitudeDegrees = 0.0;  // likewise
  bool sunUp = false;                // the upper limb above the horizon with refraction
  bool moonUp = false;
  Light light = Light::night;
  double moonIlluminated = 0.0;      // fraction of the disc lit, 0 to 1
  double moonPhaseDegrees = 0.0;     // moon's minus sun's ecliptic longitude, 0 to 360
  MoonPhase phase = MoonPhase::newMoon;
};

// ---- Functions -----------------------------------------------------------------------------

// Statuses.
inline constexpr int kOk = 0;
inline constexpr int kBadPlace = -1;    // latitude, longitude or height out of range or not finite
inline constexpr int kBadTime = -2;     // outside the years 1000 to 3999 (a week either side allowed)
inline constexpr int kSpanTooLong = -3; // an interval longer than kMaxSpanDays, or ending before it starts
inline constexpr double kMaxSpanDays = 4000.0;

// The events of the bodies asked for with from <= time < to, in time order.
int findEvents(const Place& place, double fromUtcSeconds, double toUtcSeconds, Bodies bodies,
               std::vector<Event>& out);

// The events of one day (from its first second to the next day's first, e.g. a local
// midnight to the next) and how each line stood that day.
int findDay(const Place& place, double dayStartUtcSeconds, double dayEndUtcSeconds, DaySky& out);

// The principal phases of the moon with from <= time < to, in time order (the same for every
// place: they are geocentric).
int findMoonPhases(double fromUtcSeconds, double toUtcSeconds, std::vector<PhaseEvent>& out);

// Both of the above from one track of the sun's and the moon's places (the costly part): the
// same events and phases as the two calls give, for the price of one.
int findEventsAndPhases(const Place& place, double fromUtcSeconds, double toUtcSeconds, Bodies bodies,
                        std::vector<Event>& events, std::vector<PhaseEvent>& phases);

// The sky at an instant.
int skyAt(const Place& place, double utcSeconds, Instant& out);

// The name of an event kind as the command line writes it ("sunrise", "civil-dawn", ...).
std::string_view eventName(EventKind kind);

// The name of a light ("day", "civil twilight", ...) and of a phase ("waxing crescent", ...).
std::string_view lightName(Light light);
std::string_view phaseName(MoonPhase phase);
// The name of a principal phase ("new moon", "first quarter", "full moon", "third quarter").
std::string_view principalPhaseName(PrincipalPhase phase);

// The user's text for a status.
std::string_view statusText(int status);

}  // namespace zorval::sky
