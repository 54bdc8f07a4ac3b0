// Sun and moon beside the tides, for zorval-tides: the sky library's events over a
// prediction's range, the spans of daylight that --daylight keeps, and the sky at an instant
// for at/now. Times are UTC seconds from 1970, or whole UTC minutes where predict shows them;
// every refusal of the library is a Failure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sky/sky.h"
#include "catalogue/failure.h"
#include "forecast/range.h"

namespace zorval::tides {

// Which light --daylight keeps: from sunrise to sunset, or from the dawn to the dusk of a
// twilight.
enum class Daylight { sun, civil, nautical };

// A span of light in whole minutes as predict shows them: from the dawn's minute to the dusk's,
// both in (a low shown at 06:30 beside a sunrise shown at 06:30 is in daylight).
struct SkySpan {
  long long fromUtcMinutes = 0;
  long long toUtcMinutes = 0;
};

// The minute predict shows an event at: its instant rounded to the nearest minute.
long long shownMinute(double utcSeconds);

// The sun's and the moon's events (as asked) with fromUtc <= time < toUtc, in time order.
std::vector<sky::Event> skyEvents(const sky::Place& place, long long fromUtcSeconds, long long toUtcSeconds,
                                  bool sun, bool moon);

// The spans of the minutes [fromUtc, toUtc) in the light asked for, in order (a polar day is
// one span of the whole range, a polar night none).
std::vector<SkySpan> daylightSpans(const sky::Place& place, long long fromUtcMinutes, long long toUtcMinutes,
                                   Daylight light);

// Whether a minute lies in one of the spans.
bool inSpans(const std::vector<SkySpan>& spans, long long utcMinutes);

// What predict asks of the sky: --sun, --moon (rise and set beside the phases), --daylight.
struct SkyOptions {
  bool sun = false;
  bool moon = false;
  std::optional<Daylight> daylight;
};

// An event predict shows beside the tides: one of the sky's (sunrise, ..., moonset) or, on the
// model's path, a principal moon phase (newMoon, ..., thirdQuarter).
struct SkyMark {
  EventType kind = EventType::sunrise;
  long long utcMinutes = 0;  // the shown minute
};

// The events predict adds over the minutes [fromUtc, toUtc), in time order: sunrise and sunset
// for --sun (with the dawn and dusk of the --daylight twilight), moonrise and moonset for --moon;
// with `phases`, also the moon's principal phases over those minutes, from the same track.
std::vector<SkyMark> skyMarks(const sky::Place& place, long long fromUtcMinutes, long long toUtcMinutes,
                              const SkyOptions& options, std::vector<sky::PhaseEvent>* phases = nullptr);

// predict's hook: keeps the tide events of the minutes in --daylight's light, adds the marks
// of --sun and --moon, all in time order (a mark after the tide events of its minute). The
// range is the days [firstDay, firstDay + dayCount) of the station's standard time, minutes
// east of UTC; the sky is the one at latitude, longitude (degrees, north and east positive).
void applySky(const SkyOptions& options, double latitude, double longitude, std::int64_t firstDay, int dayCount,
              int standardMinutesEast, std::vector<Event>& events);

// The model's path (model_tides.cpp): the light and the marks of a range of seconds, --moon's
// with the principal phases of the sky library (true phases, to the second) among them.
struct SkyOfRange {
  bool filter = false;          // --daylight given
  std::vector<SkySpan> light;   // its spans
  std::vector<SkyMark> marks;   // --sun's and --moon's events, in time order
};
SkyOfRange skyOfRange(const SkyOptions& options, double latitude, double longitude, double fromUtcSeconds,
                      double toUtcSeconds);
// Whether an instant (by its shown minute) is in the light; always, without --daylight.
bool inDaylight(const SkyOfRange& sky, double utcSeconds);
// Whether any minute of [start, end] is in the light; always, without --daylight.
bool overlapsDaylight(const SkyOfRange& sky, double startUtcSeconds, double endUtcSeconds);
// The sky's event kind's word ("sunrise") and title ("Sunrise").
const char* skyKindName(sky::EventKind kind);
const char* skyKindTitle(sky::EventKind kind);
// A mark's word in a CSV type column or a JSON type ("sunrise", "new moon": the words of the
// table path) and its title ("Sunrise", "New moon").
const char* skyKindName(EventType kind);
const char* skyKindTitle(EventType kind);

// What --daylight keeps, for a calendar's name ("in daylight", "in civil daylight"), or "".
std::string daylightText(const SkyOptions& options);

// Whether an event is one of the sky's, and its word in a CSV type column or a JSON type
// ("sunrise", "civil-dawn", "moonset") and its title ("Sunrise", "Civil dawn", "Moonset").
bool isSky(EventType type);
const char* skyTypeName(EventType type);
const char* skyTitle(EventType type);

// The sky at an instant and the next sunrise or sunset after it, searched kNextSearchDays
// ahead: past the longest polar night, at a pole, of about 179 days.
struct SkyNow {
  sky::Instant instant;
  std::optional<sky::Event> next;  // the next sunrise or sunset
};
inline constexpr int kNextSearchDays = 190;
SkyNow skyNow(const sky::Place& place, long long utcSeconds);


// The line of an event kind in a CSV type column or a JSON type ("sunrise", "civil-dawn", ...).
std::string skyEventType(sky::EventKind kind);

// The summary of an iCalendar event ("Sunrise", "Civil dawn", "Moonrise", ...).
std::string skyEventSummary(sky::EventKind kind);

}  // namespace zorval::tides
