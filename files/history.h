// HISTORY.DAT: the last station chosen, offered again by the next run.
#pragma once
#include <cstdint>
#include <string>
#include "console/console.h"

namespace zorval {

struct HistoryRecord {
  std::int16_t regionNumber = 0;    // 1 to 5
  std::string subregionAnswer;      // as typed at the subregion prompt, normally "1" to "9"
  std::string stationName;          // exactly as in the substation list
  std::int16_t stationPosition = 0; // position in that list, 1 to 299
};

// The one-line text of a record: 2,"5","PORT A",14 and CR LF.
std::string historyText(const HistoryRecord& record);

// Reads HISTORY.DAT under the history trap. When it is missing or does not hold the four
// items, shows the history dialog and throws EndProgram.
HistoryRecord readHistory(Console& console);

// Replaces HISTORY.DAT through a temporary file and a rename. When that fails, shows a
// framed dialog naming the file and the error and goes on; the old file stays as it was.
// Returns whether the file was written.
bool writeHistory(Console& console, const HistoryRecord& record);

}  // namespace zorval
