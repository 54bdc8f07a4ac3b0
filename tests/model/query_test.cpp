// The tide queries: datums, units, the water at an instant, crossings and stable identifiers.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/query.h"
#include "tests/model/fixtures.h"

namespace zorval::model {
namespace {

TideStation seattle() { return {fixtureStation("seattle.json"), std::nullopt, std::nullopt}; }

TidePrediction predicted(const TideStation& s, double from, double to, const std::string& datum = "",
                         Units units = Units::stationDefault) {
  TideRequest r;
  r.from = from;
  r.to = to;
  r.datum = datum;
  r.units = units;
  TideQueryError error;
  std::optional<TidePrediction> p = predictTides(s, r, error);
  EXPECT_TRUE(p.has_value()) << error.message;
  return p.value_or(TidePrediction{});
}

// Every height on another datum differs by the two datums' difference; the times do not move.
TEST(Query, DatumChangeIsTheDatumsDifference) {
  const TideStation s = seattle();
  const double from = utc(2027, 3, 1), to = utc(2027, 3, 15);
  const TidePrediction mllw = predicted(s, from, to);
  const TidePrediction msl = predicted(s, from, to, "MSL");
  const TidePrediction mhhw = predicted(s, from, to, "MHHW", Units::metres);
  EXPECT_EQ(mllw.frame.datum, "MLLW");
  EXPECT_TRUE(mllw.frame.feet);  // NOAA publishes in feet
  EXPECT_FALSE(mhhw.frame.feet);
  const double mslMinusMllw = (*datumHeight(s.station, "MSL") - *datumHeight(s.station, "MLLW")) / kMetresPerFoot;
  const double mhhwMinusMllw = *datumHeight(s.station, "MHHW") - *datumHeight(s.station, "MLLW");
  EXPECT_NEAR(mllw.frame.datumBelowMsl, mslMinusMllw, 1e-9);
  EXPECT_NEAR(msl.frame.datumBelowMsl, 0.0, 1e-12);
  ASSERT_EQ(mllw.extremes.size(), msl.extremes.size());
  ASSERT_EQ(mllw.extremes.size(), mhhw.extremes.size());
  for (std::size_t k = 0; k < mllw.extremes.size(); ++k) {
    EXPECT_EQ(mllw.extremes[k].time, msl.extremes[k].time);
    EXPECT_NEAR(mllw.extremes[k].height - msl.extremes[k].height, mslMinusMllw, 1e-9);
    EXPECT_NEAR(mllw.extremes[k].height * kMetresPerFoot - mhhw.extremes[k].height, mhhwMinusMllw, 1e-9);
    EXPECT_EQ(mllw.extremes[k].uid, mhhw.extremes[k].uid);
  }
  // A datum the station does not give is refused with the ones it does.
  TideRequest r;
  r.from = from;
  r.to = to;
  r.datum = "CD";
  TideQueryError error;
  EXPECT_FALSE(predictTides(s, r, error).has_value());
  EXPECT_EQ(error.message.rfind("no datum CD at Seattle; it gives ", 0), 0u) << error.message;
  EXPECT_NE(error.message.find("MLLW"), std::string::npos);
  // TICON stations are in metres.
  EXPECT_FALSE(predicted({fixtureStation("ticon.json"), std::nullopt, std::nullopt}, from, to).frame.feet);
}

// A station that names its chart datum but gives no datum heights (Fort Wadsworth names STND and
// gives none): heights about mean sea level by default, the same curve as Seattle's about MSL; a
// datum asked for is refused.
TEST(Query, ChartDatumWithoutHeightsMeansMeanSeaLevel) {
  TideStation bare = seattle();
  bare.station.datums.clear();
  bare.station.chartDatum = "STND";
  const double from = utc(2027, 3, 1), to = utc(2027, 3, 3);
  const TidePrediction about = predicted(bare, from, to);
  const TidePrediction msl = predicted(seattle(), from, to, "MSL");
  EXPECT_EQ(about.frame.datum, "MSL");
  EXPECT_EQ(about.frame.datumBelowMsl, 0.0);
  ASSERT_EQ(about.extremes.size(), msl.extremes.size());
  for (std::size_t k = 0; k < msl.extremes.size(); ++k) {
    EXPECT_EQ(about.extremes[k].time, msl.extremes[k].time);
    // Seattle's own MSL row is 4.443 m above its station datum, the mean level of its constants.
    EXPECT_NEAR(about.extremes[k].height, msl.extremes[k].height, 0.01) << k;
  }
  TideRequest r;
  r.from = from;
  r.to = to;
  r.datum = "MLLW";
  TideQueryError error;
  EXPECT_FALSE(predictTides(bare, r, error).has_value());
  EXPECT_EQ(error.message, "no datum MLLW at Seattle; it gives none");
}

// At a rising and a falling moment: the sign of the rate, and the highs and lows on either side.
TEST(Query, WaterAtAnInstant) {
  const TideStation s = seattle();
  const TidePrediction day = predicted(s, utc(2027, 2, 9, 8), utc(2027, 2, 10, 8));
  ASSERT_GE(day.extremes.size(), 3u);
  for (std::size_t k = 0; k + 1 < day.extremes.size(); ++k) {
    const TideEvent& a = day.extremes[k];
    const TideEvent& b = day.extremes[k + 1];
    const double middle = (a.time + b.time) / 2.0;
    TideQueryError error;
    std::optional<TideNow> now = tideAt(s, middle, "", Units::stationDefault, error);
    ASSERT_TRUE(now.has_value()) << error.message;
    const bool rising = a.kind == TideEventKind::low;
    EXPECT_EQ(now->ratePerHour > 0.0, rising) << k;
    EXPECT_GT(std::fabs(now->ratePerHour), 0.1);  // feet an hour, mid-way between a high and a low
    EXPECT_GT(now->height, std::min(a.height, b.height));
    EXPECT_LT(now->height, std::max(a.height, b.height));
    const std::optional<TideEvent>& previous = rising ? now->previousLow : now->previousHigh;
    const std::optional<TideEvent>& next = rising ? now->nextHigh : now->nextLow;
    ASSERT_TRUE(previous && next);
    EXPECT_EQ(previous->time, a.time);
    EXPECT_EQ(next->time, b.time);
    EXPECT_EQ(previous->uid, a.uid);
  }
}

// The identifiers of a month's events are the same in a year's prediction and in the month's.
TEST(Query, IdentifiersDoNotDependOnTheRange) {
  const TideStation s = seattle();
  const TidePrediction year = predicted(s, utc(2027, 1, 1), utc(2028, 1, 1));
  const TidePrediction july = predicted(s, utc(2027, 7, 1), utc(2027, 8, 1));
  const TidePrediction lateJuly = predicted(s, utc(2027, 7, 15, 13, 7), utc(2027, 8, 1));
  std::map<std::string, double> byUid;
  std::set<std::string> unique;
  for (const TideEvent& e : year.extremes) {
    byUid[e.uid] = e.time;
    unique.insert(e.uid);
  }
  EXPECT_EQ(unique.size(), year.extremes.size());  // no two events share one
  ASSERT_GT(july.extremes.size(), 100u);
  for (const TidePrediction* part : {&july, &lateJuly}) {
    for (const TideEvent& e : part->extremes) {
      ASSERT_EQ(byUid.count(e.uid), 1u) << e.uid;
      EXPECT_EQ(byUid[e.uid], e.time);
    }
  }
  EXPECT_EQ(july.extremes.front().uid.rfind("noaa-9447130-", 0), 0u) << july.extremes.front().uid;
}

// Without identifiers (an answer that shows none) the same events come, with no identifier.
TEST(Query, IdentifiersOnlyWhenAsked) {
  const TideStation s = seattle();
  TideRequest r;
  r.from = utc(2027, 7, 1);
  r.to = utc(2027, 7, 8);
  r.level = 5.0;
  TideQueryError error;
  const std::optional<TidePrediction> with = predictTides(s, r, error);
  r.uids = false;
  const std::optional<TidePrediction> without = predictTides(s, r, error);
  ASSERT_TRUE(with && without) << error.message;
  ASSERT_EQ(with->extremes.size(), without->extremes.size());
  ASSERT_EQ(with->crossings.size(), without->crossings.size());
  ASSERT_FALSE(with->crossings.empty());
  for (const auto* list : {&with->extremes, &with->crossings}) {
    const auto& other = list == &with->extremes ? without->extremes : without->crossings;
    for (std::size_t k = 0; k < list->size(); ++k) {
      EXPECT_EQ((*list)[k].time, other[k].time);
      EXPECT_EQ((*list)[k].height, other[k].height);
      EXPECT_FALSE((*list)[k].uid.empty());
      EXPECT_TRUE(other[k].uid.empty());
    }
  }
  // The scheme: station, kind, UTC date, the ordinal of that kind within the day.
  EXPECT_EQ(with->extremes.front().uid, eventUid("noaa/9447130", with->extremes.front().kind, with->extremes.front().time, 1));
  EXPECT_EQ(eventUid("noaa/9447130", TideEventKind::high, utc(2027, 1, 1, 23, 59), 2), "noaa-9447130-high-20270101-2");
  EXPECT_EQ(eventUid("ticon/a/b", TideEventKind::falling, utc(1000, 3, 9), 12), "ticon-a-b-falling-10000309-12");
  EXPECT_EQ(eventUid("x", TideEventKind::rising, utc(3999, 12, 31, 12), 1), "x-rising-39991231-1");
  EXPECT_EQ(eventUid("x", TideEventKind::low, utc(1969, 12, 31, 23, 59, 59), 3), "x-low-19691231-3");  // before 1970
}

// Crossings lie on the level asked for; subordinate stations refuse levels and steps.
TEST(Query, CrossingsStepsAndSubordinates) {
  const TideStation s = seattle();
  TideRequest r;
  r.from = utc(2027, 5, 1);
  r.to = utc(2027, 5, 3);
  r.level = 5.0;  // feet above MLLW
  r.stepMinutes = 6.0;
  TideQueryError error;
  std::optional<TidePrediction> p = predictTides(s, r, error);
  ASSERT_TRUE(p.has_value()) << error.message;
  ASSERT_GE(p->crossings.size(), 4u);
  EXPECT_EQ(p->steps.size(), 2u * 240u);
  for (const TideEvent& c : p->crossings) {
    TideQueryError e2;
    EXPECT_NEAR(tideAt(s, c.time, "", Units::stationDefault, e2)->height, 5.0, 1e-5);
  }
  TideStation ludlow{fixtureStation("subordinate-ratio.json"), fixtureStation("seattle.json"), std::nullopt};
  EXPECT_FALSE(predictTides(ludlow, r, error).has_value());
  EXPECT_NE(error.message.find("subordinate"), std::string::npos);
  TideRequest plain = r;
  plain.level.reset();
  plain.stepMinutes.reset();
  std::optional<TidePrediction> sub = predictTides(ludlow, plain, error);
  ASSERT_TRUE(sub.has_value()) << error.message;
  EXPECT_GE(sub->extremes.size(), 7u);
  ludlow.reference.reset();
  EXPECT_FALSE(predictTides(ludlow, plain, error).has_value());
}

}  // namespace
}  // namespace zorval::model
