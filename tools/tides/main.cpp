// zorval-tides: tide predictions for scripts, calendars and long ranges, from the station
// catalogue of the interactive program and with its engine. This file is the command line
// only: it reads the options into a query, runs the query, and writes its answer in the form
// asked for.
//
//   zorval-tides [--data DIR] [--format F] [--output FILE] COMMAND ...
//   zorval-tides search TEXT | --near LAT,LON [--count N]
//   zorval-tides predict (--station TEXT | --id SOURCE_ID) [--from DATE] [--days N | --to DATE] ...
//   zorval-tides graph (--station TEXT | --id SOURCE_ID) [--format svg|png] [--output FILE] ...
//   zorval-tides serve [--listen ADDR:PORT]
//
// Errors: one line on standard error (an ambiguous name adds the stations it could mean, one a
// line), status 2, nothing on standard output.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "catalogue/catalogue.h"
#include "forecast/current_query.h"
#include "forecast/dates.h"
#include "forecast/model_tides.h"
#include "forecast/request.h"
#include "forecast/formats/output.h"
#include "forecast/formats/output_file.h"
#include "forecast/formats/tide_formats.h"
#include "tools/tides/analyse_command.h"
#include "tools/tides/params.h"
#include "tools/tides/mqtt_command.h"
#include "tools/tides/server.h"
#include "tools/tides/service.h"
#include "tools/tides/settings.h"

#ifndef ZORVAL_VERSION
#define ZORVAL_VERSION "0"
#endif

namespace {

using namespace zorval::tides;

constexpr int kFailure = 2;
constexpr std::size_t kListedMatches = 20;
constexpr const char* kCommands[] = {"search", "predict", "at", "now", "graph", "serve", "analyse", "analyze", "residual", "mqtt"};

Format parseFormat(const std::string& text) {
  if (text == "text") return Format::text;
  if (text == "csv") return Format::csv;
  if (text == "json") return Format::json;
  if (text == "ics") return Format::ics;
  throw Failure("--format must be text, csv, json or ics, not \"" + text + "\"");
}

// What the command line gave, as typed.
struct Arguments {
  std::string data, output, format = "text";
  // search
  std::vector<std::string> text;
  std::string near, count = "10";
  // predict
  std::string station, id, from, to, time = "station", only, units = "ft", below, above, days, daylight, coefficientAbove;
  bool moon = false, sun = false;
  std::string method = "model", datum, level, interval, harmonics, nearPosition;
  std::string nodal;  // predict, at: "year" or "continuous"
  std::string kind;  // search, predict, at: "tide" or "current"
  // at
  std::string at;
  // graph
  std::string width = "800", height = "400";
  // serve
  std::string listen = "127.0.0.1:8080", connections, answerMemory;
  std::vector<std::string> allowHosts;
};

// The options given to a command, as the request checker reads them ("--level 2" as level 2; a
// flag given bare as "").
GivenValues given(const CLI::App& command) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const CLI::Option* option : command.get_options()) {
    if (option->count() == 0 || option->get_lnames().empty()) continue;
    const std::vector<std::string>& results = option->results();
    const bool bare = option->get_expected_max() == 0 || results.empty();
    pairs.emplace_back(option->get_lnames().front(), bare ? std::string() : results.back());
  }
  return GivenValues(std::move(pairs), "--");
}

// --kind tide|current; empty when not given.
std::string parseKind(const CLI::App& command) {
  GivenValues in = given(command);
  return stationKindOf(in);
}

void useNodal(ModelStation& station, std::optional<zorval::model::NodalConvention> nodal) {
  if (nodal) zorval::model::useNodal(station.tide, *nodal);
}
void useNodal(CurrentSource& current, std::optional<zorval::model::NodalConvention> nodal) {
  if (nodal) current.reference.harmonics.nodal = *nodal;
}

// The station --id (byId) or else --station names, of `kind` when given; a name several stations
// share is an AmbiguousStation listing them.
const Station* namedStation(Catalogue& catalogue, const Arguments& args, bool byId, const std::string& kind) {
  if (byId) return catalogue.byId(args.id);
  std::vector<const Station*> ambiguous;
  try {
    return catalogue.resolve(args.station, ambiguous, kind);
  } catch (const Failure& failure) {
    if (ambiguous.empty()) throw;
    throw AmbiguousStation(failure.what(), ambiguous);
  }
}

