// The whole road of a prediction on a small made-up catalogue: computed, stored in a file,
// and shown again from that file.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "tests/support/scripted.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

using testing::WorkDirectory;

bool isTable(const Snapshot& shot) { return shot.row(24).find("Use <PgUp>/<PgDn>") != std::string::npos; }

// The table's rows 1 to 23 with the moon marks blanked: the stored-file path counts the moon
// phases in UTC, the computed one in the station's time zone.
std::string tableText(const Snapshot& shot) {
  std::string text;
  for (int row = 1; row <= 23; ++row) {
    std::string line = shot.row(row);
    if (row >= 5 && row <= 21) line.replace(6, 2, "  ");
    text += line + "\n";
  }
  return text;
}

TEST(Road, PredictStoreAndShowAgain) {
  WorkDirectory dir;
  dir.copyFrom(ZORVAL_SOURCE_DIR "/tests/engine/fixtures");
  dir.write("HISTORY.DAT", "2,\"9\",\"HARBOUR TOWN\",1\r\n");
  dir.write("NOTES.2", "\"A made-up note\"\r\n");
  dir.write("SUBSTA/SUBREG.29",
            "1,\"HARBOUR TOWN\"\r\n\"HARBOUR\",44,30,-68,10,0\r\n0,0,0,100,0\r\n100,0,500,0\r\n0,\"\"\r\n");

  ScriptedFrontEnd keys;
  keys.keys("\r1");
  keys.line("PRED.TXT");
  keys.line("1,1,2027");
  keys.line("7");
  keys.keys("fyy1y");
  keys.keys("xy");   // leave the table, do another prediction
  keys.keys("\r2");  // the title again, then show the stored file
  keys.line("pred.txt");
  Console console(keys);
  EXPECT_THROW(runProgram(console), ScriptExhausted);

  const std::string stored = dir.read("PRED.TXT");
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(stored.substr(0, stored.find(',')), "1") << "the header starts with the month";

  const Snapshot* computed = nullptr;
  const Snapshot* fromFile = nullptr;
  for (const Snapshot& shot : keys.snapshots()) {
    if (!isTable(shot)) continue;
    if (!computed) computed = &shot;
    fromFile = &shot;
  }
  ASSERT_NE(computed, nullptr);
  ASSERT_NE(fromFile, computed) << "the stored file was shown";
  EXPECT_EQ(computed->rows(1, 1), R"(
 January 2027      HARBOUR TOWN                       All heights are in ft
)");
  EXPECT_EQ(computed->rows(5, 12, 1, 4), R"(
   1
   2
   3
   4
   5
   6
   7
)") << "the seven days in their column, one line a day";
  EXPECT_EQ(tableText(*computed), tableText(*fromFile));
  EXPECT_GE(keys.beeps(), 4) << "title, end of the prediction, title, stored file";
}

}  // namespace
}  // namespace zorval
