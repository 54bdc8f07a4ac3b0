// zorval._zorval: the calls of zorval-tides for Python. Stations from the catalogue or a user's
// own constants, their highs and lows, heights at any instants, the water at an instant, the
// windows below and above a level, the sky; each answer as plain Python values and numpy arrays,
// which zorval/__init__.py turns into pandas. Times here are seconds since 1970 UTC (heights
// take nanoseconds, as numpy's datetime64[ns] holds them).
//
// Errors: a request zorval-tides refuses raises ValueError with its message; a station no name
// or id finds, LookupError; a catalogue that cannot be read, OSError.
//
// The catalogue is opened once per process and used with the interpreter's lock held; heights
// and predictions run without it, on the station's own copy of its constants.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "analysis/harmonic_analysis.h"
#include "analysis/station_output.h"
#include "catalogue/catalogue.h"
#include "forecast/current_query.h"
#include "forecast/dates.h"
#include "forecast/formats/time_text.h"
#include "forecast/model_tides.h"
#include "forecast/predict_query.h"
#include "forecast/range.h"
#include "forecast/request.h"
#include "forecast/search_query.h"
#include "forecast/sky_events.h"
#include "model/currents.h"
#include "model/query.h"
#include "model/station_file.h"
#include "model/tide_sum.h"
#include "sky/sky.h"

namespace py = pybind11;

namespace {

using zorval::tides::Failure;
namespace model = zorval::model;
namespace tides = zorval::tides;

// A station no name or id finds (LookupError), and a file that cannot be read (OSError).
struct NotFound : Failure {
  using Failure::Failure;
};
struct Unreadable : Failure {
  using Failure::Failure;
};

// How many of an ambiguous name's stations the message lists, as zorval-tides does.
constexpr std::size_t kListedMatches = 20;

// The catalogue of the process, opened when first needed from the folder the Python layer names.
struct SharedCatalogue {
  std::optional<tides::Catalogue> catalogue;
  std::filesystem::path dir;
};
SharedCatalogue& shared() {
  static SharedCatalogue s;
  return s;
}

tides::Catalogue& catalogueIn(const std::string& dir) {
  SharedCatalogue& s = shared();
  if (!s.catalogue || s.dir != dir) {
    s.catalogue.reset();
    try {
      s.catalogue.emplace(tides::findCatalogue(dir));
    } catch (const Failure& f) {
      throw Unreadable(f.what());
    }
    s.dir = dir;
  }
  return *s.catalogue;
}

// One station as Python holds it: a tide station ready for the model or a current station,
// and what its catalogue row says.
struct Station {
  std::optional<tides::ModelStation> tide;
  std::optional<tides::CurrentSource> current;
  std::optional<tides::Station> row;  // the catalogue's; none for a user's own constants

