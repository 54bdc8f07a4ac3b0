#include "tools/tides/service.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "graph/graph.h"
#include "sky/sky.h"
#include "tools/tides/params.h"
#include "forecast/dates.h"
#include "forecast/local_time.h"
#include "forecast/range.h"
#include "forecast/search_query.h"
#include "forecast/formats/tide_formats.h"
#include "catalogue/text.h"

namespace zorval::tides {
namespace {

const Station* stationOf(Catalogue& catalogue, const std::string& id) {
  try {
    return catalogue.byId(id);
  } catch (const Failure& failure) {
    throw Refusal(404, failure.what());
  }
}


// "13:37" of an instant at an offset (minutes east of UTC).
std::string clockText(std::int64_t utcMinutes, int offset) {
  const std::int64_t minutes = utcMinutes + offset;
  const std::int64_t ofDay = ((minutes % 1440) + 1440) % 1440;
  std::string out;
  append2(out, static_cast<int>(ofDay / 60));
  out += ':';
  append2(out, static_cast<int>(ofDay % 60));
  return out;
}


graph::Phase phaseOf(EventType type) {
  switch (type) {
    case EventType::firstQuarter: return graph::Phase::firstQuarter;
    case EventType::fullMoon: return graph::Phase::fullMoon;
    case EventType::thirdQuarter: return graph::Phase::thirdQuarter;
    default: return graph::Phase::newMoon;
  }
}

const char* phaseName(EventType type) {
  switch (type) {
    case EventType::firstQuarter: return "First quarter";
    case EventType::fullMoon: return "Full moon";
    case EventType::thirdQuarter: return "Third quarter";
    default: return "New moon";
  }
}

}  // namespace

Service::Service(std::filesystem::path dir) : dir_(std::move(dir)), table_(std::make_shared<const StationTable>(dir_)) {}

void Service::prepareSearch() { current()->prepareSearch(); }

std::shared_ptr<const StationTable> Service::current() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return table_;
}

std::size_t Service::reload() {
  auto table = std::make_shared<const StationTable>(dir_);
  table->prepareSearch();
  const std::size_t count = table->searchRows()->size();
  std::lock_guard<std::mutex> lock(mutex_);
  table_ = std::move(table);
  return count;
}

std::size_t Service::rows() const {
  const std::shared_ptr<const StationTable> table = current();
  const std::vector<SearchRow>* rows = table->searchRows();
  return rows == nullptr ? 0 : rows->size();
}

namespace {

// The reader of each service on this thread; a thread of the server serves one request at a
// time.
struct ThreadReader {
  std::filesystem::path dir;
  std::unique_ptr<Catalogue> reader;
};
ThreadReader& threadReader(const Service* service) {
  thread_local std::map<const Service*, ThreadReader> readers;
  return readers[service];
}

}  // namespace

void Service::beginRequest() {
  ThreadReader& r = threadReader(this);
  if (r.reader && (r.dir != dir_ || r.reader->table() != current())) r.reader.reset();
}

Catalogue& Service::catalogue() {
  // The reader stays for the request (its stations are pointers into it): a reload reaches this
  // thread at its next beginRequest.
  ThreadReader& r = threadReader(this);
  if (!r.reader || r.dir != dir_) {
    r.dir = dir_;
    r.reader = std::make_unique<Catalogue>(current());
  }
  return *r.reader;
}

std::string Service::search(const std::string& text, std::size_t count) {
  SearchQuery query;
  query.text = text;
  std::vector<Listed> listed;
  try {
    listed = searchStations(catalogue(), query);
  } catch (const Failure& failure) {
    throw Refusal(404, failure.what());  // nothing matches: the one failure of a text search
  }
  if (listed.size() > count) listed.resize(count);
  return stationList(listed, Format::json);
}

std::string Service::nearest(double latitude, double longitude, int count) {
  SearchQuery query;
  query.latitude = latitude;
  query.longitude = longitude;
  query.count = count;
  return stationList(searchStations(catalogue(), query), Format::json);
}

std::string Service::station(const std::string& id) {
  Catalogue& c = catalogue();
  const Station* s = stationOf(c, id);
  std::vector<Listed> listed{{s, c.reference(*s), -1.0}};
  return stationList(listed, Format::json);
}

PredictionOutput Service::predict(const PredictQuery& q) {
  Catalogue& c = catalogue();
  (void)stationOf(c, q.sourceId);
  return predictTides(c, q);
}

