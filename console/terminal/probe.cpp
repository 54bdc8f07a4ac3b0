// Whether the program can run in the terminal it was started in. Kept apart from the front
// end because term.h defines macros that clash with ordinary C++ names.
#include <unistd.h>

#include <cstdlib>
#include <string>

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <term.h>

namespace zorval {

std::string terminalProblem() {
  if (isatty(STDIN_FILENO) == 0) return "standard input is not a terminal";
  if (isatty(STDOUT_FILENO) == 0) return "standard output is not a terminal";
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "the terminal type is not set (TERM is empty)";
  TERMINAL* const before = cur_term;  // a running session's terminal, if any
  int error = 0;
  if (setupterm(type, STDOUT_FILENO, &error) != OK) {
    set_curterm(before);
    return "the terminal type \"" + std::string(type) + "\" is not known";
  }
  // setupterm made the probe's terminal the current one; read it, then put the old one back.
  const char* const placeCursor = tigetstr("cup");
  const bool canPlace = placeCursor != nullptr && placeCursor != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(before));
  if (!canPlace) return "the terminal \"" + std::string(type) + "\" cannot place the cursor";
  return {};
}

bool terminalAvailable() { return terminalProblem().empty(); }

}  // namespace zorval
