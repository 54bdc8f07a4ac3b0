// The fixed resume points of the program's flow.
//
// Screens never return to a caller that is not waiting for them: a restart and the end of the
// program are reached by throwing one of these records, which the main flow catches at the
// matching point. They are not errors.
#pragma once

namespace zorval {

// "Another prediction": discard all state and run the start-up steps again.
struct RestartProgram {};

// End the program with this exit status (0 for a normal end).
struct EndProgram {
  int status = 0;
};

}  // namespace zorval
