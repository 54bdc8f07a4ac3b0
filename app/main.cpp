// ZORVAL on a text terminal. The program reads no command line and no environment of its
// own; its data files are read from the current directory.
#include <exception>
#include <iostream>

#include "app/app.h"
#include "console/console.h"
#include "console/terminal/terminal.h"

int main() {
  if (!zorval::terminalAvailable()) {
    std::cerr << "zorval: " << zorval::terminalProblem() << '\n';
    return 2;
  }
  try {
    zorval::TerminalSession session;
    zorval::TerminalFrontEnd frontEnd;
    zorval::Console console(frontEnd);
    return zorval::runProgram(console);
  } catch (const std::exception& error) {
    // The session has ended here, so the terminal is already restored.
    std::cerr << "zorval: " << error.what() << '\n';
    return 1;
  }
}
