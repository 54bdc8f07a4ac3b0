#include "files/prediction_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/scripted.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

TideEvent event(std::int16_t hour, std::int16_t minute, float height) { return TideEvent{hour, minute, height}; }

EventList eventsOf(const std::vector<TideEvent>& list) {
  EventList events;
  for (std::size_t n = 0; n < list.size(); ++n) events.events[n + 1] = list[n];
  events.eventCount = static_cast<std::int16_t>(list.size());
  return events;
}

// Seven days from 15 January 1995 at PORT A in feet.
PredictionRequest portA() {
  PredictionRequest request;
  request.outputChoice = 1;
  request.fileName = "PORTA.PRD";
  request.startMonth = 1;
  request.startDay = 15;
  request.startYearText = "1995";
  request.startYear = 1995;
  request.dayCount = 7;
  request.heightUnit = 0;
  request.unitText = "ft";
  request.unitFactor = 1.0f;
  request.stationName = "PORT A";
  request.baseJulianDay = 2449731.5;
  return request;
}

// 39 events with every form an event line takes; heights to one decimal, as the engine
// rounds them.
EventList thirtyNineEvents() {
  std::vector<TideEvent> list{event(3, 47, 5.6f), event(15, 2, 0.4f), event(21, 30, -1.2f), event(14, 77, 4.2f),
                              event(9, 12, 1111.0f)};
  while (list.size() < 39) {
    const std::int16_t n = static_cast<std::int16_t>(list.size());
    list.push_back(event(static_cast<std::int16_t>(n % 24), static_cast<std::int16_t>(n),
                         static_cast<float>((n - 15) / 10.0)));
  }
  return eventsOf(list);
}

void expectSameEvents(const EventList& actual, const EventList& expected) {
  ASSERT_EQ(actual.eventCount, expected.eventCount);
  for (int n = 1; n <= expected.eventCount; ++n) {
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].hour, expected.events[static_cast<std::size_t>(n)].hour) << n;
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].minute, expected.events[static_cast<std::size_t>(n)].minute) << n;
    EXPECT_EQ(actual.events[static_cast<std::size_t>(n)].height, expected.events[static_cast<std::size_t>(n)].height) << n;
  }
}

const std::string kDialogRow9 = "      Can't find the desired file .";

