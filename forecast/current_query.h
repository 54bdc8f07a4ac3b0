// zorval-tides' work for a current station: its events over a range of days, its velocity at
// steps, and its state at an instant, from the model's station file (a subordinate through its
// reference's file in the catalogue), as the plain records current_output.h writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "model/currents.h"
#include "model/station_file.h"
#include "forecast/formats/current_output.h"
#include "forecast/model_tides.h"

namespace zorval::tides {

// What a current prediction asks for.
struct CurrentQuery {
  double from = 0.0, to = 0.0;  // seconds since 1970 UTC, [from, to)
  ModelTime time = ModelTime::station;
  SpeedUnit unit = SpeedUnit::knots;
  CurrentOnly only = CurrentOnly::all;
};

// A current station ready to predict: the model of the station or of its reference, and a
// subordinate's offsets.
struct CurrentSource {
  model::StationFile station;
  model::CurrentModel reference;               // the station's own constants, or its reference's
  std::optional<model::CurrentOffsets> offsets;  // a subordinate's
  model::SetDirections directions;             // the station's own
  std::optional<double> distanceKm;            // from the position asked for, when found by --near
};

// The model file of a station id in a catalogue folder: stations/<source>/<rest>.json, the rest
// in lower case with '@' as '.' (only a-z 0-9 _ - . then). Throws Failure for an id of other
// characters or no source.
std::filesystem::path modelFileOf(const std::filesystem::path& catalogueDir, const std::string& id);

// The source of a current station read from its file; a subordinate's reference is read from
// the catalogue folder. Throws Failure (not a current station, a hydraulic subordinate's
// reference, a reference that cannot be read).
CurrentSource currentSource(const model::StationFile& station, const std::filesystem::path& catalogueDir);

// The current station of a model file (the catalogue's or a user's), or nothing when the file
// holds a tide station. Throws Failure (a file that cannot be read, as currentSource).
// With `sourceId` (the catalogue row's id) the file must hold that station.
std::optional<CurrentSource> currentSourceOfFile(const std::filesystem::path& file, const std::filesystem::path& catalogueDir,
                                                 const std::string& sourceId = {});

// A catalogue file must hold the station its row (or a subordinate's offsets) names: else a
// Failure naming the file and both ids.
void requireStationId(const model::StationFile& file, const std::string& sourceId, const std::string& path);

// The station as model_tides' time functions take it (name and zone).
ModelStation shownStation(const CurrentSource& source);

// The events over the query's range, filtered by `only`. An event belongs to the range by its
// shown minute, as a tide's does.
CurrentPrediction predictCurrents(const CurrentSource& source, const CurrentQuery& query);

// The velocity every stepSeconds over the query's range, from its first instant. A subordinate's velocity between its
// events follows its reference's curve, moved and scaled between each pair of neighbouring events
// (NOAA's method gives the events alone).
CurrentSamples currentSamples(const CurrentSource& source, const CurrentQuery& query, double stepSeconds);

// The current at an instant and the next slack (searched up to 3 days ahead).
CurrentState currentState(const CurrentSource& source, const CurrentQuery& query, double utcSeconds);

}  // namespace zorval::tides
