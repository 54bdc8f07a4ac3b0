// The prediction table: the per-day copy the tide curve reads, and the table pages with
// their day lines, month headings and moon marks.
//
// The pages are composed in memory, all of them before the first is shown, so the page on
// the display never changes while later ones are composed; showPredictionTable shows them
// one at a time and reads the keys.
#pragma once

#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "engine/events.h"
#include "presentation/run.h"

namespace zorval {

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

// Fills run.days on the first entry, composes and shows the table; P prints, G shows the
// curve. Returns when the user presses X.
void showPredictionTable(Console& console, PredictionRun& run);

}  // namespace zorval
