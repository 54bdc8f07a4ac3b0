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

const char* unitOf(bool metres) { return metres ? "m" : "ft"; }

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

std::string heightText(int tenths, bool metres) {
  std::string out = tenths >= 0 ? "+" : "";
  appendTenths(out, tenths);
  return out + " " + unitOf(metres);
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

std::string Service::graph(const GraphQuery& g, bool asPng) {
  // The days asked for, predicted as the extremes route predicts them (the same times to the
  // minute), and the last event of the day before and the first of the day after, so that the
  // curve reaches both ends.
  PredictQuery days = g.prediction;
  days.only = Only::both;
  days.below.reset();
  days.above.reset();
  PredictionOutput out = predict(days);
  PredictQuery before = days, after = days;
  before.moon = after.moon = false;
  before.firstDay = days.firstDay - 1;
  before.dayCount = after.dayCount = 1;
  after.firstDay = days.firstDay + days.dayCount;
  const std::vector<Event> previous = predict(before).events, next = predict(after).events;
  if (!previous.empty()) out.events.insert(out.events.begin(), previous.back());
  if (!next.empty()) out.events.push_back(next.front());
  const int standard = out.standardMinutesEast;
  // The offset of the shown times at an instant: the station's standard time, UTC, or the zone's local time.
  const auto offsetAt = [&](std::int64_t utcMinutes) {
    if (g.prediction.time == TimeMode::utc) return 0;
    if (g.prediction.time == TimeMode::station) return standard;
    return zoneOffsets(out.station->zone, {static_cast<long long>(utcMinutes)}).front();
  };
  const auto midnightUtc = [&](std::int64_t day) {  // minutes, of the shown midnight of a day
    std::int64_t t = day * 1440 - offsetAt(day * 1440 - standard);
    return day * 1440 - offsetAt(t);
  };
  const std::int64_t startMinutes = midnightUtc(g.prediction.firstDay);
  const std::int64_t endMinutes = midnightUtc(g.prediction.firstDay + g.prediction.dayCount);

  graph::Graph graph;
  graph.widthPx = g.widthPx;
  graph.heightPx = g.heightPx;
  graph.startUtcSeconds = static_cast<double>(startMinutes) * 60;
  graph.endUtcSeconds = static_cast<double>(endMinutes) * 60;
  graph.title = out.station->name + " (" + out.station->sourceId + ")";
  const std::string& datum = out.details.datum;
  std::string zone = "UTC";
  if (g.prediction.time == TimeMode::station) {
    zone = "station time, UTC";
    appendOffset(zone, standard);
  } else if (g.prediction.time == TimeMode::local) {
    zone = "local time of " + out.station->zone;
  }
  graph.subtitle = std::string("Heights in ") + unitOf(out.metres) + (datum.empty() ? "" : " above " + datum) + "; times in " + zone;
  graph.unit = unitOf(out.metres);
  graph.footer = std::string(kNotice) + (out.details.note.empty() ? "" : " " + out.details.note);
  if (!datum.empty()) graph.lines.push_back({0.0, datum, false});

  // The highs and lows, and the curve between them by the cosine rule (a half cosine from
  // each extreme to the next).
  std::vector<const Event*> tides;
  for (const Event& e : out.events) {
    if (isTide(e.type) && !e.heightMissing) tides.push_back(&e);
  }
  for (const Event* e : tides) {
    const int offset = offsetAt(e->utcMinutes);
    graph.extremes.push_back({static_cast<double>(e->utcMinutes) * 60, e->heightTenths / 10.0,
                              e->type == EventType::high ? graph::ExtremeKind::high : graph::ExtremeKind::low,
                              e->timeMissing ? clockText(e->utcMinutes, offset).substr(0, 3) + "--" : clockText(e->utcMinutes, offset),
                              heightText(e->heightTenths, out.metres)});
  }
  const double span = graph.endUtcSeconds - graph.startUtcSeconds;
  const double step = std::max(60.0, span / 600);
  for (std::size_t i = 0; i + 1 < tides.size(); ++i) {
    const double t1 = tides[i]->utcMinutes * 60.0, t2 = tides[i + 1]->utcMinutes * 60.0;
    const double h1 = tides[i]->heightTenths / 10.0, h2 = tides[i + 1]->heightTenths / 10.0;
    if (t2 <= t1) continue;
    for (double t = t1; t < t2; t += step) {
      graph.samples.push_back({t, h1 + (h2 - h1) * (1 - std::cos(std::numbers::pi * (t - t1) / (t2 - t1))) / 2});
    }
  }
  if (!tides.empty()) graph.samples.push_back({tides.back()->utcMinutes * 60.0, tides.back()->heightTenths / 10.0});

  for (const Event& e : out.events) {
    if (isTide(e.type)) continue;
    graph.moon.push_back({static_cast<double>(e.utcMinutes) * 60, phaseOf(e.type),
                          std::string(phaseName(e.type)) + " " + clockText(e.utcMinutes, offsetAt(e.utcMinutes))});
  }

  // The light of the sky over the graph: from the sun's height at its start, then changed at
  // each dawn, sunrise, sunset and dusk.
  const sky::Place place{out.station->latitude.value_or(out.details.latitude),
                         out.station->longitude.value_or(out.details.longitude), 0.0};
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
    graph.ticks.push_back({static_cast<double>(midnightUtc(day)) * 60, label, true});
    if (g.prediction.dayCount <= 7 && day < g.prediction.firstDay + g.prediction.dayCount) {
      graph.ticks.push_back({static_cast<double>(midnightUtc(day) + 720) * 60, "12:00", false});
    }
  }
  graph.nowUtcSeconds = static_cast<double>(g.nowUtcSeconds);
  return asPng ? graph::png(graph) : graph::svg(graph);
}

}  // namespace zorval::tides
