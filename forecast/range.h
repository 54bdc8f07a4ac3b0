// A range of any length predicted as the interactive program predicts it, window by window,
// and the windows' events joined into one list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "forecast/engine_adapter.h"

namespace zorval::tides {

inline constexpr int kMaxRangeDays = 3660;

enum class EventType {
  low, high, newMoon, firstQuarter, fullMoon, thirdQuarter,
  // The sun's and the moon's (forecast/sky_events.h), for --sun, --moon and --daylight.
  sunrise, sunset, civilDawn, civilDusk, nauticalDawn, nauticalDusk, moonrise, moonset,
};

bool isTide(EventType type);

struct Event {
  EventType type = EventType::low;
  std::int64_t stationMinutes = 0;  // minutes from 1970-01-01 00:00 of the station's standard time
  std::int64_t utcMinutes = 0;      // the same instant in UTC
  bool timeMissing = false;         // only the hour is known (a time difference not given)
  int heightTenths = 0;             // tenths of the unit
  bool heightMissing = false;       // no height (a height difference not given; every moon phase)
};

// The events of one window: those on its own days, and its nearest ones outside them.
struct WindowEvents {
  std::vector<Event> inside;
  std::optional<Event> lastBefore;  // the last event before its first day
  std::optional<Event> firstAfter;  // the first event after its last day
};

// The windows' events in order. Where two windows meet, an extreme that both put on their
// own side of midnight is kept once, and one that both put on the other side is kept from
// the earlier window: high and low waters alternate across every seam as within a window.
std::vector<Event> joinWindows(const std::vector<WindowEvents>& windows);

// The minutes west of UTC of a zone given in hundredths of an hour.
int zoneMinutesWest(int timeZoneHundredths);

struct RangeRequest {
  std::int64_t firstDay = 0;  // days from 1970-01-01
  int dayCount = 1;           // 1 to kMaxRangeDays
  bool metres = false;
  bool moon = false;
  int timeZoneHundredths = 0;
  StationCorrections corrections;
};

// Windows of 31 days from the first day of the range (the last one shorter), each with its
// own epoch, joined; with the moon phases that fall on the range's days when asked for.
std::vector<Event> predictRange(Predictor& predictor, const RangeRequest& request);

}  // namespace zorval::tides
