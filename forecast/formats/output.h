// The forms of zorval-tides' answers: station lists, and predictions as text, CSV, JSON and
// iCalendar, from the plain records the queries return.
#pragma once

#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "forecast/predict_query.h"
#include "forecast/search_query.h"

namespace zorval::tides {

enum class Format { text, csv, json, ics };

std::string stationList(const std::vector<Listed>& stations, Format format);
std::string predictionText(const PredictionOutput& prediction, Format format);

inline constexpr const char* kNotice = "Predictions only: not for navigation.";

// A station as every JSON answer describes it (search, predict, at, the API): the catalogue's
// record, its reference named (null for a reference). An answer may add keys after these.
nlohmann::ordered_json stationJson(const Station& station, const Station* reference);

}  // namespace zorval::tides
