// HISTORY.DAT and prediction files: a file either reads into its record or is refused with
// its dialog; a record that was read is written and read back unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "app/stored_files.h"
#include "datafile/hostfile.h"
#include "tests/fuzz/checks.h"
#include "tests/fuzz/scratch.h"
#include "tests/support/scripted.h"
#include "traps/control.h"

namespace zorval::fuzz {
namespace {

// True when some snapshot the program waited on shows the text.
bool shown(const ScriptedFrontEnd& front, std::string_view text) {
  for (const Snapshot& snapshot : front.snapshots())
    for (int row = 1; row <= 25; ++row)
      if (snapshot.row(row).find(text) != std::string::npos) return true;
  return false;
}

bool sameRecord(const HistoryRecord& a, const HistoryRecord& b) {
  return a.regionNumber == b.regionNumber && a.subregionAnswer == b.subregionAnswer &&
         a.stationName == b.stationName && a.stationPosition == b.stationPosition;
}

// Reads HISTORY.DAT as the start-up does, with one ENTER for the dialog. Returns whether
// the file was read; a refusal must end the program with status 1 after the dialog.
bool readHistoryFile(HistoryRecord& record) {
  ScriptedFrontEnd front({"\r"});
  Console console(front);
  try {
    record = flow::readHistory(console);
  } catch (const EndProgram& end) {
    ZORVAL_REQUIRE(end.status == 1, "a refused HISTORY.DAT ends the program with another status");
    ZORVAL_REQUIRE(shown(front, "Can't find the file HISTORY.DAT."), "a refused HISTORY.DAT ends without its dialog");
    return false;
  }
  ZORVAL_REQUIRE(front.snapshots().empty(), "a readable HISTORY.DAT waited for a key");
  return true;
}

// Writes the record as a new choice does, then reads it back: the same record, byte for
// byte the file of historyText.
void checkHistoryRoundTrip(const InScratchDirectory& folder, const HistoryRecord& record) {
  {
    ZORVAL_REQUIRE(!writeHistory(record), "HISTORY.DAT could not be written");
  }
  const HistoryRecord expected{record.regionNumber, withoutQuotes(record.subregionAnswer),
                               withoutQuotes(record.stationName), record.stationPosition};
  ZORVAL_REQUIRE(folder.read("HISTORY.DAT") == historyText(expected), "HISTORY.DAT is not the record's text");
  HistoryRecord again;
  ZORVAL_REQUIRE(readHistoryFile(again), "a HISTORY.DAT just written is refused");
  ZORVAL_REQUIRE(sameRecord(again, expected), "HISTORY.DAT does not read back as written");
}

bool sameEvents(const EventList& a, const EventList& b) {
  if (a.eventCount != b.eventCount) return false;
  for (int n = 1; n <= a.eventCount; ++n) {
    const TideEvent& x = a.events[static_cast<std::size_t>(n)];
    const TideEvent& y = b.events[static_cast<std::size_t>(n)];
    if (x.hour != y.hour || x.minute != y.minute || x.height != y.height) return false;
  }
  return true;
}

bool sameHeader(const StoredPrediction& a, const StoredPrediction& b) {
  return a.startMonth == b.startMonth && a.startDay == b.startDay && a.startYear == b.startYear &&
         a.dayCount == b.dayCount && a.stationName == b.stationName && a.unitText == b.unitText;
}

// A prediction as the program makes one, from the bytes: heights at one decimal (or the
// marker), texts without quotes, a Julian day of 0 h.
StoredPrediction builtPrediction(ByteSource& source) {
  StoredPrediction p;
  p.startMonth = static_cast<std::int16_t>(source.word());
  p.startDay = static_cast<std::int16_t>(source.word());
  p.startYear = static_cast<std::int16_t>(source.word());
  p.baseJulianDay = static_cast<double>(source.dword() % 100'000'000) + 0.5;
  p.dayCount = static_cast<std::int16_t>(source.word());
  p.stationName = source.text(60, "\"");
  p.unitText = source.byte() % 2 ? "ft" : "mtr";
  p.events.eventCount = static_cast<std::int16_t>(source.byte() % 8 == 0 ? source.inRange(0, kMaxEvents) : source.inRange(0, 12));
  for (int n = 1; n <= p.events.eventCount; ++n) {
    TideEvent& event = p.events.events[static_cast<std::size_t>(n)];
    event.hour = static_cast<std::int16_t>(source.word());
    event.minute = source.byte() % 8 == 0 ? kTimeMissing : static_cast<std::int16_t>(source.word());
    event.height = source.byte() % 8 == 0 ? static_cast<float>(kNotAvailable)
                                          : static_cast<float>(static_cast<std::int16_t>(source.word()) / 10.0);
  }
  return p;
}

}  // namespace

void checkHistory(std::string_view data) {
  InScratchDirectory folder;
  folder.write("HISTORY.DAT", data);
  HistoryRecord record;
  if (readHistoryFile(record)) checkHistoryRoundTrip(folder, record);

  // A record the program could have written always reads back.
  ByteSource source(data);
  HistoryRecord built;
  built.regionNumber = static_cast<std::int16_t>(source.word());
  built.subregionAnswer = source.text(12, "\"");
  built.stationName = source.text(60, "\"");
  built.stationPosition = static_cast<std::int16_t>(source.word());
  checkHistoryRoundTrip(folder, built);
}

void checkPredictionFile(std::string_view data) {
  const PredictionFileParse first = parsePredictionFile(data);
  if (first.ok) {
    const StoredPrediction& p = first.prediction;
    ZORVAL_REQUIRE(p.events.eventCount >= 0 && p.events.eventCount <= kMaxEvents, "an event count outside 0 to 300 was read");
    for (int n = 1; n <= p.events.eventCount; ++n)
      ZORVAL_REQUIRE(std::isfinite(p.events.events[static_cast<std::size_t>(n)].height), "a height read is not finite");
    ZORVAL_REQUIRE(std::isfinite(p.baseJulianDay), "the Julian day read is not finite");
    // Written again and read back: the same values, and from then on the same text.
    const std::string text = predictionFileText(p);
    const PredictionFileParse second = parsePredictionFile(text);
    ZORVAL_REQUIRE(second.ok, "a prediction written from one read back is refused: " + second.problem);
    StoredPrediction expected = p;
    expected.stationName = withoutQuotes(p.stationName);
    expected.unitText = withoutQuotes(p.unitText);
    ZORVAL_REQUIRE(sameHeader(second.prediction, expected), "the header changed when written back");
    ZORVAL_REQUIRE(second.prediction.events.eventCount == p.events.eventCount, "the event count changed when written back");
    ZORVAL_REQUIRE(predictionFileText(second.prediction) == text, "a prediction file read back is not rewritten byte for byte");
  } else {
    ZORVAL_REQUIRE(!first.problem.empty(), "a refused prediction file names no problem");
  }

  // The file as the stored-file path reads it: the same outcome as its text, the dialog and
  // the main menu after a refusal.
  {
    InScratchDirectory folder;
    folder.write("STORED.PRD", data);
    ScriptedFrontEnd front({"\r"});
    Console console(front);
    PredictionRequest request;
    request.outputChoice = 2;
    request.fileName = "STORED.PRD";
    EventList events;
    const bool read = flow::readPredictionFile(console, request, events);
    ZORVAL_REQUIRE(read == (first.ok && data.size() <= kLargestDataFile), "the stored file and its text are judged differently");
    if (read) {
      ZORVAL_REQUIRE(request.stationName == first.prediction.stationName && request.unitText == first.prediction.unitText &&
                         request.startYear == first.prediction.startYear && request.dayCount == first.prediction.dayCount,
                     "the request does not hold the header read");
      ZORVAL_REQUIRE(sameEvents(events, first.prediction.events), "the events read from the file differ from its text");
    } else {
      ZORVAL_REQUIRE(request.outputChoice == 0, "a refused stored file leaves the output choice");
      ZORVAL_REQUIRE(shown(front, "Can't find the desired file ."), "a refused stored file shows no dialog");
    }
  }

  // The same name as a FIFO that nobody writes, or the file grown (sparse) past the largest
  // data file: refused at once with the dialog, never waited on or read.
  if (data.size() % 4 == 0) {
    InScratchDirectory folder;
    folder.write("STORED.PRD", data);
    const bool fifo = data.size() % 8 == 0;
    if (fifo) {
      std::filesystem::remove("STORED.PRD");
      ZORVAL_REQUIRE(::mkfifo("STORED.PRD", 0644) == 0, "no FIFO could be made");
    } else {
      ZORVAL_REQUIRE(::truncate("STORED.PRD", static_cast<off_t>(kLargestDataFile + 1 + data.size())) == 0,
                     "the file could not be grown");
    }
    ScriptedFrontEnd front({"\r"});
    Console console(front);
    PredictionRequest request;
    request.outputChoice = 2;
    request.fileName = "STORED.PRD";
    EventList events;
    ZORVAL_REQUIRE(!flow::readPredictionFile(console, request, events), fifo ? "a FIFO was read as a prediction file"
                                                                       : "a file past the largest data file was read");
    ZORVAL_REQUIRE(shown(front, "Can't find the desired file ."), "a refused stored file shows no dialog");
    std::filesystem::remove("STORED.PRD");
  }

  // A prediction the program could have written reads back exactly, and is rewritten the same.
  ByteSource source(data);
  const StoredPrediction built = builtPrediction(source);
  const std::string text = predictionFileText(built);
  const PredictionFileParse back = parsePredictionFile(text);
  ZORVAL_REQUIRE(back.ok, "a written prediction file is refused: " + back.problem);
  ZORVAL_REQUIRE(sameHeader(back.prediction, built), "a written header reads back changed");
  ZORVAL_REQUIRE(back.prediction.baseJulianDay == built.baseJulianDay, "the Julian day reads back changed");
  ZORVAL_REQUIRE(sameEvents(back.prediction.events, built.events), "written events read back changed");
  ZORVAL_REQUIRE(predictionFileText(back.prediction) == text, "a written prediction file is not rewritten byte for byte");
}

}  // namespace zorval::fuzz
