#include "files/history.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/scripted.h"
#include "tests/support/workdir.h"
#include "traps/control.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

TEST(History, RecordTextIsOneLineOfFourItems) {
  EXPECT_EQ(historyText({2, "5", "PORT A", 14}), "2,\"5\",\"PORT A\",14\r\n");
}

TEST(History, RoundTripKeepsANameWithAComma) {
  WorkDirectory dir;
  ScriptedFrontEnd keys;
  Console console(keys);
  const HistoryRecord written{4, "3", "SEATTLE, PUGET SOUND", 217};
  ASSERT_TRUE(writeHistory(console, written));
  const HistoryRecord read = readHistory(console);
  EXPECT_EQ(read.regionNumber, 4);
  EXPECT_EQ(read.subregionAnswer, "3");
  EXPECT_EQ(read.stationName, "SEATTLE, PUGET SOUND");
  EXPECT_EQ(read.stationPosition, 217);
  EXPECT_EQ(keys.snapshots().size(), 0u) << "no dialog";
}

TEST(History, MissingOrShortFileShowsTheDialogAndEnds) {
  for (const char* content : {static_cast<const char*>(nullptr), "2,\"5\",\"PORT A\"\r\n", "x,\"5\",\"PORT A\",3\r\n"}) {
    WorkDirectory dir;
    if (content) dir.write("HISTORY.DAT", content);
    ScriptedFrontEnd keys;
    keys.keys("x\r");
    Console console(keys);
    EXPECT_THROW(readHistory(console), EndProgram);
    ASSERT_EQ(keys.snapshots().size(), 2u) << "only ENTER ends the dialog";
    EXPECT_EQ(keys.snapshots()[0].text(9, 18, 38), "      Can't find the file HISTORY.DAT.");
  }
}

TEST(History, FileThatIsNoRegularFileShowsTheDialogAtOnce) {
  WorkDirectory dir;
  dir.makeFifo("HISTORY.DAT");  // would block a reader that waits for a writer
  ScriptedFrontEnd keys;
  keys.keys("\r");
  Console console(keys);
  EXPECT_THROW(readHistory(console), EndProgram);
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(keys.snapshots()[0].text(9, 18, 38), "      Can't find the file HISTORY.DAT.");
}

TEST(History, LowerCaseFileNameIsFound) {
  WorkDirectory dir;
  dir.write("history.dat", "1,\"2\",\"BOSTON\",7\r\n");
  ScriptedFrontEnd keys;
  Console console(keys);
  EXPECT_EQ(readHistory(console).stationName, "BOSTON");
}

TEST(History, FailedWriteSaysSoAndGoesOn) {
  // A folder in the file's place cannot be replaced, not even by root.
  WorkDirectory dir;
  dir.write("HISTORY.DAT/keep", "x");
  ScriptedFrontEnd keys;
  keys.keys("a\r");
  Console console(keys);
  EXPECT_FALSE(writeHistory(console, {3, "1", "NEW", 2}));
  ASSERT_EQ(keys.snapshots().size(), 2u) << "the dialog waits for ENTER";
  EXPECT_NE(keys.last().row(10).find("HISTORY.DAT"), std::string::npos);
  EXPECT_EQ(dir.read("HISTORY.DAT/keep"), "x");
}

TEST(History, WriteFailingHalfWayLeavesThePreviousFile) {
  // A file size limit of a few bytes stands for a disk that fills up during the write.
  WorkDirectory dir;
  const std::string previous = "1,\"2\",\"BOSTON\",7\r\n";
  dir.write("HISTORY.DAT", previous);
  ScriptedFrontEnd keys;
  keys.key("\r");
  Console console(keys);
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 6;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeHistory(console, {3, "1", "A NEW STATION", 2});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  ASSERT_EQ(keys.snapshots().size(), 1u) << "the dialog was shown";
  EXPECT_NE(keys.last().row(10).find("HISTORY.DAT"), std::string::npos);
  EXPECT_EQ(dir.read("HISTORY.DAT"), previous);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

}  // namespace
}  // namespace zorval
