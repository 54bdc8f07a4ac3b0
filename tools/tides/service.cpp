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
#include "tools/tides/dates.h"
#include "tools/tides/local_time.h"
#include "tools/tides/range.h"
#include "tools/tides/search_query.h"
#include "tools/tides/text.h"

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

Service::Service(std::filesystem::path dir) : dir_(std::move(dir)) { Catalogue check(dir_); }

Catalogue& Service::catalogue() {
  // One reader a thread and a catalogue folder; a thread of the server serves one request at a time.
  thread_local std::map<std::filesystem::path, std::unique_ptr<Catalogue>> readers;
  std::unique_ptr<Catalogue>& reader = readers[dir_];
  if (!reader) reader = std::make_unique<Catalogue>(dir_);
  return *reader;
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
  try {
    return loadModelStation(c, *s);
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
  }
}

std::optional<CurrentSource> Service::currentSource(const std::string& id) {
  Catalogue& c = catalogue();
  const Station* s = stationOf(c, id);
  if (kindOf(*s) != "current") return std::nullopt;
  if (s->file.empty()) throw Refusal(400, s->name + " has no model file in the catalogue");
  try {
    return currentSourceOfFile(c.stationFilePath(*s), c.dir());
  } catch (const Failure& failure) {
    throw Refusal(400, failure.what());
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

std::string Service::graph(const GraphQuery& g, bool asPng) {
  const ModelStation station = modelStation(g.prediction.sourceId);
  const ModelTime clock = g.prediction.time == TimeMode::utc     ? ModelTime::utc
                          : g.prediction.time == TimeMode::local ? ModelTime::local
                                                                 : ModelTime::station;
  // The offset (minutes east of UTC) of the shown times at an instant, and a shown midnight in UTC.
  const auto offsetAt = [&](double utcSeconds) {
    try {
      return shownOffsets(station, clock, {utcSeconds}).front();
    } catch (const Failure& failure) {
      throw Refusal(400, failure.what());
    }
  };
  const auto midnight = [&](std::int64_t day) {
    const double guess = day * 86400.0 - offsetAt(day * 86400.0) * 60.0;
    return day * 86400.0 - offsetAt(guess) * 60.0;
  };

  graph::Graph graph;
  graph.widthPx = g.widthPx;
  graph.heightPx = g.heightPx;
  graph.startUtcSeconds = midnight(g.prediction.firstDay);
  graph.endUtcSeconds = midnight(g.prediction.firstDay + g.prediction.dayCount);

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
  std::string zone = "UTC";
  if (clock == ModelTime::station) {
    zone = "station time, UTC";
    appendOffset(zone, offsetAt(graph.startUtcSeconds));
  } else if (clock == ModelTime::local) {
    zone = "local time of " + station.zone;
  }
  graph.subtitle = std::string("Heights in ") + unit + " above " + tides->frame.datum + "; times in " + zone;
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
                              clockText(static_cast<std::int64_t>(shown), offsetAt(e.time)), height});
  }

  // The principal moon phases (the engine's mean phases, as predict --moon gives them).
  constexpr double kUnixJulianDay = 2440587.5;
  static constexpr EventType kPhases[4] = {EventType::newMoon, EventType::firstQuarter, EventType::fullMoon,
                                           EventType::thirdQuarter};
  const auto phases = moonPhaseInstants(graph.startUtcSeconds / 86400.0 + kUnixJulianDay);  // new moon first, in turn
  for (std::size_t k = 0; k < phases.size(); ++k) {
    const double t = (phases[k] - kUnixJulianDay) * 86400.0;
    if (t < graph.startUtcSeconds || t >= graph.endUtcSeconds) continue;
    const EventType type = kPhases[k % 4];
    graph.moon.push_back({t, phaseOf(type),
                          std::string(phaseName(type)) + " " + clockText(static_cast<std::int64_t>(std::round(t / 60.0)), offsetAt(t))});
  }

  // The light of the sky over the graph: from the sun's height at its start, then changed at
  // each dawn, sunrise, sunset and dusk.
  const sky::Place place{station.latitude, station.longitude, 0.0};
  sky::Instant first;
  std::vector<sky::Event> sun;
  if (sky::skyAt(place, graph.startUtcSeconds, first) == sky::kOk &&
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
    graph::Light light = static_cast<graph::Light>(first.light);  // the same order of lights
    double from = graph.startUtcSeconds;
    for (const sky::Event& e : sun) {
      graph.bands.push_back({from, e.utcSeconds, light});
      light = lightAfter(e.kind);
      from = e.utcSeconds;
    }
    graph.bands.push_back({from, graph.endUtcSeconds, light});
  }

  // A tick at each shown midnight ("Fri 25"), and at noon on graphs of a week or less.
  static constexpr const char* kWeekdays[7] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};  // 1970-01-01 a Thursday
  for (std::int64_t day = g.prediction.firstDay; day <= g.prediction.firstDay + g.prediction.dayCount; ++day) {
    int y = 0, m = 0, d = 0;
    civilFromDays(day, y, m, d);
    std::string label = kWeekdays[((day % 7) + 7) % 7];
    label += " " + std::to_string(d);
    graph.ticks.push_back({midnight(day), label, true});
    if (g.prediction.dayCount <= 7 && day < g.prediction.firstDay + g.prediction.dayCount) {
      graph.ticks.push_back({midnight(day) + 43200.0, "12:00", false});
    }
  }
  graph.nowUtcSeconds = static_cast<double>(g.nowUtcSeconds);
  return asPng ? graph::png(graph) : graph::svg(graph);
}

}  // namespace zorval::tides
