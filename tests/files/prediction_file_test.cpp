#include "files/prediction_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/events.h"

namespace zorval {
namespace {

using testing::event;
using testing::eventsOf;
using testing::expectSameEvents;
using testing::thirtyNineEvents;

// Seven days from 15 January 1995 at PORT A in feet.
StoredPrediction portA(const EventList& events = {}) {
  StoredPrediction prediction;
  prediction.startMonth = 1;
  prediction.startDay = 15;
  prediction.startYear = 1995;
  prediction.baseJulianDay = 2449731.5;
  prediction.dayCount = 7;
  prediction.stationName = "PORT A";
  prediction.unitText = "ft";
  prediction.events = events;
  return prediction;
}

TEST(PredictionFileText, HeaderAndEventLines) {
  const std::string text = predictionFileText(portA(thirtyNineEvents()));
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
  const std::string text = predictionFileText(portA(events));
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
  const std::string valid = predictionFileText(portA(thirtyNineEvents()));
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

}  // namespace
}  // namespace zorval
