// Subordinate stations.
#include "model/subordinate.h"

#include <algorithm>

namespace zorval::model {

Extreme subordinateExtreme(const Extreme& reference, const SubordinateOffsets& offsets) {
  Extreme e = reference;
  const double minutes = reference.high ? offsets.highMinutes : offsets.lowMinutes;
  const double height = reference.high ? offsets.highHeight : offsets.lowHeight;
  e.time = reference.time + minutes * 60.0;
  e.height = offsets.ratio ? reference.height * height : reference.height + height;
  return e;
}

std::vector<Extreme> subordinateExtremes(const Harmonics& reference, const SubordinateOffsets& offsets,
                                         double from, double to) {
  const double earliest = std::min(offsets.highMinutes, offsets.lowMinutes) * 60.0;
  const double latest = std::max(offsets.highMinutes, offsets.lowMinutes) * 60.0;
  std::vector<Extreme> out;
  for (const Extreme& r : findExtremes(reference, from - latest, to - earliest)) {
    const Extreme e = subordinateExtreme(r, offsets);
    if (e.time >= from && e.time < to) out.push_back(e);
  }
  // Unequal high and low offsets can change the order of neighbouring events.
  std::stable_sort(out.begin(), out.end(), [](const Extreme& a, const Extreme& b) { return a.time < b.time; });
  return out;
}

}  // namespace zorval::model