// The graph command: the days of a station drawn by the same calls as the server's /graph.
std::string drawGraph(const Arguments& args, const CLI::App& graph) {
  const auto given = [&](const char* option) { return graph.count(option) > 0; };
  if (given("--station") == given("--id")) throw Failure("graph needs --station TEXT or --id SOURCE_ID (one of them)");
  if (args.format != "svg" && args.format != "png") {
    throw Failure("graph writes svg or png (--format svg|png), not \"" + args.format + "\"");
  }
  GivenValues in = ::given(graph);
  const ModelTime clock = clockOf(in);
  const std::filesystem::path dir = findCatalogue(args.data);
  GraphQuery query;
  PredictQuery& days = query.prediction;
  Catalogue catalogue(dir);
  const std::string kind = parseKind(graph);
  const Station* station = namedStation(catalogue, args, given("--id"), kind);
  if (!kind.empty() && kindOf(*station) != kind) throw Failure(station->name + " is a " + kindOf(*station) + " station");
  days.sourceId = station->sourceId;
  // Heights in the station's own units unless --units says; a current's speeds in kn or m/s.
  query.stationUnits = !given("--units");
  if (kindOf(*station) == "current") {
    query.speed = speedUnitOf(in);
  } else {
    days.metres = choiceOf(in, "units", {"ft", "m"}) == "m";
  }
  std::tie(days.firstDay, days.dayCount) = dayRangeOf(in, today(), {2, 31});
  days.time = clock;
  days.moon = true;
  query.widthPx = wholeOf(in, "width", 200, 4000, 800);
  query.heightPx = wholeOf(in, "height", 200, 4000, 400);
  query.nowUtcSeconds = static_cast<long long>(std::time(nullptr));
  Service service(dir);
  try {
    std::string image = service.graph(query, args.format == "png");
    if (image.empty()) throw Failure("the graph could not be drawn");
    return image;
  } catch (const Refusal& refusal) {
    throw Failure(refusal.what());
  }
}

SearchQuery searchQuery(const Arguments& args, const CLI::App& search) {
  SearchQuery query;
  const bool near = search.count("--near") > 0;
  for (const std::string& word : args.text) query.text += (query.text.empty() ? "" : " ") + word;
  if (near && args.near.find(',') == std::string::npos) {
    // "--near 44.39 -68.2" leaves the longitude as a TEXT.
    throw Failure("--near must be LAT,LON, one word with a comma, not \"" + args.near +
                  (query.text.empty() ? "" : " " + query.text) + "\"");
  }
  if (!near && query.text.empty()) throw Failure("search needs a TEXT or --near LAT,LON");
  if (near && !query.text.empty()) throw Failure("search takes a TEXT or --near LAT,LON, not both");
  if (near) {
    const std::size_t comma = args.near.find(',');
    query.latitude = parseNumber(args.near.substr(0, comma), "the latitude of --near");
    query.longitude = parseNumber(args.near.substr(comma + 1), "the longitude of --near");
    query.count = parseWhole(args.count, "--count", 1, 100000);
  }
  query.kind = parseKind(search);
  return query;
}

// predict --method table: the station by --station or --id, the rest by the request checker.
PredictQuery predictQuery(const Arguments& args, const CLI::App& predict) {
  const auto given = [&](const char* option) { return predict.count(option) > 0; };
  for (const char* option : {"--near", "--harmonics"}) {
    if (given(option)) throw Failure(std::string(option) + " goes with the model (--method model)");
  }
  if (given("--station") == given("--id")) throw Failure("predict needs --station TEXT or --id SOURCE_ID (one of them)");
  if (given("--id") && args.id.empty()) throw Failure("--id needs a SOURCE_ID (see search)");
  if (given("--station") && args.station.empty()) throw Failure("--station needs a name");
  GivenValues in = ::given(predict);
  PredictQuery query = tableRequest(in, today(), {7, kMaxRangeDays});
  query.station = args.station;
  query.sourceId = args.id;
  return query;
}

// The catalogue of --data, opened when a command first needs it, and the station --station or
// --id names, looked up once: a command asks first whether it is a current station, then loads
// it as a tide station.
struct Lookup {
  std::optional<Catalogue> catalogue;
  const Station* named = nullptr;
};

