/*
 * Turns the sky library's events into what predictions show: spans of light that filter the tides,
 * and marks that stand among them in time order. Both skyOfRange and applySky take their spans
 * from daylightSpans and their marks from skyMarks, the first for a range in seconds with moon
 * phases, the second for whole station days. Every instant is rounded by shownMinute before it is
 * compared with a span, so filtering agrees with the printed times. Two tables supply the types
 * and words for the marks.
 */
#include "forecast/sky_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zorval::tides {
namespace {

// Each call into the sky library goes through here, so a status other than kOk ends the request as
// a Failure and results are not used after an error.
void check(int status) {
  if (status != sky::kOk) throw Failure(std::string("sun and moon: ") + std::string(sky::statusText(status)));
}

// The dawn and dusk that bound a light, and how deep below the horizon the sun's centre is
// then (the sun's own line is its upper limb with refraction, told by Instant::sunUp).
struct LightLine {
  sky::EventKind dawn;
  sky::EventKind dusk;
  double depthDegrees;
};

LightLine lineOf(Daylight light) {
  switch (light) {
    case Daylight::civil: return {sky::EventKind::civilDawn, sky::EventKind::civilDusk, 6.0};
    case Daylight::nautical: return {sky::EventKind::nauticalDawn, sky::EventKind::nauticalDusk, 12.0};
    case Daylight::sun: break;
  }
  // The depth of 0 is not used for a decision: lightAt answers for the sun from sunUp before it
  // looks at a depth.
  return {sky::EventKind::sunrise, sky::EventKind::sunset, 0.0};
}

bool lightAt(const sky::Place& place, long long utcSeconds, Daylight light) {
  sky::Instant now;
  check(sky::skyAt(place, static_cast<double>(utcSeconds), now));
  if (light == Daylight::sun) return now.sunUp;
  // The depth counts downwards, hence the minus sign. With the sun's centre at -8 degrees, civil
  // light (-6) is over but nautical light (-12) still holds.
  return now.sunAltitudeDegrees >= -lineOf(light).depthDegrees;
}

}  // namespace

std::vector<sky::Event> skyEvents(const sky::Place& place, long long fromUtc, long long toUtc, bool sun, bool moon) {
  std::vector<sky::Event> events;
  // Without this return, a request for neither body would fall through the choice below to the
  // moon.
  if (!sun && !moon) return events;
  const sky::Bodies bodies = sun && moon ? sky::Bodies::both : sun ? sky::Bodies::sun : sky::Bodies::moon;
  check(sky::findEvents(place, static_cast<double>(fromUtc), static_cast<double>(toUtc), bodies, events));
  return events;
}

// Half a minute rounds up: 90 seconds gives floor(1.5 + 0.5) = 2, and 89 seconds gives 1. Using
// floor rather than a cast keeps the rule the same for times before 1970.
long long shownMinute(double utcSeconds) { return static_cast<long long>(std::floor(utcSeconds / 60.0 + 0.5)); }

std::vector<SkySpan> daylightSpans(const sky::Place& place, long long fromUtc, long long toUtc, Daylight light) {
  const LightLine line = lineOf(light);
  std::vector<SkySpan> spans;
  // The events tell only of changes, so the state at the start has to be asked for. It also
  // settles a range without any dawn or dusk, which is then wholly lit or wholly dark.
  bool lit = lightAt(place, fromUtc * 60, light);
  long long openedAt = fromUtc;
  for (const sky::Event& e : skyEvents(place, fromUtc * 60, toUtc * 60, true, false)) {
    const long long at = shownMinute(e.utcSeconds);
    // The test of lit keeps spans from nesting: a dawn at the very start of the range, where
    // lightAt may already report light, does not reopen the span. Events of other kinds, such as
    // the twilights not asked for, match neither branch.
    if (e.kind == line.dawn && !lit) {
      lit = true;
      openedAt = at;
    } else if (e.kind == line.dusk && lit) {
      spans.push_back({openedAt, at});
      lit = false;
    }
  }
  // Spans include their last minute while toUtc is exclusive, hence the minus one: light lasting
  // to the end of a range [0, 1440) closes at 1439.
  if (lit) spans.push_back({openedAt, toUtc - 1});
  return spans;
}

