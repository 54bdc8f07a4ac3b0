// The event list: the high and low waters of a prediction, in time order.
#pragma once

#include <array>
#include <cstdint>

#include "engine/corrections.h"  // kNotAvailable

namespace zorval {

inline constexpr int kMaxEvents = 300;            // events of one prediction
inline constexpr std::int16_t kTimeMissing = 77;  // minute of an event whose time is not available
inline constexpr float kHeightMissing = 1111.0f;  // height that is not available

// One high or low water. No date and no high/low mark: a new day begins where an event's
// hour is lower than the hour of the event before it.
struct TideEvent {
  std::int16_t hour = 0;    // hour of the day, 0 to 23
  std::int16_t minute = 0;  // 0 to 59, or kTimeMissing
  float height = 0.0f;      // chosen unit, one decimal; or kHeightMissing
};

// Events 1 to eventCount (element 0 holds nothing).
struct EventList {
  std::array<TideEvent, kMaxEvents + 1> events{};
  std::int16_t eventCount = 0;
};

}  // namespace zorval
