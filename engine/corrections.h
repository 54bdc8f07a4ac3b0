// The corrections that turn a reference station's tides into a subordinate station's own.
#pragma once

#include <cstdint>

namespace zorval {

// A time or height difference that the station data do not give.
inline constexpr std::int16_t kNotAvailable = 1111;

struct StationCorrections {
  std::int16_t highWaterTimeDifference = 0;  // minutes; 1111 when not available
  std::int16_t lowWaterTimeDifference = 0;   // minutes; 1111 when not available
  std::int16_t highWaterRatio = 100;         // hundredths
  std::int16_t lowWaterRatio = 100;          // hundredths
  std::int16_t highWaterOffset = 0;          // tenths of a foot; 1111 when not available
  std::int16_t lowWaterOffset = 0;           // tenths of a foot; 1111 when not available
  float timeZoneHours = 0.0f;                // hours added to the tabulated times to give UTC
};

}  // namespace zorval
