// The search for high and low waters: the turning hours of the hourly series, refined in
// 6-minute and then 1-minute steps, corrected for the subordinate station, kept in strictly
// increasing time order, and converted to the event list.
#pragma once

#include <array>
#include <cstdint>

#include "engine/corrections.h"
#include "engine/events.h"
#include "engine/subordinate.h"
#include "engine/tide_curve.h"
#include "engine/units.h"

namespace zorval {

// One accepted extreme before conversion.
struct RawEvent {
  float time = 0.0f;           // corrected time, minutes from the epoch
  float height = 0.0f;         // corrected height, feet, or kNotAvailable
  bool timeMissing = false;    // the time difference of its kind is not available
  bool heightMissing = false;  // the height offset of its kind is not available
  ExtremeKind kind = ExtremeKind::low;
  float rawTime = 0.0f;        // minutes from the epoch before the time correction
  float rawHeight = 0.0f;      // feet before the height correction
};

// How a search ended.
enum class SearchEnd {
  windowScanned,  // every hour of the window was scanned
  curveLevel,     // a refinement stepped on a day past the end of the window without the
                  // curve turning (a level curve, or a run of refinements from one hour
                  // that walked the curve that far)
  listFull,       // kMaxEvents extremes were accepted
};

// Positions 1 to count in order of acceptance (element 0 holds nothing).
struct RawEventList {
  std::array<RawEvent, kMaxEvents + 1> events{};
  int count = 0;
  SearchEnd end = SearchEnd::windowScanned;
};

// Told each time the scan goes on to the next hour after a seek test, and of every candidate
// extreme with whether the order check stored it.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  virtual void hourScanned(int eventsAccepted) = 0;
  virtual void extremeOffered(const RawEvent& /*candidate*/, bool /*stored*/) {}
};

// Progress that nobody watches.
class NoProgress : public SearchProgress {
 public:
  void hourScanned(int) override {}
};

// Scans hours 1 to N - 1 of the hourly heights (N = windowEndHour(dayCount)), refining every
// turning point with the curve's 6-minute and minute evaluations. A candidate whose corrected
// time is not after the last accepted one is rejected and the refinement goes on from the
// point after it. A refinement is not held to the window: it steps on until the curve turns.
// The search ends early when the curve has not turned a day after the end of the window, or
// when the list is full.
RawEventList searchExtremes(TideCurve& curve, const HourlyHeights& hourly, int dayCount,
                            const StationCorrections& corrections, SearchProgress& progress);

// The event list: heights in feet or metres to one decimal (halves to even), 1111 kept;
// times below 0 become 1; hour and minute of the day, minute 77 when the time is missing.
EventList convertEvents(const RawEventList& raw, HeightUnit unit);

// Length of the progress bar after eventsAccepted events of a dayCount-day prediction:
// the whole part of 20 E / (4 D + 12), at most 19.
int progressBarLength(int eventsAccepted, int dayCount);

}  // namespace zorval
