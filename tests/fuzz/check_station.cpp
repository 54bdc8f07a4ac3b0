// The JSON station reader of the continuous model (data/stations/*.json, a user's --harmonics
// file): any bytes give a station or one error naming the file; a station read holds only values
// the model can predict from, and one day of its extremes or current events comes back in order.
#include <cmath>
#include <string>
#include <vector>

#include "model/currents.h"
#include "model/events.h"
#include "model/station_file.h"
#include "model/subordinate.h"
#include "tests/fuzz/checks.h"

namespace zorval::fuzz {
namespace {

using namespace zorval::model;

constexpr const char* kFile = "fuzzed.json";
constexpr double kFrom = 1780272000.0;  // 2026-06-01 0 h UTC
constexpr double kTo = kFrom + kSecondsPerDay;

// A reference for the offsets of a subordinate (its own reference is another file): M2 and K1.
Harmonics someReference(double meanLevel) {
  Harmonics h;
  h.terms.push_back({*findConstituent("M2"), 1.2, 40.0});
  h.terms.push_back({*findConstituent("K1"), 0.4, 210.0});
  h.meanLevel = meanLevel;
  return h;
}

template <typename Event>
void requireInDayInOrder(const std::vector<Event>& events, const char* what) {
  for (std::size_t k = 0; k < events.size(); ++k) {
    ZORVAL_REQUIRE(events[k].time >= kFrom && events[k].time < kTo, std::string(what) + " outside the day asked for");
    ZORVAL_REQUIRE(k == 0 || events[k - 1].time <= events[k].time, std::string(what) + " out of time order");
  }
}

bool isDirection(const std::optional<double>& degrees) {
  return !degrees || (std::isfinite(*degrees) && *degrees >= 0.0 && *degrees <= 360.0);
}

}  // namespace

void checkStationFile(std::string_view data) {
  const StationRead read = parseStation(data, kFile);
  if (!read.station) {
    ZORVAL_REQUIRE(read.error.starts_with(std::string(kFile) + ": "), "the refusal does not name the file");
    ZORVAL_REQUIRE(read.error.size() > std::string(kFile).size() + 2, "the refusal says nothing");
    ZORVAL_REQUIRE(read.error.find('\n') == std::string::npos, "the refusal is more than one line");
    return;
  }
  ZORVAL_REQUIRE(read.error.empty(), "a station read with an error");
  const StationFile& s = *read.station;
  ZORVAL_REQUIRE(std::isfinite(s.latitude) && std::abs(s.latitude) <= 90.0, "a latitude beyond the poles is read");
  ZORVAL_REQUIRE(std::isfinite(s.longitude) && std::abs(s.longitude) <= 180.0, "a longitude beyond 180 degrees is read");
  for (const HarmonicTerm& t : s.harmonics.terms) {
    ZORVAL_REQUIRE(t.constituent >= 0 && t.constituent < constituentCount(), "an unknown constituent is read");
    ZORVAL_REQUIRE(std::isfinite(t.amplitude) && t.amplitude > 0.0, "an amplitude that is no amplitude is read");
    ZORVAL_REQUIRE(std::isfinite(t.phaseDegrees), "a phase that is not finite is read");
  }
  for (const auto& [name, height] : s.datums) ZORVAL_REQUIRE(std::isfinite(height), "a datum that is not finite is read");
  if (s.offsets) {
    const SubordinateOffsets& o = *s.offsets;
    ZORVAL_REQUIRE(std::isfinite(o.highMinutes) && std::isfinite(o.lowMinutes) && std::isfinite(o.highHeight) &&
                       std::isfinite(o.lowHeight),
                   "an offset that is not finite is read");
  }
  if (s.kind == "current") ZORVAL_REQUIRE(s.current.has_value(), "a current station without its current fields");

  // One day of it, as the model predicts a station of its kind.
  if (s.current) {
    const CurrentFields& c = *s.current;
    ZORVAL_REQUIRE(isDirection(c.floodDirection) && isDirection(c.ebbDirection), "a direction outside 0-360 is read");
    ZORVAL_REQUIRE(std::isfinite(c.meanFlow), "a mean flow that is not finite is read");
    const SetDirections directions = setDirections(c);
    ZORVAL_REQUIRE(isDirection(directions.flood) && isDirection(directions.ebb), "a set direction outside 0-360");
    if (c.offsets) {
      const CurrentOffsets& o = *c.offsets;
      ZORVAL_REQUIRE(o.floodSpeedRatio >= 0.0 && o.ebbSpeedRatio >= 0.0 && std::isfinite(o.floodSpeedRatio) &&
                         std::isfinite(o.ebbSpeedRatio),
                     "a speed ratio that is negative or not finite is read");
      CurrentModel reference;
      reference.harmonics = someReference(0.1);
      reference.directions = directions;
      const auto events = subordinateCurrentEvents(reference, o, directions, kFrom, kTo);
      requireInDayInOrder(events, "a subordinate current event");
    }
    const CurrentModelRead model = currentModel(s);
    ZORVAL_REQUIRE(model.model.has_value() != !model.error.empty(), "a current model and an error, or neither");
    if (model.model) {
      const auto events = findCurrentEvents(*model.model, kFrom, kTo);
      requireInDayInOrder(events, "a current event");
      for (const CurrentEvent& e : events) ZORVAL_REQUIRE(isDirection(e.direction), "an event sets outside 0-360");
    }
  } else {
    Harmonics own = s.harmonics;
    own.meanLevel = meanSeaLevelAbove(s, s.chartDatum).value_or(0.0);
    requireInDayInOrder(findExtremes(own, kFrom, kTo), "an extreme");
    if (s.offsets) requireInDayInOrder(subordinateExtremes(someReference(1.5), *s.offsets, kFrom, kTo), "a subordinate extreme");
  }
}

}  // namespace zorval::fuzz
