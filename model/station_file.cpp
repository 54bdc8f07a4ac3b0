// The station file reader.
#include "model/station_file.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>

#include "datafile/errors.h"
#include "datafile/hostfile.h"
#include "model/constituents.h"

namespace zorval::model {
namespace {

using nlohmann::json;

// A reading failure: the text after "<file>: ".
struct Failure {
  std::string what;
};

std::string text(const json& object, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) throw Failure{std::string("no \"") + key + "\""};
    return {};
  }
  if (!it->is_string()) throw Failure{std::string("\"") + key + "\" is not a text"};
  return it->get<std::string>();
}

double number(const json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) throw Failure{where + "\"" + key + "\" is not a number"};
  const double value = it->get<double>();
  if (!std::isfinite(value)) throw Failure{where + "\"" + key + "\" is not a finite number"};
  return value;
}

// A number that may be missing (then `otherwise`).
double numberOr(const json& object, const char* key, double otherwise, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return otherwise;
  return number(object, key, where);
}

// A time offset of a subordinate (minutes; `value` as read): within a day of its reference
// (NOAA's reach half a day), so that predicting a range looks at a few days of the reference.
double minutes(double value, const char* key, const std::string& where) {
  if (std::fabs(value) > 1440.0) throw Failure{where + "\"" + key + "\" is more than a day"};
  return value;
}

std::optional<double> direction(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  const double degrees = number(object, key, "current ");
  if (degrees < 0.0 || degrees > 360.0) throw Failure{std::string("current \"") + key + "\" is not a direction"};
  return degrees;
}

// The "current" object: directions, mean flow, units and a subordinate's offsets.
CurrentFields currentFromJson(const json& current) {
  if (!current.is_object()) throw Failure{"\"current\" is not an object"};
  CurrentFields c;
  c.floodDirection = direction(current, "flood_direction");
  c.ebbDirection = direction(current, "ebb_direction");
  c.meanFlow = numberOr(current, "mean_flow", 0.0, "current ");
  const std::string units = text(current, "units", false);
  if (units == "knots^2") {
    c.hydraulic = true;
  } else if (!units.empty() && units != "knots") {
    throw Failure{"current units \"" + units + "\" are neither \"knots\" nor \"knots^2\""};
  }
  if (auto offsets = current.find("offsets"); offsets != current.end() && !offsets->is_null()) {
    if (!offsets->is_object()) throw Failure{"current \"offsets\" is not an object"};
    const std::string where = "current offsets ";
    CurrentOffsets o;
    o.reference = text(*offsets, "reference", true);
    o.slackBeforeFloodMinutes = minutes(numberOr(*offsets, "slack_before_flood", 0.0, where), "slack_before_flood", where);
    o.slackBeforeEbbMinutes = minutes(numberOr(*offsets, "slack_before_ebb", 0.0, where), "slack_before_ebb", where);
    o.floodMinutes = minutes(numberOr(*offsets, "flood_time", 0.0, where), "flood_time", where);
    o.ebbMinutes = minutes(numberOr(*offsets, "ebb_time", 0.0, where), "ebb_time", where);
    o.floodSpeedRatio = numberOr(*offsets, "flood_speed_ratio", 1.0, where);
    o.ebbSpeedRatio = numberOr(*offsets, "ebb_speed_ratio", 1.0, where);
    if (o.floodSpeedRatio < 0.0 || o.ebbSpeedRatio < 0.0) throw Failure{where + "has a negative speed ratio"};
    c.offsets = o;
  }
  return c;
}

// A station whose heights (or speeds) can be computed: its sum and the rates its events are
// found from stay finite at any instant, with its datums, mean flow and offsets applied and in
// feet. Amplitudes near the largest double (1e308) would give infinite heights instead.
void requireFiniteSum(const StationFile& s) {
  double largestDatum = 0.0;
  for (const auto& [name, value] : s.datums) largestDatum = std::max(largestDatum, std::fabs(value));
  double bound = sumBound(s.harmonics) + largestDatum + (s.current ? std::fabs(s.current->meanFlow) : 0.0);
  if (s.offsets && s.offsets->ratio) {
    bound *= std::max({1.0, std::fabs(s.offsets->highHeight), std::fabs(s.offsets->lowHeight)});
  } else if (s.offsets) {
    bound += std::fabs(s.offsets->highHeight) + std::fabs(s.offsets->lowHeight);
  }
  if (s.current && s.current->offsets) {
    bound *= std::max({1.0, s.current->offsets->floodSpeedRatio, s.current->offsets->ebbSpeedRatio});
  }
  if (!std::isfinite(bound / 0.3)) {  // 0.3: below the metres of a foot
    throw Failure{"the amplitudes, datums or offsets are too large for its sum to be finite"};
  }
}

