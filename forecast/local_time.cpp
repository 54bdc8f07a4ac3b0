#include "forecast/local_time.h"

#include <chrono>
#include <exception>
#include <ios>

#include <date/tz.h>

#include "catalogue/failure.h"

namespace zorval::tides {

std::vector<int> zoneOffsets(const std::string& zone, const std::vector<long long>& utcMinutes) {
  std::vector<int> offsets;
  offsets.reserve(utcMinutes.size());
  try {
    const date::time_zone* tz = date::locate_zone(zone);
    // The zone is asked once for each stretch between its transitions that the instants fall
    // in: the offset holds from the stretch's begin to its end, and a series of times in order
    // stays in one stretch for months.
    date::sys_info stretch;
    bool known = false;
    for (long long minutes : utcMinutes) {
      const date::sys_seconds instant{std::chrono::minutes{minutes}};
      if (!known || instant < stretch.begin || instant >= stretch.end) {
        stretch = tz->get_info(instant);
        known = true;
      }
      offsets.push_back(static_cast<int>(stretch.offset.count() / 60));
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
