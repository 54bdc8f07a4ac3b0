// The prediction table: see table.h.
#include "presentation/table.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/calendar.h"
#include "console/console.h"
#include "console/format.h"
#include "presentation/curve.h"
#include "presentation/event_text.h"
#include "presentation/report.h"

namespace zorval {
namespace {

// --- Layout of a page (rows and columns from 1) ---
constexpr int kTitleRow = 1;
constexpr int kMonthColumn = 2;        // month name and year of the page's first day
constexpr int kStationColumn = 20;
constexpr int kUnitColumn = 55;
constexpr int kHeadingRow = 3;
constexpr int kFirstDayRow = 5;
constexpr int kPageFullRow = 21;       // a page ends once the cursor reaches this row
constexpr int kLegendRow = 23;
constexpr int kLegendColumn = 3;
constexpr int kHelpRow = 24;
constexpr int kHelpColumn = 3;
constexpr int kDayColumn = 3;          // day of month, "##"
constexpr int kMarkColumn = 7;         // moon mark, two characters
constexpr int kFirstTimeColumn = 11;   // time of the 1st event of a line
constexpr int kFirstHeightColumn = 18; // height of the 1st event of a line
constexpr int kEventStride = 17;       // columns from one event of a line to the next
constexpr int kEventsPerLine = 4;

constexpr std::string_view kUnitLabel = "All heights are in ";
constexpr std::string_view kHelpLine =
    "Use <PgUp>/<PgDn> keys to scroll, <G> for graphic, <P> to print, <X> to exit.";

// Column headings of row 3: text and first column.
struct Heading {
  std::string_view text;
  int column;
};
constexpr Heading kHeadings[] = {
    {"Day", 2},     {"Moon", 6},    {"Time", 12},   {"Height", 18}, {"Time", 29},
    {"Height", 35}, {"Time", 46},   {"Height", 52}, {"Time", 63},   {"Height", 69},
};

// Writes into one in-memory page with a cursor, as the console would on a window of the
// whole screen. Text that would pass column 80 is cut there.
class PageWriter {
 public:
  PageWriter() = default;
  explicit PageWriter(TextPage& page) : page_(&page) {}
  void moveTo(int row, int column) {
    row_ = row;
    column_ = column;
  }
  void print(std::string_view text) {
    for (char character : text) {
      if (page_ == nullptr || column_ > kTextColumns) break;
      page_->at(row_, column_).character = static_cast<std::uint8_t>(character);
      ++column_;
    }
  }
  void printAt(int row, int column, std::string_view text) {
    moveTo(row, column);
    print(text);
  }
  void endLine() {
    if (row_ < kTextRows) ++row_;
    column_ = 1;
  }
  int row() const { return row_; }

 private:
  TextPage* page_ = nullptr;
  int row_ = 1;
  int column_ = 1;
};

// The walk through the days that lays out the pages.
class TableComposer {
 public:
  explicit TableComposer(PredictionRun& run)
      : run_(run), monthNames_(makeMonthNames()) {}

  TablePages compose() {
    run_.missingDataShown = false;
    day_ = run_.prediction.startDay;
    month_ = std::clamp<std::int16_t>(run_.prediction.startMonth, 1, 12);
    year_ = run_.prediction.startYear;
    beginPage();

    const std::vector<DaySpan> days = splitDays(run_.prediction.events);
    const int lastShownDay = run_.prediction.dayCount + 1;
    // Day 1 (the day before the start date) is never shown.
    for (int dayIndex = 2; dayIndex <= lastShownDay && dayIndex <= static_cast<int>(days.size()); ++dayIndex) {
      makeRoom();
      writeDayLines(dayIndex, days[static_cast<std::size_t>(dayIndex - 1)]);
      ++day_;
      if (dayIndex == lastShownDay) break;
      if (day_ > monthLength(month_, year_)) changeMonth();
    }
    writeLegend();
    result_.lastPage = static_cast<int>(result_.pages.size()) - 1;
    return std::move(result_);
  }

 private:
  // A blank line, then the heading of the next month (with the year after December) on a
  // line of its own, on the next page when it would fall on row 21 or below.
  void changeMonth() {
    writer_.endLine();
    const bool newYear = month_ == 12;
    if (newYear) {
      month_ = 1;
      ++year_;
    } else {
      ++month_;
    }
    day_ = 1;
    makeRoom();
    std::string heading(monthNames_[static_cast<std::size_t>(month_)]);
    if (newYear) heading += " " + std::to_string(year_);
    writer_.moveTo(writer_.row(), kMonthColumn);
    writer_.print(heading);
    writer_.endLine();
  }

  // Ends the page once the last line written was row 20 or later.
  void makeRoom() {
    if (writer_.row() < kPageFullRow) return;
    writeLegend();
    beginPage();
  }

  // A fresh page with its title, headings and help line; the cursor on row 5.
  void beginPage() {
    result_.pages.emplace_back();
    writer_ = PageWriter(result_.pages.back());
    std::string title(monthNames_[static_cast<std::size_t>(month_)]);
    title += " " + std::to_string(year_);
    writer_.printAt(kTitleRow, kMonthColumn, title);
    writer_.printAt(kTitleRow, kStationColumn, run_.prediction.stationName);
    writer_.printAt(kTitleRow, kUnitColumn, std::string(kUnitLabel) + run_.prediction.unitText);
    for (const Heading& heading : kHeadings) writer_.printAt(kHeadingRow, heading.column, heading.text);
    writer_.printAt(kHelpRow, kHelpColumn, kHelpLine);
    writer_.moveTo(kFirstDayRow, 1);
  }

