// The station file: one JSON object in the tide database's station shape
// (data/stations/<source>/<id>.json, or a user's own constants given with --harmonics).
//
// Read fields: id, name, kind, type, latitude, longitude, timezone, region, country,
// country_code, chart_datum, datums (name -> metres above the station datum), 
// harmonic_constituents ([{name, amplitude (metres; knots for currents), phase (degrees,
// Greenwich)}]), offsets (subordinates: reference, time {high, low} minutes, height
// {high, low, type "ratio" | "fixed"}, fixed offsets in metres), source {name, id} and, for
// current stations, current {flood_direction, ebb_direction, mean_flow, units, offsets}.
// Other fields are ignored. A harmonic constituent the table does not know is an error that
// names it; so is a missing or mistyped required field (name, latitude, longitude, timezone,
// and harmonic_constituents unless the station is a subordinate).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/tide_sum.h"

namespace zorval::model {

// A subordinate station's offsets from its reference, as NOAA applies them.
struct SubordinateOffsets {
  std::string reference;        // the reference station's id, e.g. "noaa/9410660"
  double highMinutes = 0.0;     // added to each high water's time, minutes
  double lowMinutes = 0.0;      // added to each low water's time, minutes
  double highHeight = 1.0;      // ratio, or metres added, for high waters
  double lowHeight = 1.0;       // ratio, or metres added, for low waters
  bool ratio = true;            // heights multiplied (true) or offset by metres (false)
};

// A current subordinate's offsets from its reference, as NOAA applies them.
struct CurrentOffsets {
  std::string reference;               // the reference's id, may name a depth bin ("noaa/EPT0003@11")
  double slackBeforeFloodMinutes = 0;  // added to each slack before flood, minutes
  double slackBeforeEbbMinutes = 0;    // added to each slack before ebb, minutes
  double floodMinutes = 0;             // added to each maximum flood, minutes
  double ebbMinutes = 0;               // added to each maximum ebb, minutes
  double floodSpeedRatio = 1;          // flood speeds multiplied by it (may be 0)
  double ebbSpeedRatio = 1;            // ebb speeds multiplied by it (may be 0)
};

// A current station's own fields (the file's "current" object).
struct CurrentFields {
  std::optional<double> floodDirection;  // degrees true the flood sets towards; may be missing
  std::optional<double> ebbDirection;    // degrees true the ebb sets towards; may be missing
  double meanFlow = 0.0;                 // knots along the flood axis, flood positive (knots
                                         // squared for a hydraulic station)
  bool hydraulic = false;                // "units": "knots^2": the sum is the square of the speed,
                                         // with its sign (the database holds no such station;
                                         // "knots", the default, is a plain speed)
  std::optional<CurrentOffsets> offsets; // subordinates
};

// One station as the file gives it.
struct StationFile {
  std::string id;               // e.g. "noaa/9447130"
  std::string name;
  std::string kind;             // "tide" | "current"
  std::string type;             // "reference" | "subordinate"
  double latitude = 0.0;        // degrees north
  double longitude = 0.0;       // degrees east
  std::string timezone;         // IANA zone name
  std::string region, country, countryCode;
  std::string sourceName;       // the publishing agency's name
  std::string chartDatum;       // name of the chart datum, e.g. "MLLW"; may be empty
  std::vector<std::pair<std::string, double>> datums;  // name -> metres above the station datum
  Harmonics harmonics;          // constituents; meanLevel 0 (the sum is about mean sea level)
  std::optional<SubordinateOffsets> offsets;
  std::optional<CurrentFields> current;  // current stations (kind "current")
};

// The result of reading a station: the station, or the error (naming the file and the field).
struct StationRead {
  std::optional<StationFile> station;
  std::string error;            // empty when read
};

// The node-factor convention the station's constants were analysed in, which its predictions
// follow unless told otherwise: NOAA's yearly one for NOAA's stations (tides and currents: NOAA
// analyses and predicts with f and u held at mid-year values over each calendar year); the
// continuous one for every other source (TICON's least-squares analyses and the UTide analyses
// of Kartverket's sets model the nodal modulation at each instant of the record). A station
// read by parseStation has its harmonics.nodal set to it, unless the file names its own
// ("nodal": "year" | "continuous", as zorval-tides analyse writes it).
NodalConvention analysisConvention(const StationFile& station);

// A catalogue's file must hold the station its row names: "" when the file's id is `sourceId`,
// else one line naming the file and both ids.
std::string stationIdMismatch(const StationFile& station, std::string_view sourceId, std::string_view fileName);

// Parses a station object. `fileName` names the file in error texts.
StationRead parseStation(std::string_view json, std::string_view fileName);

// Reads a station file through the bounded data-file reader (at most 1 MB, regular files only).
StationRead readStationFile(std::string_view path);

// A datum's height above the station datum (metres); nullopt when the station does not give it.
std::optional<double> datumHeight(const StationFile& station, std::string_view datum);

// Mean sea level above a datum (metres): the level the harmonic sum is added to for heights
// referred to that datum. nullopt when the station lacks MSL or the datum.
std::optional<double> meanSeaLevelAbove(const StationFile& station, std::string_view datum);

}  // namespace zorval::model
