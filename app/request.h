// The answers of one pass through the request questions.
#pragma once

#include <cstdint>
#include <string>

#include "engine/units.h"
#include "files/prediction_file.h"

namespace zorval {

// The header fields (start date, day count, station, unit label, epoch) are those a
// prediction file stores; startYear is the numeric value of startYearText, rounded half to
// even.
struct PredictionRequest : PredictionHeader {
  std::int16_t outputChoice = 0;  // 0 predict and display; 1 also write fileName; 2 display a stored file
  std::string fileName;           // as typed, with any drive, path and extension
  std::string startYearText;      // the year as typed, at least 4 characters
  HeightUnit unit = HeightUnit::feet;
};

}  // namespace zorval
