// zorval-tides analyse and residual run as the program: a file's faults each refused in one
// line (or handled, with a note), the station file read back by predict, and residual's forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tool_run.h"
#include "tests/support/workdir.h"

namespace {

using zorval::testing::ToolRun;

// Both paths come from macros the build defines, so the tests run the zorval-tides executable in
// the build tree, which has to be built before they start.
const std::string kTides = std::string(ZORVAL_BINARY_DIR) + "/zorval-tides";
const std::string kAsc = std::string(ZORVAL_SOURCE_DIR) + "/tests/analysis/utide/HNL2010.asc";
const std::string kData = std::string(ZORVAL_SOURCE_DIR) + "/data";

ToolRun tides(const std::vector<std::string>& arguments) { return zorval::testing::runTool(kTides, arguments); }

// A week of hourly rows as a plain CSV, from Honolulu's first week.
std::string weekCsv() {
  std::ifstream in(kAsc);
  std::string csv = "time,height_mm\n", line;
  // Stops after 168 rows, or sooner if the record ends. The row number gives the time: h = 25
  // becomes 2010-01-02T01:00Z.
  for (int h = 0; h < 24 * 7 && std::getline(in, line); ++h) {
    char row[64];
    // Only the text after the last space, the height, is taken from the source line. Its own time
    // column is dropped, so the rows must be hourly from 2010-01-01T00:00Z for the made-up times
    // to be true.
    std::snprintf(row, sizeof row, "2010-01-%02dT%02d:00Z,%s\n", 1 + h / 24, h % 24, line.substr(line.find_last_of(' ') + 1).c_str());
    csv += row;
  }
  return csv;
}

// Counts newline characters, so a last line without one would not be counted.
int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(AnalyseProgram, EachFaultOfAFileInOneLine) {
  zorval::testing::WorkDirectory dir;
  std::string week = weekCsv();
  struct Case {
    const char* file;
    std::string content;
    const char* message;  // the one line on standard error
  };
  std::string unsorted = week;
  {
    // Rows 5 and 6 swapped: sorted, with a note, and analysed.
    std::vector<std::string> lines;
    std::istringstream in(week);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // lines[0] is the header, so these are the observations of 04:00 and 05:00. After the swap
    // only the 04:00 row is earlier than the row above it, hence the count of 1 in the note
    // expected below.
    std::swap(lines[5], lines[6]);
    unsorted.clear();
    for (const std::string& l : lines) unsorted += l + "\n";
  }
  const std::vector<Case> refused = {
      {"empty.csv", "", "zorval-tides: empty.csv: no observations (the file is empty)\n"},
      {"one.csv", "time,height\n2010-01-01T00:00Z,1.0\n", "zorval-tides: 1 observation: an analysis needs a record of many\n"},
      {"missing.csv", "time,height\n2010-01-01T00:00Z,NaN\n2010-01-01T01:00Z,\n2010-01-01T02:00Z,-99999\n",
       "zorval-tides: missing.csv: no observations: all 3 rows are missing or flagged\n"},
      {"twice.csv", "time,height\n2010-01-01T00:00Z,1.0\n2010-01-01T01:00Z,1.1\n2010-01-01T01:00Z,1.2\n",
       "zorval-tides: twice.csv:4: the same time as line 3; times must differ\n"},
      {"nodate.csv", "time,height\n2010-02-28T23:00Z,1.0\n2010-02-30T00:00Z,1.1\n",
       "zorval-tides: nodate.csv:3: \"2010-02-30T00:00Z\" is not a date\n"},
      {"words.csv", "time,height\n2010-01-01T00:00Z,high\n", "zorval-tides: words.csv:2: height \"high\" is not a number\n"},
  };
  const std::string folder = dir.path().string() + "/";
  for (const Case& c : refused) {
    dir.write(c.file, c.content);
    const ToolRun run = tides({"analyse", folder + c.file});
    std::string err = run.err;
    // The temporary folder is cut out so that the expected text can name the bare file. The check
    // is needed because some messages, such as the one for one.csv, carry no path, and erase at
    // npos would throw.
    if (err.find(folder) != std::string::npos) err.erase(err.find(folder), folder.size());
    std::printf("%-12s status %d: %s", c.file, run.status, err.c_str());
    EXPECT_EQ(run.status, 2) << c.file;
    EXPECT_EQ(err, c.message) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
  }
  dir.write("unsorted.csv", unsorted);
  // The week's heights are copied unchanged from the .asc record, which is in millimetres.
  const ToolRun run = tides({"analyse", folder + "unsorted.csv", "--units", "mm"});
  std::printf("%-12s status %d: %s", "unsorted.csv",  run.status, run.out.substr(run.out.rfind("note:")).c_str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("note: 1 rows were before the row above them; sorted by time\n"), std::string::npos) << run.out;
}

TEST(AnalyseProgram, AWeekNamingSaAndSsaIsToldWhy) {
  zorval::testing::WorkDirectory dir;
  dir.write("week.csv", weekCsv());
  // Leaving a named constituent out is a warning, not a refusal: the status stays 0 and the fit
  // goes on with M2 and K1, the 2 counted in the report below.
  const ToolRun run = tides({"analyse", dir.path().string() + "/week.csv", "--units", "mm", "--constituents", "M2,K1,SA,SSA"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "zorval-tides: warning: Sa left out by the Rayleigh criterion (R = 1.00): it needs 365 days to be told from the mean; "
            "the record is 7.0 days\n"
            "zorval-tides: warning: Ssa left out by the Rayleigh criterion (R = 1.00): it needs 183 days to be told from the mean; "
            "the record is 7.0 days\n");
  EXPECT_NE(run.out.find("  Constituents: 2, as named"), std::string::npos) << run.out;
}

// The steps form a chain: analyse writes hnl.json, then predict and the first residual run read
// it. The status checks are therefore ASSERTs, as later steps mean nothing once one has failed.
TEST(AnalyseProgram, StationFileFeedsPredictAndResidual) {
  zorval::testing::WorkDirectory dir;
  const std::string json = dir.path().string() + "/hnl.json";
  ToolRun run = tides({"analyse", kAsc, "--name", "Honolulu gauge", "--lat", "21.3067", "--lon", "-157.867", "--zone",
                       "Pacific/Honolulu", "--station-file", json});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  M2           28.9841042         0.1770"), std::string::npos) << run.out;
  const nlohmann::json station = nlohmann::json::parse(dir.read("hnl.json"));
  EXPECT_EQ(station["nodal"], "continuous");
  EXPECT_EQ(station["harmonic_constituents"].size(), 59u);
  EXPECT_NE(std::string(station["datum_method"]).find("19-year prediction"), std::string::npos);
  // predict reads it back; heights above the gauge's zero by default.
  run = tides({"predict", "--harmonics", json, "--from", "2010-01-01", "--days", "1", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"STND\""), std::string::npos) << run.out;
  // residual of the same year: CSV on standard output, statistics on standard error, and a graph.
  run = tides({"residual", kAsc, "--harmonics", json, "--csv", "-", "--graph", dir.path().string() + "/r.svg"});
  ASSERT_EQ(run.status, 0) << run.err;
  // One header line and 8,760 hourly rows, 365 days of 24.
  EXPECT_EQ(lineCount(run.out), 8761);
  // The header takes 38 characters, its newline one and the first timestamp 20, together 59.
  EXPECT_EQ(run.out.substr(0, 59), "time,observed_m,predicted_m,residual_m\n2010-01-01T00:00:00Z");
  EXPECT_NE(run.err.find("best lag: the observed tide is 0 min"), std::string::npos) << run.err;
  EXPECT_EQ(dir.read("r.svg").substr(0, 5), "<?xml");
  // Against the catalogue's station by id.
  run = tides({"residual", kAsc, "--data", kData, "--id", "noaa/1612340", "--datum", "MSL", "--align-mean", "--graph",
               dir.path().string() + "/r.png"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Raising the prediction by the difference of the means brings the mean residual to zero,
  // leaving the RMS as pure spread. One search string spans both report lines, so they must also
  // stay adjacent and in this order.
  EXPECT_NE(run.out.find("  the prediction raised by 1.4174 m, the observed mean above MSL (--align-mean)\n  mean 0.0000 m, RMS 0.0466 m"),
            std::string::npos) << run.out;
  // A PNG file begins with a non-ASCII byte, so the comparison starts at the second.
  EXPECT_EQ(dir.read("r.png").substr(1, 3), "PNG");
  EXPECT_NE(run.out.find("against Honolulu (noaa/1612340), heights in m above MSL"), std::string::npos) << run.out;
  // With neither source of constants named there is nothing to predict from, and the run ends with
  // status 2, as for the refused files above.
  run = tides({"residual", kAsc});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "zorval-tides: residual needs --id SOURCE_ID or --harmonics FILE (one of them)\n");
}

}  // namespace
