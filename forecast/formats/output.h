// The forms of zorval-tides' answers: station lists, and predictions as text, CSV, JSON and
// iCalendar, from the plain records the queries return.
#pragma once

#include <string>
#include <vector>

#include "forecast/predict_query.h"
#include "forecast/search_query.h"

namespace zorval::tides {

enum class Format { text, csv, json, ics };

std::string stationList(const std::vector<Listed>& stations, Format format);
std::string predictionText(const PredictionOutput& prediction, Format format);

inline constexpr const char* kNotice = "Predictions only: not for navigation.";

}  // namespace zorval::tides