StationFile fromJson(const json& root) {
  if (!root.is_object()) throw Failure{"not a JSON object"};
  StationFile s;
  s.id = text(root, "id", false);
  s.name = text(root, "name", true);
  s.kind = text(root, "kind", false);
  if (s.kind.empty()) s.kind = "tide";
  s.type = text(root, "type", false);
  if (s.type.empty()) s.type = "reference";
  s.latitude = number(root, "latitude", "");
  s.longitude = number(root, "longitude", "");
  if (s.latitude < -90.0 || s.latitude > 90.0 || s.longitude < -180.0 || s.longitude > 360.0) {
    throw Failure{"the position is outside the globe"};
  }
  if (s.longitude > 180.0) s.longitude -= 360.0;  // degrees east to 360: kept within 180 either way
  s.timezone = text(root, "timezone", true);
  s.region = text(root, "region", false);
  s.country = text(root, "country", false);
  s.countryCode = text(root, "country_code", false);
  s.chartDatum = text(root, "chart_datum", false);
  if (auto source = root.find("source"); source != root.end() && source->is_object()) {
    s.sourceName = text(*source, "name", false);
  }

  if (auto datums = root.find("datums"); datums != root.end() && !datums->is_null()) {
    if (!datums->is_object()) throw Failure{"\"datums\" is not an object"};
    for (const auto& [name, value] : datums->items()) {
      if (!value.is_number()) throw Failure{"datum \"" + name + "\" is not a number"};
      s.datums.emplace_back(name, value.get<double>());
    }
  }

  if (auto offsets = root.find("offsets"); offsets != root.end() && !offsets->is_null()) {
    if (!offsets->is_object()) throw Failure{"\"offsets\" is not an object"};
    SubordinateOffsets o;
    o.reference = text(*offsets, "reference", true);
    auto time = offsets->find("time");
    auto height = offsets->find("height");
    if (time == offsets->end() || !time->is_object()) throw Failure{"\"offsets\" has no \"time\""};
    if (height == offsets->end() || !height->is_object()) throw Failure{"\"offsets\" has no \"height\""};
    o.highMinutes = minutes(number(*time, "high", "offsets time "), "high", "offsets time ");
    o.lowMinutes = minutes(number(*time, "low", "offsets time "), "low", "offsets time ");
    o.highHeight = number(*height, "high", "offsets height ");
    o.lowHeight = number(*height, "low", "offsets height ");
    const std::string type = text(*height, "type", true);
    if (type == "ratio") {
      o.ratio = true;
    } else if (type == "fixed") {
      o.ratio = false;
    } else {
      throw Failure{"offsets height type \"" + type + "\" is neither \"ratio\" nor \"fixed\""};
    }
    s.offsets = o;
  }

  if (auto current = root.find("current"); current != root.end() && !current->is_null()) {
    s.current = currentFromJson(*current);
    if (!root.contains("kind")) s.kind = "current";  // a user's current station may leave it out
  } else if (s.kind == "current") {
    s.current = CurrentFields{};
  }

  auto constituents = root.find("harmonic_constituents");
  const bool subordinate = s.offsets.has_value() || (s.current && s.current->offsets);
  if (constituents == root.end() || constituents->is_null()) {
    if (!subordinate) throw Failure{"no \"harmonic_constituents\""};
  } else {
    if (!constituents->is_array()) throw Failure{"\"harmonic_constituents\" is not a list"};
    int item = 0;
    for (const json& c : *constituents) {
      ++item;
      const std::string where = "constituent " + std::to_string(item) + " ";
      if (!c.is_object()) throw Failure{where + "is not an object"};
      const std::string name = text(c, "name", true);
      const std::optional<int> index = findConstituent(name);
      if (!index) throw Failure{"unknown constituent \"" + name + "\""};
      const double amplitude = number(c, "amplitude", where);
      const double phase = number(c, "phase", where);
      if (amplitude < 0.0) throw Failure{where + "has a negative amplitude"};
      // Constituents of zero amplitude add nothing: leave them out of the sum.
      if (amplitude > 0.0) s.harmonics.terms.push_back({*index, amplitude, phase});
    }
  }
  requireFiniteSum(s);
  // A file that says which node factors its constants were analysed with ("nodal", as a
  // harmonic analysis writes it) is predicted in that convention; else its source's.
  const std::string nodal = text(root, "nodal", false);
  if (nodal == "year") {
    s.harmonics.nodal = NodalConvention::year;
  } else if (nodal == "continuous") {
    s.harmonics.nodal = NodalConvention::continuous;
  } else if (nodal.empty()) {
    s.harmonics.nodal = analysisConvention(s);
  } else {
    throw Failure{"\"nodal\" \"" + nodal + "\" is neither \"year\" nor \"continuous\""};
  }
  return s;
}

}  // namespace

std::string stationIdMismatch(const StationFile& station, std::string_view sourceId, std::string_view fileName) {
  if (station.id == sourceId) return {};
  return std::string(fileName) + ": the file holds " + (station.id.empty() ? std::string("no id") : station.id) + " (" +
         station.name + "), not " + std::string(sourceId) + ", the station of its catalogue row";
}

NodalConvention analysisConvention(const StationFile& station) {
  const bool noaa = station.id.rfind("noaa/", 0) == 0 || station.sourceName.find("NOAA") != std::string::npos ||
                    station.sourceName.find("National Oceanic") != std::string::npos;
  return noaa ? NodalConvention::year : NodalConvention::continuous;
}

StationRead parseStation(std::string_view content, std::string_view fileName) {
  StationRead result;
  try {
    result.station = fromJson(json::parse(content));
  } catch (const Failure& failure) {
    result.error = std::string(fileName) + ": " + failure.what;
  } catch (const json::exception& e) {
    result.error = std::string(fileName) + ": not valid JSON (" + e.what() + ")";
  }
  return result;
}

StationRead readStationFile(std::string_view path) {
  std::string content;
  try {
    content = readWholeFile(path);
  } catch (const NumberedError& e) {
    StationRead result;
    result.error = std::string(path) + ": " + std::string(errorText(e.number()));
    return result;
  }
  return parseStation(content, path);
}

std::optional<double> datumHeight(const StationFile& station, std::string_view datum) {
  for (const auto& [name, height] : station.datums) {
    if (name == datum) return height;
  }
  return std::nullopt;
}

std::optional<double> meanSeaLevelAbove(const StationFile& station, std::string_view datum) {
  const std::optional<double> msl = datumHeight(station, "MSL");
  const std::optional<double> base = datumHeight(station, datum);
  if (!msl || !base) return std::nullopt;
  return *msl - *base;
}

}  // namespace zorval::model
