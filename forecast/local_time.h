// Local times: the UTC offsets of an IANA zone, with daylight saving time, from the system's
// time zone database.
#pragma once

#include <string>
#include <vector>

namespace zorval::tides {

// Offsets (minutes east of UTC) of the zone at each UTC instant (minutes since 1970-01-01).
// Instants in time order cost one look-up in the zone for each of its transitions they pass.
// Throws Failure: an unknown zone, a zone file that cannot be read.
std::vector<int> zoneOffsets(const std::string& zone, const std::vector<long long>& utcMinutes);

}  // namespace zorval::tides
