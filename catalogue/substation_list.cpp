/*
 * Loads one region's substation list and turns the raw pairs of a station into usable values.
 * readSubstationList builds the file name, refuses an unsuitable answer before it opens anything,
 * loads the whole file and hands its text to parseSubstationList. The parser fills the table
 * station by station and reports trouble as a problem with a position and an item, which
 * readSubstationList then turns into a failure for the file. formCorrections works separately, on
 * one entry that has already been read.
 */
#include "catalogue/substation_list.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "datafile/numbertext.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

// Thrown inside the reader when an item is not in the stated form.
struct ItemFault {
  // Only the kind of fault travels with the exception; the position and item come from variables
  // that parseSubstationList keeps while it reads.
  ListProblem problem;
};

// Reads one 16-bit integer item, refusing what is not a number or does not fit.
std::int16_t readWhole(ItemReader& reader) {
  const std::string text = reader.readNumberText();
  if (!isNumberText(text)) throw ItemFault{ListProblem::notANumber};
  // Rounding comes before the range test, so 2.5 is stored as 2, while 32767.5 becomes 32768 and
  // is refused.
  const double value = roundHalfEven(numericValue(text));
  // The negated form also refuses a NaN, since both comparisons are false for it. The cast below
  // relies on this range, because converting a double that does not fit is undefined.
  if (!(value >= -32768.0 && value <= 32767.0)) throw ItemFault{ListProblem::outOfRange};
  return static_cast<std::int16_t>(value);
}

}  // namespace

// The answer is appended unchanged, with no separator or padding: region 12 with answer "A" gives
// "12A", and an empty answer leaves just the number.
std::string listFileSuffix(std::int16_t regionNumber, std::string_view subregionAnswer) {
  return std::to_string(regionNumber) + std::string(subregionAnswer);
}

std::string listFileName(std::int16_t regionNumber, std::string_view subregionAnswer) {
  return "SUBSTA\\SUBREG." + listFileSuffix(regionNumber, subregionAnswer);
}

bool isSafeSubregionAnswer(std::string_view subregionAnswer) {
  if (subregionAnswer.find("..") != std::string_view::npos) return false;
  for (const char c : subregionAnswer) {
    // Where char is signed, bytes from 128 up are negative and would fall below 32; the unsigned
    // copy keeps accented code page letters from being refused as control characters.
    const auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || code < 32 || code == 127) return false;
  }
  return true;
}

ListReading parseSubstationList(std::string_view content) {
  ListReading reading;
  ItemReader reader{std::string(content)};
  // Declared outside the try block so that the handlers can still report which item was being
  // read.
  int item = 0;
  // Each field in file order; `item` follows the field being read for the report.
  auto whole = [&](std::int16_t& field) { ++item; field = readWhole(reader); };
  // The count goes up before the read, so when a read throws, `item` already names the failing
  // field: a bad latitudeDegrees is reported as item 4. The calls below must therefore stay in
  // file order.
  auto text = [&](std::string& field) { ++item; field = reader.readText(); };
  try {
    for (int p = 1; p <= kMaxStations; ++p) {
      reading.position = p;
      item = 0;
      // A file that ends after a complete station (or holds nothing) ends the list here.
      if (reader.onlyBlanksLeft()) break;
      SubstationEntry& entry = reading.table[p];
      // Group 1; a closing entry is group 1 alone at the end of the file.
      whole(entry.sourceNumber);
      text(entry.name);
      // A file that ends after item 2 is taken as a closing entry and not as a problem. Its number
      // and name stay in the table at p, while stationCount remains p - 1.
      if (reader.onlyBlanksLeft()) break;
      // Group 2
      text(entry.referenceName);
      whole(entry.latitudeDegrees);
      whole(entry.latitudeMinutes);
      whole(entry.longitudeDegrees);
      whole(entry.longitudeMinutes);
      whole(entry.highWaterHours);
      // Group 3
      whole(entry.highWaterMinutes);
      whole(entry.lowWaterHours);
      whole(entry.lowWaterMinutes);
      whole(entry.highWaterRatio);
      whole(entry.highWaterOffset);
      // Group 4
      whole(entry.lowWaterRatio);
      whole(entry.lowWaterOffset);
      whole(entry.timeZone);
      whole(entry.noteNumber);
      // Set only after item 17 has been read, so a station that breaks off is never counted,
      // though its first fields remain in the table.
      reading.stationCount = p;
    }
  } catch (const ItemFault& fault) {
    reading.problem = fault.problem;
    reading.item = item;
    return reading;
  } catch (const NumberedError& error) {
    // Any numbered error other than overflow is reported as the file ending inside a station.
    reading.problem = error.number() == ErrorNumber::overflow ? ListProblem::outOfRange
                                                              : ListProblem::endInsideStation;
    reading.item = item;
    return reading;
  }
  // Reached only without a problem, after a break or a full table. The position is cleared because
  // it is meaningful only together with a problem; an empty file thus gives position 0 and
  // stationCount 0.
  reading.position = 0;
  return reading;
}

