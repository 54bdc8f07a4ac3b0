#include "forecast/current_query.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/events.h"
#include "catalogue/failure.h"
#include "forecast/formats/time_text.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

using model::CurrentEvent;
using model::CurrentEventKind;

constexpr double kSecondsPerDay = 86400.0;
// How far ahead the next slack is looked for: a current that has not turned in 3 days does not.
constexpr double kNextSlackSeconds = 3 * kSecondsPerDay;

// The file name rule of the catalogue's model files for one part of an id.
std::string fileNamePart(const std::string& part) {
  std::string out;
  for (char c : part) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
      out += c;
    } else if (c == '@') {
      out += '.';
    } else if (u < 0x80) {
      out += '_';
    } else {
      throw Failure("the station id \"" + part + "\" holds characters no model file's name has");
    }
  }
  return out;
}

// How the times are shown, for the heading.
std::string timesText(const ModelStation& station, ModelTime time, double at) {
  switch (time) {
    case ModelTime::utc: return "UTC";
    case ModelTime::local: return "local time of " + station.zone + ", daylight saving time included";
    case ModelTime::station: {
      std::string out = "station standard time (UTC";
      appendOffset(out, shownOffsets(station, time, {at}).front());
      return out + ")";
    }
  }
  return {};
}

CurrentHeading headingOf(const CurrentSource& source, ModelTime time, double at) {
  CurrentHeading h;
  h.name = source.station.name;
  h.id = source.station.id.empty() ? "harmonics" : source.station.id;
  if (source.offsets) h.referenceId = source.offsets->reference;
  h.latitude = source.station.latitude;
  h.longitude = source.station.longitude;
  h.times = timesText(shownStation(source), time, at);
  h.nodal = source.reference.harmonics.nodal;
  h.floodDirection = source.directions.flood;
  h.ebbDirection = source.directions.ebb;
  h.source = source.station.sourceName.empty() ? std::string("source not named") : source.station.sourceName;
  h.distanceKm = source.distanceKm;
  return h;
}

std::vector<CurrentEvent> eventsOf(const CurrentSource& source, double from, double to) {
  if (!source.offsets) return model::findCurrentEvents(source.reference, from, to);
  return model::subordinateCurrentEvents(source.reference, *source.offsets, source.directions, from, to);
}

// A subordinate's velocity at instants: each instant between two neighbouring events of the
// subordinate is mapped to the same fraction of the time between the reference's two events they
// came from, and the reference's velocity there scaled by the flood or the ebb ratio.
std::vector<double> subordinateVelocities(const CurrentSource& source, const std::vector<double>& times) {
  const model::CurrentOffsets& o = *source.offsets;
  const double margin = 2 * kSecondsPerDay;
  const std::vector<CurrentEvent> reference =
      model::findCurrentEvents(source.reference, times.front() - margin, times.back() + margin);
  struct Key {
    double sub, ref;
  };
  std::vector<Key> keys;
  for (const CurrentEvent& r : reference) {
    const CurrentEvent s = model::subordinateCurrentEvent(r, o, source.directions);
    // Offsets that reorder neighbours leave the later one out of the mapping.
    if (keys.empty() || s.time > keys.back().sub) keys.push_back({s.time, r.time});
  }
  std::vector<double> out;
  out.reserve(times.size());
  std::size_t k = 0;
  for (double t : times) {
    while (k + 2 < keys.size() && keys[k + 1].sub <= t) ++k;
    double refTime = t;
    if (keys.size() >= 2) {
      const Key& a = keys[k];
      const Key& b = keys[k + 1];
      const double fraction = std::clamp((t - a.sub) / (b.sub - a.sub), 0.0, 1.0);
      refTime = a.ref + fraction * (b.ref - a.ref);
    }
    const double v = model::currentVelocity(source.reference, refTime);
    out.push_back(v * (v > 0 ? o.floodSpeedRatio : o.ebbSpeedRatio));
  }
  return out;
}

std::vector<double> velocitiesAt(const CurrentSource& source, double from, double stepSeconds, std::size_t count) {
  if (!source.offsets) {
    return model::currentVelocitiesAtSteps(source.reference, from, from + stepSeconds * (static_cast<double>(count) - 0.5),
                                           stepSeconds);
  }
  std::vector<double> times;
  for (std::size_t i = 0; i < count; ++i) times.push_back(from + stepSeconds * static_cast<double>(i));
  return subordinateVelocities(source, times);
}

}  // namespace

std::filesystem::path modelFileOf(const std::filesystem::path& catalogueDir, const std::string& id) {
  const std::size_t slash = id.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) {
    throw Failure("the station id \"" + id + "\" names no source (as noaa/ACT1616)");
  }
  return catalogueDir / "stations" / fileNamePart(id.substr(0, slash)) / (fileNamePart(id.substr(slash + 1)) + ".json");
}

