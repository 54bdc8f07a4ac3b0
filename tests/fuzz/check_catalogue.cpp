// The catalogue's readers: substation lists, notes files and harmonic constants files. Each
// either fills its table or reports what stopped it; a table that was read is written in the
// same form and read back unchanged.
#include <cmath>
#include <optional>
#include <string>

#include "datafile/hostfile.h"
#include "datafile/items.h"
#include "engine/constituents.h"
#include "engine/harmonic_constants.h"
#include "catalogue/notes.h"
#include "catalogue/substation_list.h"
#include "tests/fuzz/checks.h"
#include "tests/fuzz/scratch.h"
#include "datafile/errors.h"

namespace zorval::fuzz {
namespace {

bool sameEntry(const SubstationEntry& a, const SubstationEntry& b) {
  return a.sourceNumber == b.sourceNumber && a.name == b.name && a.referenceName == b.referenceName &&
         a.latitudeDegrees == b.latitudeDegrees && a.latitudeMinutes == b.latitudeMinutes &&
         a.longitudeDegrees == b.longitudeDegrees && a.longitudeMinutes == b.longitudeMinutes &&
         a.highWaterHours == b.highWaterHours && a.highWaterMinutes == b.highWaterMinutes &&
         a.lowWaterHours == b.lowWaterHours && a.lowWaterMinutes == b.lowWaterMinutes &&
         a.highWaterRatio == b.highWaterRatio && a.highWaterOffset == b.highWaterOffset &&
         a.lowWaterRatio == b.lowWaterRatio && a.lowWaterOffset == b.lowWaterOffset && a.timeZone == b.timeZone &&
         a.noteNumber == b.noteNumber;
}

bool isEmptyEntry(const SubstationEntry& entry) { return sameEntry(entry, SubstationEntry{}); }

// The list in the form of the catalogue: four groups a station, one a line, and the closing
// entry after the last station.
std::string listText(const SubstationTable& table, int stationCount) {
  ItemWriter w;
  for (int p = 1; p <= stationCount; ++p) {
    const SubstationEntry& e = table[static_cast<std::size_t>(p)];
    w.integer(e.sourceNumber), w.text(e.name), w.endRecord();
    w.text(e.referenceName), w.integer(e.latitudeDegrees), w.integer(e.latitudeMinutes);
    w.integer(e.longitudeDegrees), w.integer(e.longitudeMinutes), w.integer(e.highWaterHours), w.endRecord();
    w.integer(e.highWaterMinutes), w.integer(e.lowWaterHours), w.integer(e.lowWaterMinutes);
    w.integer(e.highWaterRatio), w.integer(e.highWaterOffset), w.endRecord();
    w.integer(e.lowWaterRatio), w.integer(e.lowWaterOffset), w.integer(e.timeZone), w.integer(e.noteNumber);
    w.endRecord();
  }
  if (stationCount < kMaxStations) {
    const SubstationEntry& closing = table[static_cast<std::size_t>(stationCount + 1)];
    w.integer(closing.sourceNumber), w.text(closing.name), w.endRecord();
  }
  return w.content();
}

// The constituent table of one epoch, for the active list.
const ConstituentTable& epochTable() {
  static const ConstituentTable table = [] {
    ConstituentTable t{};
    setUpSpeeds(t);
    computeEpoch(1, 15, 1995, monthLengthsForStartYear(1995), t);
    return t;
  }();
  return table;
}

bool sameConstants(const HarmonicConstants& a, const HarmonicConstants& b) {
  return a.meanLevel == b.meanLevel && a.secondHeaderValue == b.secondHeaderValue && a.amplitude == b.amplitude &&
         a.epoch == b.epoch;
}

}  // namespace

namespace {

// A name taken from outside (the first line of the input) that is accepted for a data file
// leads to a file directly inside its folder.
void checkNamedFile(std::string_view data, bool accepted, const std::string& dosName, const char* folder) {
  if (!accepted) return;
  InScratchDirectory scratch;
  const std::filesystem::path path = hostPath(dosName);
  ZORVAL_REQUIRE(path.parent_path() == folder, "an accepted name " + std::string(data.substr(0, 40)) + " leads outside " + folder);
  const std::string file = path.filename().string();
  ZORVAL_REQUIRE(file != "." && file != ".." && !file.empty(), "an accepted name leads to a folder");
}

std::string_view firstLine(std::string_view data) { return data.substr(0, std::min<std::size_t>(data.find('\n'), 40)); }

}  // namespace

void checkSubstationList(std::string_view data) {
  const std::string_view answer = firstLine(data);
  checkNamedFile(answer, isSafeSubregionAnswer(answer), listFileName(1, answer), "SUBSTA");

  const ListReading reading = parseSubstationList(data);
  ZORVAL_REQUIRE(reading.stationCount >= 0 && reading.stationCount <= kMaxStations, "more stations than a list holds");
  ZORVAL_REQUIRE(isEmptyEntry(reading.table[0]), "position 0 was filled");
  ZORVAL_REQUIRE(isEmptyEntry(reading.table[kSubstationPositions - 1]), "position 300 was filled");

  // Nothing is filled beyond the station being read (with a problem) or the closing entry.
  const int lastFilled = reading.problem == ListProblem::none ? reading.stationCount + 1 : reading.position;
  for (int p = lastFilled + 1; p < kSubstationPositions; ++p)
    ZORVAL_REQUIRE(isEmptyEntry(reading.table[static_cast<std::size_t>(p)]), "a position after the list was filled");

  if (reading.problem != ListProblem::none) {
    ZORVAL_REQUIRE(reading.position == reading.stationCount + 1, "a problem is placed at another station than the next one");
    ZORVAL_REQUIRE(reading.position >= 1 && reading.position <= kMaxStations, "a problem at a position outside the list");
    ZORVAL_REQUIRE(reading.item >= 1 && reading.item <= 17, "a problem at an item outside a station");
    const std::string text = describeListProblem(reading);
    ZORVAL_REQUIRE(text.find(std::to_string(reading.position)) != std::string::npos, "a list problem does not name its station");
    return;
  }

  SubstationTable expected = reading.table;
  for (SubstationEntry& entry : expected) {
    entry.name = withoutQuotes(entry.name);
    entry.referenceName = withoutQuotes(entry.referenceName);
  }
  const std::string text = listText(expected, reading.stationCount);
  const ListReading again = parseSubstationList(text);
  ZORVAL_REQUIRE(again.problem == ListProblem::none, "a list written from one read back cannot be read: " + describeListProblem(again));
  ZORVAL_REQUIRE(again.stationCount == reading.stationCount, "a list read back holds another number of stations");
  for (int p = 0; p < kSubstationPositions; ++p)
    ZORVAL_REQUIRE(sameEntry(again.table[static_cast<std::size_t>(p)], expected[static_cast<std::size_t>(p)]),
                   "station " + std::to_string(p) + " changed when the list was written back");
}

void checkNotes(std::string_view data) {
  const NotesReading reading = parseNotes(data);
  ZORVAL_REQUIRE(reading.noteCount >= 0 && reading.noteCount <= kMaxNotes, "more notes than a file holds");
  ZORVAL_REQUIRE(reading.failed == (reading.noteCount == 0), "a notes file failed with notes, or read none without failing");
  ZORVAL_REQUIRE(reading.notes[0].empty(), "note 0 was filled");
  for (int k = reading.noteCount + 1; k <= kMaxNotes; ++k)
    ZORVAL_REQUIRE(reading.notes[static_cast<std::size_t>(k)].empty(), "a note after the file's last item was filled");
  for (const int number : {-32768, -1, 0, 1, 2, 41, 42, 43, 44, 1111, 32767}) {
    const std::string* note = findNote(reading, static_cast<std::int16_t>(number));
    const bool held = number >= 1 && number <= reading.noteCount;
    ZORVAL_REQUIRE((note != nullptr) == held, "note " + std::to_string(number) + " is found wrongly");
    if (note) ZORVAL_REQUIRE(*note == reading.notes[static_cast<std::size_t>(number)], "a note found is not the note read");
  }
  if (reading.failed) return;

  ItemWriter writer;
  for (int k = 1; k <= reading.noteCount; ++k) {
    writer.text(reading.notes[static_cast<std::size_t>(k)]);
    writer.endRecord();
  }
  const NotesReading again = parseNotes(writer.content());
  ZORVAL_REQUIRE(!again.failed && again.noteCount == reading.noteCount, "notes written back read another number of notes");
  for (int k = 1; k <= kMaxNotes; ++k)
    ZORVAL_REQUIRE(again.notes[static_cast<std::size_t>(k)] == withoutQuotes(reading.notes[static_cast<std::size_t>(k)]),
                   "note " + std::to_string(k) + " changed when written back");
}

void checkHarmonicConstants(std::string_view data) {
  const std::string_view reference = firstLine(data);
  checkNamedFile(reference, isPlainNamePart(reference), referenceFileName(reference), "REFSTA");

  const std::optional<HarmonicConstants> constants = parseHarmonicConstants(std::string(data));

  // The header decides: two 16-bit numbers, or the file is refused.
  std::optional<std::pair<std::int16_t, std::int16_t>> header;
  try {
    ItemReader reader{std::string(data)};
    const std::int16_t first = reader.readInteger();
    header.emplace(first, reader.readInteger());
  } catch (const NumberedError&) {
  }
  ZORVAL_REQUIRE(constants.has_value() == header.has_value(), "a constants file is refused without a bad header, or read with one");

  // The file read from REFSTA gives the same as its text.
  {
    InScratchDirectory folder;
    folder.write("REFSTA/FUZZ.xhc", data);
    const std::optional<HarmonicConstants> fromFile = readHarmonicConstants("FUZZ");
    ZORVAL_REQUIRE(fromFile.has_value() == constants.has_value(), "the constants file and its text are judged differently");
    if (fromFile) ZORVAL_REQUIRE(sameConstants(*fromFile, *constants), "the constants file reads other values than its text");
  }
  if (!constants) return;
  ZORVAL_REQUIRE(constants->meanLevel == header->first && constants->secondHeaderValue == header->second,
                 "the header values are not the file's first two items");
  ZORVAL_REQUIRE(constants->amplitude[0] == 0 && constants->epoch[0] == 0, "slot 0 was filled");

  // Written in the catalogue's form and read again: the same constants.
  ItemWriter writer;
  writer.integer(constants->meanLevel), writer.integer(constants->secondHeaderValue), writer.endRecord();
  for (int k = 1; k <= kConstituentSlots; ++k) {
    writer.integer(constants->amplitude[static_cast<std::size_t>(k)]);
    writer.integer(constants->epoch[static_cast<std::size_t>(k)]);
    writer.endRecord();
  }
  const std::optional<HarmonicConstants> again = parseHarmonicConstants(writer.content());
  ZORVAL_REQUIRE(again && sameConstants(*again, *constants), "constants written back read other values");

  // The active list: one entry per slot with an amplitude, in slot order, every value finite,
  // the start phase raised to 0 or more and at most one turn plus the largest epoch above it.
  const ConstituentTable& table = epochTable();
  const ActiveConstituentList list = buildActiveList(*constants, table);
  int expected = 0;
  for (int k = 1; k <= kConstituentSlots; ++k) {
    if (constants->amplitude[static_cast<std::size_t>(k)] == 0) continue;
    ++expected;
    ZORVAL_REQUIRE(expected <= list.count, "the active list misses a slot with an amplitude");
    const ActiveConstituent& entry = list.entries[static_cast<std::size_t>(expected)];
    ZORVAL_REQUIRE(entry.hourStep == table[static_cast<std::size_t>(k)].speed, "an active entry is not in slot order");
    ZORVAL_REQUIRE(std::isfinite(entry.scaledAmplitude) && std::isfinite(entry.startPhase), "an active entry is not finite");
    ZORVAL_REQUIRE(entry.startPhase >= 0.0f && entry.startPhase <= (360.0f + 3276.8f) * 22.76f,
                   "a start phase lies outside what an epoch of 16 bits gives");
  }
  ZORVAL_REQUIRE(list.count == expected, "the active list holds slots without an amplitude");
}

}  // namespace zorval::fuzz
