/*
 * Reads HISTORY.DAT back, follows its region and subregion answer to a list file, and parses that
 * list to compare the name at the stored position. The checks run in order and the first failure
 * returns its text, so each later step can rely on the earlier ones. Both paths are relative to
 * the current directory.
 */
#include "tests/storm/history_check.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/history.h"
#include "catalogue/substation_list.h"

namespace zorval::storm {

std::string historyProblem() {
  const HistoryReading history = readHistory();
  const HistoryRecord& record = history.record;
  if (history.problem) {
    std::ifstream in("HISTORY.DAT", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string shown;
    for (const char c : text.str().substr(0, 200)) {
      if (c >= 32 && c < 127) {
        shown += c;
      } else {
        char code[8];
        // The cast keeps a byte such as 0xe9 from being sign-extended to ffffffe9 where char is
        // signed, which would overrun the two digits.
        std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(c));
        shown += code;
      }
    }
    return "HISTORY.DAT does not read as a record: \"" + shown + "\"";
  }
  if (record.regionNumber < 1 || record.regionNumber > 5) return "HISTORY.DAT holds region " + std::to_string(record.regionNumber);
  const std::filesystem::path list =
      std::filesystem::path("SUBSTA") / ("SUBREG." + listFileSuffix(record.regionNumber, record.subregionAnswer));
  std::ifstream in(list, std::ios::binary);
  if (!in) return "HISTORY.DAT names the missing list " + list.string();
  std::ostringstream text;
  text << in.rdbuf();
  const ListReading reading = parseSubstationList(text.str());
  // The range is tested first, so a position of 0 or past the last station never indexes the
  // table.
  if (record.stationPosition < 1 || record.stationPosition > reading.stationCount ||
      reading.table[static_cast<std::size_t>(record.stationPosition)].name != record.stationName) {
    return "HISTORY.DAT names " + record.stationName + " at position " + std::to_string(record.stationPosition) +
           ", which its list does not hold";
  }
  return {};
}

}  // namespace zorval::storm
