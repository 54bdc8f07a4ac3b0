// ZORVAL on a text terminal. The program reads no environment of its own and no command line
// but --version; its data files are read from the current directory.
#include <exception>
#include <iostream>
#include <string_view>

#include "app/app.h"
#include "console/console.h"
#include "console/terminal/terminal.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "zorval " ZORVAL_VERSION "\n";
    return 0;
  }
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
