// Tidal currents.
#include "model/currents.h"

#include <algorithm>
#include <cmath>

#include "model/astronomy.h"
#include "model/events.h"

namespace zorval::model {
namespace {

// The velocity of a sum's value: the value itself, or for a hydraulic station its signed root.
double velocityOf(double sum, bool hydraulic) {
  if (!hydraulic) return sum;
  return std::copysign(std::sqrt(std::fabs(sum)), sum);
}

// The kind of an extreme of the velocity: a maximum where the water runs the extreme's way, a
// minimum where it only slows.
CurrentEventKind extremeKind(const Extreme& e, double velocity) {
  if (e.high) return velocity > 0.0 ? CurrentEventKind::maxFlood : CurrentEventKind::minEbb;
  return velocity < 0.0 ? CurrentEventKind::maxEbb : CurrentEventKind::minFlood;
}

// The time offset and speed ratio NOAA's method gives an event of a kind.
struct Adjustment {
  double minutes = 0.0;
  double ratio = 1.0;
};
Adjustment adjustmentOf(CurrentEventKind kind, const CurrentOffsets& o) {
  switch (kind) {
    case CurrentEventKind::slackBeforeFlood: return {o.slackBeforeFloodMinutes, 1.0};
    case CurrentEventKind::slackBeforeEbb: return {o.slackBeforeEbbMinutes, 1.0};
    case CurrentEventKind::maxFlood: return {o.floodMinutes, o.floodSpeedRatio};
    case CurrentEventKind::maxEbb: return {o.ebbMinutes, o.ebbSpeedRatio};
    // A least speed stands where the other way's greatest would; its speed is its own way's.
    case CurrentEventKind::minFlood: return {o.ebbMinutes, o.floodSpeedRatio};
    case CurrentEventKind::minEbb: return {o.floodMinutes, o.ebbSpeedRatio};
  }
  return {};
}

bool earlier(const CurrentEvent& a, const CurrentEvent& b) { return a.time < b.time; }

}  // namespace

SetDirections setDirections(const CurrentFields& current) {
  SetDirections d{current.floodDirection, current.ebbDirection};
  if (d.flood && !d.ebb) d.ebb = reduceDegrees(*d.flood + 180.0);
  if (d.ebb && !d.flood) d.flood = reduceDegrees(*d.ebb + 180.0);
  return d;
}

CurrentModelRead currentModel(const StationFile& station) {
  CurrentModelRead read;
  const std::string who = station.name + (station.id.empty() ? "" : " (" + station.id + ")");
  if (station.kind != "current" || !station.current) {
    read.error = who + " is a tide station, not a current station";
  } else if (station.current->offsets) {
    read.error = who + " is a current subordinate: it is predicted from " + station.current->offsets->reference;
  } else if (station.harmonics.terms.empty()) {
    read.error = who + " has no harmonic constants";
  } else {
    CurrentModel m;
    m.harmonics = station.harmonics;
    m.harmonics.meanLevel = station.current->meanFlow;
    m.hydraulic = station.current->hydraulic;
    m.directions = setDirections(*station.current);
    read.model = std::move(m);
  }
  return read;
}

double currentVelocity(const CurrentModel& model, double unixSeconds) {
  return velocityOf(levelAt(model.harmonics, unixSeconds).height, model.hydraulic);
}

void currentVelocitiesAt(const CurrentModel& model, const double* times, std::size_t count, double* velocities) {
  heightsAt(model.harmonics, times, count, velocities);
  for (std::size_t j = 0; j < count; ++j) velocities[j] = velocityOf(velocities[j], model.hydraulic);
}

std::vector<double> currentVelocitiesAtSteps(const CurrentModel& model, double from, double to, double stepSeconds) {
  std::vector<double> v = heightsAtSteps(model.harmonics, from, to, stepSeconds);
  if (model.hydraulic) {
    for (double& x : v) x = velocityOf(x, true);
  }
  return v;
}

std::optional<double> setDirection(const SetDirections& directions, double velocity) {
  if (velocity > 0.0) return directions.flood;
  if (velocity < 0.0) return directions.ebb;
  return std::nullopt;
}

std::vector<CurrentEvent> findCurrentEvents(const CurrentModel& model, double from, double to) {
  std::vector<CurrentEvent> events;
  // The extremes of the sum are the velocity's (the hydraulic root is monotonic), its zeros the slacks.
  const Events found = findEvents(model.harmonics, from, to, 0.0);
  for (const Extreme& e : found.extremes) {
    const double v = velocityOf(e.height, model.hydraulic);
    events.push_back({e.time, extremeKind(e, v), v, setDirection(model.directions, v)});
  }
  const std::size_t extremes = events.size();
  for (const Crossing& c : found.crossings) {
    events.push_back({c.time, c.rising ? CurrentEventKind::slackBeforeFlood : CurrentEventKind::slackBeforeEbb,
                      0.0, std::nullopt});
  }
  // Both lists are in time order: merge them.
  std::inplace_merge(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(extremes), events.end(), earlier);
  return events;
}

CurrentEvent subordinateCurrentEvent(const CurrentEvent& reference, const CurrentOffsets& offsets,
                                     const SetDirections& directions) {
  const Adjustment a = adjustmentOf(reference.kind, offsets);
  CurrentEvent e = reference;
  e.time = reference.time + a.minutes * 60.0;
  e.velocity = reference.velocity * a.ratio;
  e.direction = setDirection(directions, reference.velocity);
  return e;
}

std::vector<CurrentEvent> subordinateCurrentEvents(const CurrentModel& reference, const CurrentOffsets& offsets,
                                                   const SetDirections& directions, double from, double to) {
  const double shifts[] = {offsets.slackBeforeFloodMinutes, offsets.slackBeforeEbbMinutes, offsets.floodMinutes,
                           offsets.ebbMinutes};
  const double earliest = *std::min_element(std::begin(shifts), std::end(shifts)) * 60.0;
  const double latest = *std::max_element(std::begin(shifts), std::end(shifts)) * 60.0;
  std::vector<CurrentEvent> out;
  for (const CurrentEvent& r : findCurrentEvents(reference, from - latest, to - earliest)) {
    const CurrentEvent e = subordinateCurrentEvent(r, offsets, directions);
    if (adjustmentOf(r.kind, offsets).ratio == 0.0) continue;  // NOAA gives this current no speed here
    if (e.time >= from && e.time < to) out.push_back(e);
  }
  // Unequal offsets can change the order of neighbouring events.
  std::stable_sort(out.begin(), out.end(), earlier);
  return out;
}

std::string_view currentEventName(CurrentEventKind kind) {
  switch (kind) {
    case CurrentEventKind::slackBeforeFlood: return "slack before flood";
    case CurrentEventKind::maxFlood: return "max flood";
    case CurrentEventKind::slackBeforeEbb: return "slack before ebb";
    case CurrentEventKind::maxEbb: return "max ebb";
    case CurrentEventKind::minFlood: return "min flood";
    case CurrentEventKind::minEbb: return "min ebb";
  }
  return "?";
}

}  // namespace zorval::model
