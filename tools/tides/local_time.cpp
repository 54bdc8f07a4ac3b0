#include "tools/tides/local_time.h"

#include <chrono>
#include <exception>
#include <ios>

#include <date/tz.h>

#include "tools/tides/failure.h"

namespace zorval::tides {

std::vector<int> zoneOffsets(const std::string& zone, const std::vector<long long>& utcMinutes) {
  std::vector<int> offsets;
  offsets.reserve(utcMinutes.size());
  try {
    const date::time_zone* tz = date::locate_zone(zone);
    for (long long minutes : utcMinutes) {
      const date::sys_seconds instant{std::chrono::minutes{minutes}};
      offsets.push_back(static_cast<int>(tz->get_info(instant).offset.count() / 60));
    }
  } catch (const std::ios_base::failure&) {
    // The date library reads the zone's file with stream exceptions: their text names nothing.
    throw Failure("time zone " + zone + ": its file in the system's zone database is truncated or damaged");
  } catch (const std::exception& e) {
    throw Failure("time zone " + zone + ": " + e.what());
  }
  return offsets;
}

}  // namespace zorval::tides
