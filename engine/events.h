// The event list: the high and low waters of a prediction, in time order, and its split
// into days.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/not_available.h"

namespace zorval {

inline constexpr int kMaxEvents = 300;            // events of one prediction
inline constexpr std::int16_t kTimeMissing = 77;  // minute of an event whose time is not available

// One high or low water. No date and no high/low mark: a new day begins where an event's
// hour is lower than the hour of the event before it.
struct TideEvent {
  std::int16_t hour = 0;    // hour of the day, 0 to 23
  std::int16_t minute = 0;  // 0 to 59, or kTimeMissing
  float height = 0.0f;      // chosen unit, one decimal; or kNotAvailable
};

// Events 1 to eventCount (element 0 holds nothing).
struct EventList {
  std::array<TideEvent, kMaxEvents + 1> events{};
  std::int16_t eventCount = 0;
};

// One day of the event list: events first to last (1-based, inclusive).
struct DaySpan {
  int first = 1;
  int last = 0;
  int count() const { return last - first + 1; }
};

// True when only the hour of the event is known.
inline bool isTimeMissing(const TideEvent& event) { return event.minute == kTimeMissing; }
// True when the event has no height.
inline bool isHeightMissing(const TideEvent& event) { return isNotAvailable(event.height); }

// Splits events 1 to eventCount into days: a day ends at its last event, or where the next
// event's hour is lower than its own. Entry 0 of the result is day 1 (the day before the
// start date). No events give no days.
std::vector<DaySpan> splitDays(const EventList& events);

}  // namespace zorval
