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

// The six-row frame (rows 8 to 15, columns 17 to 63): six rows of text from column 18, then ENTER.
void showSixRowFrame(Console& console, const std::vector<std::string>& rows);
// The eight-row frame (rows 8 to 17, columns 18 to 62): eight rows of text from column 19
// (a row may start at another column: its text is then placed there), then ENTER.
struct FrameRow { std::string text; int column = 19; };
void showEightRowFrame(Console& console, const std::vector<FrameRow>& rows);

// "Can't find the file HISTORY.DAT." (six-row frame), waits for ENTER.
void showHistoryDialog(Console& console);
// "Can't find the file NOTES.<region>." (six-row frame), waits for ENTER.
void showNotesDialog(Console& console, std::int16_t regionNumber);
// "Can't find the desired file ." (six-row frame), waits for ENTER.
void showPredictionFileDialog(Console& console);
// "Can't find the Subdirectory SUBSTA or the file SUBREG.<suffix>." (eight-row frame), waits for ENTER.
void showSubstationListDialog(Console& console, std::string_view suffix);
// "Can't find the Subdirectory REFSTA or the file <NAME>.XHC." (eight-row frame), waits for ENTER.
void showReferenceFileDialog(Console& console, std::string_view referenceName);
// The printer dialog (no frame): sets text mode, clears, texts by error number, waits for R.
void showPrinterDialog(Console& console, ErrorNumber number);

// A framed dialog (six-row frame) for a file that could not be written or read in full:
// names the file and the error text, waits for ENTER. Lines are cut to fit the frame.
void showFileProblemDialog(Console& console, std::string_view heading, std::string_view fileName,
                           std::string_view problem);
// The dialog of an error outside the guarded operations: the error's standard text and
// "Hit any key to return to system" in six-row frame; waits for any key.
void showFatalErrorDialog(Console& console, std::string_view errorText);

}  // namespace zorval
