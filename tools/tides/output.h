// The forms of zorval-tides' answers: station lists, and predictions as text, CSV, JSON and
// iCalendar.
#pragma once

#include <string>
#include <vector>

#include "tools/tides/catalogue.h"
#include "tools/tides/range.h"

namespace zorval::tides {

enum class Format { text, csv, json, ics };
enum class TimeMode { station, utc, local };

// One station of a list, with its distance when the list is of the nearest.
struct Listed {
  const Station* station = nullptr;
  const Station* reference = nullptr;
  double distanceKm = -1.0;  // below 0: no distance
};

std::string stationList(const std::vector<Listed>& stations, Format format);

// Everything a prediction's output shows.
struct PredictionOutput {
  const Station* station = nullptr;
  const Station* reference = nullptr;  // null for a reference station
  StationDetails details;
  std::int64_t firstDay = 0;
  int dayCount = 0;
  bool metres = false;
  TimeMode time = TimeMode::station;
  std::vector<Event> events;
  std::vector<int> offsets;  // minutes east of UTC of each event's shown time
  long long stampUtcSeconds = 0;  // when the calendar is made
  std::string filters;            // what the filters keep, for the calendar's name ("low waters below 0 ft")
};

// The shown UTC offset of each event, for the time mode. Throws Failure.
std::vector<int> shownOffsets(const PredictionOutput& output);

std::string predictionText(const PredictionOutput& output, Format format);

inline constexpr const char* kNotice = "Predictions only: not for navigation.";

}  // namespace zorval::tides
