#include "model/coefficient.h"

#include <algorithm>
#include <cmath>

#include "model/constituents.h"
#include "model/events.h"
#include "model/tide_sum.h"

namespace zorval::model {
namespace {

constexpr double kSecondsPerHour = 3600.0;
// The farthest a station's high water is matched to Brest's, hours.
constexpr double kMatchHours = 3.0;

std::optional<HarmonicTerm> m2Of(const Harmonics& harmonics) {
  static const std::optional<int> m2 = findConstituent("M2");
  for (const HarmonicTerm& term : harmonics.terms) {
    if (m2 && term.constituent == *m2 && term.amplitude > 0.0) return term;
  }
  return std::nullopt;
}

}  // namespace

Harmonics semidiurnalPart(const Harmonics& harmonics) {
  Harmonics out;
  if (!m2Of(harmonics)) return out;
  for (const HarmonicTerm& term : harmonics.terms) {
    if (constituent(term.constituent).doodson[0] == 2) out.terms.push_back(term);
  }
  return out;
}

std::vector<CoefficientTide> brestCoefficients(const StationFile& brest, double from, double to) {
  std::vector<CoefficientTide> out;
  const Harmonics semidiurnal = semidiurnalPart(brest.harmonics);
  if (semidiurnal.terms.empty() || !(from < to)) return out;
  // A day either side, so that the first and last high waters have their low waters.
  const std::vector<Extreme> extremes = findExtremes(semidiurnal, from - kSecondsPerDay, to + kSecondsPerDay);
  for (std::size_t k = 1; k + 1 < extremes.size(); ++k) {
    const Extreme& high = extremes[k];
    if (!high.high || extremes[k - 1].high || extremes[k + 1].high) continue;
    if (high.time < from || high.time >= to) continue;
    const double range = high.height - (extremes[k - 1].height + extremes[k + 1].height) / 2.0;
    out.push_back({high.time, range, static_cast<int>(std::lround(100.0 * range / kBrestSpringRangeMetres))});
  }
  return out;
}

bool usesBrestCoefficient(const StationFile& station) {
  if (station.kind != "tide" || station.countryCode != "FR" || station.offsets) return false;
  if (station.latitude < 43.0 || station.latitude > 51.5 || station.longitude > 2.6 || station.longitude < -6.0) return false;
  return m2Of(station.harmonics).has_value();
}

std::optional<double> hoursAfterBrest(const Harmonics& station, const Harmonics& brest) {
  const std::optional<HarmonicTerm> s = m2Of(station), b = m2Of(brest);
  if (!s || !b) return std::nullopt;
  double degrees = std::fmod(s->phaseDegrees - b->phaseDegrees, 360.0);
  if (degrees < -90.0) degrees += 360.0;
  if (degrees >= 270.0) degrees -= 360.0;
  return degrees / constituent(s->constituent).speedDegreesPerHour;
}

std::vector<std::optional<int>> coefficientsOf(const std::vector<double>& highWaters, double lagHours,
                                               const StationFile& brest) {
  std::vector<std::optional<int>> out(highWaters.size());
  if (highWaters.empty()) return out;
  const double lag = lagHours * kSecondsPerHour;
  const auto [low, high] = std::minmax_element(highWaters.begin(), highWaters.end());
  const std::vector<CoefficientTide> tides =
      brestCoefficients(brest, *low - lag - kSecondsPerDay, *high - lag + kSecondsPerDay);
  for (std::size_t i = 0; i < highWaters.size(); ++i) {
    const double at = highWaters[i] - lag;
    const auto next = std::lower_bound(tides.begin(), tides.end(), at,
                                       [](const CoefficientTide& t, double time) { return t.time < time; });
    const CoefficientTide* best = nullptr;
    if (next != tides.end()) best = &*next;
    if (next != tides.begin() && (!best || at - std::prev(next)->time < best->time - at)) best = &*std::prev(next);
    if (best && std::fabs(best->time - at) <= kMatchHours * kSecondsPerHour) out[i] = best->coefficient;
  }
  return out;
}

}  // namespace zorval::model