bool inSpans(const std::vector<SkySpan>& spans, long long utcMinutes) {
  // Finds the first span starting after the minute, so the one before it is the only candidate.
  // This relies on the spans being in time order and apart. An empty list, or a minute before the
  // first span, gives false.
  const auto it = std::upper_bound(spans.begin(), spans.end(), utcMinutes,
                                   [](long long t, const SkySpan& s) { return t < s.fromUtcMinutes; });
  return it != spans.begin() && utcMinutes <= std::prev(it)->toUtcMinutes;
}

namespace {
// Declared ahead because skyMarks needs it, while its body reads the kKinds table further down.
EventType typeOf(sky::EventKind kind);
}  // namespace

std::vector<SkyMark> skyMarks(const sky::Place& place, long long fromUtc, long long toUtc, const SkyOptions& options,
                              std::vector<sky::PhaseEvent>* phases) {
  std::vector<SkyMark> marks;
  // Twilight marks need both the sun option and a twilight light. With the sun alone, or with
  // light from sunrise to sunset, only the rising and setting are shown.
  const std::optional<LightLine> twilight =
      options.sun && options.daylight && *options.daylight != Daylight::sun ? std::optional(lineOf(*options.daylight))
                                                                           : std::nullopt;
  std::vector<sky::Event> events;
  // The moon is always among the bodies in this branch, whatever options.moon says, so pass phases
  // only when the moon is wanted, as skyOfRange does.
  if (phases != nullptr) {
    // The moon's phases from the same track as its rising and setting.
    check(sky::findEventsAndPhases(place, static_cast<double>(fromUtc * 60), static_cast<double>(toUtc * 60),
                                   options.sun ? sky::Bodies::both : sky::Bodies::moon, events, *phases));
  } else {
    events = skyEvents(place, fromUtc * 60, toUtc * 60, options.sun, options.moon);
  }
  for (const sky::Event& e : events) {
    // A search for the sun can return every twilight, so those not chosen are dropped here. This
    // also keeps typeOf from meeting a kind that its table lacks.
    const bool shown = e.kind == sky::EventKind::sunrise || e.kind == sky::EventKind::sunset ||
                       e.kind == sky::EventKind::moonrise || e.kind == sky::EventKind::moonset ||
                       (twilight && (e.kind == twilight->dawn || e.kind == twilight->dusk));
    const long long minute = shownMinute(e.utcSeconds);
    // An event in the range's last half minute shows as the first minute after it.
    if (shown && minute < toUtc) marks.push_back({typeOf(e.kind), minute});
  }
  return marks;
}

