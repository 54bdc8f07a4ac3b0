// Prediction files: the request and the event list of one prediction, stored by the user.
#pragma once
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "datafile/problem.h"
#include "engine/events.h"

namespace zorval {

// The request a prediction answers, as a prediction file's header holds it. The request
// screens fill it in (PredictionRequest adds what only they need); a stored prediction
// carries it with its events.
struct PredictionHeader {
  std::int16_t startMonth = 0;  // 1 to 12
  std::int16_t startDay = 0;    // 1 to 31, not compared with the month's length
  std::int16_t startYear = 0;
  double baseJulianDay = 0.0;   // Julian day of 0 h on the day before the start date
  std::int16_t dayCount = 0;    // days predicted, 1 to 31
  std::string stationName;      // the chosen station, or the name read from a prediction file
  std::string unitText;         // the unit's label: "ft" or "mtr", or as a stored file holds it
};

// What a prediction file holds: its header and its events.
struct StoredPrediction : PredictionHeader {
  EventList events;  // heights in the unit of unitText
};

// The outcome of reading a prediction file's text: the prediction when ok, otherwise what
// was wrong and where (the first problem found).
struct PredictionFileParse {
  bool ok = false;
  StoredPrediction prediction;
  std::string problem;
  ErrorNumber number = ErrorNumber::badFileNameOrNumber;  // of the problem
  std::size_t position = 0;                               // offset where reading stopped
};

// Reads the text of a prediction file: the eight header items, then as many events as the
// header announces (records beyond them are not read). A missing item, a non-number (or a
// number out of range) where a number belongs, a text holding a double quote, or an event
// count outside 0 to 300 is a problem. Touches nothing else; writing a prediction read this way gives the text back
// byte for byte when the text was written by predictionFileText.
PredictionFileParse parsePredictionFile(std::string_view text);

// The file's text: a header line of eight items and one line of three items per event.
std::string predictionFileText(const StoredPrediction& prediction);

// Writes a prediction file by its name as typed, whole or not at all (temporary file and
// rename). Shows nothing; returns the problem when it cannot be written.
std::optional<FileProblem> writePredictionFile(std::string_view fileName, const StoredPrediction& prediction);

struct PredictionFileReading {
  StoredPrediction prediction;
  std::optional<FileProblem> problem;  // missing, unreadable or malformed
};

// Reads a prediction file by its name as typed (with any drive, path and extension).
// Shows nothing.
PredictionFileReading readPredictionFile(std::string_view fileName);

}  // namespace zorval