  const model::StationFile& file() const { return tide ? tide->tide.station : current->station; }
  tides::ModelStation shown() const { return tide ? *tide : tides::shownStation(*current); }
  const std::string& name() const { return tide ? tide->name : current->station.name; }
};

// The keywords of a call as zorval-tides' request checker reads them (its "from" and "to" are
// the module's start and end): refusals name them as the call does ("units must be ft or m").
class Keywords : public tides::RequestValues {
 public:
  Keywords& add(const char* name, const std::optional<std::string>& value) {
    if (value) pairs_.emplace_back(name, *value);
    return *this;
  }
  const std::string* find(std::string_view name) override {
    for (const auto& [key, value] : pairs_) {
      if (key == name) return &value;
    }
    return nullptr;
  }
  std::string shown(std::string_view name) const override {
    return name == "from" ? "start" : name == "to" ? "end" : std::string(name);
  }
  std::string shown(std::string_view name, std::string_view value) const override {
    return shown(name) + "=" + std::string(value);
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// The longest range, as zorval-tides takes it.
constexpr tides::RangeLimits kLimits{7, tides::kMaxRangeDays};

// The station with the node factors' convention asked for (year or continuous) in place of its
// source's own, as zorval-tides' --nodal.
Station withNodal(const Station& given, Keywords& in) {
  Station s = given;
  const std::optional<model::NodalConvention> convention = tides::nodalOf(in);
  if (!convention) return s;
  if (s.tide) model::useNodal(s.tide->tide, *convention);
  if (s.current) s.current->reference.harmonics.nodal = *convention;
  return s;
}

// A range's start or end given as an instant to the nanosecond: the checker reads its text to the
// second, and the range is then taken from the instant itself.
void exactRange(double& from, double& to, std::optional<double> exactFrom, std::optional<double> exactTo) {
  if (exactFrom) from = *exactFrom;
  if (exactTo) to = *exactTo;
  if (!(to > from)) throw Failure("end is not after start");
}

// The message of an ambiguous name: zorval-tides' line, then the stations it could mean.
std::string ambiguousText(const tides::AmbiguousStation& ambiguous) {
  std::string out = ambiguous.what();
  const std::vector<tides::Station>& stations = ambiguous.candidates;
  for (std::size_t i = 0; i < stations.size() && i < kListedMatches; ++i) {
    out += "\n  " + stations[i].name + "  (" + tides::typeName(stations[i].type) + ")  id " + stations[i].sourceId;
  }
  if (stations.size() > kListedMatches) out += "\n  ... and " + std::to_string(stations.size() - kListedMatches) + " more";
  return out;
}

// A catalogue row made ready to predict, tide or current, as zorval-tides loads it.
Station loaded(tides::Catalogue& catalogue, const tides::Station& row) {
  Station s;
  s.row = row;
  if (tides::kindOf(row) == "current") {
    if (row.file.empty()) throw Failure(row.name + " has no model file in the catalogue");
    std::optional<tides::CurrentSource> source = tides::currentSourceOfFile(catalogue.stationFilePath(row), catalogue.dir(), row.sourceId);
    if (!source) throw Failure(row.name + ": its model file holds a tide station");
    s.current = std::move(source);
  } else {
    s.tide = tides::loadModelStation(catalogue, row);
  }
  return s;
}

// zorval.station(text): a source id ("noaa/9447130") or a name, of a kind when given.
Station stationNamed(const std::string& text, const std::string& kind, const std::string& dir) {
  tides::Catalogue& catalogue = catalogueIn(dir);
  const tides::Station* row = nullptr;
  try {
    if (text.find('/') != std::string::npos) {
      row = catalogue.byId(text);
    } else {
      std::vector<const tides::Station*> ambiguous;
      try {
        row = catalogue.resolve(text, ambiguous, kind);
      } catch (const Failure& f) {
        if (ambiguous.empty()) throw;
        throw tides::AmbiguousStation(f.what(), ambiguous);
      }
    }
  } catch (const tides::AmbiguousStation& a) {
    throw NotFound(ambiguousText(a));
  } catch (const Failure& f) {
    throw NotFound(f.what());
  }
  if (!kind.empty() && tides::kindOf(*row) != kind) throw NotFound(row->name + " is a " + tides::kindOf(*row) + " station");
  return loaded(catalogue, *row);
}

// zorval.Station.from_json: a station object in the tide database's shape; a current
// subordinate's reference comes from the catalogue.
Station stationOfJson(const std::string& json, const std::string& name, const std::string& dir) {
  model::StationRead read = model::parseStation(json, name);
  if (!read.station) throw Failure(read.error);
  Station s;
  if (read.station->kind == "current") {
    std::filesystem::path catalogueDir;
    if (read.station->current && read.station->current->offsets) catalogueDir = catalogueIn(dir).dir();
    s.current = tides::currentSource(*read.station, catalogueDir);
    return s;
  }
  if (read.station->offsets) throw Failure(name + ": a subordinate station; from_json takes a station with its own constants");
  if (read.station->harmonics.terms.empty()) throw Failure(name + ": no constituent with an amplitude");
  tides::ModelStation m;
  m.name = read.station->name;
  m.id = read.station->id.empty() ? "harmonics" : read.station->id;
  m.zone = read.station->timezone;
  m.latitude = read.station->latitude;
  m.longitude = read.station->longitude;
  m.tide.station = std::move(*read.station);
  s.tide = std::move(m);
  return s;
}

// The station's record: what the catalogue and its file say of it.
py::dict recordOf(const Station& s) {
  const model::StationFile& f = s.file();
  py::dict r;
  r["name"] = s.name();
  r["id"] = s.row ? s.row->sourceId : (f.id.empty() ? std::string("harmonics") : f.id);
  r["kind"] = s.current ? "current" : "tide";
  r["type"] = s.row ? std::string(tides::typeName(s.row->type)) : (f.type.empty() ? std::string("reference") : f.type);
  r["latitude"] = s.shown().latitude;
  r["longitude"] = s.shown().longitude;
  r["zone"] = s.shown().zone;
  r["region"] = s.row && !s.row->region.empty() ? s.row->region : f.region;
  r["country"] = s.row && !s.row->country.empty() ? s.row->country : f.countryCode;
  r["source"] = f.sourceName;
  r["licence"] = s.row && !s.row->licence.empty() ? py::object(py::str(s.row->licence)) : py::object(py::none());
  r["chart_datum"] = f.chartDatum.empty() ? py::object(py::none()) : py::object(py::str(f.chartDatum));
  py::dict datums;
  for (const auto& [name, metres] : f.datums) datums[py::str(name)] = metres;
  r["datums"] = datums;
  std::string reference;
  if (f.offsets) reference = f.offsets->reference;
  if (f.current && f.current->offsets) reference = f.current->offsets->reference;
  r["reference"] = reference.empty() ? py::object(py::none()) : py::object(py::str(reference));
  if (s.current) {
    const model::SetDirections& d = s.current->directions;
    r["flood_direction"] = d.flood ? py::object(py::float_(*d.flood)) : py::object(py::none());
    r["ebb_direction"] = d.ebb ? py::object(py::float_(*d.ebb)) : py::object(py::none());
  }
  return r;
}

// 0 h of a date "YYYY-MM-DD" in the station's standard time, as zorval-tides takes --from.
double dayStart(const Station& s, const std::string& date, const std::string& option) {
  return tides::parseInstant(date, option, s.shown(), tides::ModelTime::station);
}

// The offset (minutes east of UTC) of the station's standard time at an instant.
int standardOffset(const Station& s, double instant) {
  return tides::shownOffsets(s.shown(), tides::ModelTime::station, {instant}).front();
}

py::array_t<double> array(const std::vector<double>& values) {
  py::array_t<double> a(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), a.mutable_data());
  return a;
}

const char* tideKindName(model::TideEventKind kind) {
  switch (kind) {
    case model::TideEventKind::high: return "high";
    case model::TideEventKind::low: return "low";
    case model::TideEventKind::rising: return "rising";
    case model::TideEventKind::falling: return "falling";
  }
  return "";
}

py::dict frameOf(const model::TideFrame& frame) {
  py::dict d;
  d["datum"] = frame.datum;
  d["units"] = frame.feet ? "ft" : "m";
  d["datum_below_msl"] = frame.datumBelowMsl;
  d["nodal"] = model::nodalName(frame.nodal);
  return d;
}

// The tide events of [from, to) as zorval-tides' predict keeps them: by their shown minute.
model::TidePrediction tideEvents(const Station& s, const tides::TideRequest& asked) {
  const double from = asked.from, to = asked.to;
  model::TideRequest request;
  request.from = from - 30.0;
  request.to = to + 30.0;
  request.datum = asked.datum;
  request.units = asked.units;
  request.level = asked.level;
  request.uids = false;
  model::TideQueryError error;
  std::optional<model::TidePrediction> p;
  {
    py::gil_scoped_release unlocked;
    p = model::predictTides(s.tide->tide, request, error);
  }
  if (!p) throw Failure(error.message);
  const auto outside = [&](const model::TideEvent& e) {
    const double shown = static_cast<double>(tides::roundedMinutes(e.time)) * 60.0;
    return !(shown >= from && shown < to);
  };
  std::erase_if(p->extremes, outside);
  std::erase_if(p->crossings, outside);
  return *std::move(p);
}

py::dict tideColumns(const std::vector<model::TideEvent>& events) {
  std::vector<double> times, heights;
  py::list kinds;
  for (const model::TideEvent& e : events) {
    times.push_back(e.time);
    heights.push_back(e.height);
    kinds.append(tideKindName(e.kind));
  }
  py::dict d;
  d["time"] = array(times);
  d["type"] = kinds;
  d["height"] = array(heights);
  return d;
}

// The highs and lows (a current: slacks, maxima and minima) of [start, end), the range given as
// zorval-tides' --from and --to take it.
py::dict extremes(const Station& given, const std::string& start, const std::string& end, std::optional<double> exactStart,
                  std::optional<double> exactEnd, const std::optional<std::string>& datum,
                  const std::optional<std::string>& units, const std::optional<std::string>& nodal) {
  Keywords in;
  in.add("from", start).add("to", end).add("datum", datum).add("units", units).add("nodal", nodal);
  const Station s = withNodal(given, in);
  if (s.tide) {
    tides::TideRequest request = tides::tideRequest(in, *s.tide, 0, kLimits);
    exactRange(request.from, request.to, exactStart, exactEnd);
    const model::TidePrediction p = tideEvents(s, request);
    py::dict d = tideColumns(p.extremes);
    d["frame"] = frameOf(p.frame);
    return d;
  }
  tides::CurrentRequest query = tides::currentRequest(in, *s.current, 0, kLimits);
  exactRange(query.from, query.to, exactStart, exactEnd);
  tides::CurrentPrediction p;
  {
    py::gil_scoped_release unlocked;
    p = tides::predictCurrents(*s.current, query);
  }
  const double unit = query.unit == tides::SpeedUnit::knots ? 1.0 : model::kMetresPerSecondPerKnot;
  std::vector<double> times, speeds, velocities, directions;
  py::list kinds;
  for (const model::CurrentEvent& e : p.events) {
    times.push_back(e.time);
    kinds.append(tides::currentTypeName(e.kind));
    speeds.push_back(std::fabs(e.velocity) * unit);
    velocities.push_back(e.velocity * unit);
    directions.push_back(e.direction ? *e.direction : std::nan(""));
  }
  py::dict d;
  d["time"] = array(times);
  d["type"] = kinds;
  d["speed"] = array(speeds);
  d["velocity"] = array(velocities);
  d["direction"] = array(directions);
  py::dict frame;
  frame["units"] = tides::speedUnitText(query.unit);
  frame["nodal"] = model::nodalName(s.current->reference.harmonics.nodal);
  d["frame"] = frame;
  return d;
}

// The step (seconds) of instants evenly spaced, as a date_range gives them; none otherwise.
std::optional<double> evenStep(const std::int64_t* ns, std::size_t n) {
  if (n < 3) return std::nullopt;
  const std::int64_t step = ns[1] - ns[0];
  if (step <= 0) return std::nullopt;
  for (std::size_t j = 2; j < n; ++j) {
    if (ns[j] - ns[j - 1] != step) return std::nullopt;
  }
  return static_cast<double>(step) * 1e-9;
}

// Heights (a current: velocities) at instants given in nanoseconds since 1970 UTC: evenly
// spaced ones as zorval-tides' --interval sums them (from step to step), others each as `at`.
py::tuple heights(const Station& given, const py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>& ns,
                  const std::optional<std::string>& datum, const std::optional<std::string>& units,
                  const std::optional<std::string>& nodal) {
  Keywords in;
  in.add("datum", datum).add("units", units).add("nodal", nodal);
  const Station s = withNodal(given, in);
  if (s.current) tides::refuseTideValues(in, s.name(), tides::kTideOnlyValues);
  const std::size_t n = static_cast<std::size_t>(ns.size());
  std::vector<double> times(n);
  const std::int64_t* instants = ns.data();
  for (std::size_t j = 0; j < n; ++j) {
    if (instants[j] == std::numeric_limits<std::int64_t>::min()) {
      throw Failure("the instant at position " + std::to_string(j) + " is not a time (NaT)");
    }
    times[j] = static_cast<double>(instants[j] / 1000000000) + static_cast<double>(instants[j] % 1000000000) * 1e-9;
  }
  const std::optional<double> step = evenStep(instants, n);
  py::array_t<double> out(static_cast<py::ssize_t>(n));
  double* values = out.mutable_data();
  py::dict frame;
  if (s.tide) {
    const model::Units u = tides::tideUnitsOf(in);
    model::TideQueryError error;
    std::optional<model::TideFrame> f;
    {
      py::gil_scoped_release unlocked;
      f = model::tideHeights(s.tide->tide, times.data(), n, step, datum.value_or(""), u, values, error);
    }
    if (!f) throw Failure(error.message);
    frame = frameOf(*f);
  } else {
    if (s.current->offsets) {
      throw Failure(s.name() + " is a current subordinate: its velocity is known at its events, from its reference's");
    }
    const tides::SpeedUnit unit = tides::speedUnitOf(in);
    {
      py::gil_scoped_release unlocked;
      std::vector<double> even;
      if (step) {
        even = model::currentVelocitiesAtSteps(s.current->reference, times.front(),
                                               times.front() + (static_cast<double>(n) - 0.5) * *step, *step);
      }
      if (even.size() == n) {
        std::copy(even.begin(), even.end(), values);
      } else {
        model::currentVelocitiesAt(s.current->reference, times.data(), n, values);
      }
      if (unit == tides::SpeedUnit::metresPerSecond) {
        for (std::size_t j = 0; j < n; ++j) values[j] *= model::kMetresPerSecondPerKnot;
      }
    }
    frame["units"] = tides::speedUnitText(unit);
    frame["nodal"] = model::nodalName(s.current->reference.harmonics.nodal);
  }
  return py::make_tuple(out, frame);
}

py::object eventOrNone(const std::optional<model::TideEvent>& e) {
  if (!e) return py::none();
  py::dict d;
  d["time"] = e->time;
  d["type"] = tideKindName(e->kind);
  d["height"] = e->height;
  return d;
}

// The water at an instant: its height and rate, and the highs and lows either side (a current:
// its velocity and the next slack).
py::dict at(const Station& given, double instant, const std::optional<std::string>& datum,
            const std::optional<std::string>& units, const std::optional<std::string>& nodal) {
  Keywords in;
  in.add("datum", datum).add("units", units).add("nodal", nodal);
  const Station s = withNodal(given, in);
  if (!std::isfinite(instant)) throw Failure("the instant is not a time");
  if (s.current) tides::refuseTideValues(in, s.name(), tides::kTideOnlyValues);
  py::dict d;
  d["time"] = instant;
  if (s.tide) {
    const model::Units u = tides::tideUnitsOf(in);
    model::TideQueryError error;
    std::optional<model::TideNow> now;
    {
      py::gil_scoped_release unlocked;
      now = model::tideAt(s.tide->tide, instant, datum.value_or(""), u, error);
    }
    if (!now) throw Failure(error.message);
    d["height"] = now->height;
    d["rate_per_hour"] = now->ratePerHour;
    d["state"] = now->ratePerHour > 0.0 ? "rising" : "falling";
    d["previous_high"] = eventOrNone(now->previousHigh);
    d["previous_low"] = eventOrNone(now->previousLow);
    d["next_high"] = eventOrNone(now->nextHigh);
    d["next_low"] = eventOrNone(now->nextLow);
    d["frame"] = frameOf(now->frame);
    return d;
  }
  tides::CurrentQuery query;
  query.time = tides::ModelTime::utc;
  query.unit = tides::speedUnitOf(in);
  tides::CurrentState state;
  {
    py::gil_scoped_release unlocked;
    state = tides::currentState(*s.current, query, instant);
  }
  const double unit = query.unit == tides::SpeedUnit::knots ? 1.0 : model::kMetresPerSecondPerKnot;
  d["velocity"] = state.velocity * unit;
  d["speed"] = std::fabs(state.velocity) * unit;
  d["state"] = state.velocity > 0.0 ? "flooding" : state.velocity < 0.0 ? "ebbing" : "slack";
  const std::optional<double> direction = model::setDirection(s.current->directions, state.velocity);
  d["direction"] = direction ? py::object(py::float_(*direction)) : py::object(py::none());
  if (state.nextSlack) {
    py::dict slack;
    slack["time"] = state.nextSlack->time;
    slack["type"] = tides::currentTypeName(state.nextSlack->kind);
    d["next_slack"] = slack;
  } else {
    d["next_slack"] = py::none();
  }
  py::dict frame;
  frame["units"] = tides::speedUnitText(query.unit);
  frame["nodal"] = model::nodalName(s.current->reference.harmonics.nodal);
  d["frame"] = frame;
  return d;
}

// The stretches below and above a level: from each crossing to the next, as predict --level
// shows them.
py::dict levelWindows(const Station& given, const std::string& level, const std::string& start, const std::string& end,
                      std::optional<double> exactStart, std::optional<double> exactEnd,
                      const std::optional<std::string>& datum, const std::optional<std::string>& units,
                      const std::optional<std::string>& nodal) {
  Keywords in;
  in.add("level", level).add("from", start).add("to", end).add("datum", datum).add("units", units).add("nodal", nodal);
  const Station s = withNodal(given, in);
  if (s.current) tides::refuseTideValues(in, s.name(), tides::kTideOnlyValues);
  tides::TideRequest request = tides::tideRequest(in, *s.tide, 0, kLimits);
  exactRange(request.from, request.to, exactStart, exactEnd);
  const model::TidePrediction p = tideEvents(s, request);
  std::vector<double> starts, ends;
  py::list states;
  for (std::size_t k = 0; k + 1 < p.crossings.size(); ++k) {
    starts.push_back(p.crossings[k].time);
    ends.push_back(p.crossings[k + 1].time);
    states.append(p.crossings[k].kind == model::TideEventKind::falling ? "below" : "above");
  }
  py::dict d;
  d["start"] = array(starts);
  d["end"] = array(ends);
  d["state"] = states;
  d["frame"] = frameOf(p.frame);
  return d;
}

// The sun's and moon's events at a place over [from, to): rises, sets, twilights and the
// principal phases of the moon.
py::dict skyOf(double latitude, double longitude, double from, double to) {
  if (!(to > from)) throw Failure("end is not after start");
  const zorval::sky::Place place{latitude, longitude, 0.0};
  std::vector<zorval::sky::Event> events;
  std::vector<zorval::sky::PhaseEvent> phases;
  int status = 0, phaseStatus = 0;
  {
    py::gil_scoped_release unlocked;
    status = zorval::sky::findEvents(place, from, to, zorval::sky::Bodies::both, events);
    if (status >= 0) phaseStatus = zorval::sky::findMoonPhases(from, to, phases);
  }
  if (status < 0) throw Failure(std::string(zorval::sky::statusText(status)));
  if (phaseStatus < 0) throw Failure(std::string(zorval::sky::statusText(phaseStatus)));
  std::vector<double> times;
  py::list kinds;
  for (const zorval::sky::Event& e : events) {
    times.push_back(e.utcSeconds);
    kinds.append(tides::skyEventType(e.kind));
  }
  for (const zorval::sky::PhaseEvent& e : phases) {
    times.push_back(e.utcSeconds);
    kinds.append(std::string(zorval::sky::principalPhaseName(e.phase)));
  }
  py::dict d;
  d["time"] = array(times);
  d["type"] = kinds;
  return d;
}

// One station of a search, as zorval-tides' search lists it.
py::dict listedOf(const tides::Listed& l) {
  const tides::Station& s = *l.station;
  py::dict d;
  d["name"] = s.name;
  d["id"] = s.sourceId;
  d["kind"] = tides::kindOf(s);
  d["type"] = tides::typeName(s.type);
  d["reference"] = l.reference ? l.reference->sourceId : std::string();
  d["latitude"] = s.latitude ? *s.latitude : std::nan("");
  d["longitude"] = s.longitude ? *s.longitude : std::nan("");
  d["zone"] = s.zone;
  d["datum"] = s.datum;
  d["region"] = s.region;
  d["country"] = s.country;
  d["licence"] = s.licence;
  if (l.distanceKm >= 0.0) d["distance_km"] = l.distanceKm;
  return d;
}

py::list search(const tides::SearchQuery& query, const std::string& dir) {
  tides::Catalogue& catalogue = catalogueIn(dir);
  std::vector<tides::Listed> found;
  try {
    found = tides::searchStations(catalogue, query);
  } catch (const Failure& f) {
    throw NotFound(f.what());
  }
  py::list out;
  for (const tides::Listed& l : found) out.append(listedOf(l));
  return out;
}

std::string kindOrEmpty(const std::optional<std::string>& kind) {
  if (!kind) return {};
  if (*kind != "tide" && *kind != "current") throw Failure("kind must be tide or current, not \"" + *kind + "\"");
  return *kind;
}

// The terms of the harmonic sum over the span holding an instant (for the benchmark's plain
// numpy sum of the same constituents): amplitude f A (metres), phase V + u - G at the span's
// start (radians) and speed (radians per hour), the mean level, the span's start (seconds).
py::dict termsAt(const Station& s, double instant) {
  if (!s.tide || s.tide->tide.station.offsets) throw Failure(s.name() + ": terms of a tide reference only");
  model::Harmonics h = s.tide->tide.station.harmonics;
  h.meanLevel = model::meanSeaLevelAbove(s.tide->tide.station, s.tide->tide.station.chartDatum).value_or(0.0);
  const std::int64_t span = model::spanOf(instant);
  const model::SpanTerms t = model::spanTerms(h, span);
  py::dict d;
  d["amplitude"] = array(t.amplitude);
  d["phase"] = array(t.phase);
  d["speed"] = array(t.speed);
  d["mean"] = t.meanLevel;
  d["start"] = static_cast<double>(span) * model::kSecondsPerSpan;
  return d;
}

// A harmonic analysis of heights (metres) at instants (seconds since 1970 UTC), as zorval-tides
// analyse makes it: the constants, the fit's figures and the station file (JSON text) of it.
// Instants need not be in order; heights that are not finite are left out and counted; two
// heights at one instant are refused.
py::dict analyseWith(const std::vector<double>& times, const std::vector<double>& heights, const py::dict& options);

py::dict analyseOf(const std::vector<double>& times, const std::vector<double>& heights, const py::dict& options) {
  try {
    return analyseWith(times, heights, options);
  } catch (const zorval::analysis::AnalysisError& e) {
    throw Failure(e.what());  // ValueError, as the program's refusals
  }
}

py::dict analyseWith(const std::vector<double>& times, const std::vector<double>& heights, const py::dict& options) {
  if (times.size() != heights.size()) throw Failure("times and heights differ in length");
  std::vector<std::size_t> order;
  std::size_t missing = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (!std::isfinite(times[i])) throw Failure("a time is not a finite instant");
    if (std::isfinite(heights[i])) {
      order.push_back(i);
    } else {
      ++missing;
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
  zorval::analysis::ObservationFile file;
  file.format = "Python";
  file.units = "m";
  file.rows = times.size();
  file.missing = missing;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && times[order[k]] == times[order[k - 1]]) throw Failure("two heights at one instant (rows " + std::to_string(order[k - 1]) + " and " + std::to_string(order[k]) + ")");
    file.observations.times.push_back(times[order[k]]);
    file.observations.heights.push_back(heights[order[k]]);
  }
  if (file.observations.times.empty()) throw Failure("no observations: every height is missing");
  zorval::analysis::AnalysisOptions o;
  o.rayleigh = options["rayleigh"].cast<double>();
  o.constituents = options["constituents"].cast<std::vector<std::string>>();
  for (const std::string& text : options["infer"].cast<std::vector<std::string>>()) o.infer.push_back(zorval::analysis::parseInference(text));
  const std::string method = options["method"].cast<std::string>();
  if (method != "ols" && method != "irls") throw Failure("method must be ols or irls, not \"" + method + "\"");
  o.method = method == "irls" ? zorval::analysis::FitMethod::irls : zorval::analysis::FitMethod::ols;
  o.trend = options["trend"].cast<bool>();
  o.whiteNoise = options["white"].cast<bool>();
  const std::string nodal = options["nodal"].cast<std::string>();
  if (nodal != "continuous" && nodal != "year") throw Failure("nodal must be continuous or year, not \"" + nodal + "\"");
  o.nodal = nodal == "year" ? model::NodalConvention::year : model::NodalConvention::continuous;
  zorval::analysis::Analysis a;
  {
    py::gil_scoped_release release;
    a = zorval::analysis::analyse(file.observations, o);
  }
  zorval::analysis::StationIdentity identity;
  identity.name = options["name"].cast<std::string>();
  identity.id = options["id"].cast<std::string>();
  identity.latitude = options["lat"].cast<double>();
  identity.longitude = options["lon"].cast<double>();
  identity.timezone = options["zone"].cast<std::string>();
  const zorval::analysis::Datums datums = zorval::analysis::datumsOf(a);
  py::list rows;
  for (const zorval::analysis::FittedConstituent& c : a.constituents) {
    py::dict row;
    row["name"] = c.name;
    row["speed"] = c.speedDegreesPerHour;
    row["amplitude"] = c.amplitude;
    row["amplitude_ci"] = c.amplitudeCi;
    row["phase"] = c.phase;
    row["phase_ci"] = c.phaseCi;
    row["snr"] = c.snr;
    row["inferred_from"] = c.inferredFrom;
    rows.append(row);
  }
  py::dict d;
  d["constituents"] = rows;
  d["mean"] = a.mean;
  d["trend_per_year"] = a.trendPerYear;
  d["reference_time"] = a.referenceTime;
  d["observations"] = a.count;
  d["missing"] = missing;
  d["residual_rms"] = a.residualRms;
  d["variance_explained"] = a.varianceExplained;
  d["selection"] = a.selection;
  d["method"] = a.method;
  d["intervals"] = a.intervals;
  d["nodal"] = nodal;
  d["warnings"] = a.warnings;
  d["station_json"] = zorval::analysis::stationJson(a, datums, identity, file, "(Python)");
  return d;
}

}  // namespace

