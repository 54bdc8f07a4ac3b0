#include "engine/search.h"

#include <cmath>
#include <cstddef>

#include "datafile/numbertext.h"

namespace zorval {
namespace {

constexpr std::int32_t kMinutesPerDay = 1440;
// A descent or climb steps on past the end of the window until the curve turns; a curve
// that has not turned a day after the window's end never will (a level curve), and the
// search ends there.
constexpr std::int32_t kTenthsPastWindow = 240;

class Search {
 public:
  Search(TideCurve& curve, const HourlyHeights& hourly, int dayCount, const StationCorrections& corrections,
         SearchProgress& progress, RawEventList& list)
      : curve_(curve),
        hourly_(hourly),
        lastHour_(windowEndHour(dayCount)),
        stepLimit_(10 * windowEndHour(dayCount) + kTenthsPastWindow),
        corrections_(corrections),
        progress_(progress),
        list_(list) {}

  void run() {
    for (int h = 1; h <= lastHour_ - 1; ++h) {
      if (!scanHour(h)) return;
    }
  }

 private:
  enum class Mode { start, seekLow, seekHigh };
  enum class Carry { none, descend, climb, plateau };

  float hourlyHeight(int hour) const { return hourly_[static_cast<std::size_t>(hour)]; }

  // One hour of the scan. Returns false when the search has ended.
  bool scanHour(int h) {
    switch (carry_) {
      case Carry::descend:
        previousHeight_ = height_;
        ++point_;
        height_ = curve_.nextTenth();
        if (!refine(ExtremeKind::low)) return false;
        return seekTests(h);
      case Carry::climb:
        previousHeight_ = height_;
        ++point_;
        height_ = curve_.nextTenth();
        if (!refine(ExtremeKind::high)) return false;
        return seekTests(h);
      case Carry::plateau:
        // The first event, found between 1 h 00 and 1 h 06; nothing came before it.
        if (!accept(minuteSearch(6 * point_ - 6, plateauKind_), plateauKind_)) return false;
        return seekTests(h);
      case Carry::none:
        break;
    }
    if (mode_ == Mode::start) return startProcedure(h);
    return seekTests(h);
  }

  // The start procedure at hour 1: which way the curve goes at 1 h 00.
  bool startProcedure(int h) {
    point_ = 10;
    height_ = curve_.directTenth(point_);
    previousHeight_ = height_;
    point_ = 11;
    height_ = curve_.nextTenth();
    if (previousHeight_ < height_) {
      if (height_ >= hourlyHeight(2)) {
        carry_ = Carry::climb;
        return true;
      }
      mode_ = Mode::seekHigh;
      return seekTests(h);
    }
    if (previousHeight_ > height_) {
      if (height_ <= hourlyHeight(2)) {
        carry_ = Carry::descend;
        return true;
      }
      mode_ = Mode::seekLow;
      return seekTests(h);
    }
    // Equal heights at 1 h 00 and 1 h 06: look one point further (the point stays 11).
    const float plateau = height_;
    height_ = curve_.nextTenth();
    if (plateau != height_) {
      plateauKind_ = plateau > height_ ? ExtremeKind::high : ExtremeKind::low;
      carry_ = Carry::plateau;
      return true;
    }
    if (hourlyHeight(1) != hourlyHeight(2)) {
      mode_ = hourlyHeight(1) < hourlyHeight(2) ? Mode::seekHigh : Mode::seekLow;
      return seekTests(h);
    }
    // Step on from 1 h 00 until the height changes; a curve that stays level that long has
    // no extremes.
    point_ = 10;
    height_ = curve_.directTenth(point_);
    previousHeight_ = height_;
    for (std::int32_t point = point_ + 1; height_ == previousHeight_; ++point) {
      if (point > stepLimit_) return finish(SearchEnd::curveLevel);
      height_ = curve_.nextTenth();
    }
    mode_ = previousHeight_ < height_ ? Mode::seekHigh : Mode::seekLow;
    return seekTests(h);
  }

  // The seek-low or seek-high test at hour h, repeated after each accepted extreme, until
  // the scan goes on to the next hour.
  bool seekTests(int h) {
    for (;;) {
      if (mode_ == Mode::seekLow) {
        if (hourlyHeight(h) > hourlyHeight(h + 1)) return nextHour();
        startRefinement(h - 1);
        if (!refine(ExtremeKind::low)) return false;
      } else {
        if (hourlyHeight(h) < hourlyHeight(h + 1)) return nextHour();
        startRefinement(h - 1);
        if (!refine(ExtremeKind::high)) return false;
      }
    }
  }

  // The first two 6-minute points of a descent or climb from an hour.
  void startRefinement(int hour) {
    point_ = 10 * hour;
    height_ = curve_.directTenth(point_);
    previousHeight_ = height_;
    ++point_;
    height_ = curve_.nextTenth();
  }

