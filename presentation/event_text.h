// The texts of an event as the table and the printed report show it.
#pragma once

#include <string>

#include "engine/events.h"

namespace zorval {

// The digits of a whole number without its sign, "0" in front of a single digit: "07", "12".
std::string twoDigits(int value);
// The time of an event as shown: "03:07", or "--:--" when the time is not available.
std::string eventTimeText(const TideEvent& event);
// The height of an event as shown: " +1.3", or "---.-" when the height is not available.
std::string eventHeightText(const TideEvent& event);

}  // namespace zorval
