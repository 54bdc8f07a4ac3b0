// HISTORY.DAT: the last station chosen, offered again by the next run.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "datafile/problem.h"

namespace zorval {

struct HistoryRecord {
  std::int16_t regionNumber = 0;    // 1 to 5
  std::string subregionAnswer;      // as typed at the subregion prompt, normally "1" to "9"
  std::string stationName;          // exactly as in the substation list
  std::int16_t stationPosition = 0; // position in that list, 1 to 299
};

// The one-line text of a record: 2,"5","PORT A",14 and CR LF.
std::string historyText(const HistoryRecord& record);

// The name of the file in the current directory.
inline constexpr const char* kHistoryFile = "HISTORY.DAT";

struct HistoryReading {
  HistoryRecord record;
  std::optional<FileProblem> problem;  // the file is missing or does not hold the four items
};

// Reads HISTORY.DAT. Shows nothing.
HistoryReading readHistory();

// Replaces HISTORY.DAT through a temporary file and a rename; when that fails the old file
// stays as it was and the problem is returned. Shows nothing.
std::optional<FileProblem> writeHistory(const HistoryRecord& record);

}  // namespace zorval
