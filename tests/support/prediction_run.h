// Prediction runs for the tests of the table, the printed report and the tide curve.
#pragma once

#include <cstdint>
#include <string>

#include "presentation/run.h"

namespace zorval::testing {

// A run of dayCount days from the start date at a station, heights in feet: what the table,
// the report and the curve show above the tides. Events, days and moon phases are the test's.
inline PredictionRun predictionRun(int month, int day, int year, int dayCount, std::string stationName = "SEATTLE") {
  PredictionRun run;
  run.prediction.startMonth = static_cast<std::int16_t>(month);
  run.prediction.startDay = static_cast<std::int16_t>(day);
  run.prediction.startYear = static_cast<std::int16_t>(year);
  run.prediction.dayCount = static_cast<std::int16_t>(dayCount);
  run.prediction.unitText = "ft";
  run.prediction.stationName = std::move(stationName);
  return run;
}

// The printed report's context of a station at Seattle: its subregion, position, reference,
// time zone, and the moon marks.
inline void placeAtSeattle(PredictionRun& run) {
  run.subregionText = "Puget Sound";
  run.station.name = "SEATTLE";
  run.station.referenceName = "SEATTLE";
  run.station.latitudeDegrees = 47;
  run.station.latitudeMinutes = 36;
  run.station.longitudeDegrees = -122;
  run.station.longitudeMinutes = 20;
  run.corrections.timeZoneHours = 8.0f;
  run.moonMarks = {"", "\xB2\xB2", "\xB0\xB2", "\xB0\xB0", "\xB2\xB0"};
}

}  // namespace zorval::testing
