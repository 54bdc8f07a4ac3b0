// The batch predictor, run as a program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prediction.h"
#include "files/prediction_file.h"
#include "tests/support/tool_run.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

const std::string kProgram = std::string(ZORVAL_BINARY_DIR) + "/zorval-predict";
const std::string kHarbour = std::string(ZORVAL_SOURCE_DIR) + "/tests/engine/fixtures/REFSTA/Harbour.xhc";

using testing::ToolRun;

// Runs the program in a fresh directory with the arguments, capturing both streams.
ToolRun runPredict(const std::vector<std::string>& arguments) { return testing::runTool(kProgram, arguments); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    out.push_back(text.substr(from, end - from));
  }
  EXPECT_EQ(from, text.size()) << "every line ends with CR LF";
  return out;
}

HarmonicConstants harbour() {
  std::ifstream in(kHarbour, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return *parseHarmonicConstants(text.str());
}

TEST(PredictTool, MonthPredictionIsACompletePredictionFile) {
  ToolRun run = runPredict({"--constants", kHarbour, "--start", "3,1,2000", "--days", "31", "--name", "PORT A"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  PredictionFileParse parsed = parsePredictionFile(run.out);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  const StoredPrediction& p = parsed.prediction;
  EXPECT_EQ(p.startMonth, 3);
  EXPECT_EQ(p.startDay, 1);
  EXPECT_EQ(p.startYear, 2000);
  EXPECT_EQ(p.baseJulianDay, 2451603.5);
  EXPECT_EQ(p.dayCount, 31);
  EXPECT_EQ(p.stationName, "PORT A");
  EXPECT_EQ(p.unitText, "ft");
  // One record per event after the header, and nothing else.
  std::vector<std::string> records = lines(run.out);
  ASSERT_EQ(static_cast<int>(records.size()), 1 + p.events.eventCount);
  EXPECT_EQ(records[0].rfind("3,1,2000,2451603.5,31,\"PORT A\",\"ft\",", 0), 0u) << records[0];
  EXPECT_EQ(predictionFileText(p), run.out);

  // The same events as the engine computes in this process.
  EngineTables tables = makeEngineTables();
  NoProgress none;
  Prediction here = predict(tables, PredictionSpan{3, 1, 2000, 31, HeightUnit::feet}, monthLengthsForStartYear(2000), harbour(),
                            StationCorrections{}, none);
  ASSERT_EQ(p.events.eventCount, here.events.eventCount);
  EXPECT_GT(p.events.eventCount, 120);
  for (int j = 1; j <= here.events.eventCount; ++j) {
    auto i = static_cast<std::size_t>(j);
    EXPECT_EQ(p.events.events[i].hour, here.events.events[i].hour) << j;
    EXPECT_EQ(p.events.events[i].minute, here.events.events[i].minute) << j;
    EXPECT_EQ(p.events.events[i].height, here.events.events[i].height) << j;
  }
}

TEST(PredictTool, MetresAndCorrections) {
  ToolRun run = runPredict({"--constants", kHarbour, "--start", "6,15,1995", "--days", "3", "--unit", "mtr",
                        "--high-time", "30", "--low-time", "1111", "--high-offset", "1111", "--low-ratio", "90",
                        "--low-offset", "-5"});
  ASSERT_EQ(run.status, 0) << run.err;
  PredictionFileParse parsed = parsePredictionFile(run.out);
  ASSERT_TRUE(parsed.ok) << parsed.problem;
  EXPECT_EQ(parsed.prediction.unitText, "mtr");
  EXPECT_EQ(parsed.prediction.stationName, "STATION");
  int highs = 0, lows = 0;
  for (int j = 1; j <= parsed.prediction.events.eventCount; ++j) {
    const TideEvent& e = parsed.prediction.events.events[static_cast<std::size_t>(j)];
    if (isHeightMissing(e)) {
      ++highs;
      EXPECT_NE(e.minute, kTimeMissing);
    } else {
      ++lows;
      EXPECT_EQ(e.minute, kTimeMissing);
      EXPECT_LT(e.height, 1.0f);  // metres
    }
  }
  EXPECT_GE(highs, 9);
  EXPECT_GE(lows, 9);
}

TEST(PredictTool, LevelCurveGivesAnEmptyPrediction) {
  testing::WorkDirectory dir;
  std::string zeros = "2500,0\r\n";
  for (int k = 0; k < 110; ++k) zeros += "0,0\r\n";
  dir.write("ZERO.xhc", zeros);
  const std::string file = (dir.path() / "ZERO.xhc").string();
  ToolRun run = runPredict({"--constants", file, "--start", "1,1,2000", "--days", "31"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1,1,2000,2451543.5,31,\"STATION\",\"ft\",0\r\n");
}

TEST(PredictTool, BadArgumentsAndUnreadableConstants) {
  testing::WorkDirectory dir;
  dir.write("EMPTY.xhc", "");
  dir.write("SHORT.xhc", "12\r\n");
  const std::string empty = (dir.path() / "EMPTY.xhc").string();
  const std::string shortFile = (dir.path() / "SHORT.xhc").string();
  const std::string folder = dir.path().string();
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = {"--constants", kHarbour, "--start", "3,1,2000", "--days", "2"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--constants", kHarbour, "--start", "3,1,2000"},
      {"--constants", kHarbour, "--days", "3"},
      {"--start", "3,1,2000", "--days", "3"},
      {"--constants", kHarbour, "--start", "3,1,2000", "--days", "0"},
      {"--constants", kHarbour, "--start", "3,1,2000", "--days", "32"},
      {"--constants", kHarbour, "--start", "3,1,2000", "--days", "three"},
      {"--constants", kHarbour, "--start", "13,1,2000", "--days", "3"},
      {"--constants", kHarbour, "--start", "1,32,2000", "--days", "3"},
      {"--constants", kHarbour, "--start", "1,1,99", "--days", "3"},
      {"--constants", kHarbour, "--start", "1,1", "--days", "3"},
      {"--constants", kHarbour, "--start", "1,-1,2000", "--days", "3"},
      {"--constants", kHarbour, "--start", "3,1,2000", "--days", "2", "--days", "3"},
      with({"--unit", "yd"}),
      with({"--high-time", "40000"}),
      with({"--low-ratio", "1.5"}),
      with({"--name", "SAY \"HI\""}),
      with({"--foo", "1"}),
      with({"--high-offset"}),
      {"--constants", empty, "--start", "3,1,2000", "--days", "2"},
      {"--constants", shortFile, "--start", "3,1,2000", "--days", "2"},
      {"--constants", folder, "--start", "3,1,2000", "--days", "2"},
      {"--constants", folder + "/MISSING.xhc", "--start", "3,1,2000", "--days", "2"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    std::string shown;
    for (const std::string& a : arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    ToolRun run = runPredict(arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.rfind("zorval-predict: ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
}

// A FIFO without a writer, or a device that never ends, is refused at once: nothing is read.
TEST(PredictTool, AFifoOrADeviceAsConstantsIsRefusedWithinASecond) {
  testing::WorkDirectory dir;
  dir.makeFifo("PIPE.xhc");
  for (const std::string& file : {(dir.path() / "PIPE.xhc").string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    const auto start = std::chrono::steady_clock::now();
    // Under timeout: a hang ends the run with status 124 instead of holding the test.
    const ToolRun run = testing::runTool("timeout", {"10", kProgram, "--constants", file, "--start", "3,1,2000", "--days", "2"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zorval-predict: cannot read " + file + ": not a regular file\n");
  }
}

}  // namespace
}  // namespace zorval
