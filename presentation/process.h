// Running a command without a shell: its standard input fed from a text, its standard
// output and error collected, all within a time allowed.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zorval {

struct CommandResult {
  bool started = false;    // false: the program was not found or could not be run
  int startErrno = 0;      // errno of the failed start
  bool timedOut = false;   // killed after the time allowed
  bool exited = false;     // ended normally
  int exitStatus = -1;     // when exited
  int signalNumber = 0;    // when ended by a signal
  bool inputBroken = false;  // the program closed its standard input before taking all of it
  std::string output;      // its standard output
  std::string errors;      // its standard error
  bool succeeded() const { return started && !timedOut && exited && exitStatus == 0 && !inputBroken; }
};

// Runs argv[0] (searched on PATH) with the given arguments, writes `input` to its standard
// input and collects its output, waiting at most `timeout`. `cLocale` sets LC_ALL=C for the
// child so that its messages can be parsed.
CommandResult runCommand(const std::vector<std::string>& argv, std::string_view input,
                         std::chrono::milliseconds timeout, bool cLocale = false);

}  // namespace zorval
