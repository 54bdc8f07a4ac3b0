// Moon phases: the instants of twelve principal phases (three lunations) from the last mean
// new moon at or before the start of a prediction, and the local day on which each falls.
//
// computeMoonPhases (presentation.h) runs both steps; the steps are also here on their
// own so that each can be checked by itself.
#pragma once

#include "engine/angles.h"
#include "presentation/run.h"

namespace zorval {

// Fills table.phaseInstant (Julian days, [lunation 1..3][phase 1..4]) from the Julian day of
// 0 h UT of the day before the start date. table.phaseDay is left as it was.
void computePhaseInstants(double baseJulianDay, MoonPhaseTable& table);

// Fills table.phaseDay from table.phaseInstant: the day number (1 = the day before the start
// date) of the local day of each phase, local time being UTC minus timeZoneHours.
void computePhaseDays(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table);

}  // namespace zorval
