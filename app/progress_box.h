// The progress box of the computation: a framed bar that grows with the events found.
#pragma once

#include "console/console.h"
#include "engine/search.h"

namespace zorval {

// Clears the screen, makes the whole screen the window and draws the box in colours 7 on 0;
// leaves the colours at 15 on 0.
void showProgressBox(Console& console);

// Draws the bar at row 12 from column 30 each time the scan goes on to the next hour.
class ProgressBar : public SearchProgress {
 public:
  ProgressBar(Console& console, int dayCount) : console_(console), dayCount_(dayCount) {}
  void hourScanned(int eventsAccepted) override;

 private:
  Console& console_;
  int dayCount_;
  int shownLength_ = -1;
};

}  // namespace zorval
