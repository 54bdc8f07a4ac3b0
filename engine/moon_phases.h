// Moon phases: the instants of twelve principal phases (three lunations) from the last mean
// new moon at or before the start of a prediction, and the local day on which each falls.
//
// computeMoonPhases runs both steps; the steps are also here on their own so that each can
// be checked by itself, and phaseDayOf places a single instant.
#pragma once

#include <array>
#include <cstdint>

#include "engine/angles.h"

namespace zorval {

inline constexpr int kLunations = 3;
inline constexpr int kPhases = 4;  // new moon, first quarter, full moon, third quarter

// Instants (Julian days) and day numbers (1 = the day before the start date) of twelve
// phases, indexed [lunation 1..3][phase 1..4]; index 0 holds nothing.
struct MoonPhaseTable {
  std::array<std::array<double, kPhases + 1>, kLunations + 1> phaseInstant{};
  std::array<std::array<std::int16_t, kPhases + 1>, kLunations + 1> phaseDay{};
};

// Fills table.phaseInstant (Julian days, [lunation 1..3][phase 1..4]) from the Julian day of
// 0 h UT of the day before the start date. table.phaseDay is left as it was.
void computePhaseInstants(double baseJulianDay, MoonPhaseTable& table);

// The day number (1 = the day before the start date, baseJulianDay being 0 h UT of it) of
// the local day of a phase at instant (Julian day), local time being UTC minus
// timeZoneHours. An instant beyond the 16-bit day numbers gives the lowest one (no day).
std::int16_t phaseDayOf(double instant, double baseJulianDay, float timeZoneHours);

// Fills table.phaseDay from table.phaseInstant, each entry as phaseDayOf gives it.
void computePhaseDays(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table);

// Both steps: the twelve phases from the last mean new moon at or before baseJulianDay and
// their day numbers in the station's time zone (0 on the stored-file path).
void computeMoonPhases(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table);

}  // namespace zorval
