// Entry points of the results: moon phases, the table, the printed report, the tide curve.
// Each Part's module has its own header; this one only names what the program flow calls.
#pragma once
#include "console/console.h"
#include "presentation/run.h"

namespace zorval {

// moon_phases.cpp: computeMoonPhases, the twelve phases from the last mean new moon at or before baseJulianDay,
// their day numbers with the station's time zone (0 on the stored-file path).
void computeMoonPhases(double baseJulianDay, float timeZoneHours, MoonPhaseTable& table);
// The four marks, built at start-up.
MoonMarks makeMoonMarks();

// table.cpp: fills run.days on the first entry, composes and shows the table; P prints,
// G shows the curve. Returns when the user presses X.
void showPredictionTable(Console& console, PredictionRun& run);

// report.cpp: prints the whole report through the print spooler. Returns true when the job
// was submitted; false after the printer dialog (the table is then composed again).
bool printReport(Console& console, const PredictionRun& run);

// curve.cpp: the tide curve, three days at a time. Returns when the user leaves it (or after
// the refusal for missing data or a graphics mode that cannot be set); the table is then
// composed again from its first page.
void showTideCurve(Console& console, PredictionRun& run);

}  // namespace zorval
