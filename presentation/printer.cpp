// The printer device as a print job of the system's spooler; see printer.h.
#include "presentation/printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "datafile/cp437.h"
#include "datafile/errors.h"

namespace zorval {

// ---------------------------------------------------------------------------------------
// The spooler

namespace {

// Whether an executable of this name lies in one of the folders of PATH.
bool onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view folders = path;
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

constexpr std::string_view kDefaultPrefix = "system default destination: ";

}  // namespace

DestinationStatus parseDestinationStatus(std::string_view lpstatOutput) {
  DestinationStatus status;
  const std::vector<std::string_view> all = lines(lpstatOutput);
  for (std::string_view line : all) {
    if (line.starts_with(kDefaultPrefix)) {
      status.name = std::string(line.substr(kDefaultPrefix.size()));
      while (!status.name.empty() && status.name.back() == ' ') status.name.pop_back();
    }
  }
  if (status.name.empty()) return status;
  // An instance ("queue/draft") is listed under its queue's name.
  const std::string queue = status.name.substr(0, status.name.find('/'));
  bool listed = false;
  for (std::string_view line : all) {
    if (!line.starts_with(queue + " ")) continue;
    const std::string_view rest = line.substr(queue.size() + 1);
    if (rest.starts_with("accepting requests")) {
      listed = true;
      status.accepting = true;
    } else if (rest.starts_with("not accepting requests")) {
      listed = true;
      status.accepting = false;
    }
  }
  // A default that lpstat does not list (a remote or implicit queue) is left to lp to judge.
  if (!listed) status.accepting = true;
  return status;
}

SpoolerState checkSpooler(std::chrono::milliseconds timeout) {
  if (!onPath("lp")) return SpoolerState::noSpooler;
  const CommandResult lpstat = runCommand({"lpstat", "-r", "-d", "-a"}, {}, timeout, true);
  if (!lpstat.started) return SpoolerState::noSpooler;
  if (lpstat.timedOut) return SpoolerState::timedOut;
  for (std::string_view line : lines(lpstat.output)) {
    if (line == "scheduler is not running") return SpoolerState::noSpooler;
  }
  const DestinationStatus destination = parseDestinationStatus(lpstat.output);
  if (destination.name.empty()) return SpoolerState::noDestination;
  if (!destination.accepting) return SpoolerState::notAccepting;
  return SpoolerState::ready;
}

LinePrinter::LinePrinter() : LinePrinter(Settings{}) {}

LinePrinter::LinePrinter(Settings settings) : settings_(std::move(settings)) {}

void LinePrinter::open() {
  if (!checked_) {
    switch (checkSpooler(settings_.checkTimeout)) {
      case SpoolerState::ready:
        break;
      case SpoolerState::noSpooler:
        throw NumberedError(ErrorNumber::deviceUnavailable, "no print spooler");
      case SpoolerState::noDestination:
        throw NumberedError(ErrorNumber::deviceUnavailable, "no default printer");
      case SpoolerState::notAccepting:
        throw NumberedError(ErrorNumber::deviceFault, "the default printer refuses jobs");
      case SpoolerState::timedOut:
        throw NumberedError(ErrorNumber::deviceTimeout, "the print spooler did not answer");
    }
    checked_ = true;
  }
  open_ = true;
}

void LinePrinter::printLine(std::string_view text) {
  if (!open_) throw NumberedError(ErrorNumber::badFileNameOrNumber, "printer not open");
  job_.append(text);
  job_.append("\r\n");
}

void LinePrinter::close() { open_ = false; }

void LinePrinter::submit() {
  open_ = false;
  const std::string text = cp437TextToUtf8(job_);
  job_.clear();
  checked_ = false;
  // Fixed arguments: silent, the job title; the report itself goes on standard input.
  const CommandResult lp = runCommand({"lp", "-s", "-t", settings_.title}, text, settings_.submitTimeout);
  if (!lp.started) throw NumberedError(ErrorNumber::deviceUnavailable, "lp could not be started");
  if (lp.timedOut) throw NumberedError(ErrorNumber::deviceTimeout, "lp did not finish");
  if (!lp.succeeded()) throw NumberedError(ErrorNumber::deviceIoError, lp.errors);
}

void LinePrinter::abandon() {
  open_ = false;
  job_.clear();
  checked_ = false;
}

}  // namespace zorval
