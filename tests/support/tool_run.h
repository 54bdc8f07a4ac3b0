// Runs one of the project's command-line programs as a whole process, for the tests of its
// behaviour from outside: the exit status and everything it wrote to each stream.
#pragma once
#include <string>
#include <vector>

namespace zorval::testing {

struct ToolRun {
  int status = -1;  // the exit status, or -1 when the process did not exit by itself
  std::string out;
  std::string err;
};

// A shell word that stands for the argument exactly as it is.
std::string shellQuoted(const std::string& argument);

// Runs `program` with `arguments` (each quoted, so that the shell passes it as it is) in a fresh
// working directory, capturing standard output and standard error.
ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace zorval::testing
