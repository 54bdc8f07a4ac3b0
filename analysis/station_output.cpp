// The station file of an analysis, and the datums of its constants.
#include "analysis/station_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "model/events.h"

namespace zorval::analysis {
namespace {

constexpr double kTidalDayHours = 360.0 / 14.4920521;  // 24.8412 h, the lunar day
constexpr double kSecondsPerYear = 365.25 * 86400.0;

}  // namespace

std::string isoUtc(double unixSeconds, bool seconds) {
  const auto whole = static_cast<std::time_t>(std::floor(unixSeconds));
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char text[48];
  std::strftime(text, sizeof text, seconds ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%dT%H:%MZ", &tm);
  return text;
}

model::Harmonics harmonicsOf(const Analysis& analysis) {
  model::Harmonics h;
  h.meanLevel = analysis.mean;
  h.nodal = analysis.nodal;
  for (const FittedConstituent& c : analysis.constituents) {
    if (c.amplitude > 0.0) h.terms.push_back({c.constituent, c.amplitude, c.phase});
  }
  return h;
}

Datums datumsOf(const Analysis& analysis) {
  Datums d;
  d.msl = analysis.mean;
  d.from = std::floor((analysis.referenceTime - 0.5 * kDatumYears * kSecondsPerYear) / 3600.0) * 3600.0;
  d.to = d.from + kDatumYears * kSecondsPerYear;
  const model::Harmonics harmonics = harmonicsOf(analysis);
  const std::vector<model::Extreme> extremes = model::findExtremes(harmonics, d.from, d.to);
  double highs = 0.0, lows = 0.0, higherHighs = 0.0, lowerLows = 0.0;
  std::size_t highCount = 0, lowCount = 0, dayHighs = 0, dayLows = 0;
  d.hat = d.lat = analysis.mean;
  std::size_t k = 0;
  for (double dayStart = d.from; k < extremes.size(); dayStart += kTidalDayHours * 3600.0) {
    const double dayEnd = dayStart + kTidalDayHours * 3600.0;
    bool anyHigh = false, anyLow = false;
    double higher = 0.0, lower = 0.0;
    for (; k < extremes.size() && extremes[k].time < dayEnd; ++k) {
      const model::Extreme& e = extremes[k];
      if (e.high) {
        highs += e.height;
        ++highCount;
        higher = anyHigh ? std::max(higher, e.height) : e.height;
        anyHigh = true;
        d.hat = std::max(d.hat, e.height);
      } else {
        lows += e.height;
        ++lowCount;
        lower = anyLow ? std::min(lower, e.height) : e.height;
        anyLow = true;
        d.lat = std::min(d.lat, e.height);
      }
    }
    if (anyHigh) {
      higherHighs += higher;
      ++dayHighs;
    }
    if (anyLow) {
      lowerLows += lower;
      ++dayLows;
    }
  }
  d.mhw = highCount ? highs / static_cast<double>(highCount) : d.msl;
  d.mlw = lowCount ? lows / static_cast<double>(lowCount) : d.msl;
  d.mhhw = dayHighs ? higherHighs / static_cast<double>(dayHighs) : d.msl;
  d.mllw = dayLows ? lowerLows / static_cast<double>(dayLows) : d.msl;
  d.method = "MSL: the fitted mean at the record's middle (" + isoUtc(analysis.referenceTime) +
             "); MHHW, MHW, MLW, MLLW: means of the higher high, every high, every low and the lower low water of each "
             "tidal day (24.8412 h) of a 19-year prediction of the fitted constants by the model, " + isoUtc(d.from) + " to " +
             isoUtc(d.to) + "; HAT, LAT: the highest and lowest water of that prediction. Heights in metres above the "
             "observations' zero (STND). The fitted trend is not in the prediction.";
  return d;
}

std::string stationJson(const Analysis& analysis, const Datums& datums, const StationIdentity& identity,
                        const ObservationFile& file, const std::string& fileName) {
  using nlohmann::ordered_json;
  ordered_json root;
  root["id"] = identity.id;
  root["name"] = identity.name;
  root["kind"] = "tide";
  root["type"] = "reference";
  root["latitude"] = identity.latitude;
  root["longitude"] = identity.longitude;
  root["timezone"] = identity.timezone;
  // Heights above the observations' own zero unless another datum is asked for.
  root["chart_datum"] = "STND";
  root["source"] = {{"name", "harmonic analysis (zorval-tides analyse)"}, {"id", identity.id}};
  // The node factors the fit used, which the model's reader follows.
  root["nodal"] = model::nodalName(analysis.nodal);
  ordered_json constituents = ordered_json::array();
  for (const FittedConstituent& c : analysis.constituents) {
    ordered_json row;
    row["name"] = c.name;
    row["amplitude"] = c.amplitude;
    row["phase"] = c.phase;
    row["amplitude_ci"] = c.amplitudeCi;
    row["phase_ci"] = c.phaseCi;
    row["snr"] = c.snr;
    row["speed"] = c.speedDegreesPerHour;
    if (!c.inferredFrom.empty()) row["inferred_from"] = c.inferredFrom;
    constituents.push_back(row);
  }
  root["harmonic_constituents"] = constituents;
  root["datums"] = {{"STND", 0.0}, {"LAT", datums.lat},   {"MLLW", datums.mllw}, {"MLW", datums.mlw},
                    {"MSL", datums.msl}, {"MHW", datums.mhw}, {"MHHW", datums.mhhw}, {"HAT", datums.hat}};
  root["datum_method"] = datums.method;
  ordered_json a;
  a["file"] = fileName;
  a["format"] = file.format;
  a["units"] = file.units;
  a["rows"] = file.rows;
  a["missing"] = file.missing;
  a["flagged"] = file.flagged;
  a["observations"] = analysis.count;
  a["start"] = isoUtc(analysis.start);
  a["end"] = isoUtc(analysis.end);
  a["reference_time"] = isoUtc(analysis.referenceTime);
  a["length_days"] = (analysis.end - analysis.start) / 86400.0;
  a["median_step_seconds"] = analysis.medianStepSeconds;
  a["selection"] = analysis.selection;
  a["method"] = analysis.method;
  a["intervals"] = analysis.intervals;
  a["mean"] = analysis.mean;
  a["trend_per_year"] = analysis.trendPerYear;
  a["residual_rms"] = analysis.residualRms;
  a["variance_explained_percent"] = analysis.varianceExplained;
  a["warnings"] = analysis.warnings;
  a["notes"] = file.notes;
  root["analysis"] = a;
  return root.dump(1) + "\n";
}

}  // namespace zorval::analysis
