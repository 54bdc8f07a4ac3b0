#include "files/history.h"

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/numbertext.h"
#include "traps/control.h"
#include "traps/err.h"
#include "datafile/errors.h"

namespace zorval {
namespace {
constexpr const char* kHistoryFile = "HISTORY.DAT";

// A whole-number item; a text that is not a number is an error of the file, not a 0.
std::int16_t readWholeNumber(ItemReader& reader) {
  const std::string text = reader.readText();
  if (!isNumberText(text)) throw BasicError(ErrorNumber::badFileNameOrNumber, text);
  const double value = roundHalfEven(numericValue(text));
  if (!(value >= -32768.0 && value <= 32767.0)) throw BasicError(ErrorNumber::overflow, text);
  return static_cast<std::int16_t>(value);
}
}  // namespace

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
    try {
      ItemReader reader(readWholeFile(kHistoryFile));
      record.regionNumber = readWholeNumber(reader);
      record.subregionAnswer = reader.readText();
      record.stationName = reader.readText();
      record.stationPosition = readWholeNumber(reader);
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
