// The details screen of a chosen station, its note, and the corrections it hands on.
#include <cctype>
#include <string>

#include "console/format.h"
#include "catalogue/notes.h"
#include "stations/screens.h"
#include "catalogue/substation_list.h"

namespace zorval {
namespace {

constexpr int kLabelColumn = 10;  // column of every labelled row
constexpr int kNoteColumn = 4;

FormatItem whole(std::int16_t value) { return FormatItem{std::int32_t{value}}; }

// Rows 8 and 9: a time difference, or dashes when its minutes are not available.
void printTimeDifference(Console& console, int row, std::string_view dashes, std::string_view format,
                         std::int16_t hours, std::int16_t minutes) {
  console.moveCursor(row, kLabelColumn);
  if (minutes == kNotAvailable) {
    console.printLine(dashes);
  } else {
    console.printUsing(format, {whole(hours), whole(minutes)}, true);
  }
}

// Rows 11 and 12: ratio and height difference in the chosen unit, or dashes when the
// difference is not available.
void printHeightDifference(Console& console, int row, std::string_view dashes, std::string_view format,
                           std::int16_t ratio, std::int16_t offset, HeightUnit unit) {
  console.moveCursor(row, kLabelColumn);
  if (offset == kNotAvailable) {
    console.printLine(dashes);
    return;
  }
  const float factor = metresFactor(unit);
  const float ratioValue = static_cast<float>(ratio) / 100.0f;
  const float difference = static_cast<float>(offset) * factor / 10.0f;
  console.printUsing(format, {FormatItem{ratioValue}, FormatItem{difference}});
  console.printLine(unitLabel(unit));
}

}  // namespace

char waitYesNo(Console& console) {
  for (;;) {
    const std::string key = console.waitKey();
    if (key.size() != 1) continue;
    const char upper = upperKey(key);
    if (upper == 'Y' || upper == 'N') return upper;
  }
}

DetailsAnswer showDetails(Console& console, const SubstationEntry& entry, std::string_view stationName,
                          std::int16_t regionNumber, HeightUnit unit, SelectionFileProblems& problems,
                          StationCorrections& corrections) {
  corrections = formCorrections(entry);

  // Name, position and reference station.
  console.setWindow();
  console.clearScreen();
  console.moveCursor(2, 20);
  console.print("Selected Station: ");
  console.printLine(stationName);
  console.moveCursor(4, kLabelColumn);
  console.printUsing("Latitude:     +## Deg ## min", {whole(entry.latitudeDegrees), whole(entry.latitudeMinutes)});
  console.spaces(5);
  console.printUsing("Longitude:   +### Deg ## min", {whole(entry.longitudeDegrees), whole(entry.longitudeMinutes)},
                     true);
  console.moveCursor(6, kLabelColumn);
  console.print("Reference Station:   ");
  console.printLine(entry.referenceName);

  // Time and height differences.
  printTimeDifference(console, 8, "Time diff. hi water:  --     --", "Time diff. hi water:  +# Hrs +## min",
                      entry.highWaterHours, entry.highWaterMinutes);
  printTimeDifference(console, 9, "Time diff. lo water:  --     --", "Time diff. lo water:  +# Hrs +## min",
                      entry.lowWaterHours, entry.lowWaterMinutes);
  printHeightDifference(console, 11, "Difference hi water:  -----  -----", "Difference hi water:  *#.##  +##.# ",
                        entry.highWaterRatio, entry.highWaterOffset, unit);
  printHeightDifference(console, 12, "Difference lo water:  -----  -----", "Difference lo water:  *#.##  +##.# ",
                        entry.lowWaterRatio, entry.lowWaterOffset, unit);
  console.moveCursor(14, kLabelColumn);
  // Shown as the offset from UTC; 0 - hours keeps a zone of 0 from showing as -0.0.
  const float offsetFromUtc = 0.0f - corrections.timeZoneHours;
  console.printUsing("Tabulated Times    :  UTC +##.# Hours", {FormatItem{offsetFromUtc}}, true);

  // The note: the notes file is read only for a note that can exist. A note beyond the
  // file's items is empty, and its rows stand all the same.
  if (entry.noteNumber >= 1 && entry.noteNumber <= kMaxNotes) {
    const NotesReading notes = readNotes(regionNumber);
    if (notes.failed) problems.notesUnreadable(regionNumber, notes);
    const std::string* note = findNote(notes, entry.noteNumber);
    console.printLine();
    console.tab(kNoteColumn);
    console.printLine(note ? *note : std::string());
  }
  if (corrections.highWaterTimeDifference == kNotAvailable || entry.lowWaterMinutes == kNotAvailable ||
      entry.highWaterOffset == kNotAvailable || entry.lowWaterOffset == kNotAvailable) {
    console.printLine();
    console.tab(kLabelColumn);
    console.printLine("Dashes indicate unreliable, unknown or inapplicable data.");
  }

  // The question.
  console.printLine();
  console.printLine();
  console.tab(kLabelColumn);
  console.printLine("Do you want to continue with this station? (y/n): ");
  console.tab(kLabelColumn);
  console.print("(Press <X> to exit)");
  for (;;) {
    const std::string key = console.waitKey();
    if (key.size() != 1) continue;
    switch (upperKey(key)) {
      case 'Y': return DetailsAnswer::confirmed;
      case 'N': return DetailsAnswer::declined;
      case 'X': return DetailsAnswer::exit;
      default: break;
    }
  }
}

}  // namespace zorval