namespace {

struct Kind {
  sky::EventKind sky;
  EventType type;
  const char* name;
  const char* title;
};

// The sky's events that predict shows, with the words of every output form.
constexpr std::array<Kind, 8> kKinds = {{
    {sky::EventKind::sunrise, EventType::sunrise, "sunrise", "Sunrise"},
    {sky::EventKind::sunset, EventType::sunset, "sunset", "Sunset"},
    {sky::EventKind::civilDawn, EventType::civilDawn, "civil-dawn", "Civil dawn"},
    {sky::EventKind::civilDusk, EventType::civilDusk, "civil-dusk", "Civil dusk"},
    {sky::EventKind::nauticalDawn, EventType::nauticalDawn, "nautical-dawn", "Nautical dawn"},
    {sky::EventKind::nauticalDusk, EventType::nauticalDusk, "nautical-dusk", "Nautical dusk"},
    {sky::EventKind::moonrise, EventType::moonrise, "moonrise", "Moonrise"},
    {sky::EventKind::moonset, EventType::moonset, "moonset", "Moonset"},
}};

const Kind* kindOf(EventType type) {
  for (const Kind& k : kKinds) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

// The principal phases, in the order of sky::PrincipalPhase, with the words of the table path.
struct PhaseKind {
  EventType type;
  const char* name;
  const char* title;
};
constexpr std::array<PhaseKind, 4> kPhaseKinds = {{
    {EventType::newMoon, "new moon", "New moon"},
    {EventType::firstQuarter, "first quarter", "First quarter"},
    {EventType::fullMoon, "full moon", "Full moon"},
    {EventType::thirdQuarter, "third quarter", "Third quarter"},
}};

const PhaseKind* phaseKindOf(EventType type) {
  for (const PhaseKind& k : kPhaseKinds) {
    if (k.type == type) return &k;
  }
  return nullptr;
}

EventType typeOf(sky::EventKind kind) {
  for (const Kind& k : kKinds) {
    if (k.sky == kind) return k.type;
  }
  return EventType::sunrise;  // the twilights predict does not show are never marks
}

}  // namespace

bool isSky(EventType type) { return kindOf(type) != nullptr; }
const char* skyTypeName(EventType type) { return kindOf(type) != nullptr ? kindOf(type)->name : ""; }
const char* skyTitle(EventType type) { return kindOf(type) != nullptr ? kindOf(type)->title : ""; }

const char* skyKindName(sky::EventKind kind) {
  for (const Kind& k : kKinds) {
    if (k.sky == kind) return k.name;
  }
  return "";
}

const char* skyKindTitle(sky::EventKind kind) {
  for (const Kind& k : kKinds) {
    if (k.sky == kind) return k.title;
  }
  return "";
}

// The phases are tried first, then the sky's own events. A type in neither table, such as a tide,
// gives an empty string.
const char* skyKindName(EventType kind) {
  if (const PhaseKind* phase = phaseKindOf(kind)) return phase->name;
  return skyTypeName(kind);
}

const char* skyKindTitle(EventType kind) {
  if (const PhaseKind* phase = phaseKindOf(kind)) return phase->title;
  return skyTitle(kind);
}

SkyOfRange skyOfRange(const SkyOptions& options, double latitude, double longitude, double fromUtc, double toUtc) {
  SkyOfRange out;
  const sky::Place place{latitude, longitude, 0.0};
  // Whole minutes, the range's first and the one after its last (a range may start mid-minute).
  const long long from = static_cast<long long>(std::floor(fromUtc / 60.0));
  // Rounding outwards covers partly used minutes: 90 to 200 seconds becomes minutes 1 to 4, the
  // last exclusive. Marks that this lets in too early are removed at the end.
  const long long to = static_cast<long long>(std::ceil(toUtc / 60.0));
  if (options.daylight) {
    out.filter = true;
    out.light = daylightSpans(place, from, to, *options.daylight);
  }
  std::vector<sky::PhaseEvent> phases;
  out.marks = skyMarks(place, from, to, options, options.moon ? &phases : nullptr);
  if (options.moon) {
    // The principal phases at their shown minutes, after the sky's events of the same minute.
    std::erase_if(phases, [&](const sky::PhaseEvent& p) { return p.utcSeconds < fromUtc || p.utcSeconds >= toUtc; });
    std::vector<SkyMark> merged;
    merged.reserve(out.marks.size() + phases.size());
    std::size_t k = 0;
    for (const sky::PhaseEvent& p : phases) {
      // The phase's value is the index into kPhaseKinds, so the table's order must not change.
      const SkyMark mark{kPhaseKinds[static_cast<std::size_t>(p.phase)].type, shownMinute(p.utcSeconds)};
      while (k < out.marks.size() && out.marks[k].utcMinutes <= mark.utcMinutes) merged.push_back(out.marks[k++]);
      merged.push_back(mark);
    }
    merged.insert(merged.end(), out.marks.begin() + static_cast<std::ptrdiff_t>(k), out.marks.end());
    out.marks = std::move(merged);
  }
  // Tests the shown minute against the exact seconds. For a range of 90 to 200 seconds, a mark at
  // minute 1 (60 seconds) goes, while minutes 2 and 3 stay. A phase rounded up to the range's end
  // goes too.
  std::erase_if(out.marks, [&](const SkyMark& m) { return m.utcMinutes * 60.0 < fromUtc || m.utcMinutes * 60.0 >= toUtc; });
  return out;
}

bool inDaylight(const SkyOfRange& sky, double utcSeconds) {
  return !sky.filter || inSpans(sky.light, shownMinute(utcSeconds));
}

bool overlapsDaylight(const SkyOfRange& sky, double start, double end) {
  if (!sky.filter) return true;
  // Both ends are inclusive, as in the spans, so a stretch that only touches a span's first or
  // last minute counts as overlapping.
  const long long a = shownMinute(start), b = shownMinute(end);
  return std::any_of(sky.light.begin(), sky.light.end(),
                     [&](const SkySpan& s) { return s.fromUtcMinutes <= b && a <= s.toUtcMinutes; });
}

std::string daylightText(const SkyOptions& options) {
  if (!options.daylight) return {};
  switch (*options.daylight) {
    case Daylight::civil: return "in civil daylight";
    case Daylight::nautical: return "in nautical daylight";
    case Daylight::sun: break;
  }
  return "in daylight";
}

void applySky(const SkyOptions& options, double latitude, double longitude, std::int64_t firstDay, int dayCount,
              int standardMinutesEast, std::vector<Event>& events) {
  if (!options.sun && !options.moon && !options.daylight) return;
  const sky::Place place{latitude, longitude, 0.0};
  // Station midnight in UTC minutes: at 300 minutes west (-300), day 0 starts at minute 300, which
  // is 05:00 UTC.
  const long long from = firstDay * 1440 - standardMinutesEast;
  const long long to = from + static_cast<long long>(dayCount) * 1440;
  if (options.daylight) {
    const std::vector<SkySpan> spans = daylightSpans(place, from, to, *options.daylight);
    // Only tide events are tested against the light; other events already in the list stay, even
    // at night.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&](const Event& e) { return isTide(e.type) && !inSpans(spans, e.utcMinutes); }),
                 events.end());
  }
  std::vector<Event> marks;
  for (const SkyMark& m : skyMarks(place, from, to, options)) {
    Event e;
    e.type = m.kind;
    e.utcMinutes = m.utcMinutes;
    e.stationMinutes = m.utcMinutes + standardMinutesEast;
    // A mark has no water level, so the height is flagged as missing rather than left to be read
    // as a number.
    e.heightMissing = true;
    marks.push_back(e);
  }
  std::vector<Event> merged(events.size() + marks.size());
  // Both inputs must already be sorted by utcMinutes. On equal minutes std::merge takes from the
  // first range, which puts tides before marks.
  std::merge(events.begin(), events.end(), marks.begin(), marks.end(), merged.begin(),
             [](const Event& a, const Event& b) { return a.utcMinutes < b.utcMinutes; });
  events = std::move(merged);
}