std::string Service::prediction(const PredictQuery& q, Format format, long long stampUtcSeconds) {
  PredictionOutput out = predict(q);
  out.stampUtcSeconds = stampUtcSeconds;
  return predictionText(out, format);
}

ModelStation Service::modelStation(const std::string& id) {
  Catalogue& c = catalogue();
  const Station* s = stationOf(c, id);
  // What the request asks of a station that cannot answer it: a 400.
  if (kindOf(*s) != "tide") throw Refusal(400, s->name + " is a " + s->kind + " station; predict and at give tides");
  if (s->file.empty()) throw Refusal(400, "the catalogue gives no model file for " + s->name + " (" + s->sourceId + ")");
  try {
    return loadModelStation(c, *s);
  } catch (const Failure& failure) {
    // A file of the catalogue that cannot be read: the server's fault.
    throw Refusal(500, inCatalogue(failure.what()));
  }
}

std::string Service::inCatalogue(const std::string& message) const {
  std::string out = message;
  const std::string prefix = (dir_ / "").string();
  for (std::size_t at = 0; (at = out.find(prefix, at)) != std::string::npos;) out.erase(at, prefix.size());
  return out;
}

std::optional<CurrentSource> Service::currentSource(const std::string& id) {
  Catalogue& c = catalogue();
  const Station* s = stationOf(c, id);
  if (kindOf(*s) != "current") return std::nullopt;
  if (s->file.empty()) throw Refusal(400, s->name + " has no model file in the catalogue");
  try {
    return currentSourceOfFile(c.stationFilePath(*s), c.dir(), s->sourceId);
  } catch (const Failure& failure) {
    throw Refusal(500, inCatalogue(failure.what()));
  }
}

std::string Service::modelPredict(const ModelStation& station, const ModelPredictQuery& query, Format format,
                                  long long stampUtcSeconds) {
  try {
    return modelPrediction(station, query, format, stampUtcSeconds);
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());  // what the query asks of the station: a datum it lacks, say
  }
}

std::string Service::modelAtInstant(const ModelStation& station, double time, const std::string& datum,
                                    model::Units units, ModelTime clock, Format format) {
  try {
    return modelAt(station, time, datum, units, clock, format);
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
  }
}

namespace {

// The clock of a graph: the offset of the shown times at an instant, and a shown midnight in UTC.
class ShownClock {
 public:
  ShownClock(const ModelStation& station, ModelTime clock) : station_(station), clock_(clock) {}
  int offsetAt(double utcSeconds) const {
    try {
      return shownOffsets(station_, clock_, {utcSeconds}).front();
    } catch (const Failure& failure) {
      throw Refusal(400, failure.what());
    }
  }
  double midnight(std::int64_t day) const {
    const double guess = day * 86400.0 - offsetAt(day * 86400.0) * 60.0;
    return day * 86400.0 - offsetAt(guess) * 60.0;
  }
  // "UTC", "station time, UTC-05:00", "local time of America/New_York".
  std::string zoneText(double at) const {
    if (clock_ == ModelTime::station) {
      std::string zone = "station time, UTC";
      appendOffset(zone, offsetAt(at));
      return zone;
    }
    return clock_ == ModelTime::local ? "local time of " + station_.zone : std::string("UTC");
  }

