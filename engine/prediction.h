// One whole prediction without a screen: the epoch, the active constituents, the hourly
// series, the search and the conversion. The program's prediction screen, the batch predictor and
// the benchmark all run it.
#pragma once

#include <cstdint>

#include "calendar/calendar.h"
#include "engine/constituents.h"
#include "engine/corrections.h"
#include "engine/events.h"
#include "engine/harmonic_constants.h"
#include "engine/search.h"
#include "engine/tide_curve.h"
#include "engine/units.h"

namespace zorval {

// The tables built once at start-up.
struct EngineTables {
  CosineTable cosine{};
  ConstituentTable constituents{};  // speeds set; factors and arguments of the last epoch
};

// The cosine table and the constituent speeds.
EngineTables makeEngineTables();

// What a prediction is asked for.
struct PredictionSpan {
  std::int16_t startMonth = 1;  // 1 to 12
  std::int16_t startDay = 1;    // 1 to 31
  std::int16_t startYear = 2000;
  std::int16_t dayCount = 1;    // 1 to 31
  HeightUnit unit = HeightUnit::feet;  // of the finished heights
};

// The result of one prediction.
struct Prediction {
  double baseJulianDay = 0.0;  // Julian day of 0 h on the day before the start date
  RawEventList raw;            // extremes as accepted: minutes from the epoch, feet
  EventList events;            // the event list in the chosen unit
};

// The computation after the epoch (the constituent table holds the epoch's factors and
// arguments): active list, hourly heights, search and conversion.
void predictFromConstants(const CosineTable& cosine, const ConstituentTable& constituents,
                          const HarmonicConstants& constants, const PredictionSpan& span,
                          const StationCorrections& corrections, SearchProgress& progress,
                          Prediction& out);

// The whole computation: the epoch (February as in monthLengths), then the rest.
Prediction predict(EngineTables& tables, const PredictionSpan& span, const MonthLengthTable& monthLengths,
                   const HarmonicConstants& constants, const StationCorrections& corrections,
                   SearchProgress& progress);

}  // namespace zorval
