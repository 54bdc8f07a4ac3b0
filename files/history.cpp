#include "files/history.h"

#include "console/hostfile.h"
#include "console/items.h"
#include "traps/control.h"
#include "traps/err.h"
#include "traps/errors.h"
#include "traps/traps.h"

namespace zorval {
namespace {
constexpr const char* kHistoryFile = "HISTORY.DAT";
}

std::string historyText(const HistoryRecord& record) {
  ItemWriter writer;
  writer.integer(record.regionNumber);
  writer.text(record.subregionAnswer);
  writer.text(record.stationName);
  writer.integer(record.stationPosition);
  writer.endRecord();
  return writer.content();
}

HistoryRecord readHistory(Console& console) {
  bool failed = false;
  HistoryRecord record;
  {
    TrapGuard guard(Trap::history);
    try {
      ItemReader reader(readWholeFile(kHistoryFile));
      record.regionNumber = reader.readInteger();
      record.subregionAnswer = reader.readText();
      record.stationName = reader.readText();
      record.stationPosition = reader.readInteger();
    } catch (const BasicError&) {
      failed = true;
    }
  }
  if (failed) {
    showHistoryDialog(console);
    console.clearScreen();
    throw EndProgram{1};
  }
  return record;
}

bool writeHistory(Console& console, const HistoryRecord& record) {
  try {
    writeWholeFile(kHistoryFile, historyText(record));
    return true;
  } catch (const BasicError& error) {
    const std::string problem = error.detail().empty() ? std::string(errorText(error.number())) : error.detail();
    showFileProblemDialog(console, "The station could not be remembered in", kHistoryFile, problem);
    return false;
  }
}

}  // namespace zorval
