#include "engine/prediction.h"

namespace zorval {

EngineTables makeEngineTables() {
  EngineTables tables;
  tables.cosine = makeCosineTable();
  setUpSpeeds(tables.constituents);
  return tables;
}

void predictFromConstants(const CosineTable& cosine, const ConstituentTable& constituents,
                          const HarmonicConstants& constants, const PredictionSpan& span,
                          const StationCorrections& corrections, SearchProgress& progress,
                          Prediction& out) {
  const ActiveConstituentList active = buildActiveList(constants, constituents);
  TideCurve curve(cosine, active, constants.meanLevel);
  HourlyHeights hourly{};
  curve.computeHourly(span.dayCount, hourly);
  out.raw = searchExtremes(curve, hourly, span.dayCount, corrections, progress);
  out.events = convertEvents(out.raw, span.unit);
}

Prediction predict(EngineTables& tables, const PredictionSpan& span, const MonthLengthTable& monthLengths,
                   const HarmonicConstants& constants, const StationCorrections& corrections,
                   SearchProgress& progress) {
  Prediction out;
  out.baseJulianDay = computeEpoch(span.startMonth, span.startDay, span.startYear, monthLengths, tables.constituents);
  predictFromConstants(tables.cosine, tables.constituents, constants, span, corrections, progress, out);
  return out;
}

}  // namespace zorval
