#include "files/history.h"

#include <gtest/gtest.h>

#include "tests/support/workdir.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

TEST(History, RecordTextIsOneLineOfFourItems) {
  EXPECT_EQ(historyText({2, "5", "PORT A", 14}), "2,\"5\",\"PORT A\",14\r\n");
}

TEST(History, RoundTripKeepsANameWithAComma) {
  WorkDirectory dir;
  const HistoryRecord written{4, "3", "SEATTLE, PUGET SOUND", 217};
  ASSERT_FALSE(writeHistory(written)) << "no problem";
  const HistoryReading reading = readHistory();
  ASSERT_FALSE(reading.problem) << "no problem";
  const HistoryRecord& read = reading.record;
  EXPECT_EQ(read.regionNumber, 4);
  EXPECT_EQ(read.subregionAnswer, "3");
  EXPECT_EQ(read.stationName, "SEATTLE, PUGET SOUND");
  EXPECT_EQ(read.stationPosition, 217);
}

TEST(History, MissingOrShortFileIsAProblemOfTheFile) {
  struct Case { const char* content; ErrorNumber number; };
  for (const Case& c : {Case{nullptr, ErrorNumber::fileNotFound},
                        Case{"2,\"5\",\"PORT A\"\r\n", ErrorNumber::inputPastEndOfFile},
                        Case{"x,\"5\",\"PORT A\",3\r\n", ErrorNumber::badFileNameOrNumber}}) {
    WorkDirectory dir;
    if (c.content) dir.write("HISTORY.DAT", c.content);
    const HistoryReading reading = readHistory();
    ASSERT_TRUE(reading.problem) << (c.content ? c.content : "no file");
    EXPECT_EQ(reading.problem->file, "HISTORY.DAT");
    EXPECT_EQ(reading.problem->number, c.number);
  }
}

TEST(History, PositionItemEndsAtABlank) {
  // Items after the fourth are never read, so a word after the position does not matter.
  WorkDirectory dir;
  dir.write("HISTORY.DAT", "4,\"5\",\"S\",1 junk\r\n");
  const HistoryReading reading = readHistory();
  ASSERT_FALSE(reading.problem) << "no problem";
  EXPECT_EQ(reading.record.regionNumber, 4);
  EXPECT_EQ(reading.record.subregionAnswer, "5");
  EXPECT_EQ(reading.record.stationName, "S");
  EXPECT_EQ(reading.record.stationPosition, 1);
}

TEST(History, LowerCaseFileNameIsFound) {
  WorkDirectory dir;
  dir.write("history.dat", "1,\"2\",\"BOSTON\",7\r\n");
  EXPECT_EQ(readHistory().record.stationName, "BOSTON");
}

}  // namespace
}  // namespace zorval
