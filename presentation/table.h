// The prediction table: the day split of the event list, the per-day copy the tide curve
// reads, and the table pages with their day lines, month headings and moon marks.
//
// The pages are composed in memory, all of them before the first is shown, so the page on
// the display never changes while later ones are composed; showPredictionTable
// (presentation.h) shows them one at a time and reads the keys.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "engine/events.h"
#include "presentation/run.h"

namespace zorval {

// One day of the event list: events first to last (1-based, inclusive).
struct DaySpan {
  int first = 1;
  int last = 0;
  int count() const { return last - first + 1; }
};

// Splits events 1 to eventCount into days: a day ends at its last event, or where the next
// event's hour is lower than its own. Entry 0 of the result is day 1 (the day before the
// start date). No events give no days.
std::vector<DaySpan> splitDays(const EventList& events);

// Fills the per-day copy from the day split: days 1 to 35, at most 12 events each (a day
// or an event beyond those sizes is not copied). Every other entry is cleared.
void fillDayEvents(const EventList& events, DayEvents& days);

// The composed table: every page, and the number (from 0) of the last one.
struct TablePages {
  std::vector<TextPage> pages;
  int lastPage = 0;
};

// Composes the whole table from the first requested day onward. Clears
// run.missingDataShown and sets it when a missing time or height is shown; raises
// run.maxShownHeight to the largest known height shown. A day shows at most 12 events.
TablePages composeTable(PredictionRun& run);

// The digits of a whole number without its sign, "0" in front of a single digit: "07", "12".
std::string twoDigits(int value);
// The time of an event as shown: "03:07", or "--:--" when the time is not available.
std::string eventTimeText(const TideEvent& event);
// The height of an event as shown: " +1.3", or "---.-" when the height is not available.
std::string eventHeightText(const TideEvent& event);

}  // namespace zorval
