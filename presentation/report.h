// The printed report: the prediction as plain text lines for the printer.
//
// The text is built first (composeReport, a pure function of the run), then sent through
// the printer device in the openings the printer expects: one for the header, one for each
// day with the month headings that follow it, the last one ending with the moon legend.
// printReport does the sending and the printer dialog.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "presentation/printer.h"
#include "presentation/run.h"

namespace zorval {

inline constexpr int kReportWidth = 77;  // longest line the printer is sent, in characters

// The report, code page 437 lines without line ends.
struct ReportText {
  std::vector<std::string> header;             // lines 1 to 8
  std::vector<std::vector<std::string>> days;  // each printed day with the month headings after it;
                                               // the last entry ends with a blank line and the legend
};

// Builds the whole report from the run: header, one entry per requested day (the day split
// of the event list, day 1 skipped), month headings, the year alone after December, legend.
ReportText composeReport(const PredictionRun& run);

// The report as the printer receives it: every line followed by CR LF.
std::string reportBytes(const ReportText& report);

// The latitude text: "Latitude:   +47 deg 36 min" ("Latitude:   " and blanks when 0 and 0).
std::string latitudeText(std::int16_t degrees, std::int16_t minutes);
// The longitude text: "Long:    -122 deg 20 min", "Long:    +  5 deg 03 min".
std::string longitudeText(std::int16_t degrees, std::int16_t minutes);

// Sends a composed report through a printer: the header in one opening (with the printer
// trap armed), then each day in its own; the job is submitted when the last opening closes.
// Throws NumberedError from the device.
void sendReport(LinePrinter& printer, const ReportText& report);

// Prints the whole report through the print spooler. Returns true when the job was
// submitted; false after the printer dialog (the table is then composed again).
bool printReport(Console& console, const PredictionRun& run);

}  // namespace zorval
