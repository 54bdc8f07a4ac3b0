// A prediction of known events for the curve on a terminal: a semi-diurnal tide that grows
// day by day, so that the picture changes with every day the window moves.
#pragma once

#include <cstddef>

#include "presentation/run.h"
#include "tests/support/prediction_run.h"

namespace zorval::testing {

inline PredictionRun curveFixture() {
  PredictionRun run = predictionRun(3, 30, 2027, 5, "HARBOUR TOWN");
  run.maxShownHeight = 7.5f;
  for (int day = 1; day <= run.prediction.dayCount + 3; ++day) {
    const float rise = 0.5f * static_cast<float>(day);
    const TideEvent events[] = {{2, 10, 3.0f + rise}, {8, 25, -0.5f}, {14, 40, 4.0f + rise}, {20, 55, 0.5f}};
    const auto d = static_cast<std::size_t>(day);
    run.days.count[d] = 4;
    for (std::size_t k = 0; k < 4; ++k) run.days.events[d][k + 1] = events[k];
  }
  return run;
}

}  // namespace zorval::testing