 private:
  const ModelStation& station_;
  ModelTime clock_;
};

// What every graph has beside its curve: the time axis over the shown days, a tick at each shown
// midnight ("Fri 25", and at noon on graphs of a week or less), the light of the sky at the
// station (from the sun's height at the start, then changed at each dawn, sunrise, sunset and
// dusk), the moon's principal phases and the now-mark.
void frameGraph(graph::Graph& graph, const GraphQuery& g, const ShownClock& clock, double latitude, double longitude) {
  const std::int64_t first = g.prediction.firstDay;
  const int days = g.prediction.dayCount;
  graph.widthPx = g.widthPx;
  graph.heightPx = g.heightPx;
  graph.startUtcSeconds = clock.midnight(first);
  graph.endUtcSeconds = clock.midnight(first + days);

  // The principal moon phases of the sky library, as predict --moon gives them.
  std::vector<sky::PhaseEvent> phases;
  if (sky::findMoonPhases(graph.startUtcSeconds, graph.endUtcSeconds, phases) == sky::kOk) {
    for (const sky::PhaseEvent& p : phases) {
      const EventType type = p.phase == sky::PrincipalPhase::firstQuarter ? EventType::firstQuarter
                             : p.phase == sky::PrincipalPhase::fullMoon   ? EventType::fullMoon
                             : p.phase == sky::PrincipalPhase::thirdQuarter ? EventType::thirdQuarter
                                                                            : EventType::newMoon;
      graph.moon.push_back({p.utcSeconds, phaseOf(type),
                            std::string(phaseName(type)) + " " +
                                clockText(static_cast<std::int64_t>(std::round(p.utcSeconds / 60.0)), clock.offsetAt(p.utcSeconds))});
    }
  }

  const sky::Place place{latitude, longitude, 0.0};
  sky::Instant start;
  std::vector<sky::Event> sun;
  if (sky::skyAt(place, graph.startUtcSeconds, start) == sky::kOk &&
      sky::findEvents(place, graph.startUtcSeconds, graph.endUtcSeconds, sky::Bodies::sun, sun) == sky::kOk) {
    const auto lightAfter = [](sky::EventKind kind) {
      switch (kind) {
        case sky::EventKind::astronomicalDawn: return graph::Light::astronomicalTwilight;
        case sky::EventKind::nauticalDawn: return graph::Light::nauticalTwilight;
        case sky::EventKind::civilDawn: return graph::Light::civilTwilight;
        case sky::EventKind::sunrise: return graph::Light::day;
        case sky::EventKind::sunset: return graph::Light::civilTwilight;
        case sky::EventKind::civilDusk: return graph::Light::nauticalTwilight;
        case sky::EventKind::nauticalDusk: return graph::Light::astronomicalTwilight;
        default: return graph::Light::night;
      }
    };
    const auto lightOf = [](sky::Light l) {
      switch (l) {
        case sky::Light::day: return graph::Light::day;
        case sky::Light::civilTwilight: return graph::Light::civilTwilight;
        case sky::Light::nauticalTwilight: return graph::Light::nauticalTwilight;
        case sky::Light::astronomicalTwilight: return graph::Light::astronomicalTwilight;
        case sky::Light::night: return graph::Light::night;
      }
      return graph::Light::night;
    };
    graph::Light light = lightOf(start.light);
    double from = graph.startUtcSeconds;
    for (const sky::Event& e : sun) {
      graph.bands.push_back({from, e.utcSeconds, light});
      light = lightAfter(e.kind);
      from = e.utcSeconds;
    }
    graph.bands.push_back({from, graph.endUtcSeconds, light});
  }

  static constexpr const char* kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
  for (std::int64_t day = first; day <= first + days; ++day) {
    int y = 0, m = 0, d = 0;
    civilFromDays(day, y, m, d);
    std::string label = kWeekdays[((day % 7) + 7) % 7];
    label += " " + std::to_string(d);
    graph.ticks.push_back({clock.midnight(day), label, true});
    if (days <= 7 && day < first + days) graph.ticks.push_back({clock.midnight(day) + 43200.0, "12:00", false});
  }
  graph.nowUtcSeconds = static_cast<double>(g.nowUtcSeconds);
}

}  // namespace

std::string Service::graph(const GraphQuery& g, bool asPng) {
  if (const std::optional<CurrentSource> current = currentSource(g.prediction.sourceId)) return currentGraph(*current, g, asPng);
  const ModelStation station = modelStation(g.prediction.sourceId);
  const ShownClock clock(station, g.prediction.time);
  graph::Graph graph;
  frameGraph(graph, g, clock, station.latitude, station.longitude);

  // The highs and lows and the curve at steps, from the model's query (the extremes route's own).
  model::TideRequest request;
  request.from = graph.startUtcSeconds;
  request.to = graph.endUtcSeconds;
  request.datum = g.datum;
  request.units = g.stationUnits ? model::Units::stationDefault : g.prediction.metres ? model::Units::metres : model::Units::feet;
  request.stepMinutes = std::max(1.0, std::round((request.to - request.from) / 60.0 / 400.0));
  model::TideQueryError problem;
  const std::optional<model::TidePrediction> tides = model::predictTides(station.tide, request, problem);
  if (!tides) throw Refusal(400, problem.message);
  const char* unit = tides->frame.feet ? "ft" : "m";

  graph.title = station.name + " (" + station.id + ")";
  graph.subtitle = std::string("Heights in ") + unit + " above " + tides->frame.datum + "; times in " + clock.zoneText(graph.startUtcSeconds);
  graph.unit = unit;
  const Station* listed = stationOf(catalogue(), g.prediction.sourceId);
  graph.footer = std::string(kNotice) + " Licence: " + listed->licence + ".";
  graph.lines.push_back({0.0, tides->frame.datum, false});
  if (std::abs(tides->frame.datumBelowMsl) > 1e-9) graph.lines.push_back({tides->frame.datumBelowMsl, "MSL", true});

  for (const auto& [time, height] : tides->steps) graph.samples.push_back({time, height});
  for (const model::TideEvent& e : tides->extremes) {
    // The minute and the hundredth the extremes route shows.
    const double shown = std::round(e.time / 60.0);
    char height[32];
    std::snprintf(height, sizeof height, "%+.2f %s", std::round(e.height * 100.0) / 100.0 + 0.0, unit);
    graph.extremes.push_back({e.time, e.height,
                              e.kind == model::TideEventKind::high ? graph::ExtremeKind::high : graph::ExtremeKind::low,
                              clockText(static_cast<std::int64_t>(shown), clock.offsetAt(e.time)), height, {}});
  }
  return asPng ? graph::png(graph) : graph::svg(graph);
}

