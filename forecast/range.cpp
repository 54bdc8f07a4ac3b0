/*
 * Predicts a long range as a series of short windows and joins their events into one list. Each
 * window's events are sorted into those on its own days and the nearest ones outside, which
 * joinWindows uses to drop a repeated extreme or restore a lost one at a seam. Moon phases are
 * gathered apart and merged only after the join, because a phase between two tides would hide the
 * seam from its check.
 */
#include "forecast/range.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "forecast/dates.h"

namespace zorval::tides {
namespace {

constexpr std::int64_t kSameExtremeMinutes = 180;  // one extreme predicted by two windows

bool opposite(const Event& a, const Event& b) { return isTide(a.type) && isTide(b.type) && a.type != b.type; }

// Day index 2 is the window's first day, so index 1 is the day before it. An event with a missing
// minute is placed at the start of its hour.
Event tideEvent(const WindowEvent& e, std::int64_t windowFirstDay, int minutesWest) {
  Event out;
  out.type = e.kind == Extreme::high ? EventType::high : EventType::low;
  const std::int64_t day = windowFirstDay + (e.dayIndex - 2);
  out.timeMissing = e.timeMissing;
  out.stationMinutes = day * 1440 + e.hour * 60 + (e.timeMissing ? 0 : e.minute);
  out.utcMinutes = out.stationMinutes + minutesWest;
  out.heightTenths = e.heightTenths;
  out.heightMissing = e.heightMissing;
  return out;
}

// In the order of moonPhaseInstants, whose index modulo 4 picks the type.
constexpr EventType kPhaseTypes[4] = {EventType::newMoon, EventType::firstQuarter, EventType::fullMoon,
                                      EventType::thirdQuarter};

}  // namespace

bool isTide(EventType type) { return type == EventType::low || type == EventType::high; }

int zoneMinutesWest(int timeZoneHundredths) {
  // Rounds half away from zero on both sides, by negating before the truncating division: 333
  // gives 19980, then 200 minutes, and -333 gives -200.
  const int scaled = timeZoneHundredths * 60;
  return scaled >= 0 ? (scaled + 50) / 100 : -((-scaled + 50) / 100);
}

std::vector<Event> joinWindows(const std::vector<WindowEvents>& windows) {
  std::vector<Event> out;
  const WindowEvents* previous = nullptr;
  for (const WindowEvents& window : windows) {
    std::size_t from = 0;
    if (previous != nullptr && !out.empty() && !window.inside.empty()) {
      const Event& last = out.back();
      const Event& next = window.inside.front();
      // Two tides of one type in a row mean that an extreme was counted twice or that the opposite
      // one between them was lost; unlike neighbours need no repair.
      if (isTide(last.type) && last.type == next.type) {
        if (std::llabs(next.utcMinutes - last.utcMinutes) < kSameExtremeMinutes) {
          from = 1;  // the same extreme on both sides of the seam
        } else if (previous->firstAfter && opposite(*previous->firstAfter, last) &&
                   previous->firstAfter->utcMinutes > last.utcMinutes &&
                   previous->firstAfter->utcMinutes < next.utcMinutes) {
          out.push_back(*previous->firstAfter);  // on neither side: the earlier window's
        } else if (window.lastBefore && opposite(*window.lastBefore, last) &&
                   window.lastBefore->utcMinutes > last.utcMinutes && window.lastBefore->utcMinutes < next.utcMinutes) {
          // Used when the earlier window offers no opposite tide strictly between the two. The
          // reference to the last event may dangle after either push_back and must not be read
          // again.
          out.push_back(*window.lastBefore);
        }
      }
    }
    out.insert(out.end(), window.inside.begin() + static_cast<std::ptrdiff_t>(from), window.inside.end());
    previous = &window;
  }
  return out;
}

std::vector<Event> predictRange(Predictor& predictor, const RangeRequest& request) {
  const int minutesWest = zoneMinutesWest(request.timeZoneHundredths);
  std::vector<WindowEvents> windows;
  std::vector<Event> phases;
  for (int offset = 0; offset < request.dayCount; offset += kWindowDays) {
    // With windows of 31 days, a range of 70 days is cut into 31, 31 and 8.
    const int days = std::min(kWindowDays, request.dayCount - offset);
    const std::int64_t first = request.firstDay + offset;
    int year = 0, month = 0, day = 0;
    civilFromDays(first, year, month, day);
    const Window window = predictor.predictWindow(year, month, day, days, request.metres, request.corrections);

    WindowEvents part;
    for (const WindowEvent& e : window.events) {
      if (e.dayIndex < 2) {
        // Overwritten by each earlier event, so the one nearest the window remains, given events
        // in time order.
        part.lastBefore = tideEvent(e, first, minutesWest);
      } else if (e.dayIndex <= days + 1) {
        part.inside.push_back(tideEvent(e, first, minutesWest));
      } else if (!part.firstAfter) {
        part.firstAfter = tideEvent(e, first, minutesWest);
      }
    }
    windows.push_back(std::move(part));

    if (request.moon) {
      const std::array<double, 12> instants = moonPhaseInstants(window.baseJulianDay);
      for (std::size_t i = 0; i < instants.size(); ++i) {
        const int phaseDay = moonPhaseDay(instants[i], window.baseJulianDay, request.timeZoneHundredths);
        if (phaseDay < 2 || phaseDay > days + 1) continue;
        Event phase;
        phase.type = kPhaseTypes[i % 4];
        // Julian day 2440587.5 is 1970-01-01 0 h UTC, so 2440588.0 gives 720 minutes.
        phase.utcMinutes = std::llround((instants[i] - 2440587.5) * 1440.0);
        phase.stationMinutes = phase.utcMinutes - minutesWest;
        phase.heightMissing = true;
        // Windows a month apart compute one phase with slightly different epochs.
        const bool seen = std::any_of(phases.begin(), phases.end(), [&](const Event& p) {
          // Phases of one type are about 29.5 days apart, so a margin of two days cannot merge two
          // real ones.
          return p.type == phase.type && std::llabs(p.utcMinutes - phase.utcMinutes) < 2 * 1440;
        });
        if (!seen) phases.push_back(phase);
      }
    }
  }
  std::vector<Event> events = joinWindows(windows);
  if (!phases.empty()) {
    events.insert(events.end(), phases.begin(), phases.end());
    // The sort is stable, so a tide at the same minute as a phase stays ahead of it.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.stationMinutes < b.stationMinutes; });
  }
  return events;
}

}  // namespace zorval::tides
