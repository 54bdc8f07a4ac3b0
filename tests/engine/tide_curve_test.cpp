// The cosine table and its look-up, the current phases and the hourly series.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "engine/tide_curve.h"

namespace zorval {
namespace {

const CosineTable& table() {
  static const CosineTable t = makeCosineTable();
  return t;
}

// The look-up written out case by case, as the reference for the folded form.
double literalTerm(double amplitude, float r) {
  const CosineTable& C = table();
  auto at = [&](double x) { return C[static_cast<std::size_t>(std::nearbyint(x))]; };
  if (r - 2048.0f <= 0.0f) return amplitude * at(r + 1.5);
  if (r - 4096.0f <= 0.0f) return -amplitude * at(4096.0 - r + 1.5);
  if (r - 6144.0f <= 0.0f) return -amplitude * at(r - 4094.5);
  return amplitude * at(8192.0 - r + 1.5);
}

TEST(CosineTable, Entries) {
  const CosineTable& C = table();
  EXPECT_EQ(C.size(), 2051u);
  EXPECT_EQ(C[0], 0.0);
  EXPECT_EQ(C[2050], 0.0);
  EXPECT_EQ(C[1], 1.0);
  EXPECT_NEAR(C[2049], 0.0, 1e-10);  // the step is pi / 4096 to 14 digits
  EXPECT_NEAR(C[1025], std::cos(std::numbers::pi / 4.0), 1e-10);
}

TEST(CosineLookup, NamedCases) {
  const CosineTable& C = table();
  struct Case { float phase; int index; double term; };
  const std::vector<Case> cases = {
      {0.0f, 2, C[2]},         // 1.5 goes to the even 2, not entry 1
      {0.5f, 2, C[2]},         // 2.0
      {1.0f, 2, C[2]},         // 2.5 goes to 2
      {2.0f, 4, C[4]},         // 3.5 goes to 4
      {2048.0f, 2050, 0.0},    // a right angle reads the empty entry after the table
      {4096.0f, 2, -C[2]},     // half a turn
      {6144.0f, 2050, 0.0},
      {8191.0f, 2, C[2]},      // 2.5 goes to 2
      {3000.0f, 1098, -C[1098]},  // 4096 - 3000 + 1.5 = 1097.5 goes to 1098
      {5000.25f, 906, -C[906]},   // 5000.25 - 4094.5 = 905.75
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    EXPECT_EQ(cosineLookup(c.phase).index, c.index);
    EXPECT_FLOAT_EQ(cosineTerm(C, 1.0f, c.phase), static_cast<float>(c.term));
  }
}

TEST(CosineLookup, AgreesWithTheFourCasesEverywhere) {
  // Every half unit of the turn (all the halves that decide the rounding), then random phases.
  std::vector<float> phases;
  for (int k = 0; k < 2 * 8192; ++k) phases.push_back(static_cast<float>(k) / 2.0f);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> anywhere(0.0f, 8192.0f);
  for (int k = 0; k < 20000; ++k) phases.push_back(anywhere(random));
  for (float r : phases) {
    if (r >= 8192.0f) continue;
    ASSERT_EQ(cosineTerm(table(), 2.5f, r), static_cast<float>(literalTerm(2.5, r))) << r;
    int index = cosineLookup(r).index;
    ASSERT_GE(index, 2) << r;
    ASSERT_LE(index, 2050) << r;
  }
}

ActiveConstituentList listOf(std::vector<ActiveConstituent> entries) {
  ActiveConstituentList list;
  for (const ActiveConstituent& e : entries) list.entries[static_cast<std::size_t>(++list.count)] = e;
  return list;
}

ActiveConstituent constituent(float amplitude, float startPhase, double hourStep) {
  return ActiveConstituent{amplitude, startPhase, hourStep, hourStep / 10.0, hourStep / 60.0};
}

TEST(TideCurve, HourlySeriesCoversTheWindow) {
  // M2-like and K1-like terms; a start phase of more than one turn is reduced first.
  ActiveConstituentList list = listOf({constituent(3.0f, 8192.0f + 500.0f, 659.55), constituent(1.0f, 100.0f, 342.27)});
  struct Case { int days; int last; };
  for (Case c : {Case{1, 96}, Case{31, 816}}) {
    SCOPED_TRACE(c.days);
    TideCurve curve(table(), list, 2500);
    HourlyHeights H;
    H.fill(99.0f);
    curve.computeHourly(c.days, H);
    EXPECT_EQ(windowEndHour(c.days), c.last);
    for (int h = 0; h <= c.last; ++h) {
      double expected = 2.5 + 3.0 * std::cos((500.0 + h * 659.55) * 2 * std::numbers::pi / 8192) +
                        1.0 * std::cos((100.0 + h * 342.27) * 2 * std::numbers::pi / 8192);
      ASSERT_NEAR(H[static_cast<std::size_t>(h)], expected, 0.004) << h;
    }
    for (std::size_t h = static_cast<std::size_t>(c.last) + 1; h < H.size(); ++h) ASSERT_EQ(H[h], 0.0f) << h;
  }
}

TEST(TideCurve, IncrementalStepsFollowTheDirectSetting) {
  ActiveConstituentList list = listOf({constituent(3.0f, 700.0f, 659.55), constituent(0.2f, 8000.0f, 1319.1)});
  TideCurve curve(table(), list, 0);
  // Tenths: 20 steps from point 300 against direct settings.
  std::vector<float> stepped{curve.directTenth(300)};
  for (int i = 1; i <= 20; ++i) stepped.push_back(curve.nextTenth());
  for (int i = 0; i <= 20; ++i) EXPECT_NEAR(stepped[static_cast<std::size_t>(i)], curve.directTenth(300 + i), 1e-4) << i;
  // Minutes likewise, and the steps continue from wherever the last evaluation stopped.
  float a = curve.directMinute(1800);
  for (int i = 1; i <= 6; ++i) a = curve.nextMinute();
  EXPECT_NEAR(a, curve.directMinute(1806), 1e-4);
  curve.directTenth(301);  // point 301 is minute 1806
  float afterTenth = curve.nextMinute();
  EXPECT_NEAR(afterTenth, curve.directMinute(1807), 1e-4);
}

TEST(TideCurve, NoActiveConstituentGivesTheMeanLevel) {
  TideCurve curve(table(), ActiveConstituentList{}, -1234);
  HourlyHeights H;
  curve.computeHourly(2, H);
  for (int h = 0; h <= windowEndHour(2); ++h) ASSERT_FLOAT_EQ(H[static_cast<std::size_t>(h)], -1.234f);
  EXPECT_FLOAT_EQ(curve.directMinute(77), -1.234f);
  EXPECT_FLOAT_EQ(curve.nextTenth(), -1.234f);
}

}  // namespace
}  // namespace zorval
