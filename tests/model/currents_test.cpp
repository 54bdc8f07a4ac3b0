// Tidal currents: curves of M2 and its overtide M4 worked by hand (a reversing current, one whose
// ebb only slows the flood, one with a double ebb), direction and sign, subordinates by NOAA's
// offsets, the station file's current object, and a hydraulic station.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"
#include "model/currents.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

using K = CurrentEventKind;
constexpr double kDegrees = 180.0 / std::numbers::pi;

// A current of M2 and M4 about a mean flow, phased so that M2's argument V + u - G is 0 at t0.
// M4 is M2 twice over (V, u doubled, f squared) and its lag is twice M2's, so with theta the M2
// argument the velocity is  v = a cos theta + b cos 2 theta + m,  a = f A2, b = f^2 A4. Within the
// day theta = w (t - t0) to well under a second (u moves by thousandths of a degree a day).
//   dv/dtheta = -sin theta (a + 4 b cos theta): extremes at theta = 0 (a maximum), theta = 180 and,
//   when |a / 4b| < 1, at cos theta = -a / 4b (minima, where theta = 180 becomes a maximum).
//   v = 0 where 2b x^2 + a x + (m - b) = 0, x = cos theta; the flood begins at theta = -acos x
//   (v rising), the ebb at +acos x.
struct TwoTermCurrent {
  double t0 = utc(2027, 3, 10, 9, 17);
  double f = 0.0, w = 0.0;  // M2's node factor and speed (degrees an hour) at t0
  double a = 0.0, b = 0.0, m = 0.0;
  CurrentModel model;

  TwoTermCurrent(double amplitudeM2, double amplitudeM4, double meanFlow) {
    const int m2 = findConstituent("M2").value();
    const Astronomy astro = astronomyAt(t0);
    const RuleValues rules = ruleValues(astro);
    const double g = argumentWithCorrection(m2, astro, rules);
    f = nodeCorrection(m2, rules).f;
    w = constituent(m2).speedDegreesPerHour;
    a = f * amplitudeM2;
    b = f * f * amplitudeM4;
    m = meanFlow;
    model.harmonics.terms = {{m2, amplitudeM2, g}, {findConstituent("M4").value(), amplitudeM4, reduceDegrees(2 * g)}};
    model.harmonics.meanLevel = meanFlow;
    model.directions = {37.0, 217.0};
  }
  double timeOf(double thetaDegrees) const { return t0 + thetaDegrees / w * 3600.0; }
  double velocityOf(double thetaDegrees) const {
    const double th = thetaDegrees / kDegrees;
    return a * std::cos(th) + b * std::cos(2 * th) + m;
  }
};

struct Expected {
  double theta;  // degrees of M2's argument from t0
  K kind;
};

// The events of one M2 cycle about t0 against the hand-worked instants and velocities.
void expectCycle(const TwoTermCurrent& c, const std::vector<Expected>& expected) {
  const std::vector<CurrentEvent> events = findCurrentEvents(c.model, c.timeOf(-181), c.timeOf(179));
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    const CurrentEvent& e = events[k];
    EXPECT_EQ(e.kind, expected[k].kind) << currentEventName(e.kind);
    EXPECT_NEAR(e.time, c.timeOf(expected[k].theta), 1.0);
    const bool slack = e.kind == K::slackBeforeFlood || e.kind == K::slackBeforeEbb;
    EXPECT_NEAR(e.velocity, slack ? 0.0 : c.velocityOf(expected[k].theta), 1e-4);
    EXPECT_NEAR(currentVelocity(c.model, e.time), e.velocity, 1e-4);
    // Direction: the flood's for a flood, the ebb's for an ebb, none at a slack.
    if (slack) {
      EXPECT_FALSE(e.direction.has_value());
    } else {
      ASSERT_TRUE(e.direction.has_value());
      EXPECT_EQ(*e.direction, e.velocity > 0 ? 37.0 : 217.0);
    }
  }
}

double slackTheta(const TwoTermCurrent& c) {
  const double x = (-c.a + std::sqrt(c.a * c.a - 8 * c.b * (c.m - c.b))) / (4 * c.b);
  return std::acos(x) * kDegrees;
}

