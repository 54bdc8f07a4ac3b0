// Prediction files: see prediction_file.h.
#include "files/prediction_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "datafile/numbertext.h"
#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

// A problem of a prediction file's text.
struct TextProblem {
  std::string what;
  ErrorNumber number = ErrorNumber::badFileNameOrNumber;
};

constexpr char kEndOfFileMark = 0x1A;  // Ctrl-Z, the end of a DOS text file

bool isItemBlank(char character) { return character == ' ' || character == '\t' || character == '\r' || character == '\n'; }

// Reads the items of a prediction file in order, refusing a non-number where a number
// belongs (the item reader alone would read it as 0).
class PredictionReader {
 public:
  explicit PredictionReader(std::string_view text) : text_(text), reader_(std::string(text)) {}

  std::size_t position() const { return reader_.position(); }

  // Runs one read of the item reader, turning its error into a problem of the file.
  template <typename Read>
  auto guarded(const std::string& what, Read read) -> decltype(read()) {
    try {
      return read();
    } catch (const NumberedError& error) {
      throw TextProblem{what + ": " + std::string(errorText(error.number())), error.number()};
    }
  }

  std::int16_t integer(const std::string& what) {
    checkNumber(what);
    return guarded(what, [this] { return reader_.readInteger(); });
  }
  float single(const std::string& what) {
    checkNumber(what);
    const float value = guarded(what, [this] { return reader_.readSingle(); });
    if (!std::isfinite(value)) throw TextProblem{what + ": number out of range", ErrorNumber::overflow};
    return value;
  }
  double real(const std::string& what) {
    checkNumber(what);
    const double value = guarded(what, [this] { return reader_.readDouble(); });
    if (!std::isfinite(value)) throw TextProblem{what + ": number out of range", ErrorNumber::overflow};
    return value;
  }
  // A text of the file cannot hold a double quote (it could not be written back).
  std::string text(const std::string& what) {
    std::string value = guarded(what, [this] { return reader_.readText(); });
    if (value.find('"') != std::string::npos) throw TextProblem{what + ": a double quote inside the text"};
    return value;
  }

 private:
  // The text of the next number item: from the first character after blanks and line
  // ends, up to a comma, a blank, a line end or the end-of-file mark.
  void checkNumber(const std::string& what) const {
    std::size_t start = reader_.position();
    while (start < text_.size() && isItemBlank(text_[start])) ++start;
    if (start >= text_.size() || text_[start] == kEndOfFileMark) return;  // the reader reports the end
    std::size_t end = start;
    while (end < text_.size() && text_[end] != ',' && text_[end] != kEndOfFileMark && !isItemBlank(text_[end])) ++end;
    if (!isNumberText(text_.substr(start, end - start))) {
      throw TextProblem{what + ": not a number at offset " + std::to_string(start)};
    }
  }

  std::string_view text_;
  ItemReader reader_;
};

void writeHeader(ItemWriter& writer, std::int16_t month, std::int16_t day, std::int16_t year, double baseJulianDay,
                 std::int16_t dayCount, const std::string& stationName, const std::string& unitText,
                 std::int16_t eventCount) {
  writer.integer(month);
  writer.integer(day);
  writer.integer(year);
  writer.real(baseJulianDay);
  writer.integer(dayCount);
  writer.text(stationName);
  writer.text(unitText);
  writer.integer(eventCount);
  writer.endRecord();
}

void writeEvents(ItemWriter& writer, const EventList& events) {
  const int count = std::clamp<int>(events.eventCount, 0, kMaxEvents);
  for (int n = 1; n <= count; ++n) {
    const TideEvent& event = events.events[static_cast<std::size_t>(n)];
    writer.integer(event.hour);
    writer.integer(event.minute);
    writer.single(event.height);
    writer.endRecord();
  }
}

bool isBlankName(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

PredictionFileParse parsePredictionFile(std::string_view text) {
  PredictionFileParse result;
  StoredPrediction& stored = result.prediction;
  PredictionReader reader(text);
  try {
    stored.startMonth = reader.integer("start month");
    stored.startDay = reader.integer("start day");
    stored.startYear = reader.integer("start year");
    stored.baseJulianDay = reader.real("Julian day");
    stored.dayCount = reader.integer("number of days");
    stored.stationName = reader.text("station name");
    stored.unitText = reader.text("unit");
    const std::int16_t count = reader.integer("number of events");
    if (count < 0 || count > kMaxEvents) {
      throw TextProblem{"number of events " + std::to_string(count) + " outside 0 to " + std::to_string(kMaxEvents)};
    }
    for (int n = 1; n <= count; ++n) {
      const std::string where = "event " + std::to_string(n);
      TideEvent& event = stored.events.events[static_cast<std::size_t>(n)];
      event.hour = reader.integer(where + " hour");
      event.minute = reader.integer(where + " minute");
      event.height = reader.single(where + " height");
    }
    stored.events.eventCount = count;
    result.ok = true;
  } catch (const TextProblem& problem) {
    result.ok = false;
    result.problem = problem.what;
    result.number = problem.number;
    result.position = reader.position();
  }
  return result;
}

std::string predictionFileText(const StoredPrediction& prediction) {
  ItemWriter writer;
  writeHeader(writer, prediction.startMonth, prediction.startDay, prediction.startYear, prediction.baseJulianDay,
              prediction.dayCount, prediction.stationName, prediction.unitText,
              static_cast<std::int16_t>(std::clamp<int>(prediction.events.eventCount, 0, kMaxEvents)));
  writeEvents(writer, prediction.events);
  return writer.content();
}

std::optional<FileProblem> writePredictionFile(std::string_view fileName, const StoredPrediction& prediction) {
  try {
    if (isBlankName(fileName)) throw NumberedError(ErrorNumber::badFileName);
    writeWholeFile(fileName, predictionFileText(prediction));
    return std::nullopt;
  } catch (const NumberedError& error) {
    return fileProblem(std::string(fileName), error);
  }
}

PredictionFileReading readPredictionFile(std::string_view fileName) {
  PredictionFileReading reading;
  try {
    if (isBlankName(fileName)) throw NumberedError(ErrorNumber::badFileName);
    PredictionFileParse parsed = parsePredictionFile(readWholeFile(fileName));
    if (parsed.ok) {
      reading.prediction = std::move(parsed.prediction);
    } else {
      reading.problem = FileProblem{std::string(fileName), parsed.number, parsed.position, parsed.problem};
    }
  } catch (const NumberedError& error) {
    reading.problem = fileProblem(std::string(fileName), error);
  }
  return reading;
}

}  // namespace zorval