Catalogue& opened(Lookup& lookup, const Arguments& args) {
  if (!lookup.catalogue) lookup.catalogue.emplace(findCatalogue(args.data));
  return *lookup.catalogue;
}

const Station* namedOnce(Lookup& lookup, const Arguments& args, bool byId, const std::string& kind) {
  if (lookup.named == nullptr) lookup.named = namedStation(opened(lookup, args), args, byId, kind);
  return lookup.named;
}

// The station of a model query: --station, --id, --near LAT,LON or --harmonics FILE (one).
ModelStation modelStation(const Arguments& args, const CLI::App& command, Lookup& shared) {
  const auto given = [&](const char* option) { return command.count(option) > 0; };
  const int ways = given("--station") + given("--id") + given("--near") + given("--harmonics");
  if (ways != 1) {
    throw Failure(std::string(command.get_name()) + " needs one of --station TEXT, --id SOURCE_ID, --near LAT,LON or --harmonics FILE");
  }
  if (given("--harmonics")) {
    if (args.harmonics.empty()) throw Failure("--harmonics needs a FILE");
    return loadHarmonicsFile(args.harmonics);
  }
  Catalogue& catalogue = opened(shared, args);
  if (given("--near")) {
    const std::size_t comma = args.nearPosition.find(',');
    if (comma == std::string::npos) throw Failure("--near must be LAT,LON, not \"" + args.nearPosition + "\"");
    const double lat = parseNumber(args.nearPosition.substr(0, comma), "--near's latitude");
    const double lon = parseNumber(args.nearPosition.substr(comma + 1), "--near's longitude");
    if (std::abs(lat) > 90.0 || std::abs(lon) > 180.0) throw Failure("--near must be a latitude from -90 to 90 and a longitude from -180 to 180");
    return nearestModelStation(catalogue, lat, lon);
  }
  if (given("--id") && args.id.empty()) throw Failure("--id needs a SOURCE_ID (see search)");
  if (!given("--id") && args.station.empty()) throw Failure("--station needs a name");
  const std::string kind = given("--id") ? std::string() : parseKind(command);
  return loadModelStation(catalogue, *namedOnce(shared, args, given("--id"), kind));
}

// A current station the options name (--station, --id, --near with --kind current, or a
// --harmonics file of one), ready to predict; nothing for a tide station.
std::optional<CurrentSource> currentStationOf(const Arguments& args, const CLI::App& command, Lookup& shared) {
  const auto given = [&](const char* option) { return command.count(option) > 0; };
  const std::string kind = parseKind(command);
  if (given("--harmonics")) {
    if (args.harmonics.empty()) return std::nullopt;  // modelStation says what is missing
    // A subordinate's reference comes from the catalogue; a reference needs none.
    std::filesystem::path dir;
    try {
      dir = findCatalogue(args.data);
    } catch (const Failure&) {
    }
    return currentSourceOfFile(args.harmonics, dir);
  }
  if (given("--near")) {
    if (kind != "current") return std::nullopt;
    const std::size_t comma = args.nearPosition.find(',');
    if (comma == std::string::npos) throw Failure("--near must be LAT,LON, not \"" + args.nearPosition + "\"");
    SearchQuery near;
    near.latitude = parseNumber(args.nearPosition.substr(0, comma), "--near's latitude");
    near.longitude = parseNumber(args.nearPosition.substr(comma + 1), "--near's longitude");
    near.count = 1;
    near.kind = kind;
    Catalogue& catalogue = opened(shared, args);
    const Listed nearest = searchStations(catalogue, near).front();
    std::optional<CurrentSource> source =
        currentSourceOfFile(catalogue.stationFilePath(*nearest.station), catalogue.dir(), nearest.station->sourceId);
    if (source) source->distanceKm = nearest.distanceKm;
    return source;
  }
  if (given("--station") == given("--id") || (given("--id") && args.id.empty()) || (given("--station") && args.station.empty())) {
    return std::nullopt;  // modelStation says what is wrong
  }
  Catalogue& catalogue = opened(shared, args);
  const Station* station = namedOnce(shared, args, given("--id"), given("--id") ? std::string() : kind);
  if (!kind.empty() && kindOf(*station) != kind) throw Failure(station->name + " is a " + kindOf(*station) + " station");
  if (kindOf(*station) != "current") return std::nullopt;
  if (station->file.empty()) throw Failure(station->name + " has no model file in the catalogue");
  return currentSourceOfFile(catalogue.stationFilePath(*station), catalogue.dir(), station->sourceId);
}

