// The tide curve of the reference station: heights from the active constituents without
// trigonometric calls, through phases in angle units and a quarter-wave cosine table.
#pragma once

#include <array>
#include <cstdint>

#include "engine/harmonic_constants.h"

namespace zorval {

// Angle units of a full turn and of a right angle.
inline constexpr int kUnitsPerTurn = 8192;
inline constexpr int kUnitsPerRightAngle = 2048;
// Entries 0 to 2050; entry b (1 to 2049) holds cos(b - 1 angle units). 0 and 2050 hold 0.
using CosineTable = std::array<double, kUnitsPerRightAngle + 3>;

// Hourly heights 0 to 816, feet; a prediction of D days uses 0 to 24 D + 72.
inline constexpr int kMaxHourlyHeights = 816;
using HourlyHeights = std::array<float, kMaxHourlyHeights + 1>;

// The last hour of the window of a prediction of dayCount days: 24 x dayCount + 72.
constexpr int windowEndHour(int dayCount) { return 24 * dayCount + 72; }

// The table with C[b] = cos((b - 1) x 0.00076699039394), the step being one angle unit.
CosineTable makeCosineTable();

// Table index for a phase r in [0, 8192): the phase folded to the first quadrant, plus one
// and a half, to the nearest integer with halves to even. The sign is that of the cosine.
struct CosineLookup {
  int index = 2;
  bool negative = false;
};
CosineLookup cosineLookup(float phase);

// amplitude x cos(phase) read from the table.
float cosineTerm(const CosineTable& table, float amplitude, float phase);

// The running evaluation of one prediction: the current phases shared by the hourly series
// and the 6-minute and 1-minute evaluations. Each incremental evaluation continues from the
// phases the evaluation before it left, whatever its kind.
class TideCurve {
 public:
  TideCurve(const CosineTable& table, const ActiveConstituentList& active, std::int16_t meanLevel);

  // Fills entries 0 to windowEndHour(dayCount) (entries above stay 0).
  void computeHourly(int dayCount, HourlyHeights& heights);

  float directTenth(std::int32_t tenth);    // height at 6-minute point t, phases set from t
  float nextTenth();                        // phases advanced 6 minutes, height there
  float directMinute(std::int32_t minute);  // height at minute m, phases set from m
  float nextMinute();                       // phases advanced 1 minute, height there

  float meanLevelFeet() const { return meanLevelFeet_; }
  int count() const { return count_; }

 private:
  void setPhases(double x, const double* steps);
  void advance(const double* steps);
  float sumOfTerms(float start) const;

  const CosineTable& table_;
  float meanLevelFeet_ = 0.0f;
  int count_ = 0;
  // Active constituents 0 to count_ - 1 in list order, held side by side for the loops.
  std::array<float, kConstituentSlots> amplitude_{};
  std::array<float, kConstituentSlots> startPhase_{};
  std::array<double, kConstituentSlots> hourStep_{};
  std::array<double, kConstituentSlots> tenthStep_{};
  std::array<double, kConstituentSlots> minuteStep_{};
  std::array<float, kConstituentSlots> phase_{};  // current phases, [0, 8192)
};

}  // namespace zorval