std::string Service::currentGraph(const CurrentSource& source, const GraphQuery& g, bool asPng) {
  const ModelStation shown = shownStation(source);
  const ShownClock clock(shown, g.prediction.time);
  graph::Graph graph;
  frameGraph(graph, g, clock, shown.latitude, shown.longitude);

  // The velocity along the flood axis at about 400 steps, and the greatest and least speeds
  // labelled (the slacks are where the curve crosses the zero line), as the extremes route
  // gives them.
  CurrentQuery q;
  q.from = graph.startUtcSeconds;
  q.to = graph.endUtcSeconds;
  q.time = g.prediction.time;
  q.unit = g.speed;
  const double perKnot = g.speed == SpeedUnit::knots ? 1.0 : model::kMetresPerSecondPerKnot;
  const double step = 60.0 * std::max(1.0, std::round((q.to - q.from) / 60.0 / 400.0));
  CurrentSamples samples;
  CurrentPrediction events;
  try {
    // One step past the end, so that the curve reaches the graph's right edge.
    CurrentQuery reach = q;
    reach.to = q.to + step;
    samples = currentSamples(source, reach, step);
    q.only = CurrentOnly::max;
    events = predictCurrents(source, q);
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
  }
  const char* unit = speedUnitText(g.speed);
  graph.title = shown.name + " (" + (shown.id.empty() ? std::string("harmonics") : shown.id) + ")";
  std::string axis;
  if (source.directions.flood && source.directions.ebb) {
    axis = " (flood " + std::to_string(std::lround(*source.directions.flood) % 360) + "\u00b0, ebb " +
           std::to_string(std::lround(*source.directions.ebb) % 360) + "\u00b0 true)";
  }
  graph.subtitle = std::string("Current in ") + unit + " along the flood axis" + axis + ", flood positive; times in " +
                   clock.zoneText(graph.startUtcSeconds);
  graph.unit = unit;
  graph.footer = std::string(kNotice) + " Data: " + events.heading.source + ".";
  graph.lines.push_back({0.0, "slack", false});
  for (std::size_t i = 0; i < samples.velocities.size(); ++i) {
    graph.samples.push_back({samples.firstUtcSeconds + step * static_cast<double>(i), samples.velocities[i] * perKnot});
  }
  for (std::size_t i = 0; i < events.events.size(); ++i) {
    const model::CurrentEvent& e = events.events[i];
    const double v = e.velocity * perKnot;
    char speed[32];
    std::snprintf(speed, sizeof speed, "%+.2f %s", v, unit);  // to the hundredth, as the extremes route
    // A maximum of the velocity (a flood's greatest, an ebb's least) is labelled above the curve.
    const bool above = e.kind == model::CurrentEventKind::maxFlood || e.kind == model::CurrentEventKind::minEbb;
    std::string name = currentTypeName(e.kind);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');  // "Max flood"
    graph.extremes.push_back({e.time, v, above ? graph::ExtremeKind::high : graph::ExtremeKind::low,
                              clockText(static_cast<std::int64_t>(std::round(e.time / 60.0)), events.offsets[i]), speed, name});
  }
  return asPng ? graph::png(graph) : graph::svg(graph);
}

}  // namespace zorval::tides
