// The files the flow reads and writes itself, and the dialogs their problems lead to.
#include "app/stored_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "console/console.h"
#include "tests/support/events.h"
#include "tests/support/scripted.h"
#include "tests/support/workdir.h"
#include "traps/control.h"

namespace zorval {
namespace {

using testing::event;
using testing::eventsOf;
using testing::expectSameEvents;
using testing::thirtyNineEvents;
using testing::WorkDirectory;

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
  request.unit = HeightUnit::feet;
  request.unitText = "ft";
  request.stationName = "PORT A";
  request.baseJulianDay = 2449731.5;
  return request;
}

// The dialogs of the history file and of a stored prediction file, rows 8 to 15.
const std::string kHistoryDialog = R"(
                ╔═════════════════════════════════════════════╗
                ║      Can't find the file HISTORY.DAT.       ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)";
const std::string kPredictionFileDialog = R"(
                ╔═════════════════════════════════════════════╗
                ║      Can't find the desired file .          ║
                ║     Please verify that the file exists      ║
                ║     and that the path is correct.           ║
                ║     Please press <ENTER> to return          ║
                ║     to the previous menu to reenter         ║
                ║     a filename or for another choice.       ║
                ╚═════════════════════════════════════════════╝
)";

TEST(History, MissingOrShortFileShowsTheDialogAndEnds) {
  for (const char* content : {static_cast<const char*>(nullptr), "2,\"5\",\"PORT A\"\r\n", "x,\"5\",\"PORT A\",3\r\n"}) {
    WorkDirectory dir;
    if (content) dir.write("HISTORY.DAT", content);
    ScriptedFrontEnd keys;
    keys.keys("x\r");
    Console console(keys);
    EXPECT_THROW(flow::readHistory(console), EndProgram);
    ASSERT_EQ(keys.snapshots().size(), 2u) << "only ENTER ends the dialog";
    EXPECT_EQ(keys.snapshots()[0].rows(8, 15), kHistoryDialog);
  }
}

TEST(History, FileThatIsNoRegularFileShowsTheDialogAtOnce) {
  WorkDirectory dir;
  dir.makeFifo("HISTORY.DAT");  // would block a reader that waits for a writer
  ScriptedFrontEnd keys;
  keys.keys("\r");
  Console console(keys);
  EXPECT_THROW(flow::readHistory(console), EndProgram);
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(keys.snapshots()[0].rows(8, 15), kHistoryDialog);
}

