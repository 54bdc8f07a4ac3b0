// The extras library, loaded when a request needs local times or iCalendar output.
#pragma once

#include <string>
#include <vector>

#include "tools/tides/extras.h"

namespace zorval::tides {

// Offsets (minutes east of UTC) of an IANA zone at each UTC instant (minutes). Throws Failure.
std::vector<int> zoneOffsets(const std::string& zone, const std::vector<long long>& utcMinutes);

// An iCalendar document. Throws Failure.
std::string calendarText(const std::string& name, const std::vector<ZorvalIcsEvent>& events, long long stampUtcSeconds);

}  // namespace zorval::tides
