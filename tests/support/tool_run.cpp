#include "tests/support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/workdir.h"

namespace zorval::testing {

std::string shellQuoted(const std::string& argument) {
  std::string q = "'";
  for (char c : argument) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments) {
  WorkDirectory dir;
  std::string command = shellQuoted(program);
  for (const std::string& a : arguments) command += " " + shellQuoted(a);
  command += " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  ToolRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = dir.read("out.txt");
  run.err = dir.read("err.txt");
  return run;
}

}  // namespace zorval::testing
