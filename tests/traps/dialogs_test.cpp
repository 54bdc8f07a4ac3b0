#include "traps/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/scripted.h"

namespace zorval {
namespace {

const std::string kTop = "\xC9" + std::string(45, '\xCD') + "\xBB";
const std::string kBottom = "\xC8" + std::string(45, '\xCD') + "\xBC";
const std::string kTopB = "\xC9" + std::string(43, '\xCD') + "\xBB";
const std::string kBottomB = "\xC8" + std::string(43, '\xCD') + "\xBC";

// A six-row frame text row: the frame at columns 17 and 63, the text from column 18.
std::string sixRowFrameRow(const std::string& text) {
  std::string inner = text;
  inner.resize(45, ' ');
  return "\xBA" + inner + "\xBA";
}

std::string eightRowFrameRow(const std::string& text, int column = 19) {
  std::string inner(43, ' ');
  inner.replace(static_cast<std::size_t>(column - 19), text.size(), text);
  return "\xBA" + inner + "\xBA";
}

// Runs a dialog with a stray key before ENTER; returns the first snapshot and checks that the
// stray key did not end it.
Snapshot runDialog(const std::function<void(Console&)>& dialog, const std::string& strayKey = "a",
                   const std::string& endKey = "\r") {
  ScriptedFrontEnd keys;
  keys.key(strayKey);
  keys.key(endKey);
  Console console(keys);
  console.setTextMode();
  dialog(console);
  EXPECT_EQ(keys.keysLeft(), 0u);
  EXPECT_EQ(keys.snapshots().size(), 2u) << "the stray key is discarded and the dialog waits on";
  return keys.snapshots().front();
}

TEST(Dialogs, HistoryInTheSixRowFrame) {
  const Snapshot shown = runDialog(showHistoryDialog);
  EXPECT_EQ(shown.text(8, 17, 47), kTop);
  EXPECT_EQ(shown.text(9, 17, 47), sixRowFrameRow("      Can't find the file HISTORY.DAT."));
  EXPECT_EQ(shown.text(10, 17, 47), sixRowFrameRow("     Please verify that the file is in"));
  EXPECT_EQ(shown.text(11, 17, 47), sixRowFrameRow("     the same directory (or on the same"));
  EXPECT_EQ(shown.text(12, 17, 47), sixRowFrameRow("       diskette) as the main program."));
  EXPECT_EQ(shown.text(13, 17, 47), sixRowFrameRow("      Pressing <ENTER> will return you"));
  EXPECT_EQ(shown.text(14, 17, 47), sixRowFrameRow("               to the system."));
  EXPECT_EQ(shown.text(15, 17, 47), kBottom);
  EXPECT_EQ(shown.row(7), std::string(80, ' '));
  EXPECT_EQ(shown.row(16), std::string(80, ' '));
  EXPECT_EQ(shown.text(9, 1, 16), std::string(16, ' '));
}

TEST(Dialogs, NotesNamesTheRegionFile) {
  const Snapshot shown = runDialog([](Console& c) { showNotesDialog(c, 3); });
  EXPECT_EQ(shown.text(9, 17, 47), sixRowFrameRow("       Can't find the file NOTES.3."));
  EXPECT_EQ(shown.text(14, 17, 47), sixRowFrameRow("               to the system."));
}

TEST(Dialogs, PredictionFile) {
  const Snapshot shown = runDialog(showPredictionFileDialog);
  EXPECT_EQ(shown.text(9, 17, 47), sixRowFrameRow("      Can't find the desired file ."));
  EXPECT_EQ(shown.text(11, 17, 47), sixRowFrameRow("     and that the path is correct. "));
  EXPECT_EQ(shown.text(14, 17, 47), sixRowFrameRow("     a filename or for another choice."));
}

TEST(Dialogs, SubstationListInTheEightRowFrameWithItsSuffix) {
  const Snapshot shown = runDialog([](Console& c) { showSubstationListDialog(c, "27"); });
  EXPECT_EQ(shown.text(8, 18, 45), kTopB);
  EXPECT_EQ(shown.text(9, 18, 45), eightRowFrameRow("   Can't find the Subdirectory SUBSTA or  "));
  EXPECT_EQ(shown.text(10, 18, 45), eightRowFrameRow("            the file SUBREG.27."));
  EXPECT_EQ(shown.text(14, 18, 45), eightRowFrameRow("SUBREG.27", 35));
  EXPECT_EQ(shown.text(15, 18, 45), eightRowFrameRow("          is in this subdirectory.         "));
  EXPECT_EQ(shown.text(16, 18, 45), eightRowFrameRow("     <ENTER> returns you to the system.    "));
  EXPECT_EQ(shown.text(17, 18, 45), kBottomB);
}

TEST(Dialogs, ReferenceFileInCapitals) {
  const Snapshot shown = runDialog([](Console& c) { showReferenceFileDialog(c, "Seattle"); });
  EXPECT_EQ(shown.text(10, 18, 45), eightRowFrameRow("   the file SEATTLE.XHC."));
  EXPECT_EQ(shown.text(14, 18, 45), eightRowFrameRow("SEATTLE.XHC ", 34));
  EXPECT_EQ(shown.text(15, 18, 45), eightRowFrameRow("          is in this subdirectory          "));
}

TEST(Dialogs, PrinterTextsByErrorNumber) {
  struct Case {
    ErrorNumber number;
    std::vector<std::pair<int, std::string>> rows;  // row and its text from column 1
  };
  const std::vector<Case> cases = {
      {ErrorNumber::outOfPaper,
       {{4, std::string(24, ' ') + "PLEASE CHECK YOUR PRINTER"},
        {5, std::string(31, ' ') + "for paper"},
        {6, ""},
        {7, std::string(26, ' ') + "Press <R> when ready"}}},
      {ErrorNumber::deviceFault,
       {{4, std::string(27, ' ') + "An ERROR occurred."},
        {5, std::string(24, ' ') + "Please check your printer"},
        {6, std::string(24, ' ') + "for power and connections"},
        {7, ""},
        {8, std::string(26, ' ') + "Press <R> when ready"}}},
      {ErrorNumber::deviceUnavailable,
       {{4, std::string(26, ' ') + "AN ERROR OCCURRED 68 "},
        {5, ""},
        {6, std::string(26, ' ') + "Press <R> when ready"}}},
  };
  for (const Case& c : cases) {
    const Snapshot shown = runDialog([&](Console& console) { showPrinterDialog(console, c.number); }, "\r", "r");
    for (const auto& [row, text] : c.rows) {
      std::string expected = text;
      expected.resize(80, ' ');
      EXPECT_EQ(shown.row(row), expected) << "error " << static_cast<int>(c.number) << " row " << row;
    }
  }
}

TEST(Dialogs, FileProblemNamesTheFileAndKeepsTheFrame) {
  const std::string longName(120, 'n');
  const Snapshot shown =
      runDialog([&](Console& c) { showFileProblemDialog(c, "Could not write", longName, "Permission denied"); });
  EXPECT_EQ(shown.text(8, 17, 47), kTop);
  EXPECT_EQ(shown.text(15, 17, 47), kBottom);
  EXPECT_NE(shown.row(10).find("nnnn..."), std::string::npos) << "a long name is cut to fit the frame";
  EXPECT_EQ(shown.text(10, 63, 1), "\xBA");
  EXPECT_NE(shown.row(11).find("Permission denied"), std::string::npos);
}

TEST(Dialogs, FatalErrorEndsOnAnyKey) {
  ScriptedFrontEnd keys;
  keys.key("q");
  Console console(keys);
  showFatalErrorDialog(console, "Subscript out of range");
  ASSERT_EQ(keys.snapshots().size(), 1u);
  const Snapshot& shown = keys.last();
  EXPECT_NE(shown.row(10).find("Subscript out of range"), std::string::npos);
  EXPECT_NE(shown.row(12).find("Hit any key to return to system"), std::string::npos);
  EXPECT_EQ(shown.text(8, 17, 47), kTop);
}

}  // namespace
}  // namespace zorval
