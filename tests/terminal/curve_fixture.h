// A prediction of known events for the curve on a terminal: three days of a semi-diurnal
// tide that grows through the window, so that the picture changes with every day it moves.
#pragma once

#include <cstddef>

#include "presentation/run.h"

namespace zorval::testing {

inline PredictionRun curveFixture() {
  PredictionRun run;
  run.request.startMonth = 3;
  run.request.startDay = 30;
  run.request.startYear = 2027;
  run.request.dayCount = 5;
  run.request.unitText = "ft";
  run.request.stationName = "HARBOUR TOWN";
  run.maxShownHeight = 7.5f;
  for (int day = 1; day <= run.request.dayCount + 3; ++day) {
    const float rise = 0.5f * static_cast<float>(day);
    const TideEvent events[] = {{2, 10, 3.0f + rise}, {8, 25, -0.5f}, {14, 40, 4.0f + rise}, {20, 55, 0.5f}};
    const auto d = static_cast<std::size_t>(day);
    run.days.count[d] = 4;
    for (std::size_t k = 0; k < 4; ++k) run.days.events[d][k + 1] = events[k];
  }
  return run;
}

}  // namespace zorval::testing