  void writeLegend() {
    const MoonMarks& marks = run_.moonMarks;
    std::string legend = "New Moon= " + marks[1] + "     First Quarter= " + marks[2] + "     Full Moon= " +
                         marks[3] + "     Third Quarter= " + marks[4];
    writer_.printAt(kLegendRow, kLegendColumn, legend);
  }

  // The mark of the first phase, lunation by lunation and phase by phase, on this day.
  const std::string* moonMarkOf(int dayIndex) const {
    for (int lunation = 1; lunation <= kLunations; ++lunation) {
      for (int phase = 1; phase <= kPhases; ++phase) {
        if (run_.moonPhases.phaseDay[lunation][phase] == dayIndex) return &run_.moonMarks[phase];
      }
    }
    return nullptr;
  }

  // The day of month, the moon mark and up to twelve events, four to a line.
  void writeDayLines(int dayIndex, const DaySpan& span) {
    const int firstRow = writer_.row();
    writer_.printAt(firstRow, kDayColumn, formatUsing("##", std::vector<FormatItem>{std::int32_t{day_}}));
    if (const std::string* mark = moonMarkOf(dayIndex)) writer_.printAt(firstRow, kMarkColumn, *mark);

    const int shown = std::min(span.count(), kEventsPerDay);
    for (int k = 0; k < shown; ++k) {
      const TideEvent& event = run_.prediction.events.events[static_cast<std::size_t>(span.first + k)];
      const int row = firstRow + k / kEventsPerLine;
      const int slot = k % kEventsPerLine;
      if (isTimeMissing(event) || isHeightMissing(event)) run_.missingDataShown = true;
      writer_.printAt(row, kFirstTimeColumn + slot * kEventStride, eventTimeText(event));
      writer_.printAt(row, kFirstHeightColumn + slot * kEventStride, eventHeightText(event));
      if (!isHeightMissing(event) && event.height > run_.maxShownHeight) run_.maxShownHeight = event.height;
    }
    const int lines = std::max(1, (shown + kEventsPerLine - 1) / kEventsPerLine);
    writer_.moveTo(firstRow + lines - 1, 1);
    writer_.endLine();
  }

  PredictionRun& run_;
  const MonthNameTable monthNames_;
  TablePages result_;
  PageWriter writer_;  // on the page being composed, the last of result_.pages
  std::int16_t day_ = 1;
  std::int16_t month_ = 1;
  std::int16_t year_ = 0;
};

bool isExtendedKey(const std::string& key, char code) { return key.size() == 2 && key[1] == code; }

// Text mode on page 0, the whole screen as window, bright white on black.
void prepareTextScreen(Console& console) {
  if (console.mode() != ScreenMode::text || console.activePage() != 0 || console.visiblePage() != 0) {
    console.setTextMode(0, 0);
  }
  console.setWindow();
  console.setColour(15, 0);
}

// Puts a composed page on the display.
void showPage(Console& console, const TextPage& page) {
  console.page(console.visiblePage()) = page;
  console.present();
}

// Hides the cursor while the table is shown and shows it again however the table is left.
class HiddenCursor {
 public:
  explicit HiddenCursor(Console& console) : console_(console), wasVisible_(console.cursorVisible()) {
    console_.setCursorVisible(false);
  }
  ~HiddenCursor() { console_.setCursorVisible(wasVisible_); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  Console& console_;
  bool wasVisible_;
};

}  // namespace

void fillDayEvents(const EventList& events, DayEvents& days) {
  days = DayEvents{};
  const std::vector<DaySpan> spans = splitDays(events);
  const int dayTotal = std::min(static_cast<int>(spans.size()), kMaxDays);
  for (int d = 1; d <= dayTotal; ++d) {
    const DaySpan& span = spans[static_cast<std::size_t>(d - 1)];
    const int count = std::min(span.count(), kEventsPerDay);
    days.count[static_cast<std::size_t>(d)] = static_cast<std::int16_t>(count);
    for (int k = 1; k <= count; ++k) {
      days.events[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)] =
          events.events[static_cast<std::size_t>(span.first + k - 1)];
    }
  }
}

TablePages composeTable(PredictionRun& run) { return TableComposer(run).compose(); }

void showPredictionTable(Console& console, PredictionRun& run) {
  if (!run.daysFilled) {
    fillDayEvents(run.prediction.events, run.days);
    run.daysFilled = true;
  }
  HiddenCursor hidden(console);
  for (;;) {
    // Every composition starts again from the first requested day and shows page 0.
    prepareTextScreen(console);
    const TablePages table = composeTable(run);
    int shown = 0;
    showPage(console, table.pages[0]);

    bool recompose = false;
    while (!recompose) {
      const std::string key = console.waitKey();
      if (isExtendedKey(key, keycode::pageDown)) {
        if (shown < table.lastPage) showPage(console, table.pages[static_cast<std::size_t>(++shown)]);
        continue;
      }
      if (isExtendedKey(key, keycode::pageUp)) {
        if (shown > 0) showPage(console, table.pages[static_cast<std::size_t>(--shown)]);
        continue;
      }
      switch (upperKey(key)) {
        case 'P':
          if (printReport(console, run)) {
            prepareTextScreen(console);
            showPage(console, table.pages[static_cast<std::size_t>(shown)]);
          } else {
            recompose = true;  // after the printer dialog
          }
          break;
        case 'G':
          showTideCurve(console, run);
          recompose = true;
          break;
        case 'X':
          showPage(console, table.pages[0]);
          console.clearScreen();
          console.setWindow();
          console.setColour(15, 0);
          return;
        default:
          break;  // every other key is ignored
      }
    }
  }
}

}  // namespace zorval
