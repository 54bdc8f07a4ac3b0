// The corrections that turn a reference station's tides into a subordinate station's own.
#pragma once

#include <cstdint>

#include "engine/not_available.h"

namespace zorval {

struct StationCorrections {
  std::int16_t highWaterTimeDifference = 0;  // minutes; kNotAvailable when not given
  std::int16_t lowWaterTimeDifference = 0;   // minutes; kNotAvailable when not given
  std::int16_t highWaterRatio = 100;         // hundredths
  std::int16_t lowWaterRatio = 100;          // hundredths
  std::int16_t highWaterOffset = 0;          // tenths of a foot; kNotAvailable when not given
  std::int16_t lowWaterOffset = 0;           // tenths of a foot; kNotAvailable when not given
  float timeZoneHours = 0.0f;                // hours added to the tabulated times to give UTC
};

}  // namespace zorval
