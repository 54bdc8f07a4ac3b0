// The fixed resume points of the program's flow.
//
// Screens never return to a caller that is not waiting for them: a restart, the end of the
// program, the main menu and the table are reached by throwing one of these records, which
// the main flow catches at the matching point. They are not errors.
#pragma once

namespace zorval {

// "Another prediction": discard all state and run the start-up steps again.
struct RestartProgram {};

// End the program with this exit status (0 for a normal end).
struct EndProgram {
  int status = 0;
};

// Show the main menu again (after the stored-file dialog), with the output choice back at 0.
struct BackToMainMenu {};

// Start the table display again from its first page (after the printer or graphics screens).
struct BackToTable {};

// The scripted front end has no keys left: the run ends cleanly where it stands.
struct ScriptExhausted {};

}  // namespace zorval
