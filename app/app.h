// The program's flow: start-up, the title screen, the main menu, the request screens and the
// hand-over to station selection, the engine and the results.
#pragma once
#include "console/console.h"
#include "app/request.h"

namespace zorval {

// Runs the program on a console until it ends, restarting it after each yes to "another
// prediction". Returns the exit status: 0 for a normal end, non-zero after a dialog that
// ends the program or an error that nothing could handle.
int runProgram(Console& console);

// The pieces of one run, in the order the flow meets them.
namespace flow {

// The title screen up to "Initializing...".
void showTitleScreen(Console& console);
// Beep, "Press <ENTER> to continue...... " and the wait for ENTER.
void waitToContinue(Console& console);
// The main menu and, for keys 1 and 2, the file name. Returns with request.outputChoice set;
// X leads to the another-prediction question.
void runMainMenu(Console& console, PredictionRequest& request);
// The date screen, the number of days and the height unit.
void askRequest(Console& console, PredictionRequest& request);
// "Do you want to do another prediction (y/n)?": y throws RestartProgram, n EndProgram{0}.
[[noreturn]] void askAnotherPrediction(Console& console);

}  // namespace flow
}  // namespace zorval
