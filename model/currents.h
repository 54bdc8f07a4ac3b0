// Tidal currents: the velocity along the flood axis at any instant and its events (slack before
// flood, maximum flood, slack before ebb, maximum ebb, and the least speed of a flood or an ebb that
// slows without turning), for reference stations from their constants and for subordinate stations
// by NOAA's offsets.
//
// Conventions
// - Velocities are knots along the flood axis, flood positive, ebb negative; the mean flow is part
//   of the sum. A speed is the velocity's magnitude; its direction is the flood direction (degrees
//   true, the way the water goes) for a flood and the ebb direction for an ebb.
// - A slack is an instant the velocity passes zero; a maximum is an extreme of the velocity with
//   the water going the way of the extreme (a highest flood, a lowest ebb). An extreme on the other
//   side (the flood's least speed between two strong floods, with no ebb between) is a minimum, not a
//   slack: the water never stands.
// - Hydraulic stations (NOAA's term: the constants give the square of the speed, with its sign, in
//   knots squared, "units": "knots^2" in the station's current object) are predicted: the velocity is
//   the square root of the sum's magnitude with the sum's sign. The root keeps the sum's zeros and
//   extremes where they are, so the events are the sum's, their speeds rooted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/station_file.h"
#include "model/tide_sum.h"

namespace zorval::model {

// Metres a second in one knot: the international nautical mile, 1852 m, an hour.
inline constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

// What a current event is.
enum class CurrentEventKind : std::uint8_t {
  slackBeforeFlood,  // the velocity rises through zero: the flood begins
  maxFlood,          // the flood's greatest speed
  slackBeforeEbb,    // the velocity falls through zero: the ebb begins
  maxEbb,            // the ebb's greatest speed
  minFlood,          // the flood's least speed, slowing without turning (no ebb follows)
  minEbb,            // the ebb's least speed, slowing without turning (no flood follows)
};

// One event of a current.
struct CurrentEvent {
  double time = 0.0;                 // seconds since 1970-01-01 UTC
  CurrentEventKind kind = CurrentEventKind::slackBeforeFlood;
  double velocity = 0.0;             // knots along the flood axis, flood positive; 0 at a slack
  std::optional<double> direction;   // degrees true the water sets towards; none at a slack or
                                     // where the station gives no direction
};

// The directions of a station's flood and ebb, degrees true.
struct SetDirections {
  std::optional<double> flood;
  std::optional<double> ebb;
};

// A current station as the model predicts it.
struct CurrentModel {
  Harmonics harmonics;      // the constants; meanLevel is the mean flow (knots, or knots squared)
  bool hydraulic = false;   // the sum is the signed square of the velocity
  SetDirections directions;
};

// A current station's model, or why there is none.
struct CurrentModelRead {
  std::optional<CurrentModel> model;
  std::string error;        // empty when made; otherwise one line naming the station
};

// The directions of a station's current object: a missing ebb direction is the flood's reversed
// (flood + 180, as at every reference of the database), a missing flood direction the ebb's;
// none when neither is given.
SetDirections setDirections(const CurrentFields& current);

// The model of a current reference station read from its file.
// Returned: the model, or an error when the station is not a current station, is a subordinate
//           (predicted from its reference by subordinateCurrentEvents) or has no constants.
CurrentModelRead currentModel(const StationFile& station);

// The velocity (knots, flood positive) at an instant.
double currentVelocity(const CurrentModel& model, double unixSeconds);

// Velocities (knots) at many instants (seconds since 1970-01-01 UTC, finite, in any order),
// currentVelocity's at each, written to `velocities` (count of them).
void currentVelocitiesAt(const CurrentModel& model, const double* times, std::size_t count, double* velocities);

// Velocities (knots) at from, from + step, ... while below to.
std::vector<double> currentVelocitiesAtSteps(const CurrentModel& model, double from, double to, double stepSeconds);

// The direction (degrees true) the water sets towards at a velocity: the flood's when positive, the
// ebb's when negative, none at zero or when the station gives none.
std::optional<double> setDirection(const SetDirections& directions, double velocity);

// Every event in [from, to), in time order.
// Given:    model      a reference station
//           from, to   seconds since 1970-01-01 UTC
// Returned: slacks (velocity 0, no direction), maxima and minima (velocity and direction).
// Notes:    slacks and extremes are the model's level crossings and extremes of the sum, found on
//           its half-hour grid and refined by Newton's method to milliseconds.
std::vector<CurrentEvent> findCurrentEvents(const CurrentModel& model, double from, double to);

// A reference event turned into the subordinate's, by NOAA's method: each kind moved by its own
// time offset (slacks by theirs, a maximum flood by the flood time, a maximum ebb by the ebb time)
// and its speed scaled by the flood or the ebb ratio; the direction is the subordinate's own.
// A flood's least speed stands where the ebb's greatest would: it takes the ebb time and, being a
// flood, the flood ratio; an ebb's least speed the flood time and the ebb ratio.
CurrentEvent subordinateCurrentEvent(const CurrentEvent& reference, const CurrentOffsets& offsets,
                                     const SetDirections& directions);

// The subordinate's events in [from, to), in time order: the reference's events over the range
// widened by the offsets, each turned by subordinateCurrentEvent, then those in the range. A
// maximum or minimum whose speed ratio is 0 is left out (NOAA gives that current no speed: there
// is no such flood or ebb to predict); its slacks are kept.
std::vector<CurrentEvent> subordinateCurrentEvents(const CurrentModel& reference, const CurrentOffsets& offsets,
                                                   const SetDirections& directions, double from, double to);

// The event's name for reports: "slack before flood", "max flood", ... "min ebb".
std::string_view currentEventName(CurrentEventKind kind);

}  // namespace zorval::model