PYBIND11_MODULE(_zorval, m) {
  m.doc() = "The calls of zorval-tides for Python (use the package zorval, which answers in pandas).";
  // Failure last: translators are tried from the last registered, and the narrower ones first.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const NotFound& e) {
      PyErr_SetString(PyExc_LookupError, e.what());
    } catch (const Unreadable& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    } catch (const Failure& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });

  py::class_<Station>(m, "Station", "A station ready to predict (made by zorval.station or from_json).")
      .def("record", &recordOf, "The station's record: name, id, kind, type, position, zone, datums, source, licence.")
      .def("day_start", &dayStart, py::arg("date"), py::arg("option"),
           "0 h of a date YYYY-MM-DD in the station's standard time, in seconds since 1970 UTC.")
      .def("standard_offset", &standardOffset, py::arg("instant"),
           "Minutes east of UTC of the station's standard time at an instant.")
      .def("extremes", &extremes, py::arg("start"), py::arg("end"), py::arg("exact_start"), py::arg("exact_end"),
           py::arg("datum"), py::arg("units"), py::arg("nodal"),
           "Highs and lows (a current: slacks, maxima, minima) of [start, end), given as --from and --to take them "
           "(and, for instants, their seconds since 1970 UTC).")
      .def("heights", &heights, py::arg("nanoseconds"), py::arg("datum"), py::arg("units"), py::arg("nodal"),
           "Heights (a current: velocities) at instants in nanoseconds since 1970 UTC, and their frame.")
      .def("at", &at, py::arg("instant"), py::arg("datum"), py::arg("units"), py::arg("nodal"), "The water at an instant.")
      .def("level_windows", &levelWindows, py::arg("level"), py::arg("start"), py::arg("end"), py::arg("exact_start"),
           py::arg("exact_end"), py::arg("datum"), py::arg("units"), py::arg("nodal"), "The stretches below and above a level over [start, end).")
      .def("_terms", &termsAt, py::arg("instant"), "The sum's terms over the span of an instant (metres above the chart datum).");

  m.def(
      "station",
      [](const std::string& text, const std::optional<std::string>& kind, const std::string& dir) {
        return stationNamed(text, kindOrEmpty(kind), dir);
      },
      py::arg("text"), py::arg("kind"), py::arg("data"), "The station a name or source id means.");
  m.def("station_of_json", &stationOfJson, py::arg("json"), py::arg("name"), py::arg("data"),
        "A station from a station object in the tide database's shape.");
  m.def(
      "search",
      [](const std::string& text, const std::optional<std::string>& kind, const std::string& dir) {
        tides::SearchQuery query;
        query.text = text;
        query.kind = kindOrEmpty(kind);
        if (text.empty()) throw Failure("search needs a TEXT");
        return search(query, dir);
      },
      py::arg("text"), py::arg("kind"), py::arg("data"), "The stations a text names, best first.");
  m.def(
      "nearest",
      [](double latitude, double longitude, const std::optional<std::string>& kind, int count, const std::string& dir) {
        tides::SearchQuery query;
        query.latitude = latitude;
        query.longitude = longitude;
        query.kind = kindOrEmpty(kind);
        if (count < 1 || count > 100000) throw Failure("count must be from 1 to 100000, not " + std::to_string(count));
        query.count = count;
        return search(query, dir);
      },
      py::arg("latitude"), py::arg("longitude"), py::arg("kind"), py::arg("count"), py::arg("data"),
      "The stations nearest a position, nearest first.");
  m.def("analyse", &analyseOf, py::arg("times"), py::arg("heights"), py::arg("options"),
        "A harmonic analysis of heights (metres) at instants (seconds since 1970 UTC), as zorval-tides analyse.");
  m.def("sky", &skyOf, py::arg("latitude"), py::arg("longitude"), py::arg("start"), py::arg("end"),
        "The sun's and the moon's events at a place over [start, end).");
}