TEST(PredictionFileText, HeaderAndEventLines) {
  const std::string text = predictionFileText(portA(), thirtyNineEvents());
  const std::string header = "1,15,1995,2449731.5,7,\"PORT A\",\"ft\",39\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const std::string firstEvents = "3,47,5.6\r\n15,2,.4\r\n21,30,-1.2\r\n14,77,4.2\r\n9,12,1111\r\n";
  EXPECT_EQ(text.substr(header.size(), firstEvents.size()), firstEvents);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 40u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(PredictionFileText, ParsedBackAndRewrittenByteForByte) {
  const EventList events = thirtyNineEvents();
  const PredictionRequest request = portA();
  const std::string text = predictionFileText(request, events);
  const PredictionFileParse parsed = parsePredictionFile(text);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  EXPECT_EQ(parsed.prediction.startMonth, 1);
  EXPECT_EQ(parsed.prediction.startDay, 15);
  EXPECT_EQ(parsed.prediction.startYear, 1995);
  EXPECT_DOUBLE_EQ(parsed.prediction.baseJulianDay, 2449731.5);
  EXPECT_EQ(parsed.prediction.dayCount, 7);
  EXPECT_EQ(parsed.prediction.stationName, "PORT A");
  EXPECT_EQ(parsed.prediction.unitText, "ft");
  expectSameEvents(parsed.prediction.events, events);
  EXPECT_EQ(predictionFileText(parsed.prediction), text);
}

TEST(PredictionFileText, ItemsAsTheItemFormReadsThem) {
  struct Case { std::string text; std::int16_t month, day; double julianDay; std::string name; std::int16_t count; };
  const Case cases[] = {
      // Zero events: no event record is read.
      {"1,15,1995,2449731.5,7,\"PORT A\",\"ft\",0\r\n", 1, 15, 2449731.5, "PORT A", 0},
      // Fractions in whole-number items are rounded, a half to the even neighbour.
      {"2.5,14.5,1995,2449731.5,7,\"X\",\"ft\",1\r\n3,47,5.6\r\n", 2, 14, 2449731.5, "X", 1},
      // Blanks before items, records across lines, an unquoted text, a D exponent.
      {" 1 ,\r\n 15, 1995 ,2.4497315D6,7,PORT B  ,\"mtr\",1\r\n 3 , 47 , 5.6", 1, 15, 2449731.5, "PORT B", 1},
      // A DOS end-of-file mark after the last record.
      {"1,15,1995,2449731.5,7,\"A\",\"ft\",1\r\n3,47,5.6\r\n\x1A", 1, 15, 2449731.5, "A", 1},
      // Records beyond the announced count are never read, whatever they hold.
      {"1,15,1995,2449731.5,7,\"A\",\"ft\",1\r\n3,47,5.6\r\nnot,a,number\r\n", 1, 15, 2449731.5, "A", 1},
  };
  for (const Case& c : cases) {
    const PredictionFileParse parsed = parsePredictionFile(c.text);
    ASSERT_TRUE(parsed.ok) << c.text << ": " << parsed.problem;
    EXPECT_EQ(parsed.prediction.startMonth, c.month) << c.text;
    EXPECT_EQ(parsed.prediction.startDay, c.day) << c.text;
    EXPECT_DOUBLE_EQ(parsed.prediction.baseJulianDay, c.julianDay) << c.text;
    EXPECT_EQ(parsed.prediction.stationName, c.name) << c.text;
    EXPECT_EQ(parsed.prediction.events.eventCount, c.count) << c.text;
  }
}

TEST(PredictionFileText, MalformedTextsAreRefused) {
  const std::string header = "1,15,1995,2449731.5,7,\"PORT A\",\"ft\",";
  const std::string cases[] = {
      "",
      "1,15,1995",                                // header cut short
      header + "2\r\n3,47,5.6\r\n",               // fewer events than announced
      header + "2\r\n3,47,5.6\r\n9,12",           // the last event cut short
      header + "301\r\n",                         // more than 300 events
      header + "-1\r\n",                          // a negative count
      header + "40000\r\n",                       // beyond a 16-bit number
      header + "ft\r\n",                          // a text where the count belongs
      header + "1\r\nx,47,5.6\r\n",               // a letter as the hour
      header + "1\r\n3,,5.6\r\n",                 // an empty item
      header + "1\r\n3,47,\"5.6\"\r\n",           // a quoted number
      header + "1\r\n3,47,5..6\r\n",              // not a number
      header + "1\r\n3,47,1e39\r\n",              // beyond a single-precision number
      header + "1\r\n3,47\x1A,5.6\r\n",          // the end-of-file mark inside the events
      "January,15,1995,2449731.5,7,\"PORT A\",\"ft\",0\r\n",
      "1,15,1995,JD,7,\"PORT A\",\"ft\",0\r\n",
      "1,15,1995,2449731.5,7,PORT \"A\",\"ft\",0\r\n",  // a quote inside a text
  };
  for (const std::string& text : cases) {
    const PredictionFileParse parsed = parsePredictionFile(text);
    EXPECT_FALSE(parsed.ok) << text;
    EXPECT_FALSE(parsed.problem.empty()) << text;
  }
}

TEST(PredictionFileText, DamagedTextsAreRefusedOrReadConsistently) {
  // Single-byte damage to a valid file, at every place: the reader never reads out of
  // bounds or beyond 300 events, and whatever it accepts is written back in a form that
  // reads back to the same values.
  const std::string valid = predictionFileText(portA(), thirtyNineEvents());
  const char replacements[] = {'\0', ',', '"', '\r', '\n', ' ', '-', '.', '9', 'E', 'x', '\x1A'};
  int accepted = 0;
  for (std::size_t at = 0; at < valid.size(); ++at) {
    for (char replacement : replacements) {
      std::string damaged = valid;
      damaged[at] = replacement;
      const PredictionFileParse first = parsePredictionFile(damaged);
      if (!first.ok) {
        EXPECT_FALSE(first.problem.empty());
        continue;
      }
      ++accepted;
      ASSERT_GE(first.prediction.events.eventCount, 0);
      ASSERT_LE(first.prediction.events.eventCount, kMaxEvents);
      const PredictionFileParse second = parsePredictionFile(predictionFileText(first.prediction));
      ASSERT_TRUE(second.ok) << at << ": " << second.problem;
      const StoredPrediction& a = first.prediction;
      const StoredPrediction& b = second.prediction;
      EXPECT_EQ(b.startMonth, a.startMonth);
      EXPECT_EQ(b.startDay, a.startDay);
      EXPECT_EQ(b.startYear, a.startYear);
      EXPECT_DOUBLE_EQ(b.baseJulianDay, a.baseJulianDay);
      EXPECT_EQ(b.dayCount, a.dayCount);
      EXPECT_EQ(b.stationName, a.stationName);
      EXPECT_EQ(b.unitText, a.unitText);
      ASSERT_EQ(b.events.eventCount, a.events.eventCount);
      for (int n = 1; n <= a.events.eventCount; ++n) {
        EXPECT_EQ(b.events.events[static_cast<std::size_t>(n)].hour, a.events.events[static_cast<std::size_t>(n)].hour);
        EXPECT_EQ(b.events.events[static_cast<std::size_t>(n)].minute, a.events.events[static_cast<std::size_t>(n)].minute);
        EXPECT_FLOAT_EQ(b.events.events[static_cast<std::size_t>(n)].height, a.events.events[static_cast<std::size_t>(n)].height);
      }
    }
  }
  EXPECT_GT(accepted, 0);  // some damage (a digit changed) still reads
}

class PredictionFileOnDisk : public ::testing::Test {
 protected:
  testing::WorkDirectory directory;
  ScriptedFrontEnd frontEnd;
  Console console{frontEnd};
};

TEST_F(PredictionFileOnDisk, WrittenAndReadBack) {
  const PredictionRequest written = portA();
  const EventList events = thirtyNineEvents();
  ASSERT_TRUE(writePredictionFile(console, written, events));
  EXPECT_EQ(directory.read("PORTA.PRD"), predictionFileText(written, events));
  EXPECT_TRUE(frontEnd.snapshots().empty());  // nothing is shown while the file is written

  console.print("left over from the menu");
  PredictionRequest request;
  request.outputChoice = 2;
  request.fileName = "PORTA.PRD";
  EventList read;
  ASSERT_TRUE(readPredictionFile(console, request, read));
  EXPECT_EQ(request.startMonth, 1);
  EXPECT_EQ(request.startDay, 15);
  EXPECT_EQ(request.startYear, 1995);
  EXPECT_DOUBLE_EQ(request.baseJulianDay, 2449731.5);
  EXPECT_EQ(request.dayCount, 7);
  EXPECT_EQ(request.stationName, "PORT A");
  EXPECT_EQ(request.unitText, "ft");
  EXPECT_EQ(request.outputChoice, 2);
  expectSameEvents(read, events);
  EXPECT_EQ(console.page(0).rowText(1), std::string(80, ' '));  // the screen was cleared
  EXPECT_TRUE(frontEnd.snapshots().empty());
}

TEST_F(PredictionFileOnDisk, MetresShowAsStoredWhateverTheRunAsked) {
  PredictionRequest metres = portA();
  metres.unitText = "mtr";
  metres.heightUnit = 1;
  metres.unitFactor = 0.3048f;
  ASSERT_TRUE(writePredictionFile(console, metres, eventsOf({event(3, 47, 1.7f)})));

  PredictionRequest request = portA();  // a run that would have asked for feet
  EventList read;
  ASSERT_TRUE(readPredictionFile(console, request, read));
  EXPECT_EQ(request.unitText, "mtr");
  EXPECT_FLOAT_EQ(read.events[1].height, 1.7f);
}

TEST_F(PredictionFileOnDisk, ShortFileShowsTheDialogThenAValidFileReadsAtOnce) {
  directory.write("SHORT.PRD", "1,15,1995,2449731.5,7,\"PORT A\",\"ft\",3\r\n3,47,5.6\r\n9,58,-.4\r\n");
  directory.write("GOOD.PRD", "1,15,1995,2449731.5,7,\"PORT A\",\"ft\",2\r\n3,47,5.6\r\n9,58,-.4\r\n16,5,6.1\r\n");
  frontEnd.keys("q\r");  // the dialog waits for ENTER

  PredictionRequest request;
  request.outputChoice = 2;
  request.fileName = "SHORT.PRD";
  request.stationName = "BEFORE";
  EventList events;
  EXPECT_FALSE(readPredictionFile(console, request, events));
  ASSERT_EQ(frontEnd.snapshots().size(), 2u);
  EXPECT_EQ(frontEnd.last().text(9, 18, kDialogRow9.size()), kDialogRow9);
  EXPECT_EQ(request.outputChoice, 0);
  EXPECT_EQ(request.stationName, "BEFORE");
  EXPECT_EQ(events.eventCount, 0);

  request.outputChoice = 2;
  request.fileName = "GOOD.PRD";
  ASSERT_TRUE(readPredictionFile(console, request, events));
  EXPECT_EQ(events.eventCount, 2);  // the third record is not read
  EXPECT_FLOAT_EQ(events.events[2].height, -0.4f);
  EXPECT_EQ(frontEnd.snapshots().size(), 2u);  // no further dialog
}

TEST_F(PredictionFileOnDisk, NamesThatFindNoFileShowTheDialog) {
  std::filesystem::create_directory(directory.path() / "FOLDER");
  for (const char* name : {"MISSING.PRD", "", "   ", "FOLDER", "NOPATH\\X.PRD"}) {
    frontEnd.key("\r");
    PredictionRequest request;
    request.outputChoice = 2;
    request.fileName = name;
    EventList events;
    EXPECT_FALSE(readPredictionFile(console, request, events)) << '"' << name << '"';
    EXPECT_EQ(frontEnd.last().text(9, 18, kDialogRow9.size()), kDialogRow9) << '"' << name << '"';
    EXPECT_EQ(request.outputChoice, 0);
  }
}

TEST_F(PredictionFileOnDisk, EndlessOrHugeFilesShowTheDialogAtOnce) {
  directory.makeFifo("PIPE.PRD");
  directory.makeSparseFile("HUGE.PRD", 300LL << 20);
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  for (const char* name : {"/dev/zero", "PIPE.PRD", "HUGE.PRD"}) {
    frontEnd.key("\r");
    PredictionRequest request;
    request.outputChoice = 2;
    request.fileName = name;
    EventList events;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(readPredictionFile(console, request, events)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    EXPECT_EQ(frontEnd.last().text(9, 18, kDialogRow9.size()), kDialogRow9) << name;
    EXPECT_EQ(request.outputChoice, 0);
  }
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes";
}

TEST_F(PredictionFileOnDisk, NameAsTypedWithBackslashesAndAnyLetterCase) {
  directory.write("preds/Tide.prd", "1,15,1995,2449731.5,7,\"PORT A\",\"ft\",0\r\n");
  PredictionRequest request;
  request.fileName = "PREDS\\TIDE.PRD";
  EventList events;
  ASSERT_TRUE(readPredictionFile(console, request, events));
  EXPECT_EQ(request.stationName, "PORT A");

  // Written names keep their "\" as the host's separator.
  request = portA();
  request.fileName = "preds\\Copy.prd";
  ASSERT_TRUE(writePredictionFile(console, request, eventsOf({event(3, 47, 5.6f)})));
  EXPECT_EQ(directory.read("preds/Copy.prd"), predictionFileText(request, eventsOf({event(3, 47, 5.6f)})));
}

TEST_F(PredictionFileOnDisk, FileThatCannotBeWrittenShowsAFramedDialog) {
  std::filesystem::create_directory(directory.path() / "FOLDER");
  struct Case { std::string name; };
  const Case cases[] = {{"NODIR\\NEW.PRD"}, {""}, {"FOLDER"}};
  for (const Case& c : cases) {
    frontEnd.key("\r");
    PredictionRequest request = portA();
    request.fileName = c.name;
    EXPECT_FALSE(writePredictionFile(console, request, thirtyNineEvents())) << c.name;
    const Snapshot& dialog = frontEnd.last();
    EXPECT_EQ(static_cast<unsigned char>(dialog.row(8)[16]), 201u) << c.name;  // Frame A
    EXPECT_NE(dialog.row(9).find("prediction"), std::string::npos) << c.name;
    if (!c.name.empty()) {
      EXPECT_NE(dialog.row(10).find(c.name), std::string::npos) << c.name;
    }
    EXPECT_EQ(frontEnd.keysLeft(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "NODIR"));
  EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "FOLDER"));
}

}  // namespace
}  // namespace zorval
