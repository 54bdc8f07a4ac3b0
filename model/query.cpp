// The tide queries on the continuous model.
#include "model/query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "model/civil_date.h"
#include "model/coefficient.h"
#include "model/subordinate.h"
#include "model/tide_sum.h"

namespace zorval::model {

const char* kindName(TideEventKind kind) {
  switch (kind) {
    case TideEventKind::high: return "high";
    case TideEventKind::low: return "low";
    case TideEventKind::rising: return "rising";
    case TideEventKind::falling: return "falling";
  }
  return "";
}

namespace {


std::string datumNames(const StationFile& s) {
  std::string names;
  for (const auto& [name, height] : s.datums) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names.empty() ? "none" : names;
}

// The harmonics whose sum is the height above `datum` in metres: for a reference its own; for
// a subordinate its reference's above the reference's chart datum (the offsets apply there).
struct SumSource {
  const StationFile* harmonicsOf = nullptr;
  Harmonics harmonics;
  double toDatumMetres = 0.0;  // added to a height above the harmonics' datum to refer it to `datum`
};

std::optional<SumSource> source(const TideStation& t, const std::string& datum, TideQueryError& error) {
  SumSource src;
  const StationFile& s = t.station;
  if (s.offsets) {
    if (!t.reference) {
      error.message = s.name + " is a subordinate station and its reference " + s.offsets->reference + " is not at hand";
      return std::nullopt;
    }
    const StationFile& r = *t.reference;
    const std::optional<double> msl = meanSeaLevelAbove(r, r.chartDatum);
    if (!msl) {
      error.message = "the reference " + r.name + " gives no mean sea level above its chart datum";
      return std::nullopt;
    }
    src.harmonicsOf = &r;
    src.harmonics = r.harmonics;
    src.harmonics.meanLevel = *msl;
    // The subordinate's heights come out above its chart datum; then to the datum asked for.
    const std::optional<double> cd = datumHeight(s, s.chartDatum);
    const std::optional<double> to = datumHeight(s, datum);
    if (datum != s.chartDatum && (!cd || !to)) {
      error.message = "no datum " + datum + " at " + s.name + "; it gives " + datumNames(s);
      return std::nullopt;
    }
    src.toDatumMetres = datum == s.chartDatum ? 0.0 : *cd - *to;
    return src;
  }
  const std::optional<double> msl = meanSeaLevelAbove(s, datum);
  if (!msl) {
    error.message = datumHeight(s, "MSL") ? "no datum " + datum + " at " + s.name + "; it gives " + datumNames(s)
                                          : s.name + " gives no mean sea level, so no datum can be used";
    return std::nullopt;
  }
  src.harmonicsOf = &s;
  src.harmonics = s.harmonics;
  src.harmonics.meanLevel = *msl;
  return src;
}

void numberEvents(const std::string& id, std::vector<TideEvent>& events) {
  // Ordinals within each UTC day and kind, counted from the day's start whatever the range.
  for (std::size_t k = 0; k < events.size(); ++k) {
    const std::int64_t day = dayOf(events[k].time);
    int ordinal = 1;
    for (std::size_t j = k; j-- > 0;) {
      if (dayOf(events[j].time) != day) break;
      if (events[j].kind == events[k].kind) ++ordinal;
    }
    events[k].uid = eventUid(id, events[k].kind, events[k].time, ordinal);
  }
}

// The extremes in [from, to) above the datum, in metres, with the extremes needed so that the
// day's ordinals are counted from 0 h UTC of the first day.
std::vector<Extreme> extremesIn(const TideStation& t, const SumSource& src, double from, double to) {
  std::vector<Extreme> found = t.station.offsets ? subordinateExtremes(src.harmonics, *t.station.offsets, from, to)
                                                 : findExtremes(src.harmonics, from, to);
  for (Extreme& e : found) e.height += src.toDatumMetres;
  return found;
}

// The refusal of a prediction whose heights are not finite numbers.
std::string notFinite(const StationFile& s) {
  return "the heights at " + s.name + " are not finite numbers: its amplitudes, datums or offsets are too large";
}

}  // namespace

void useNodal(TideStation& station, NodalConvention nodal) {
  station.station.harmonics.nodal = nodal;
  if (station.reference) station.reference->harmonics.nodal = nodal;
}

bool stationUsesFeet(const StationFile& station) {
  return station.id.rfind("noaa/", 0) == 0 || station.sourceName.find("NOAA") != std::string::npos ||
         station.sourceName.find("National Oceanic") != std::string::npos;
}

std::optional<TideFrame> tideFrame(const TideStation& t, const std::string& datumAsked, Units units,
                                   TideQueryError& error) {
  const StationFile& s = t.station;
  TideFrame frame;
  frame.datum = datumAsked.empty() ? s.chartDatum : datumAsked;
  // A station that names a chart datum but gives no height of it (Fort Wadsworth names STND
  // and gives no datum at all) is predicted about mean sea level unless a datum is asked for.
  if (frame.datum.empty() || (datumAsked.empty() && !s.offsets && !datumHeight(s, frame.datum))) frame.datum = "MSL";
  frame.feet = units == Units::feet || (units == Units::stationDefault && stationUsesFeet(s));
  const std::optional<double> msl = datumHeight(s, "MSL");
  const std::optional<double> base = datumHeight(s, frame.datum);
  if (!msl || !base) {
    if (frame.datum == "MSL" && !msl && !s.offsets) {
      // A station without datums: heights about mean sea level, as its constants give them.
      frame.datumBelowMsl = 0.0;
      return frame;
    }
    error.message = "no datum " + frame.datum + " at " + s.name + "; it gives " + datumNames(s);
    return std::nullopt;
  }
  frame.datumBelowMsl = (*msl - *base) / (frame.feet ? kMetresPerFoot : 1.0);
  return frame;
}

std::optional<TidePrediction> predictTides(const TideStation& t, const TideRequest& request, TideQueryError& error) {
  std::optional<TideFrame> frame = tideFrame(t, request.datum, request.units, error);
  if (!frame) return std::nullopt;
  std::optional<SumSource> src;
  if (datumHeight(t.station, "MSL") || t.station.offsets) {
    src = source(t, frame->datum, error);
    if (!src) return std::nullopt;
  } else {
    src = SumSource{&t.station, t.station.harmonics, 0.0};  // about mean sea level
  }
  const double unit = frame->feet ? kMetresPerFoot : 1.0;
  TidePrediction out;
  out.frame = *frame;
  out.frame.nodal = src->harmonics.nodal;
  // From 0 h UTC of the first day, so that each day's ordinals do not depend on the range.
  const double dayStart = static_cast<double>(dayOf(request.from)) * kSecondsPerDay;
  for (const Extreme& e : request.extremes ? extremesIn(t, *src, dayStart, request.to) : std::vector<Extreme>{}) {
    out.extremes.push_back({e.time, e.high ? TideEventKind::high : TideEventKind::low, e.height / unit, {}, std::nullopt});
  }
  if (request.uids) numberEvents(t.station.id, out.extremes);
  std::erase_if(out.extremes, [&](const TideEvent& e) { return e.time < request.from; });
  if (t.coefficientReference) {
    const std::optional<double> lag = hoursAfterBrest(t.station.harmonics, t.coefficientReference->harmonics);
    std::vector<double> highs;
    for (const TideEvent& e : out.extremes) {
      if (e.kind == TideEventKind::high) highs.push_back(e.time);
    }
    const std::vector<std::optional<int>> coefficients = coefficientsOf(highs, lag.value_or(0.0), *t.coefficientReference);
    std::size_t k = 0;
    for (TideEvent& e : out.extremes) {
      if (e.kind == TideEventKind::high && lag) e.coefficient = coefficients[k];
      if (e.kind == TideEventKind::high) ++k;
    }
  }

  if (request.level) {
    if (t.station.offsets) {
      error.message = t.station.name + " is a subordinate station: its heights are known only at high and low water, "
                                       "so the times it crosses a level are not";
      return std::nullopt;
    }
    Harmonics h = src->harmonics;
    h.meanLevel += src->toDatumMetres;
    for (const Crossing& c : findCrossings(h, *request.level * unit, dayStart, request.to)) {
      out.crossings.push_back({c.time, c.rising ? TideEventKind::rising : TideEventKind::falling, *request.level, {}, std::nullopt});
    }
    if (request.uids) numberEvents(t.station.id, out.crossings);
    std::erase_if(out.crossings, [&](const TideEvent& e) { return e.time < request.from; });
  }
  if (request.stepMinutes) {
    if (t.station.offsets) {
      error.message = t.station.name + " is a subordinate station: its heights are known only at high and low water";
      return std::nullopt;
    }
    Harmonics h = src->harmonics;
    h.meanLevel += src->toDatumMetres;
    const double step = *request.stepMinutes * 60.0;
    const std::vector<double> heights = heightsAtSteps(h, request.from, request.to, step);
    out.steps.reserve(heights.size());
    for (std::size_t k = 0; k < heights.size(); ++k) {
      out.steps.emplace_back(request.from + static_cast<double>(k) * step, heights[k] / unit);
    }
  }
  // The station files' bounds keep each sum finite; a subordinate's ratios apply to its
  // reference's heights, which only the result shows.
  const auto infinite = [](const TideEvent& e) { return !std::isfinite(e.height); };
  if (std::any_of(out.extremes.begin(), out.extremes.end(), infinite) ||
      std::any_of(out.steps.begin(), out.steps.end(), [](const auto& s) { return !std::isfinite(s.second); })) {
    error.message = notFinite(t.station);
    return std::nullopt;
  }
  return out;
}

std::optional<TideNow> tideAt(const TideStation& t, double time, const std::string& datum, Units units,
                              TideQueryError& error) {
  TideRequest request;
  request.from = time - 2 * kSecondsPerDay;
  request.to = time + 2 * kSecondsPerDay;
  request.datum = datum;
  request.units = units;
  std::optional<TidePrediction> around = predictTides(t, request, error);
  if (!around) return std::nullopt;
  TideNow now;
  now.frame = around->frame;
  now.time = time;
  const double unit = now.frame.feet ? kMetresPerFoot : 1.0;
  if (t.station.offsets) {
    error.message = t.station.name + " is a subordinate station: its height is known only at high and low water";
    return std::nullopt;
  }
  std::optional<SumSource> src;
  if (datumHeight(t.station, "MSL")) {
    src = source(t, now.frame.datum, error);
    if (!src) return std::nullopt;
  } else {
    src = SumSource{&t.station, t.station.harmonics, 0.0};
  }
  const Level l = levelAt(src->harmonics, time);
  now.height = (l.height + src->toDatumMetres) / unit;
  now.ratePerHour = l.rate / unit;
  if (!std::isfinite(now.height) || !std::isfinite(now.ratePerHour)) {
    error.message = notFinite(t.station);
    return std::nullopt;
  }
  for (const TideEvent& e : around->extremes) {
    std::optional<TideEvent>& slot = e.time <= time ? (e.kind == TideEventKind::high ? now.previousHigh : now.previousLow)
                                                    : (e.kind == TideEventKind::high ? now.nextHigh : now.nextLow);
    if (e.time <= time || !slot) slot = e;
  }
  return now;
}

std::optional<TideFrame> tideHeights(const TideStation& t, const double* times, std::size_t count,
                                     std::optional<double> stepSeconds, const std::string& datum, Units units,
                                     double* heights, TideQueryError& error) {
  if (t.station.offsets) {
    error.message = t.station.name + " is a subordinate station: its height is known only at high and low water";
    return std::nullopt;
  }
  std::optional<TideFrame> frame = tideFrame(t, datum, units, error);
  if (!frame) return std::nullopt;
  std::optional<SumSource> src;
  if (datumHeight(t.station, "MSL")) {
    src = source(t, frame->datum, error);
    if (!src) return std::nullopt;
  } else {
    src = SumSource{&t.station, t.station.harmonics, 0.0};
  }
  Harmonics h = src->harmonics;
  h.meanLevel += src->toDatumMetres;
  const double unit = frame->feet ? kMetresPerFoot : 1.0;
  std::vector<double> steps;
  if (stepSeconds && count > 0) {
    steps = heightsAtSteps(h, times[0], times[0] + (static_cast<double>(count) - 0.5) * *stepSeconds, *stepSeconds);
  }
  if (steps.size() == count && count > 0) {
    std::copy(steps.begin(), steps.end(), heights);
  } else {
    heightsAt(h, times, count, heights);
  }
  for (std::size_t j = 0; j < count; ++j) {
    heights[j] /= unit;
    if (!std::isfinite(heights[j])) {
      error.message = notFinite(t.station);
      return std::nullopt;
    }
  }
  return frame;
}

std::string eventUid(const std::string& stationId, TideEventKind kind, double time, int ordinal) {
  int year = 0, month = 0, day = 0;
  civilFromDays(dayOf(time), year, month, day);
  // "-high-20270101-1" after the id (written digit by digit: a year of events has 1,400).
  std::string id = stationId;
  std::replace(id.begin(), id.end(), '/', '-');
  char text[64];
  char* at = text;
  *at++ = '-';
  for (const char* k = kindName(kind); *k != '\0'; ++k) *at++ = *k;
  *at++ = '-';
  const int digits[] = {year / 1000 % 10, year / 100 % 10, year / 10 % 10, year % 10, month / 10, month % 10, day / 10, day % 10};
  for (int d : digits) *at++ = static_cast<char>('0' + d);
  *at++ = '-';
  at = std::to_chars(at, text + sizeof text, ordinal).ptr;
  return id.append(text, static_cast<std::size_t>(at - text));
}

}  // namespace zorval::model
