// Subordinate stations by NOAA's method: the reference station's highs and lows moved by the
// subordinate's time offsets, their heights multiplied by its ratios or shifted by its fixed
// offsets (metres), each as the station's offsets.height.type says.
#pragma once

#include <vector>

#include "model/events.h"
#include "model/station_file.h"

namespace zorval::model {

// A reference extreme turned into the subordinate's.
// Given:    reference  a high or low of the reference, its height above the reference's chart
//                      datum (metres)
//           offsets    the subordinate's offsets
// Returned: the subordinate's extreme: time plus the high or low time offset, height times
//           the ratio or plus the fixed offset, above the subordinate's chart datum.
Extreme subordinateExtreme(const Extreme& reference, const SubordinateOffsets& offsets);

// The subordinate's extremes in [from, to), in time order: the reference's extremes (its
// harmonics referred to its chart datum) over the range widened by the time offsets, each
// moved and scaled, then those falling in the range.
std::vector<Extreme> subordinateExtremes(const Harmonics& referenceAboveChartDatum,
                                         const SubordinateOffsets& offsets, double from, double to);

}  // namespace zorval::model