void requireStationId(const model::StationFile& file, const std::string& sourceId, const std::string& path) {
  if (const std::string mismatch = model::stationIdMismatch(file, sourceId, path); !mismatch.empty()) throw Failure(mismatch);
}

CurrentSource currentSource(const model::StationFile& station, const std::filesystem::path& catalogueDir) {
  if (!station.current) throw Failure(station.name + " is a tide station, not a current station");
  CurrentSource source;
  source.station = station;
  source.directions = model::setDirections(*station.current);
  const model::StationFile* modelled = &station;
  model::StationRead reference;
  if (station.current->offsets) {
    source.offsets = station.current->offsets;
    const std::filesystem::path file = modelFileOf(catalogueDir, source.offsets->reference);
    reference = model::readStationFile(file.string());
    if (!reference.station) throw Failure("the reference of " + station.name + ": " + reference.error);
    requireStationId(*reference.station, source.offsets->reference, file.string());
    modelled = &*reference.station;
  }
  const model::CurrentModelRead m = model::currentModel(*modelled);
  if (!m.model) throw Failure(m.error);
  if (m.model->hydraulic && source.offsets) {
    // NOAA's offsets are for speeds; none of the database's references is hydraulic.
    throw Failure(station.name + ": a subordinate of a hydraulic current station is not predicted");
  }
  source.reference = *m.model;
  return source;
}

std::optional<CurrentSource> currentSourceOfFile(const std::filesystem::path& file, const std::filesystem::path& catalogueDir,
                                                 const std::string& sourceId) {
  const model::StationRead read = model::readStationFile(file.string());
  if (!read.station) throw Failure(read.error);
  if (!sourceId.empty()) requireStationId(*read.station, sourceId, file.string());
  if (read.station->kind != "current") return std::nullopt;
  return currentSource(*read.station, catalogueDir);
}

ModelStation shownStation(const CurrentSource& source) {
  ModelStation s;
  s.name = source.station.name;
  s.id = source.station.id;
  s.zone = source.station.timezone;
  s.latitude = source.station.latitude;
  s.longitude = source.station.longitude;
  return s;
}

CurrentPrediction predictCurrents(const CurrentSource& source, const CurrentQuery& query) {
  const ModelStation shown = shownStation(source);
  CurrentPrediction p;
  p.heading = headingOf(source, query.time, query.from);
  p.unit = query.unit;
  const std::vector<int> ends = shownOffsets(shown, query.time, {query.from, query.to});
  appendIsoTime(p.from, query.from, ends[0]);
  appendIsoTime(p.to, query.to, ends[1]);
  // Half a minute either side: an event belongs to the range by its shown minute.
  std::vector<double> instants;
  for (const CurrentEvent& e : eventsOf(source, query.from - 30.0, query.to - 30.0)) {
    if (!keeps(query.only, e.kind)) continue;
    p.events.push_back(e);
    instants.push_back(e.time);
  }
  p.offsets = shownOffsets(shown, query.time, instants);
  if (query.only == CurrentOnly::slack) p.filters = "slack water";
  if (query.only == CurrentOnly::max) p.filters = "greatest and least speeds";
  return p;
}

CurrentSamples currentSamples(const CurrentSource& source, const CurrentQuery& query, double stepSeconds) {
  CurrentSamples s;
  s.heading = headingOf(source, query.time, query.from);
  s.unit = query.unit;
  s.firstUtcSeconds = query.from;
  s.stepSeconds = stepSeconds;
  const std::size_t count = static_cast<std::size_t>(std::ceil((query.to - query.from) / stepSeconds));
  s.velocities = velocitiesAt(source, query.from, stepSeconds, count);
  std::vector<double> instants;
  for (std::size_t i = 0; i < s.velocities.size(); ++i) instants.push_back(query.from + stepSeconds * static_cast<double>(i));
  s.offsets = shownOffsets(shownStation(source), query.time, instants);
  return s;
}

CurrentState currentState(const CurrentSource& source, const CurrentQuery& query, double utcSeconds) {
  const ModelStation shown = shownStation(source);
  CurrentState s;
  s.heading = headingOf(source, query.time, utcSeconds);
  s.unit = query.unit;
  s.utcSeconds = utcSeconds;
  s.offset = shownOffsets(shown, query.time, {utcSeconds}).front();
  s.velocity = source.offsets ? subordinateVelocities(source, {utcSeconds}).front()
                              : model::currentVelocity(source.reference, utcSeconds);
  for (const CurrentEvent& e : eventsOf(source, utcSeconds, utcSeconds + kNextSlackSeconds)) {
    if (keeps(CurrentOnly::slack, e.kind)) {
      s.nextSlack = e;
      s.nextSlackOffset = shownOffsets(shown, query.time, {e.time}).front();
      break;
    }
  }
  return s;
}

}  // namespace zorval::tides