// predict on a current station: its slacks, maxima and minima, or its velocity at steps.
std::string currentPredict(const CLI::App& predict, const CurrentSource& source, Format format) {
  GivenValues in = given(predict);
  const CurrentRequest request = currentRequest(in, source, today(), {7, kMaxRangeDays});
  if (const std::optional<int> minutes = currentIntervalOf(in, request)) {
    return currentSamplesText(currentSamples(source, request, *minutes * 60.0), format);
  }
  CurrentPrediction prediction = predictCurrents(source, request);
  prediction.stampUtcSeconds = static_cast<long long>(std::time(nullptr));
  return currentPredictionText(prediction, format);
}

// predict on the model: the range from --from (a date or a date and time) to --to or for --days.
std::string modelPredict(const Arguments& args, const CLI::App& predict, Format format) {
  GivenValues in = given(predict);
  if (in.given("days") && in.given("to")) throw Failure("give --days or --to, not both");
  Lookup catalogue;
  const std::optional<zorval::model::NodalConvention> nodal = nodalOf(in);
  if (std::optional<CurrentSource> current = currentStationOf(args, predict, catalogue)) {
    useNodal(*current, nodal);
    return currentPredict(predict, *current, format);
  }
  ModelStation station = modelStation(args, predict, catalogue);
  useNodal(station, nodal);
  const TideRequest request = tideRequest(in, station, today(), {7, kMaxRangeDays});
  return modelPrediction(station, request, format, static_cast<long long>(std::time(nullptr)));
}

std::string modelAtCommand(const Arguments& args, const CLI::App& at, Format format) {
  GivenValues in = given(at);
  Lookup catalogue;
  const std::optional<zorval::model::NodalConvention> nodal = nodalOf(in);
  const auto instantOf = [&](const ModelStation& shown, ModelTime clock) {
    return args.at.empty() || args.at == "now" ? static_cast<double>(std::time(nullptr)) : parseInstant(args.at, "TIME", shown, clock);
  };
  if (std::optional<CurrentSource> current = currentStationOf(args, at, catalogue)) {
    refuseTideValues(in, current->station.name, kTideOnlyValues);
    useNodal(*current, nodal);
    CurrentRequest request;
    request.time = clockOf(in);
    request.unit = speedUnitOf(in);
    return currentStateText(currentState(*current, request, instantOf(shownStation(*current), request.time)), format);
  }
  ModelStation station = modelStation(args, at, catalogue);
  useNodal(station, nodal);
  const ModelTime clock = clockOf(in);
  const zorval::model::Units units = tideUnitsOf(in);
  return modelAt(station, instantOf(station, clock), args.datum, units, clock, format);
}

// The word where a command belongs, when it is none of the commands; empty otherwise.
std::string unknownCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--data" || word == "--format" || word == "--output" || word == "--config") {
      ++i;  // its value
      continue;
    }
    if (!word.empty() && word[0] == '-') continue;
    for (const char* command : kCommands) {
      if (word == command) return {};
    }
    return std::string(word);
  }
  return {};
}