TEST(Currents, ReversingCurrentWorkedByHand) {
  // 2 kn of M2, 0.3 kn of M4, 0.2 kn mean flood: a strong short flood, a weaker long ebb.
  const TwoTermCurrent c(2.0, 0.3, 0.2);
  const double s = slackTheta(c);
  // v(90) = m - b = -0.1 kn: the M4 in phase with M2 sharpens both peaks, so the flood, though
  // stronger, is shorter than the ebb (the slacks within 90 degrees of the maximum flood).
  ASSERT_TRUE(s > 80.0 && s < 90.0) << s;
  expectCycle(c, {{-180, K::maxEbb}, {-s, K::slackBeforeFlood}, {0, K::maxFlood}, {s, K::slackBeforeEbb}});
  // Flood positive: the maximum flood is a + b + m (about 2.5 kn), the ebb -a + b + m (about -1.5).
  EXPECT_GT(c.velocityOf(0), 2.3);
  EXPECT_LT(c.velocityOf(180), -1.3);
  // Velocities at steps are the sum at those instants.
  const std::vector<double> steps = currentVelocitiesAtSteps(c.model, c.timeOf(-90), c.timeOf(90), 1800.0);
  ASSERT_FALSE(steps.empty());
  for (std::size_t k = 0; k < steps.size(); ++k) {
    EXPECT_NEAR(steps[k], currentVelocity(c.model, c.timeOf(-90) + 1800.0 * static_cast<double>(k)), 1e-9);
  }
}

TEST(Currents, AnEbbThatOnlySlowsTheFloodIsAMinimumNotASlack) {
  // A 2.5 kn mean flood over 2 kn of M2: the water never turns. Each cycle has its maximum flood
  // and, where the ebb would be, the flood's least speed: no slack at all.
  const TwoTermCurrent c(2.0, 0.3, 2.5);
  ASSERT_GT(c.velocityOf(180), 0.0);
  expectCycle(c, {{-180, K::minFlood}, {0, K::maxFlood}});
  // The same below zero: a river's ebb that a weak flood only slows.
  const TwoTermCurrent river(1.0, 0.1, -1.5);
  expectCycle(river, {{-180, K::maxEbb}, {0, K::minEbb}});
}

TEST(Currents, DoubleEbbHasTwoMaximaAndAMinimumBetween) {
  // 1 kn of M2 and 0.5 kn of M4: |a / 4b| < 1, so the ebb peaks twice, at cos theta = -a / 4b,
  // and slows between them at theta = 180 without turning.
  const TwoTermCurrent c(1.0, 0.5, 0.0);
  const double p = std::acos(-c.a / (4 * c.b)) * kDegrees;
  ASSERT_LT(c.velocityOf(180), 0.0);
  const double s = slackTheta(c);
  expectCycle(c, {{-180, K::minEbb}, {-p, K::maxEbb}, {-s, K::slackBeforeFlood}, {0, K::maxFlood},
                  {s, K::slackBeforeEbb}, {p, K::maxEbb}});
}

