// Events and prediction headers for the tests of the prediction files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/events.h"

namespace zorval::testing {

inline TideEvent event(std::int16_t hour, std::int16_t minute, float height) { return TideEvent{hour, minute, height}; }

inline EventList eventsOf(const std::vector<TideEvent>& list) {
  EventList events;
  for (std::size_t n = 0; n < list.size(); ++n) events.events[n + 1] = list[n];
  events.eventCount = static_cast<std::int16_t>(list.size());
  return events;
}

// 39 events with every form an event line takes; heights to one decimal, as the engine
// rounds them.
inline EventList thirtyNineEvents() {
  std::vector<TideEvent> list{event(3, 47, 5.6f), event(15, 2, 0.4f), event(21, 30, -1.2f), event(14, 77, 4.2f),
                              event(9, 12, 1111.0f)};
  while (list.size() < 39) {
    const std::int16_t n = static_cast<std::int16_t>(list.size());
    list.push_back(event(static_cast<std::int16_t>(n % 24), static_cast<std::int16_t>(n),
                         static_cast<float>((n - 15) / 10.0)));
  }
  return eventsOf(list);
}

inline void expectSameEvents(const EventList& actual, const EventList& expected) {
  ASSERT_EQ(actual.eventCount, expected.eventCount);
  for (int n = 1; n <= expected.eventCount; ++n) {
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].hour, expected.events[static_cast<std::size_t>(n)].hour) << n;
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].minute, expected.events[static_cast<std::size_t>(n)].minute) << n;
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].height, expected.events[static_cast<std::size_t>(n)].height) << n;
  }
}

}  // namespace zorval::testing
