// The answers of one pass through the request questions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/units.h"

namespace zorval {

struct PredictionRequest {
  std::int16_t outputChoice = 0;  // 0 predict and display; 1 also write fileName; 2 display a stored file
  std::string fileName;           // as typed, with any drive, path and extension
  std::int16_t startMonth = 0;    // 1 to 12
  std::int16_t startDay = 0;      // 1 to 31, not compared with the month's length
  std::string startYearText;      // the year as typed, at least 4 characters
  std::int16_t startYear = 0;     // numeric value of startYearText, rounded half to even
  std::int16_t dayCount = 0;      // days to predict, 1 to 31
  HeightUnit unit = HeightUnit::feet;
  std::string unitText;           // the unit's label: "ft" or "mtr", or as a stored file holds it
  std::string stationName;        // chosen station, or the name read from a prediction file
  double baseJulianDay = 0.0;     // Julian day of 0 h on the day before the start date
};

}  // namespace zorval
