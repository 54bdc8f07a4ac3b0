#include "engine/tide_curve.h"

#include <cmath>
#include <cstddef>

namespace zorval {
namespace {

// One angle unit in radians: 2 pi / 8192.
constexpr double kRadiansPerUnit = 0.00076699039394;

// The nearest integer to x with an exact half going to the even neighbour, for |x| < 2^51:
// adding and subtracting 1.5 x 2^52 leaves x rounded by the hardware's round-to-nearest-even
// (the floating-point environment is never changed by this program, and the build keeps
// strict IEEE arithmetic, so the two operations are not folded away).
inline double nearestEven(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (x + kShift) - kShift;
}

}  // namespace

CosineTable makeCosineTable() {
  CosineTable table{};
  for (int b = 1; b <= kUnitsPerRightAngle + 1; ++b) {
    table[static_cast<std::size_t>(b)] = std::cos((b - 1) * kRadiansPerUnit);
  }
  return table;
}

// The four cases by quadrant: r <= 2048: +C[r + 1.5]; 2048 < r <= 4096: -C[4096 - r + 1.5];
// 4096 < r <= 6144: -C[r - 4096 + 1.5]; r > 6144: +C[8192 - r + 1.5]. With d = |r - 4096|
// they are one rule: the folded angle is 2048 - |d - 2048| and the cosine is negative for
// d < 2048 (at d = 2048 the entry read is 2050, which is 0, so the sign does not matter).
CosineLookup cosineLookup(float phase) {
  const double r = phase;
  const double d = std::fabs(r - 4096.0);
  const double folded = 2048.0 - std::fabs(d - 2048.0);
  return CosineLookup{static_cast<int>(nearestEven(folded + 1.5)), d < 2048.0};
}

float cosineTerm(const CosineTable& table, float amplitude, float phase) {
  CosineLookup look = cosineLookup(phase);
  double value = table[static_cast<std::size_t>(look.index)];
  return static_cast<float>(amplitude * (look.negative ? -value : value));
}

TideCurve::TideCurve(const CosineTable& table, const ActiveConstituentList& active, std::int16_t meanLevel)
    : table_(table), meanLevelFeet_(static_cast<float>(meanLevel) / 1000.0f), count_(active.count) {
  for (int j = 0; j < count_; ++j) {
    const ActiveConstituent& entry = active.entries[static_cast<std::size_t>(j + 1)];
    amplitude_[static_cast<std::size_t>(j)] = entry.scaledAmplitude;
    startPhase_[static_cast<std::size_t>(j)] = entry.startPhase;
    hourStep_[static_cast<std::size_t>(j)] = entry.hourStep;
    tenthStep_[static_cast<std::size_t>(j)] = entry.tenthStep;
    minuteStep_[static_cast<std::size_t>(j)] = entry.minuteStep;
  }
}

// Direct setting: a = x * step + start phase (64-bit, stored as a 32-bit float), then the
// whole turns taken off: a - floor(a / 8192) * 8192.
void TideCurve::setPhases(double x, const double* steps) {
  for (int j = 0; j < count_; ++j) {
    auto i = static_cast<std::size_t>(j);
    float a = static_cast<float>(x * steps[i] + static_cast<double>(startPhase_[i]));
    double turns = std::floor(static_cast<double>(a) / kUnitsPerTurn);
    phase_[i] = static_cast<float>(static_cast<double>(a) - turns * kUnitsPerTurn);
  }
}

// Incremental advance: phase + step stored as a 32-bit float, then one turn off while it
// is a turn or more.
void TideCurve::advance(const double* steps) {
  for (int j = 0; j < count_; ++j) {
    auto i = static_cast<std::size_t>(j);
    float r = static_cast<float>(static_cast<double>(phase_[i]) + steps[i]);
    while (r >= static_cast<float>(kUnitsPerTurn)) r -= static_cast<float>(kUnitsPerTurn);
    phase_[i] = r;
  }
}

// start plus the terms of all active constituents in list order, accumulated in a float.
float TideCurve::sumOfTerms(float start) const {
  float sum = start;
  for (int j = 0; j < count_; ++j) {
    auto i = static_cast<std::size_t>(j);
    CosineLookup look = cosineLookup(phase_[i]);
    double value = table_[static_cast<std::size_t>(look.index)];
    sum = static_cast<float>(static_cast<double>(sum) + amplitude_[i] * (look.negative ? -value : value));
  }
  return sum;
}

void TideCurve::computeHourly(int dayCount, HourlyHeights& heights) {
  heights.fill(0.0f);
  const int end = windowEndHour(dayCount);
  for (int h = 0; h <= end; ++h) {
    if (h == 0) {
      setPhases(0.0, hourStep_.data());
    } else {
      advance(hourStep_.data());
    }
    // The hourly entry adds the mean level after the terms.
    heights[static_cast<std::size_t>(h)] = sumOfTerms(0.0f) + meanLevelFeet_;
  }
}

float TideCurve::directTenth(std::int32_t tenth) {
  setPhases(tenth, tenthStep_.data());
  return sumOfTerms(meanLevelFeet_);
}

float TideCurve::nextTenth() {
  advance(tenthStep_.data());
  return sumOfTerms(meanLevelFeet_);
}

float TideCurve::directMinute(std::int32_t minute) {
  setPhases(minute, minuteStep_.data());
  return sumOfTerms(meanLevelFeet_);
}

float TideCurve::nextMinute() {
  advance(minuteStep_.data());
  return sumOfTerms(meanLevelFeet_);
}

}  // namespace zorval