std::string describeListProblem(const ListReading& reading) {
  const std::string where = "Station " + std::to_string(reading.position) + ", item " +
                            std::to_string(reading.item) + ": ";
  switch (reading.problem) {
    case ListProblem::notANumber: return where + "not a number";
    case ListProblem::outOfRange: return where + "number out of range";
    case ListProblem::endInsideStation: return where + "file ends early";
    case ListProblem::none: break;
  }
  // Reached when there is no problem: the text is empty and the prefix built above is dropped.
  return {};
}

ListReading readSubstationList(std::int16_t regionNumber, std::string_view subregionAnswer) {
  const std::string name = listFileName(regionNumber, subregionAnswer);
  if (!isSafeSubregionAnswer(subregionAnswer)) {
    // The refusal carries the name that was formed, but an empty table and a problem of none.
    // Callers must therefore look at `failure`, not `problem`, to learn whether a list was read.
    ListReading refused;
    refused.failure = FileProblem{name, ErrorNumber::badFileName, 0, {}};
    return refused;
  }
  std::string content;
  try {
    content = readWholeFile(name);
  } catch (const NumberedError& error) {
    ListReading unread;
    unread.failure = fileProblem(name, error);
    return unread;
  }
  ListReading reading = parseSubstationList(content);
  if (reading.problem != ListProblem::none) {
    const ErrorNumber number =
        reading.problem == ListProblem::endInsideStation ? ErrorNumber::inputPastEndOfFile
        : reading.problem == ListProblem::outOfRange     ? ErrorNumber::overflow
                                                         : ErrorNumber::badFileNameOrNumber;
    // The failure is added to the same reading, so the stations before the faulty one stay
    // available to the caller. The station's position goes along as a number as well as inside the
    // text.
    reading.failure = FileProblem{name, number, static_cast<std::size_t>(reading.position),
                                      describeListProblem(reading)};
  }
  return reading;
}

float pairDegrees(std::int16_t degrees, std::int16_t minutes) {
  const float fraction = static_cast<float>(minutes) / 60.0f;
  // A zero cannot carry a sign, so the minutes bring their own: 0 and -30 give -0.5. Otherwise the
  // minutes add to the size and the degrees give the sign: -70 and 30 give -70.5, not -69.5.
  if (degrees == 0) return fraction;
  const float magnitude = static_cast<float>(std::abs(degrees)) + fraction;
  return degrees > 0 ? magnitude : -magnitude;
}

std::int16_t timeDifferenceMinutes(std::int16_t hours, std::int16_t minutes) {
  // This test must come first, or the marker 1111 would be added to the hours as if it were real
  // minutes.
  if (minutes == kNotAvailable) return kNotAvailable;
  if (hours == 0) return minutes;
  // Computed in 32 bits because the product can exceed 16: 600 hours make 36000 minutes, which the
  // range test below turns into kNotAvailable. In the normal case -1 and 30 give -90.
  const std::int32_t magnitude = std::abs(static_cast<std::int32_t>(hours)) * 60 + minutes;
  const std::int32_t value = hours > 0 ? magnitude : -magnitude;
  if (value < -32768 || value > 32767) return kNotAvailable;
  return static_cast<std::int16_t>(value);
}

// Ratios and offsets are copied in their file units, so an offset of 1111 passes through as the
// marker. Only the time pairs and the zone are converted; a zone of 550 becomes 5.5 hours.
StationCorrections formCorrections(const SubstationEntry& entry) {
  StationCorrections corrections;
  corrections.highWaterTimeDifference = timeDifferenceMinutes(entry.highWaterHours, entry.highWaterMinutes);
  corrections.lowWaterTimeDifference = timeDifferenceMinutes(entry.lowWaterHours, entry.lowWaterMinutes);
  corrections.highWaterRatio = entry.highWaterRatio;
  corrections.lowWaterRatio = entry.lowWaterRatio;
  corrections.highWaterOffset = entry.highWaterOffset;
  corrections.lowWaterOffset = entry.lowWaterOffset;
  corrections.timeZoneHours = static_cast<float>(entry.timeZone) / 100.0f;
  return corrections;
}

}  // namespace zorval
