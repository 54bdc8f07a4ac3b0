// The clock an answer shows its times in.
#pragma once

namespace zorval::tides {

// station: the station's standard time all year; utc; local: the zone's time with daylight
// saving time.
enum class ModelTime { station, utc, local };

}  // namespace zorval::tides