// A subordinate with unequal offsets and ratios: each kind moved by its own minutes, floods
// scaled by the flood ratio, ebbs by the ebb ratio, directions its own.
TEST(Currents, SubordinateByNoaaOffsets) {
  const TwoTermCurrent c(2.0, 0.3, 0.2);
  const double from = c.timeOf(-181), to = c.timeOf(179);
  const std::vector<CurrentEvent> reference = findCurrentEvents(c.model, from - 86400, to + 86400);
  CurrentOffsets o;
  o.reference = "made/ref";
  o.slackBeforeFloodMinutes = 10;
  o.slackBeforeEbbMinutes = -20;
  o.floodMinutes = 35;
  o.ebbMinutes = -5;
  o.floodSpeedRatio = 0.5;
  o.ebbSpeedRatio = 1.5;
  const SetDirections own{120.0, 290.0};
  struct Rule {
    K kind;
    double minutes, ratio, direction;
  };
  const std::vector<Rule> rules = {{K::slackBeforeFlood, 10, 1, 0},
                                   {K::maxFlood, 35, 0.5, 120},
                                   {K::slackBeforeEbb, -20, 1, 0},
                                   {K::maxEbb, -5, 1.5, 290}};
  const std::vector<CurrentEvent> sub = subordinateCurrentEvents(c.model, o, own, from, to);
  ASSERT_EQ(sub.size(), 4u);
  for (const CurrentEvent& e : sub) {
    SCOPED_TRACE(currentEventName(e.kind));
    const Rule* rule = nullptr;
    for (const Rule& r : rules) rule = r.kind == e.kind ? &r : rule;
    ASSERT_NE(rule, nullptr);
    // Its reference event: the one of that kind the offset moved here.
    const CurrentEvent* ref = nullptr;
    for (const CurrentEvent& r : reference) {
      if (r.kind == e.kind && std::fabs(r.time + rule->minutes * 60 - e.time) < 1e-6) ref = &r;
    }
    ASSERT_NE(ref, nullptr);
    EXPECT_NEAR(e.velocity, ref->velocity * rule->ratio, 1e-12);
    if (rule->direction == 0) {
      EXPECT_FALSE(e.direction.has_value());
    } else {
      EXPECT_EQ(e.direction.value_or(-1), rule->direction);
    }
  }
  for (std::size_t k = 1; k < sub.size(); ++k) EXPECT_LT(sub[k - 1].time, sub[k].time);

  // Offsets that cross: the slack before ebb moved 4 hours early comes before the maximum flood.
  CurrentOffsets crossing = o;
  crossing.slackBeforeEbbMinutes = -240;
  const std::vector<CurrentEvent> moved = subordinateCurrentEvents(c.model, crossing, own, from, to + 86400);
  for (std::size_t k = 1; k < moved.size(); ++k) EXPECT_LE(moved[k - 1].time, moved[k].time);
  std::size_t ebbFirst = 0;
  for (std::size_t k = 1; k < moved.size(); ++k) {
    ebbFirst += moved[k - 1].kind == K::slackBeforeEbb && moved[k].kind == K::maxFlood;
  }
  EXPECT_GT(ebbFirst, 0u);

  // A flood ratio of 0 (NOAA gives the flood no speed there): no maximum flood, slacks kept.
  CurrentOffsets noFlood = o;
  noFlood.floodSpeedRatio = 0;
  const std::vector<CurrentEvent> ebbOnly = subordinateCurrentEvents(c.model, noFlood, own, from, to);
  ASSERT_EQ(ebbOnly.size(), 3u);
  for (const CurrentEvent& e : ebbOnly) EXPECT_NE(e.kind, K::maxFlood);
}

TEST(Currents, StationFileCurrentObject) {
  const std::string head = R"({"id":"made/C1","name":"Made Pass","kind":"current","latitude":41.5,)"
                           R"("longitude":-70,"timezone":"America/New_York","type":"reference",)";
  const std::string constants = R"("harmonic_constituents":[{"name":"M2","amplitude":1.5,"phase":10}],"datums":{}})";
  const StationRead ref =
      parseStation(head + R"("current":{"flood_direction":37,"ebb_direction":200,"mean_flow":-0.1},)" + constants, "c1.json");
  ASSERT_TRUE(ref.station.has_value()) << ref.error;
  const CurrentModelRead model = currentModel(*ref.station);
  ASSERT_TRUE(model.model.has_value()) << model.error;
  EXPECT_EQ(model.model->harmonics.meanLevel, -0.1);
  EXPECT_EQ(model.model->directions.flood, 37.0);
  EXPECT_EQ(model.model->directions.ebb, 200.0);  // as given, though not the flood's reverse
  EXPECT_FALSE(model.model->hydraulic);

  // A subordinate: its offsets, and directions filled as the station gives them.
  const StationRead sub = parseStation(
      R"({"name":"Sub","latitude":41,"longitude":-70,"timezone":"UTC","kind":"current","type":"subordinate",)"
      R"("current":{"flood_direction":350,"offsets":{"reference":"noaa/EPT0003@11","slack_before_flood":-3,)"
      R"("slack_before_ebb":4,"flood_time":5,"ebb_time":-6,"flood_speed_ratio":1.2,"ebb_speed_ratio":0}},)"
      R"("harmonic_constituents":[],"datums":{}})",
      "sub.json");
  ASSERT_TRUE(sub.station.has_value()) << sub.error;
  ASSERT_TRUE(sub.station->current && sub.station->current->offsets);
  const CurrentOffsets& o = *sub.station->current->offsets;
  EXPECT_EQ(o.reference, "noaa/EPT0003@11");
  EXPECT_EQ(o.slackBeforeFloodMinutes, -3);
  EXPECT_EQ(o.slackBeforeEbbMinutes, 4);
  EXPECT_EQ(o.floodMinutes, 5);
  EXPECT_EQ(o.ebbMinutes, -6);
  EXPECT_NEAR(o.floodSpeedRatio, 1.2, 1e-12);
  EXPECT_EQ(o.ebbSpeedRatio, 0);
  // No ebb direction: the flood's reversed; neither: none.
  EXPECT_EQ(setDirections(*sub.station->current).ebb, 170.0);
  EXPECT_FALSE(setDirections(CurrentFields{}).flood.has_value());
  EXPECT_FALSE(setDirections(CurrentFields{}).ebb.has_value());
  EXPECT_NE(currentModel(*sub.station).error.find("predicted from noaa/EPT0003@11"), std::string::npos);

  // Refusals and errors, each one line naming the fault.
  const StationFile seattle = fixtureStation("seattle.json");
  EXPECT_EQ(currentModel(seattle).error, "Seattle (noaa/9447130) is a tide station, not a current station");
  struct Case {
    std::string current;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"units":"furlongs"})", R"(c.json: current units "furlongs" are neither "knots" nor "knots^2")"},
      {R"({"flood_direction":400})", R"(c.json: current "flood_direction" is not a direction)"},
      {R"({"mean_flow":"fast"})", R"(c.json: current "mean_flow" is not a number)"},
      {R"({"offsets":{"slack_before_flood":1}})", R"(c.json: no "reference")"},
      {R"({"offsets":{"reference":"x","ebb_speed_ratio":-1}})", "c.json: current offsets has a negative speed ratio"},
      {R"([])", R"(c.json: "current" is not an object)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseStation(head + R"("current":)" + c.current + "," + constants, "c.json").error, c.error);
  }
}

