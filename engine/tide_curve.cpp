#include "engine/tide_curve.h"

#include <cmath>
#include <cstddef>

#include "datafile/numbertext.h"

namespace zorval {
namespace {

// One angle unit in radians: 2 pi / 8192.
constexpr double kRadiansPerUnit = 0.00076699039394;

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
  return CosineLookup{static_cast<int>(roundHalfEvenSmall(folded + 1.5)), d < 2048.0};
}

namespace {

// The table value with the sign of the cosine, without a branch (the sign of a phase is as
// good as random, so a branch on it would be mispredicted half the time). Every entry of the
// table is 0 or more, so the sign of d - 2048 can be put on it as it stands.
inline double signedCosine(const CosineTable& table, float phase) {
  const double d = std::fabs(static_cast<double>(phase) - 4096.0);
  const double e = d - 2048.0;
  const double folded = 2048.0 - std::fabs(e);
  const auto index = static_cast<std::size_t>(roundHalfEvenSmall(folded + 1.5));
  return std::copysign(table[index], e);
}

}  // namespace

float cosineTerm(const CosineTable& table, float amplitude, float phase) {
  return static_cast<float>(amplitude * signedCosine(table, phase));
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

// start plus the terms of all active constituents. The terms are independent of each other,
// so they are summed in four running 64-bit sums (constituents j, j + 4, j + 8, ...) and the
// total is stored as a 32-bit float; only the last bits of a height depend on this order.
float TideCurve::sumOfTerms(float start) const {
  // First the table index and the sign of every term (independent, so done side by side),
  // then the products, in four running 64-bit sums.
  const std::size_t n = static_cast<std::size_t>(count_);
  std::array<std::int32_t, kConstituentSlots> index;
  std::array<double, kConstituentSlots> sign;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = std::fabs(static_cast<double>(phase_[i]) - 4096.0);
    const double e = d - 2048.0;
    index[i] = static_cast<std::int32_t>(roundHalfEvenSmall(2048.0 - std::fabs(e) + 1.5));
    sign[i] = std::copysign(1.0, e) * static_cast<double>(amplitude_[i]);
  }
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += sign[i] * table_[static_cast<std::size_t>(index[i])];
    s1 += sign[i + 1] * table_[static_cast<std::size_t>(index[i + 1])];
    s2 += sign[i + 2] * table_[static_cast<std::size_t>(index[i + 2])];
    s3 += sign[i + 3] * table_[static_cast<std::size_t>(index[i + 3])];
  }
  for (; i < n; ++i) s0 += sign[i] * table_[static_cast<std::size_t>(index[i])];
  return static_cast<float>(static_cast<double>(start) + ((s0 + s1) + (s2 + s3)));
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
    heights[static_cast<std::size_t>(h)] = sumOfTerms(meanLevelFeet_);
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
