// The printed report; see report.h.
#include "presentation/report.h"

#include <algorithm>
#include <cstdlib>

#include "calendar/calendar.h"
#include "console/format.h"
#include "presentation/event_text.h"
#include "traps/dialogs.h"

namespace zorval {

namespace {

// Report columns (counted from 1) of the four events of a line: time and height.
constexpr std::array<int, 4> kTimeColumns = {11, 29, 47, 65};
constexpr std::array<int, 4> kHeightColumns = {18, 36, 54, 72};
constexpr int kEventsPerLine = 4;

// One line being laid out: text placed at columns, blanks between.
class LineBuilder {
 public:
  // Places text from a column; a line already longer than column - 1 just continues.
  LineBuilder& at(int column, std::string_view text) {
    if (static_cast<int>(line_.size()) < column - 1) line_.resize(static_cast<std::size_t>(column - 1), ' ');
    line_.append(text);
    return *this;
  }
  // The line without trailing blanks, cut to the printer's width.
  std::string text() const {
    std::string out = line_.substr(0, kReportWidth);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

 private:
  std::string line_;
};

std::string format(std::string_view form, FormatItem item) {
  const FormatItem items[] = {std::move(item)};
  return formatUsing(form, items);
}

std::string digits(int value) { return std::to_string(std::abs(value)); }

// The mark of the first phase (lunation by lunation, phase by phase) falling on day d.
std::string moonMarkOf(const PredictionRun& run, int d) {
  for (int lunation = 1; lunation <= kLunations; ++lunation) {
    for (int phase = 1; phase <= kPhases; ++phase) {
      if (run.moonPhases.phaseDay[static_cast<std::size_t>(lunation)][static_cast<std::size_t>(phase)] == d) {
        return run.moonMarks[static_cast<std::size_t>(phase)];
      }
    }
  }
  return {};
}

std::string legend(const PredictionRun& run) {
  const MoonMarks& m = run.moonMarks;
  return LineBuilder{}
      .at(3, "New Moon= " + m[1] + "     First Quarter= " + m[2] + "     Full Moon= " + m[3] +
                 "     Third Quarter= " + m[4])
      .text();
}

// The lines of one day: the day of month and moon mark, four events a line.
std::vector<std::string> dayLines(const PredictionRun& run, int dayIndex, int dayOfMonth, int first, int last) {
  std::vector<std::string> out;
  LineBuilder line;
  line.at(3, format("##", static_cast<std::int32_t>(dayOfMonth)));
  const std::string mark = moonMarkOf(run, dayIndex);
  if (!mark.empty()) line.at(7, mark);
  for (int c = first, slot = 0; c <= last; ++c, ++slot) {
    if (slot == kEventsPerLine) {
      out.push_back(line.text());
      line = LineBuilder{};
      slot = 0;
    }
    const TideEvent& event = run.prediction.events.events[static_cast<std::size_t>(c)];
    line.at(kTimeColumns[static_cast<std::size_t>(slot)], eventTimeText(event));
    line.at(kHeightColumns[static_cast<std::size_t>(slot)], eventHeightText(event));
  }
  out.push_back(line.text());
  return out;
}

// Header line 1: the subregion text, ": " and the station name from column 10. The whole
// name is kept; when the line would run past the printer's width the subregion text gives
// way, word by word from its end (with any punctuation left dangling), and is cut only when
// its first word alone is still too long.
std::string stationLine(std::string subregion, const std::string& name) {
  constexpr std::size_t kRoom = kReportWidth - 9;
  auto fits = [&] { return subregion.size() + 2 + name.size() <= kRoom; };
  auto trimEnd = [&] {
    while (!subregion.empty() && std::string_view(" ;,-&").find(subregion.back()) != std::string_view::npos) {
      subregion.pop_back();
    }
  };
  while (!fits()) {
    const std::size_t blank = subregion.find_last_of(' ');
    if (blank == std::string::npos) break;
    subregion.resize(blank);
    trimEnd();
  }
  if (!fits()) subregion.resize(name.size() + 2 < kRoom ? kRoom - 2 - name.size() : 0);
  return LineBuilder{}.at(10, subregion + ": " + name).text();
}

// The header, lines 1 to 8.
std::vector<std::string> headerLines(const PredictionRun& run, const MonthNameTable& names) {
  const StoredPrediction& request = run.prediction;
  const SubstationEntry& station = run.station;
  // The time basis is the offset to add to UTC: the negative of the station's time zone.
  float utcOffset = 0.0f - run.corrections.timeZoneHours;
  if (utcOffset == 0.0f) utcOffset = 0.0f;  // no "-0"
  const std::string month{names[static_cast<std::size_t>(request.startMonth >= 1 && request.startMonth <= 12 ? request.startMonth : 0)]};
  return {
      stationLine(run.subregionText, request.stationName),
      LineBuilder{}
          .at(10, latitudeText(station.latitudeDegrees, station.latitudeMinutes) + std::string(11, ' ') +
                      longitudeText(station.longitudeDegrees, station.longitudeMinutes))
          .text(),
      LineBuilder{}.at(10, "Referencestation:        " + station.referenceName).text(),
      "",
      LineBuilder{}
          .at(2, month + " " + std::to_string(request.startYear))
          .at(24, format("Times are UTC+## hours", utcOffset))
          .at(51, "All heights are in " + request.unitText)
          .text(),
      "",
      LineBuilder{}
          .at(2, "Day").at(6, "Moon")
          .at(12, "Time").at(18, "Height").at(30, "Time").at(36, "Height")
          .at(48, "Time").at(54, "Height").at(66, "Time").at(72, "Height")
          .text(),
      "",
  };
}

// Fills the three texts of a position: sign, degrees padded to `width`, minutes in two.
std::string positionText(std::string_view form, int width, std::int16_t degrees, std::int16_t minutes) {
  std::string sign;
  std::string degreeText;
  std::string minuteText;
  if (degrees == 0 && minutes == 0) {
    sign = " ";
    degreeText = std::string(static_cast<std::size_t>(width), ' ');
    minuteText = "  ";
  } else {
    sign = (degrees < 0 || minutes < 0) ? "-" : "+";
    degreeText = digits(degrees);
    if (static_cast<int>(degreeText.size()) < width) {
      degreeText.insert(0, static_cast<std::size_t>(width) - degreeText.size(), ' ');
    }
    minuteText = twoDigits(minutes);
  }
  const FormatItem items[] = {sign, degreeText, minuteText};
  return formatUsing(form, items);
}

}  // namespace

std::string latitudeText(std::int16_t degrees, std::int16_t minutes) {
  return positionText("Latitude:   && deg & min", 2, degrees, minutes);
}

std::string longitudeText(std::int16_t degrees, std::int16_t minutes) {
  return positionText("Long:    && deg & min", 3, degrees, minutes);
}

ReportText composeReport(const PredictionRun& run) {
  const MonthNameTable names = makeMonthNames();
  const StoredPrediction& request = run.prediction;
  ReportText report;
  report.header = headerLines(run, names);

  int dayOfMonth = request.startDay;
  int month = (request.startMonth >= 1 && request.startMonth <= 12) ? request.startMonth : 1;
  int year = request.startYear;
  const int lastDay = request.dayCount + 1;  // dayIndex of the last requested day

  // The day split of the table; the day before the start date (day 1) is not printed.
  const std::vector<DaySpan> spans = splitDays(run.prediction.events);
  bool legendSent = false;
  for (std::size_t i = 1; i < spans.size() && !legendSent; ++i) {
    const int dayIndex = static_cast<int>(i) + 1;
    std::vector<std::string> lines = dayLines(run, dayIndex, dayOfMonth, spans[i].first, spans[i].last);
    ++dayOfMonth;
    if (dayIndex == lastDay) {
      lines.emplace_back();
      lines.push_back(legend(run));
      legendSent = true;
    } else if (dayOfMonth > monthLength(month, static_cast<std::int16_t>(year))) {
      if (month == 12) {
        ++year;
        lines.emplace_back();
        lines.push_back(LineBuilder{}.at(2, " " + std::to_string(year)).text());
        month = 1;
      } else {
        ++month;
      }
      lines.emplace_back();
      lines.push_back(LineBuilder{}.at(2, std::string(names[static_cast<std::size_t>(month)])).text());
      dayOfMonth = 1;
    }
    report.days.push_back(std::move(lines));
  }
  // A stored prediction may hold fewer days than requested: the legend still ends the report.
  if (!legendSent) {
    if (report.days.empty()) report.days.emplace_back();
    report.days.back().emplace_back();
    report.days.back().push_back(legend(run));
  }
  return report;
}

std::string reportBytes(const ReportText& report) {
  std::string out;
  auto add = [&out](const std::string& line) {
    out += line;
    out += "\r\n";
  };
  for (const std::string& line : report.header) add(line);
  for (const auto& day : report.days)
    for (const std::string& line : day) add(line);
  return out;
}

void sendReport(LinePrinter& printer, const ReportText& report) {
  {
    printer.open();
    for (const std::string& line : report.header) printer.printLine(line);
    printer.close();
  }
  for (std::size_t i = 0; i < report.days.size(); ++i) {
    printer.open();
    for (const std::string& line : report.days[i]) printer.printLine(line);
    if (i + 1 < report.days.size()) printer.close();
  }
  printer.submit();
}

bool printReport(Console& console, const PredictionRun& run) {
  const ReportText report = composeReport(run);
  LinePrinter printer;
  try {
    sendReport(printer, report);
    return true;
  } catch (const NumberedError& error) {
    // Failures at the header and at the submission are handled alike: the dialog, then
    // the caller composes the table again.
    printer.abandon();
    showPrinterDialog(console, error.number());
    return false;
  }
}

}  // namespace zorval
