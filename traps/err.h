// The dialogs of the traps. Each clears the screen, draws its texts and waits for its key.
// None of them decides what follows; the caller resumes at its fixed point.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "datafile/errors.h"

namespace zorval {

// Frame A (rows 8 to 15, columns 17 to 63) with six rows of text from column 18, then ENTER.
void showFrameA(Console& console, const std::vector<std::string>& rows);
// Frame B (rows 8 to 17, columns 18 to 62) with eight rows of text from column 19
// (a row may start at another column: its text is then placed there), then ENTER.
struct FrameBRow { std::string text; int column = 19; };
void showFrameB(Console& console, const std::vector<FrameBRow>& rows);

// "Can't find the file HISTORY.DAT." (Frame A), waits for ENTER.
void showHistoryDialog(Console& console);
// "Can't find the file NOTES.<region>." (Frame A), waits for ENTER.
void showNotesDialog(Console& console, std::int16_t regionNumber);
// "Can't find the desired file ." (Frame A), waits for ENTER.
void showPredictionFileDialog(Console& console);
// "Can't find the Subdirectory SUBSTA or the file SUBREG.<suffix>." (Frame B), waits for ENTER.
void showSubstationListDialog(Console& console, std::string_view suffix);
// "Can't find the Subdirectory REFSTA or the file <NAME>.XHC." (Frame B), waits for ENTER.
void showReferenceFileDialog(Console& console, std::string_view referenceName);
// The printer dialog (no frame): sets text mode, clears, texts by error number, waits for R.
void showPrinterDialog(Console& console, ErrorNumber number);

// A framed dialog (Frame A style) for a file that could not be written or read in full:
// names the file and the error text, waits for ENTER. Lines are cut to fit the frame.
void showFileProblemDialog(Console& console, std::string_view heading, std::string_view fileName,
                           std::string_view problem);
// The dialog of an error outside the guarded operations: the error's standard text and
// "Hit any key to return to system" in Frame A style; waits for any key.
void showFatalErrorDialog(Console& console, std::string_view errorText);

}  // namespace zorval
