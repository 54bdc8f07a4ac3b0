// The printer "LPT1": the report goes to the system's print spooler (the CUPS client
// command `lp`) as one plain-text job on the default destination.
//
// The report opens and closes the device many times (once for the header, once per day).
// Here the first opening checks that the spooler and a default destination are there; every
// later opening and closing adds to the same job in memory; the job is handed to `lp` when
// it is submitted, so one report makes one job. Lines are written in code page 437 and
// converted to UTF-8 for the spooler. Failures are NumberedError exceptions with the number
// the printer dialog shows.
//
// The commands are started without a shell and with fixed arguments: nothing of the
// report's content ever reaches an argument list.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/process.h"

namespace zorval {

// --- The spooler ---

// What the first opening found out about the spooler.
enum class SpoolerState {
  ready,            // lp and lpstat present, a default destination accepting jobs
  noSpooler,        // lp or lpstat missing, or the scheduler not reachable
  noDestination,    // no default destination
  notAccepting,     // the default destination refuses jobs
  timedOut,         // lpstat did not answer in time
};

// The default destination and whether it accepts jobs, from the output of `lpstat -d -a`
// in the C locale ("system default destination: NAME", "NAME accepting requests since ...").
struct DestinationStatus {
  std::string name;        // empty when there is no default destination
  bool accepting = false;  // its line says "accepting requests"
};
DestinationStatus parseDestinationStatus(std::string_view lpstatOutput);

// The device. One object is one print job.
class LinePrinter {
 public:
  struct Settings {
    std::chrono::milliseconds checkTimeout{15000};   // lpstat at the first opening
    std::chrono::milliseconds submitTimeout{60000};  // lp with the whole job
    std::string title = "Tide predictions";          // job title shown by the spooler
  };
  LinePrinter();
  explicit LinePrinter(Settings settings);

  // Opens the device. The first opening of a job checks the spooler and throws NumberedError
  // 68 (no lp, no scheduler, no default destination), 25 (the destination refuses jobs) or
  // 24 (no answer in time). Later openings only mark the device open.
  void open();
  // Sends one line (code page 437) and its CR LF. The device must be open.
  void printLine(std::string_view text = {});
  // Ends an opening; what was sent stays in the job.
  void close();
  // Closes the device and hands the whole job to `lp`. Throws NumberedError 68 (lp missing),
  // 24 (no answer in time) or 57 (lp refused the job or failed). The job is empty after it.
  void submit();
  // Drops the job without printing (the printer dialog closes the printer this way).
  void abandon();

  bool isOpen() const { return open_; }
  // The job so far, code page 437 with CR LF line ends.
  const std::string& jobText() const { return job_; }

 private:
  Settings settings_;
  std::string job_;
  bool checked_ = false;
  bool open_ = false;
};

// The spooler's state as the first opening sees it (lp found on PATH, `lpstat -d -a`).
SpoolerState checkSpooler(std::chrono::milliseconds timeout);

}  // namespace zorval