  // Steps on in 6-minute points until the curve turns, searches the minutes about the turn
  // and offers the extreme; a rejected one is followed by the next candidate. Returns false
  // when the search has ended.
  bool refine(ExtremeKind kind) {
    const bool low = kind == ExtremeKind::low;
    bool direct = false;  // after a rejection the phases stand at a minute: evaluate directly
    for (;;) {
      if (low ? previousHeight_ > height_ : previousHeight_ < height_) {
        ++point_;
        if (point_ > stepLimit_) return finish(SearchEnd::curveLevel);
        previousHeight_ = height_;
        height_ = direct ? curve_.directTenth(point_) : curve_.nextTenth();
        continue;
      }
      // Turned: about the point before this one, or between the two when they are equal.
      const std::int32_t trigger = point_;
      const std::int32_t firstMinute = previousHeight_ == height_ ? 6 * point_ - 6 : 6 * point_ - 9;
      Extreme extreme = minuteSearch(firstMinute, kind);
      if (offer(extreme, kind)) return list_.count < kMaxEvents || finish(SearchEnd::listFull);
      // Rejected: go on from the point after the trigger.
      point_ = trigger + 1;
      if (point_ > stepLimit_) return finish(SearchEnd::curveLevel);
      previousHeight_ = height_;
      height_ = curve_.directTenth(point_);
      direct = true;
    }
  }

  struct Extreme {
    float time = 0.0f;    // minutes from the epoch
    float height = 0.0f;  // feet
  };

  // The lowest or highest of the 7 minutes from firstMinute; ties keep the earlier minute.
  Extreme minuteSearch(std::int32_t firstMinute, ExtremeKind kind) {
    float best = curve_.directMinute(firstMinute);
    int offset = 0;
    for (int i = 1; i <= 6; ++i) {
      float v = curve_.nextMinute();
      if (kind == ExtremeKind::low ? v < best : v > best) {
        best = v;
        offset = i;
      }
    }
    return Extreme{static_cast<float>(firstMinute + offset), best};
  }

  // Corrects an extreme and stores it when it is later than the last event (or the first).
  bool offer(const Extreme& extreme, ExtremeKind kind) {
    CorrectedExtreme c = correctExtreme(kind, extreme.time, extreme.height, corrections_);
    RawEvent event;
    event.time = c.time;
    event.height = c.height;
    event.timeMissing = c.timeMissing;
    event.heightMissing = c.heightMissing;
    event.kind = kind;
    event.rawTime = extreme.time;
    event.rawHeight = extreme.height;
    const bool stored = list_.count == 0 || c.time > lastTime_;
    progress_.extremeOffered(event, stored);
    if (!stored) return false;
    list_.events[static_cast<std::size_t>(++list_.count)] = event;
    lastTime_ = c.time;
    mode_ = kind == ExtremeKind::low ? Mode::seekHigh : Mode::seekLow;
    return true;
  }

  // The plateau extreme is the first and is always stored.
  bool accept(const Extreme& extreme, ExtremeKind kind) {
    offer(extreme, kind);
    return list_.count < kMaxEvents || finish(SearchEnd::listFull);
  }

  bool nextHour() {
    carry_ = Carry::none;
    progress_.hourScanned(list_.count);
    return true;
  }

  bool finish(SearchEnd end) {
    list_.end = end;
    return false;
  }

  TideCurve& curve_;
  const HourlyHeights& hourly_;    // the heights on the hour
  const int lastHour_;
  const std::int32_t stepLimit_;  // the last 6-minute point a refinement may reach
  const StationCorrections& corrections_;
  SearchProgress& progress_;
  RawEventList& list_;

  Mode mode_ = Mode::start;
  Carry carry_ = Carry::none;
  ExtremeKind plateauKind_ = ExtremeKind::low;
  std::int32_t point_ = 0;          // the 6-minute point of the curve read last (10 per hour)
  float height_ = 0.0f;             // the curve's height at point_
  float previousHeight_ = 0.0f;     // at the point before it
  float lastTime_ = 0.0f;
};

}  // namespace

RawEventList searchExtremes(TideCurve& curve, const HourlyHeights& hourly, int dayCount,
                            const StationCorrections& corrections, SearchProgress& progress) {
  RawEventList list;
  Search(curve, hourly, dayCount, corrections, progress, list).run();
  return list;
}

EventList convertEvents(const RawEventList& raw, HeightUnit unit) {
  EventList out;
  for (int j = 1; j <= raw.count; ++j) {
    const RawEvent& event = raw.events[static_cast<std::size_t>(j)];
    TideEvent& result = out.events[static_cast<std::size_t>(j)];

    // Height: to metres when chosen, then to one decimal (the tenths rounded in 64 bits, so
    // that a value a float holds just below a half rounds down).
    if (event.heightMissing) {
      result.height = static_cast<float>(kNotAvailable);
    } else {
      float height = event.height;
      if (unit == HeightUnit::metres) height = height * kMetresPerFoot;
      result.height = static_cast<float>(roundHalfEven(static_cast<double>(height) * 10.0) / 10.0);
    }

    // Time: minute of the day from the nearest whole minute; before the epoch becomes 1.
    float time = event.time < 0.0f ? 1.0f : event.time;
    auto L = static_cast<std::int32_t>(roundHalfEven(time));
    std::int32_t m = L - static_cast<std::int32_t>(std::floor(L / static_cast<double>(kMinutesPerDay))) * kMinutesPerDay;
    result.hour = static_cast<std::int16_t>(m / 60);
    result.minute = event.timeMissing ? kTimeMissing : static_cast<std::int16_t>(m % 60);
  }
  out.eventCount = static_cast<std::int16_t>(raw.count);
  return out;
}

int progressBarLength(int eventsAccepted, int dayCount) {
  int length = 20 * eventsAccepted / (4 * dayCount + 12);
  return length > 19 ? 19 : length;
}

}  // namespace zorval