TEST(History, FailedWriteSaysSoAndGoesOn) {
  // A folder in the file's place cannot be replaced, not even by root.
  WorkDirectory dir;
  dir.write("HISTORY.DAT/keep", "x");
  ScriptedFrontEnd keys;
  keys.keys("a\r");
  Console console(keys);
  const std::optional<FileProblem> problem = writeHistory({3, "1", "NEW", 2});
  ASSERT_TRUE(problem);
  flow::StationFileDialogs(console).historyNotWritten(*problem);
  ASSERT_EQ(keys.snapshots().size(), 2u) << "the dialog waits for ENTER";
  EXPECT_EQ(keys.last().rows(8, 15), R"(
                ╔═════════════════════════════════════════════╗
                ║ The station could not be remembered in      ║
                ║ HISTORY.DAT                                 ║
                ║ Is a directory                              ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)");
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
  const std::optional<FileProblem> problem = writeHistory({3, "1", "A NEW STATION", 2});
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(problem) << "the file was not written";
  flow::StationFileDialogs(console).historyNotWritten(*problem);
  ASSERT_EQ(keys.snapshots().size(), 1u) << "the dialog was shown";
  EXPECT_EQ(keys.last().rows(8, 15), R"(
                ╔═════════════════════════════════════════════╗
                ║ The station could not be remembered in      ║
                ║ HISTORY.DAT                                 ║
                ║ File too large                              ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)");
  EXPECT_EQ(dir.read("HISTORY.DAT"), previous);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left behind";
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
  ASSERT_TRUE(flow::writePredictionFile(console, written, events));
  EXPECT_EQ(directory.read("PORTA.PRD"), predictionFileText(flow::storedPrediction(written, events)));
  EXPECT_TRUE(frontEnd.snapshots().empty());  // nothing is shown while the file is written

  console.print("left over from the menu");
  PredictionRequest request;
  request.outputChoice = 2;
  request.fileName = "PORTA.PRD";
  EventList read;
  ASSERT_TRUE(flow::readPredictionFile(console, request, read));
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
  metres.unit = HeightUnit::metres;
  ASSERT_TRUE(flow::writePredictionFile(console, metres, eventsOf({event(3, 47, 1.7f)})));

  PredictionRequest request = portA();  // a run that would have asked for feet
  EventList read;
  ASSERT_TRUE(flow::readPredictionFile(console, request, read));
  EXPECT_EQ(request.unitText, "mtr");
  EXPECT_EQ(request.unit, HeightUnit::metres) << "the stored label sets the unit too";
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
  EXPECT_FALSE(flow::readPredictionFile(console, request, events));
  ASSERT_EQ(frontEnd.snapshots().size(), 2u);
  EXPECT_EQ(frontEnd.last().rows(8, 15), kPredictionFileDialog);
  EXPECT_EQ(request.outputChoice, 0);
  EXPECT_EQ(request.stationName, "BEFORE");
  EXPECT_EQ(events.eventCount, 0);

  request.outputChoice = 2;
  request.fileName = "GOOD.PRD";
  ASSERT_TRUE(flow::readPredictionFile(console, request, events));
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
    EXPECT_FALSE(flow::readPredictionFile(console, request, events)) << '"' << name << '"';
    EXPECT_EQ(frontEnd.last().rows(8, 15), kPredictionFileDialog) << '"' << name << '"';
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
    EXPECT_FALSE(flow::readPredictionFile(console, request, events)) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    EXPECT_EQ(frontEnd.last().rows(8, 15), kPredictionFileDialog) << name;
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
  ASSERT_TRUE(flow::readPredictionFile(console, request, events));
  EXPECT_EQ(request.stationName, "PORT A");

  // Written names keep their "\" as the host's separator.
  request = portA();
  request.fileName = "preds\\Copy.prd";
  ASSERT_TRUE(flow::writePredictionFile(console, request, eventsOf({event(3, 47, 5.6f)})));
  EXPECT_EQ(directory.read("preds/Copy.prd"), predictionFileText(flow::storedPrediction(request, eventsOf({event(3, 47, 5.6f)}))));
}

TEST_F(PredictionFileOnDisk, FileThatCannotBeWrittenShowsAFramedDialog) {
  std::filesystem::create_directory(directory.path() / "FOLDER");
  struct Case {
    std::string name;
    std::string dialog;  // rows 8 to 15
  };
  const Case cases[] = {
      {"NODIR\\NEW.PRD", R"(
                ╔═════════════════════════════════════════════╗
                ║ The prediction could not be written to      ║
                ║ NODIR\NEW.PRD                               ║
                ║ No such file or directory                   ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)"},
      {"", R"(
                ╔═════════════════════════════════════════════╗
                ║ The prediction could not be written to      ║
                ║                                             ║
                ║ Bad file name                               ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)"},
      {"FOLDER", R"(
                ╔═════════════════════════════════════════════╗
                ║ The prediction could not be written to      ║
                ║ FOLDER                                      ║
                ║ Is a directory                              ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)"},
  };
  for (const Case& c : cases) {
    frontEnd.key("\r");
    PredictionRequest request = portA();
    request.fileName = c.name;
    EXPECT_FALSE(flow::writePredictionFile(console, request, thirtyNineEvents())) << c.name;
    EXPECT_EQ(frontEnd.last().rows(8, 15), c.dialog) << c.name;
    EXPECT_EQ(frontEnd.keysLeft(), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "NODIR"));
  EXPECT_TRUE(std::filesystem::is_directory(directory.path() / "FOLDER"));
}

}  // namespace
}  // namespace zorval