// A hydraulic station (constants in knots squared): the velocity is the signed root of the sum.
// S2 alone, 4 kn^2, lag 0: the sum is 4 cos(30 t) degrees, t in UTC hours, so the flood peaks at
// 0 and 12 h at 2 kn, the ebb at 6 and 18 h at -2 kn, slacks at 3, 9, 15 and 21 h; at 2 h the sum
// is 2 kn^2, the velocity 1.414 kn.
TEST(Currents, HydraulicStationIsTheSignedRootOfTheSum) {
  const StationRead read = parseStation(
      R"({"name":"Made Narrows","latitude":48,"longitude":-123,"timezone":"UTC","kind":"current",)"
      R"("current":{"flood_direction":90,"ebb_direction":270,"mean_flow":0,"units":"knots^2"},)"
      R"("harmonic_constituents":[{"name":"S2","amplitude":4,"phase":0}]})",
      "narrows.json");
  ASSERT_TRUE(read.station.has_value()) << read.error;
  const CurrentModelRead m = currentModel(*read.station);
  ASSERT_TRUE(m.model.has_value()) << m.error;
  EXPECT_TRUE(m.model->hydraulic);
  const double day = utc(2027, 6, 1);
  EXPECT_NEAR(currentVelocity(*m.model, day + 2 * 3600.0), std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(currentVelocity(*m.model, day + 4 * 3600.0), -std::sqrt(2.0), 1e-9);
  const std::vector<double> steps = currentVelocitiesAtSteps(*m.model, day, day + 5 * 3600.0, 3600.0);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_NEAR(steps[2], std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(steps[4], -std::sqrt(2.0), 1e-9);
  const std::vector<CurrentEvent> events = findCurrentEvents(*m.model, day, day + 86400.0);
  const std::vector<std::pair<double, K>> expected = {
      {0, K::maxFlood}, {3, K::slackBeforeEbb}, {6, K::maxEbb}, {9, K::slackBeforeFlood},
      {12, K::maxFlood}, {15, K::slackBeforeEbb}, {18, K::maxEbb}, {21, K::slackBeforeFlood}};
  ASSERT_EQ(events.size(), expected.size());
  for (std::size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(events[k].kind, expected[k].second) << k;
    EXPECT_NEAR(events[k].time, day + expected[k].first * 3600.0, 0.01) << k;
  }
  EXPECT_NEAR(events[0].velocity, 2.0, 1e-9);
  EXPECT_NEAR(events[2].velocity, -2.0, 1e-9);
  EXPECT_EQ(events[2].direction.value_or(-1), 270.0);
}

}  // namespace
}  // namespace zorval::model
