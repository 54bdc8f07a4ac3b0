// What one prediction holds once its events are known: the request and the events, the moon
// phases, the per-day copy the tide curve reads, and the station context of the report.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include "engine/corrections.h"
#include "engine/events.h"
#include "engine/moon_phases.h"
#include "files/prediction_file.h"
#include "presentation/moon_marks.h"
#include "catalogue/substation.h"

namespace zorval {

inline constexpr int kMaxDays = 35;
inline constexpr int kEventsPerDay = 12;

// Per day (1..35) the event count and its events (1..12).
struct DayEvents {
  std::array<std::int16_t, kMaxDays + 1> count{};
  std::array<std::array<TideEvent, kEventsPerDay + 1>, kMaxDays + 1> events{};
};

struct PredictionRun {
  StoredPrediction prediction;   // the request's date, days, station and unit label, and the events
  MoonPhaseTable moonPhases;
  MoonMarks moonMarks;
  DayEvents days;
  bool daysFilled = false;       // the day split is done once per prediction
  float maxShownHeight = 0.0f;   // largest known height the table has shown
  bool missingDataShown = false; // the last composition showed "--:--" or "---.-"
  bool fromStoredFile = false;   // read from a prediction file, not computed

  // Station context for the printed report (left empty on the stored-file path).
  std::string subregionText;
  SubstationEntry station;
  StationCorrections corrections;
};

}  // namespace zorval