SkyNow skyNow(const sky::Place& place, long long utcSeconds) {
  SkyNow out;
  check(sky::skyAt(place, static_cast<double>(utcSeconds), out.instant));
  // A month at a time: most places find it in the first.
  constexpr long long kMonth = 31LL * 86400;
  // The search stops at the first window with a result. Windows of 31 days split 190 days into six
  // full ones and a last of 4, cut short by std::min. If none holds a sunrise or sunset, next
  // stays empty.
  for (long long from = utcSeconds; from < utcSeconds + kNextSearchDays * 86400LL; from += kMonth) {
    const long long to = std::min(from + kMonth, utcSeconds + kNextSearchDays * 86400LL);
    for (const sky::Event& e : skyEvents(place, from, to, true, false)) {
      // The strict comparison skips an event at the very instant asked about, so next lies truly
      // ahead.
      if ((e.kind == sky::EventKind::sunrise || e.kind == sky::EventKind::sunset) && e.utcSeconds > utcSeconds) {
        out.next = e;
        return out;
      }
    }
  }
  return out;
}

std::string skyEventType(sky::EventKind kind) { return std::string(sky::eventName(kind)); }

std::string skyEventSummary(sky::EventKind kind) {
  // Indexed by the value of sky::EventKind, so the texts must keep that enum's order. Unlike
  // kKinds, this list includes the astronomical twilights.
  static constexpr std::array<const char*, 10> kSummaries = {
      "Astronomical dawn", "Nautical dawn", "Civil dawn", "Sunrise", "Sunset",
      "Civil dusk", "Nautical dusk", "Astronomical dusk", "Moonrise", "Moonset"};
  return kSummaries[static_cast<std::size_t>(kind)];
}

}  // namespace zorval::tides
