#include "traps/dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/scripted.h"

namespace zorval {
namespace {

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

// Each picture holds the frame with its texts and the blank rows above and below it.
TEST(Dialogs, HistoryInTheSixRowFrame) {
  const Snapshot shown = runDialog(showHistoryDialog);
  EXPECT_EQ(shown.rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║      Can't find the file HISTORY.DAT.       ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)");
}

TEST(Dialogs, NotesNamesTheRegionFile) {
  const Snapshot shown = runDialog([](Console& c) { showNotesDialog(c, 3); });
  EXPECT_EQ(shown.rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║       Can't find the file NOTES.3.          ║
                ║     Please verify that the file is in       ║
                ║     the same directory (or on the same      ║
                ║       diskette) as the main program.        ║
                ║      Pressing <ENTER> will return you       ║
                ║               to the system.                ║
                ╚═════════════════════════════════════════════╝
)");
}

TEST(Dialogs, PredictionFile) {
  const Snapshot shown = runDialog(showPredictionFileDialog);
  EXPECT_EQ(shown.rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║      Can't find the desired file .          ║
                ║     Please verify that the file exists      ║
                ║     and that the path is correct.           ║
                ║     Please press <ENTER> to return          ║
                ║     to the previous menu to reenter         ║
                ║     a filename or for another choice.       ║
                ╚═════════════════════════════════════════════╝
)");
}

// The eight-row frame, its file name from column 35 (SUBREG) or 34 (a reference's .XHC).
TEST(Dialogs, SubstationListInTheEightRowFrameWithItsSuffix) {
  const Snapshot shown = runDialog([](Console& c) { showSubstationListDialog(c, "27"); });
  EXPECT_EQ(shown.rows(7, 18), R"(

                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory SUBSTA or   ║
                 ║            the file SUBREG.27.            ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║                SUBREG.27                  ║
                 ║          is in this subdirectory.         ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)");
}

TEST(Dialogs, ReferenceFileInCapitals) {
  const Snapshot shown = runDialog([](Console& c) { showReferenceFileDialog(c, "Seattle"); });
  EXPECT_EQ(shown.rows(7, 18), R"(

                 ╔═══════════════════════════════════════════╗
                 ║   Can't find the Subdirectory REFSTA or   ║
                 ║   the file SEATTLE.XHC.                   ║
                 ║   Please ascertain that the subdirectory  ║
                 ║    is in the same directory as the main   ║
                 ║        program and that the file          ║
                 ║               SEATTLE.XHC                 ║
                 ║          is in this subdirectory          ║
                 ║     <ENTER> returns you to the system.    ║
                 ╚═══════════════════════════════════════════╝
)");
}

TEST(Dialogs, PrinterTextsByErrorNumber) {
  struct Case {
    ErrorNumber number;
    std::string rows;  // rows 1 to 9
  };
  const Case cases[] = {
      {ErrorNumber::outOfPaper, R"(



                        PLEASE CHECK YOUR PRINTER
                               for paper

                          Press <R> when ready
)"},
      {ErrorNumber::deviceFault, R"(



                           An ERROR occurred.
                        Please check your printer
                        for power and connections

                          Press <R> when ready
)"},
      {ErrorNumber::deviceUnavailable, R"(



                          AN ERROR OCCURRED 68

                          Press <R> when ready
)"},
  };
  for (const Case& c : cases) {
    const Snapshot shown = runDialog([&](Console& console) { showPrinterDialog(console, c.number); }, "\r", "r");
    EXPECT_EQ(shown.rows(1, 9), c.rows) << "error " << static_cast<int>(c.number);
  }
}

TEST(Dialogs, FileProblemNamesTheFileAndKeepsTheFrame) {
  // A long name is cut to fit the frame.
  const Snapshot shown =
      runDialog([](Console& c) { showFileProblemDialog(c, "Could not write", std::string(120, 'n'), "Permission denied"); });
  EXPECT_EQ(shown.rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║ Could not write                             ║
                ║ nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn... ║
                ║ Permission denied                           ║
                ║                                             ║
                ║      Press <ENTER> to continue.             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)");
}

TEST(Dialogs, FatalErrorEndsOnAnyKey) {
  ScriptedFrontEnd keys;
  keys.key("q");
  Console console(keys);
  showFatalErrorDialog(console, "Subscript out of range");
  ASSERT_EQ(keys.snapshots().size(), 1u);
  EXPECT_EQ(keys.last().rows(7, 16), R"(

                ╔═════════════════════════════════════════════╗
                ║                                             ║
                ║ Subscript out of range                      ║
                ║                                             ║
                ║      Hit any key to return to system        ║
                ║                                             ║
                ║                                             ║
                ╚═════════════════════════════════════════════╝
)");
}

}  // namespace
}  // namespace zorval
