#include "files/history.h"

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/numbertext.h"
#include "datafile/errors.h"

namespace zorval {
namespace {
// A whole-number item; a text that is not a number is an error of the file, not a 0.
std::int16_t readWholeNumber(ItemReader& reader) {
  const std::string text = reader.readNumberText();
  if (!isNumberText(text)) throw NumberedError(ErrorNumber::badFileNameOrNumber, text);
  const double value = roundHalfEven(numericValue(text));
  if (!(value >= -32768.0 && value <= 32767.0)) throw NumberedError(ErrorNumber::overflow, text);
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

HistoryReading readHistory() {
  HistoryReading reading;
  std::size_t position = 0;
  try {
    ItemReader reader(readWholeFile(kHistoryFile));
    HistoryRecord& record = reading.record;
    record.regionNumber = readWholeNumber(reader);
    position = reader.position();
    record.subregionAnswer = reader.readText();
    position = reader.position();
    record.stationName = reader.readText();
    position = reader.position();
    record.stationPosition = readWholeNumber(reader);
  } catch (const NumberedError& error) {
    reading.problem = fileProblem(kHistoryFile, error, position);
  }
  return reading;
}

std::optional<FileProblem> writeHistory(const HistoryRecord& record) {
  try {
    writeWholeFile(kHistoryFile, historyText(record));
    return std::nullopt;
  } catch (const NumberedError& error) {
    return fileProblem(kHistoryFile, error);
  }
}

}  // namespace zorval
