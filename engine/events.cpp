// The event list's split into days: see events.h.
#include "engine/events.h"

#include <algorithm>
#include <cstddef>

namespace zorval {

std::vector<DaySpan> splitDays(const EventList& events) {
  std::vector<DaySpan> days;
  const int count = std::clamp<int>(events.eventCount, 0, kMaxEvents);
  int first = 1;
  for (int c = 1; c <= count; ++c) {
    if (c == count || events.events[static_cast<std::size_t>(c)].hour > events.events[static_cast<std::size_t>(c + 1)].hour) {
      days.push_back({first, c});
      first = c + 1;
    }
  }
  return days;
}

}  // namespace zorval