void reportAmbiguous(const AmbiguousStation& ambiguous) {
  // The message, then the stations it means (the first kListedMatches of them).
  std::fprintf(stderr, "zorval-tides: %s\n", forTerminal(STDERR_FILENO, ambiguous.what()).c_str());
  const std::vector<Station>& stations = ambiguous.candidates;
  for (std::size_t i = 0; i < stations.size() && i < kListedMatches; ++i) {
    const Station* s = &stations[i];
    std::string place;
    if (!s->region.empty() && s->region != s->country) place += ", " + s->region;
    if (!s->country.empty()) place += ", " + s->country;
    const std::string where = s->list.empty() ? "(no list)" : s->list + " #" + std::to_string(s->position);
    const std::string line = "  " + where + "  " + s->name + place + "  (" + typeName(s->type) + ")  id " + s->sourceId;
    std::fprintf(stderr, "%s\n", forTerminal(STDERR_FILENO, line).c_str());
  }
  if (stations.size() > kListedMatches) std::fprintf(stderr, "  ... and %zu more\n", stations.size() - kListedMatches);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Tide predictions for scripts, calendars and long ranges.", "zorval-tides"};
  app.set_version_flag("--version", std::string("zorval-tides ") + ZORVAL_VERSION);
  app.require_subcommand(1);
  Arguments args;

  CLI::App* search = app.add_subcommand("search", "List the stations that a name or its words match (the best first), "
                                                  "or the nearest to a position.");
  search->add_option("TEXT", args.text,
                     "Words of a station's name, in any order, any case, with or without accents; a region or "
                     "country among them narrows the list (\"dover uk\")")
      ->type_name("WORDS");
  search->add_option("--near", args.near, "LAT,LON in decimal degrees, north and east positive")->type_name("LAT,LON");
  search->add_option("--count", args.count, "How many of the nearest stations (default 10)")->type_name("N");
  search->add_option("--kind", args.kind, "tide or current: stations of that kind only")->type_name("tide|current");

  CLI::App* predict = app.add_subcommand("predict", "Predict the high and low waters of a station over a range of days.");
  predict->add_option("--station", args.station, "The station: its exact name, or words matching it alone")
      ->type_name("TEXT");
  predict->add_option("--id", args.id, "The station by its source id (see search)")->type_name("SOURCE_ID");
  predict->add_option("--from", args.from, "First day, or first instant (YYYY-MM-DDTHH:MM[:SS] in the --time clock, or with Z or +HH:MM) (default today)")
      ->type_name("YYYY-MM-DD");
  predict->add_option("--days", args.days, "Number of days, 1 to 3660 (default 7)")->type_name("N");
  predict->add_option("--to", args.to, "Last day, or the instant the range ends before, instead of --days")->type_name("YYYY-MM-DD");
  predict->add_flag("--moon", args.moon, "Add moonrise, moonset and the four principal moon phases as events");
  predict->add_flag("--sun", args.sun, "Add sunrise and sunset as events (and the dawn and dusk of a --daylight twilight)");
  predict->add_option("--daylight", args.daylight,
                      "Only the high and low waters from sunrise to sunset, or from the civil or nautical dawn to its dusk")
      ->expected(0, 1)
      ->type_name("[civil|nautical]");
  predict->add_option("--time", args.time, "station (standard time, the default), utc, or local (with daylight saving time)")
      ->type_name("CLOCK");
  predict->add_option("--only", args.only, "high or low: only high or only low waters; a current station: slack, or max (greatest and least speeds)")
      ->type_name("high|low|slack|max");
  predict->add_option("--below", args.below, "Only events below this height")->type_name("H");
  predict->add_option("--above", args.above, "Only events above this height")->type_name("H");
  predict->add_option("--coefficient-above", args.coefficientAbove,
                      "Only the high waters of tide coefficient N and more (the French Atlantic and Channel coasts)")
      ->type_name("N");
  predict->add_option("--units", args.units, "ft or m (default: the station's own, feet for NOAA, metres elsewhere; ft with --method table); a current station: kn (default) or m/s")->type_name("ft|m|kn|m/s");
  predict->add_option("--method", args.method, "model (default: the continuous harmonic model) or table (the interactive program's engine and windows)")
      ->type_name("model|table");
  predict->add_option("--datum", args.datum, "Heights above this datum of the station (default its chart datum)")->type_name("NAME");
  predict->add_option("--level", args.level, "When the water crosses H, rising or falling, and how long it stays below and above")
      ->type_name("H");
  predict->add_option("--interval", args.interval, "Heights every MINUTES (1 to 1440) in place of highs and lows")->type_name("MINUTES");
  predict->add_option("--near", args.nearPosition, "The nearest tide station to a position (a current station with --kind current), with its distance")
      ->type_name("LAT,LON");
  predict->add_option("--harmonics", args.harmonics, "A station of your own: one JSON station object in the tide database's shape (a current station's too)")
      ->type_name("FILE");
  predict->add_option("--nodal", args.nodal, "year (NOAA's: node factors held over each calendar year, the default for NOAA's stations) or continuous (the default for the others)")
      ->type_name("year|continuous");
  predict->add_option("--kind", args.kind, "tide or current: the station named is of that kind (--near: the nearest of that kind)")
      ->type_name("tide|current");

  CLI::App* atCommand = app.add_subcommand("at", "The height at an instant (now when TIME is omitted), rising or falling, "
                                                 "and the high and low waters on either side.");
  atCommand->alias("now");  // "zorval-tides now --station Seattle": the water at this moment
  atCommand->add_option("TIME", args.at, "YYYY-MM-DDTHH:MM[:SS] in the shown time, or with Z or an offset such as +01:00 (default now)")
      ->type_name("TIME");
  atCommand->add_option("--station", args.station, "The station: its exact name, or words matching it alone")->type_name("TEXT");
  atCommand->add_option("--id", args.id, "The station by its source id (see search)")->type_name("SOURCE_ID");
  atCommand->add_option("--near", args.nearPosition, "The nearest tide station to a position (a current station with --kind current), with its distance")
      ->type_name("LAT,LON");
  atCommand->add_option("--harmonics", args.harmonics, "A station of your own (JSON, the tide database's shape)")->type_name("FILE");
  atCommand->add_option("--datum", args.datum, "Heights above this datum (default the chart datum)")->type_name("NAME");
  atCommand->add_option("--units", args.units, "ft or m (default the station's own); a current station: kn (default) or m/s")->type_name("ft|m|kn|m/s");
  atCommand->add_option("--time", args.time, "station (standard time, the default), utc, or local")->type_name("station|utc|local");
  atCommand->add_option("--nodal", args.nodal, "year or continuous: the node factors' convention (default the station's source's)")
      ->type_name("year|continuous");
  atCommand->add_option("--kind", args.kind, "tide or current: the station named is of that kind (--near: the nearest of that kind)")
      ->type_name("tide|current");

  CLI::App* graph = app.add_subcommand("graph", "Draw a station's tides (or a current station's velocity) over a few days as SVG or PNG.");
  graph->add_option("--station", args.station, "The station: its exact name, or words matching it alone")->type_name("TEXT");
  graph->add_option("--id", args.id, "The station by its source id (see search)")->type_name("SOURCE_ID");
  graph->add_option("--from", args.from, "First day (default today)")->type_name("YYYY-MM-DD");
  graph->add_option("--days", args.days, "Number of days, 1 to 31 (default 2)")->type_name("N");
  graph->add_option("--time", args.time, "station (standard time, the default), utc, or local (with daylight saving time)")
      ->type_name("CLOCK");
  graph->add_option("--units", args.units, "ft or m (default the station's own); a current station: kn (default) or m/s")
      ->type_name("ft|m|kn|m/s");
  graph->add_option("--kind", args.kind, "tide or current: the station named is of that kind")->type_name("tide|current");
  graph->add_option("--width", args.width, "Width in pixels, 200 to 4000 (default 800)")->type_name("PX");
  graph->add_option("--height", args.height, "Height in pixels, 200 to 4000 (default 400)")->type_name("PX");

  CLI::App* serveCommand =
      app.add_subcommand("serve", "Serve the web page and the JSON API over HTTP until SIGTERM or SIGINT.");
  serveCommand->add_option("--listen", args.listen, "Where to listen (default 127.0.0.1:8080: this computer only)")
      ->type_name("ADDR:PORT");
  serveCommand->add_option("--connections", args.connections,
                           "Connections held open at once, 1 to 1000000 (default: as many as the descriptors allow)")
      ->type_name("N");
  serveCommand->add_option("--answer-memory", args.answerMemory,
                           "MiB of answers held until their clients read them, 1 to 65536 (default 512); one answer is at most 64 MiB")
      ->type_name("MIB");
  serveCommand->add_option("--allow-host", args.allowHosts, "A Host name answered besides the listening address's, as a proxy in front sends it (repeatable)")
      ->type_name("NAME");
  serveCommand->add_option("--data", args.data, "The catalogue folder (default: $ZORVAL_DATA, $XDG_DATA_HOME/zorval/data, zorval/data in $XDG_DATA_DIRS, beside the program, ./data)")
      ->type_name("DIR");

  addAnalyseCommands(app);
  const MqttCommand mqtt = addMqttCommand(app);

  // The options these commands take, also accepted before the command ("--data DIR predict ...").
  for (CLI::App* command : {&app, search, predict, atCommand, graph}) {
    command->add_option("--format", args.format, command == graph ? std::string("svg (default) or png")
                                                                  : "text (default), csv, json" +
                                                                        std::string(command == search    ? ""
                                                                                    : command == predict ? " or ics"
                                                                                                         : " or ics (predict only)"))
        ->type_name("FORMAT");
    command->add_option("--data", args.data, "The catalogue folder (default: $ZORVAL_DATA, $XDG_DATA_HOME/zorval/data, zorval/data in $XDG_DATA_DIRS, beside the program, ./data)")
        ->type_name("DIR");
    command->add_option("--output", args.output, "Write to FILE (whole or not at all); - is standard output")
        ->type_name("FILE");
  }
  readSettings(app);

  try {
    app.parse(argc, argv);
    keepDataOfTheCommandLine(app, args.data);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    const std::string word = unknownCommand(argc, argv);
    if (!word.empty()) {
      std::fprintf(stderr,
                   "zorval-tides: \"%s\" is not a command; the commands are search, predict, at, now, graph, serve and mqtt (see "
                   "zorval-tides --help)\n",
                   forTerminal(STDERR_FILENO, word).c_str());
    } else if (!search->parsed() && !predict->parsed() && !atCommand->parsed() && !graph->parsed() && !serveCommand->parsed() && !mqtt.command->parsed()) {
      std::fprintf(stderr, "zorval-tides: a command is needed: search, predict, at, graph, serve or mqtt (see zorval-tides --help)\n");
    } else {
      std::fprintf(stderr, "zorval-tides: %s (see zorval-tides --help)\n", forTerminal(STDERR_FILENO, e.what()).c_str());
    }
    return kFailure;
  }
  if (const std::optional<int> status = runAnalyseCommands(args.data)) return *status;

  try {
    const auto given = [&](const char* option) {
      return app.count(option) + search->count(option) + predict->count(option) + atCommand->count(option) +
                 graph->count(option) > 0;
    };
    if (given("--output") && args.output.empty()) throw Failure("--output needs a FILE, or - for standard output");
    if (given("--data") && args.data.empty()) throw Failure("--data needs a DIR, the catalogue's folder");
    if (mqtt.command->parsed()) return startMqttCommand(mqtt, argv);
    if (serveCommand->parsed()) {
      ServeOptions options;
      options.listen = args.listen;
      options.catalogue = findCatalogue(args.data);
      if (!args.connections.empty()) options.connections = parseWhole(args.connections, "--connections", 1, 1000000);
      options.allowHosts = args.allowHosts;
      if (!args.answerMemory.empty()) {
        options.answerMemory = static_cast<std::size_t>(parseWhole(args.answerMemory, "--answer-memory", 1, 65536)) << 20;
      }
      return serve(options);
    }
    if (graph->parsed()) {
      if (!given("--format")) args.format = "svg";
      writeOutput(drawGraph(args, *graph), args.output);
      return 0;
    }
    const Format format = parseFormat(args.format);
    std::string content;
    if (search->parsed()) {
      if (format == Format::ics) throw Failure("search writes text, csv or json");
      const SearchQuery query = searchQuery(args, *search);
      Catalogue catalogue(findCatalogue(args.data));
      content = stationList(searchStations(catalogue, query), format);
    } else if (atCommand->parsed()) {
      content = modelAtCommand(args, *atCommand, format);
    } else if (args.method == "model") {
      content = modelPredict(args, *predict, format);
    } else if (args.method == "table") {
      const PredictQuery query = predictQuery(args, *predict);
      Catalogue catalogue(findCatalogue(args.data));
      content = predictionText(predictTides(catalogue, query), format);
    } else {
      throw Failure("--method must be model or table, not \"" + args.method + "\"");
    }
    writeOutput(content, args.output);
  } catch (const AmbiguousStation& ambiguous) {
    reportAmbiguous(ambiguous);
    return kFailure;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zorval-tides: %s\n", forTerminal(STDERR_FILENO, e.what()).c_str());
    return kFailure;
  }
  return 0;
}
