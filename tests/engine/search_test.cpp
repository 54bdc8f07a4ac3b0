// The search for high and low waters, the subordinate corrections and the conversion to the
// event list, on curves whose extremes are known.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/prediction.h"

namespace zorval {
namespace {

constexpr int kS2 = 42;  // 30 degrees an hour, node factor 1, argument 0 at every epoch
constexpr int kS8 = 98;  // 120 degrees an hour, node factor 1

// Records the progress calls and every candidate the order check saw.
struct Recorder : SearchProgress {
  std::vector<int> hours;
  struct Offer { RawEvent event; bool stored; };
  std::vector<Offer> offers;
  void hourScanned(int eventsAccepted) override { hours.push_back(eventsAccepted); }
  void extremeOffered(const RawEvent& candidate, bool stored) override { offers.push_back({candidate, stored}); }
};

// Constants with one S2 term of the amplitude (thousandths of a foot) whose high water
// falls at highMinute after 0 h of every day (S2 repeats each 12 hours).
HarmonicConstants s2WithHighAt(int highMinute, std::int16_t amplitude = 3000, std::int16_t meanLevel = 0) {
  HarmonicConstants c;
  c.meanLevel = meanLevel;
  c.amplitude[kS2] = amplitude;
  // Phase lag g (tenths of a degree) puts the crest at g / 10 / 30 hours: 5 tenths a minute.
  c.epoch[kS2] = static_cast<std::int16_t>(((highMinute * 5) % 3600 + 3600) % 3600);
  return c;
}

Prediction run(const HarmonicConstants& c, std::int16_t days, const StationCorrections& corrections = {},
               SearchProgress* progress = nullptr, bool metres = false) {
  static EngineTables tables = makeEngineTables();
  NoProgress none;
  PredictionSpan span{1, 15, 1995, days, metres ? HeightUnit::metres : HeightUnit::feet};
  return predict(tables, span, monthLengthsForStartYear(1995), c, corrections, progress ? *progress : none);
}

const RawEvent& rawEvent(const Prediction& p, int j) { return p.raw.events[static_cast<std::size_t>(j)]; }
const TideEvent& event(const Prediction& p, int j) { return p.events.events[static_cast<std::size_t>(j)]; }

TEST(Search, FirstEventFromEachWayTheCurveStarts) {
  struct Case {
    const char* what;
    int highMinute;      // crest of the S2 curve
    ExtremeKind first;   // the first event found
    int firstMinute;
  };
  const std::vector<Case> cases = {
      {"high at 1:24, still rising at 1:06 above hour 2 (climb carried over)", 84, ExtremeKind::high, 84},
      {"low at 1:24 (descent carried over)", 84 + 360, ExtremeKind::low, 84},
      {"high at 1:50, found by the seek-high test", 110, ExtremeKind::high, 110},
      {"low at 2:20, found by the seek-low test", 140 + 360, ExtremeKind::low, 140},
      {"high at 0:40, before the scan: the low at 6:40 comes first", 40, ExtremeKind::low, 400},
      {"high at 4:00", 240, ExtremeKind::high, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prediction p = run(s2WithHighAt(c.highMinute), 1);
    ASSERT_GT(p.raw.count, 10);
    EXPECT_EQ(p.raw.end, SearchEnd::windowScanned);
    EXPECT_EQ(rawEvent(p, 1).kind, c.first);
    EXPECT_NEAR(rawEvent(p, 1).rawTime, c.firstMinute, 1.0);
    // Then every six hours, alternating, to the end of the 96-hour window.
    for (int j = 2; j <= p.raw.count; ++j) {
      EXPECT_NE(rawEvent(p, j).kind, rawEvent(p, j - 1).kind) << j;
      EXPECT_NEAR(rawEvent(p, j).rawTime - rawEvent(p, j - 1).rawTime, 360.0, 1.0) << j;
      EXPECT_NEAR(std::fabs(rawEvent(p, j).rawHeight), 3.0, 0.005) << j;
    }
    EXPECT_GT(rawEvent(p, p.raw.count).rawTime, 96 * 60 - 420);
    EXPECT_LT(rawEvent(p, p.raw.count).rawTime, 96 * 60);
  }
}

TEST(Search, CrestMidwayBetweenTwoHours) {
  // Hours 7 and 8 hold equal heights about the low of 7:30, so after each extreme found from
  // hour 7 the other test starts again from hour 6; the order check rejects the old extreme
  // and the refinement walks on to the next one. Every extreme is still found, in order; the
  // walk goes on past the 96-hour window until a day after its end (120 h), where the search
  // gives up: 16 extremes inside the window and 4 after it.
  Prediction p = run(s2WithHighAt(90), 1);
  EXPECT_EQ(p.raw.end, SearchEnd::curveLevel);
  ASSERT_EQ(p.raw.count, 20);
  for (int j = 1; j <= p.raw.count; ++j) {
    EXPECT_EQ(rawEvent(p, j).kind, j % 2 == 1 ? ExtremeKind::high : ExtremeKind::low) << j;
    EXPECT_FLOAT_EQ(rawEvent(p, j).rawTime, 90.0f + 360.0f * static_cast<float>(j - 1)) << j;
  }
}

TEST(Search, RefinementStepsOnPastTheWindowUntilItStoresItsExtreme) {
  // S2 of 3 ft with its lows at 10:50 + 12 h k; corrections +240 min for highs, -200 for
  // lows. The last low of the 96-hour window, at 94:50 (minute 5690, corrected 5490), comes
  // before the corrected time of the high before it (88:50 + 4 h = 5570) and is rejected.
  // The descent then offers, one 6-minute point t at a time, the first minute 6 t - 9 of each
  // window of the rising curve; the first whose corrected time 6 t - 209 is after 5570 is
  // t = 964, raw 5775 (past the window's end, 5760), corrected 5575 = 92:55, at the height
  // -3 cos(85 min x 0.5 deg/min) = -2.21 ft. The scan then ends after hour 95.
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 240;
  corrections.lowWaterTimeDifference = -200;
  Prediction p = run(s2WithHighAt(290), 1, corrections);
  EXPECT_EQ(p.raw.end, SearchEnd::windowScanned);
  ASSERT_GE(p.raw.count, 2);
  const RawEvent& high = rawEvent(p, p.raw.count - 1);
  const RawEvent& low = rawEvent(p, p.raw.count);
  EXPECT_EQ(high.kind, ExtremeKind::high);
  EXPECT_FLOAT_EQ(high.rawTime, 5330.0f);
  EXPECT_FLOAT_EQ(high.time, 5570.0f);
  EXPECT_EQ(low.kind, ExtremeKind::low);
  EXPECT_FLOAT_EQ(low.rawTime, 5775.0f);
  EXPECT_FLOAT_EQ(low.time, 5575.0f);
  EXPECT_NEAR(low.height, -3.0 * std::cos(42.5 * 3.14159265358979 / 180.0), 0.002);
  const TideEvent& last = event(p, p.events.eventCount);
  EXPECT_EQ(last.hour, 20);
  EXPECT_EQ(last.minute, 55);
  EXPECT_FLOAT_EQ(last.height, -2.2f);
}

TEST(Search, CatalogueStationWithReorderingCorrectionsKeepsItsLastEvents) {
  // A reference station of the catalogue, 3 days from 15 June 1995 with the high waters
  // moved by +240 minutes and the low waters by -200: the rules give 46 events, of which
  // the last three are 19:55 +0.5, 21:49 +0.1 and 1:55 +0.5 (the last two found by
  // refinements that step on past the end of the window).
  std::ifstream in(std::string(ZORVAL_SOURCE_DIR) + "/tests/engine/fixtures/REFSTA/NOKBRUNS.xhc", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<HarmonicConstants> c = parseHarmonicConstants(text.str());
  ASSERT_TRUE(c);
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 240;
  corrections.lowWaterTimeDifference = -200;
  static EngineTables tables = makeEngineTables();
  NoProgress none;
  Prediction p = predict(tables, PredictionSpan{6, 15, 1995, 3, HeightUnit::feet}, monthLengthsForStartYear(1995), *c,
                         corrections, none);
  EXPECT_EQ(p.raw.end, SearchEnd::windowScanned);
  ASSERT_EQ(p.events.eventCount, 46);
  struct Expected { std::int16_t hour, minute; float height; };
  const std::vector<Expected> tail = {{19, 55, 0.5f}, {21, 49, 0.1f}, {1, 55, 0.5f}};
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const TideEvent& e = event(p, 44 + static_cast<int>(i));
    EXPECT_EQ(e.hour, tail[i].hour) << i;
    EXPECT_EQ(e.minute, tail[i].minute) << i;
    EXPECT_FLOAT_EQ(e.height, tail[i].height) << i;
  }
}

TEST(Search, MinuteSearchTiesKeepTheEarlierMinute) {
  // S4 turns one degree a minute; a phase lag of 663.5 degrees puts its crests half-way
  // between two minutes (663 and 664, then every 360 minutes), whose heights are then equal.
  HarmonicConstants c;
  c.amplitude[75] = 2000;
  c.epoch[75] = 6635;
  Prediction p = run(c, 1);
  int crests = 0;
  for (int j = 1; j <= p.raw.count; ++j) {
    const RawEvent& e = rawEvent(p, j);
    // Highs on the earlier minute of each pair, lows (half-way between crests) likewise.
    double expected = e.kind == ExtremeKind::high ? 663.0 : 843.0;
    double cycles = std::round((e.rawTime - expected) / 360.0);
    EXPECT_FLOAT_EQ(e.rawTime, static_cast<float>(expected + 360.0 * cycles)) << j;
    if (e.kind == ExtremeKind::high) ++crests;
  }
  EXPECT_GE(crests, 14);
}

TEST(Search, OutOfOrderCandidatesAreRejectedUntilOneIsLater) {
  // High at 11:03 becomes 15:03; the low at 17:03 would become 13:43, before it.
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 240;
  corrections.lowWaterTimeDifference = -200;
  Recorder recorder;
  Prediction p = run(s2WithHighAt(663), 1, corrections, &recorder);
  HarmonicConstants c = s2WithHighAt(663);

  // The stored high of 11:03 and what the order check saw after it.
  std::size_t high = 0;
  while (high < recorder.offers.size() && recorder.offers[high].event.rawTime != 663.0f) ++high;
  ASSERT_LT(high, recorder.offers.size());
  ASSERT_TRUE(recorder.offers[high].stored);
  EXPECT_FLOAT_EQ(recorder.offers[high].event.time, 903.0f);

  // The low at 17:03 is rejected; each further candidate lies one 6-minute point later, all
  // are lows, and the first whose corrected time is after 15:03 is stored.
  std::vector<Recorder::Offer> lows(recorder.offers.begin() + static_cast<long>(high) + 1, recorder.offers.end());
  ASSERT_GE(lows.size(), 3u);
  EXPECT_NEAR(lows[0].event.rawTime, 1023.0f, 1.0f);
  EXPECT_FALSE(lows[0].stored);
  std::size_t stored = 1;
  while (stored < lows.size() && !lows[stored].stored) ++stored;
  ASSERT_LT(stored, lows.size());
  for (std::size_t i = 0; i <= stored; ++i) {
    EXPECT_EQ(lows[i].event.kind, ExtremeKind::low) << i;
    if (i >= 2) {
      EXPECT_FLOAT_EQ(lows[i].event.rawTime - lows[i - 1].event.rawTime, 6.0f) << i;
    }
    if (i < stored) {
      EXPECT_LE(lows[i].event.time, 903.0f) << i;
    }
  }
  const RawEvent& low = lows[stored].event;
  EXPECT_GT(low.time, 903.0f);
  EXPECT_LE(low.time, 909.0f);  // a few minutes after the high
  EXPECT_FLOAT_EQ(low.time, low.rawTime - 200.0f);
  // Its height is the curve's at its own raw time, above the true low of -3 ft.
  EngineTables tables = makeEngineTables();
  computeEpoch(1, 15, 1995, monthLengthsForStartYear(1995), tables.constituents);
  TideCurve curve(tables.cosine, buildActiveList(c, tables.constituents), c.meanLevel);
  EXPECT_FLOAT_EQ(low.rawHeight, curve.directMinute(static_cast<std::int32_t>(low.rawTime)));
  EXPECT_GT(low.height, -2.9f);

  // In the stored list: the high, then that low; times strictly increasing throughout.
  for (int j = 2; j <= p.raw.count; ++j) EXPECT_GT(rawEvent(p, j).time, rawEvent(p, j - 1).time) << j;
  bool seen = false;
  for (int j = 1; j < p.raw.count; ++j) {
    if (rawEvent(p, j).rawTime == 663.0f) {
      EXPECT_FLOAT_EQ(rawEvent(p, j + 1).rawTime, low.rawTime);
      seen = true;
    }
  }
  EXPECT_TRUE(seen);
}

TEST(Search, MissingTimeAndHeightCorrections) {
  StationCorrections corrections;
  corrections.highWaterTimeDifference = 30;
  corrections.lowWaterTimeDifference = kNotAvailable;
  corrections.highWaterOffset = kNotAvailable;
  corrections.lowWaterRatio = 50;
  for (bool metres : {false, true}) {
    SCOPED_TRACE(metres ? "metres" : "feet");
    Prediction p = run(s2WithHighAt(110), 1, corrections, nullptr, metres);
    ASSERT_GT(p.events.eventCount, 10);
    for (int j = 1; j <= p.raw.count; ++j) {
      const RawEvent& r = rawEvent(p, j);
      const TideEvent& e = event(p, j);
      int rawMinute = static_cast<int>(std::lround(r.rawTime));
      if (r.kind == ExtremeKind::low) {
        EXPECT_EQ(e.minute, kTimeMissing);
        EXPECT_EQ(e.hour, (rawMinute % 1440) / 60);  // the reference station's hour
        EXPECT_NEAR(e.height, (metres ? -1.5 * 0.3048 : -1.5), 0.051);
      } else {
        EXPECT_EQ((e.hour * 60 + e.minute) % 1440, (rawMinute + 30) % 1440);
        EXPECT_EQ(e.height, kNotAvailable);  // neither converted nor rounded
      }
    }
  }
}

TEST(Search, CurveWithoutTurningPointsEndsWithNoEvents) {
  HarmonicConstants flat;  // every amplitude 0: every height is the mean level
  flat.meanLevel = 1500;
  HarmonicConstants constantTerm;  // only a term without speed: also level
  constantTerm.amplitude[103] = 800;
  for (const HarmonicConstants& c : {flat, constantTerm}) {
    Recorder recorder;
    Prediction p = run(c, 31, {}, &recorder);
    EXPECT_EQ(p.raw.count, 0);
    EXPECT_EQ(p.events.eventCount, 0);
    EXPECT_EQ(p.raw.end, SearchEnd::curveLevel);
  }
  // Read from a file of zeros, the same.
  std::string text = "1500,0\r\n";
  for (int k = 0; k < 110; ++k) text += "0,0\r\n";
  std::optional<HarmonicConstants> zeros = parseHarmonicConstants(text);
  ASSERT_TRUE(zeros);
  EXPECT_EQ(run(*zeros, 7).events.eventCount, 0);
}

TEST(Search, StopsWhenTheListIsFull) {
  // An eighth-diurnal curve turns 16 times a day: more than 300 extremes in 34 days.
  HarmonicConstants c;
  c.amplitude[kS8] = 1000;
  Prediction p = run(c, 31);
  EXPECT_EQ(p.raw.count, kMaxEvents);
  EXPECT_EQ(p.events.eventCount, kMaxEvents);
  EXPECT_EQ(p.raw.end, SearchEnd::listFull);
  for (int j = 2; j <= p.raw.count; ++j) {
    EXPECT_NEAR(rawEvent(p, j).time - rawEvent(p, j - 1).time, 90.0, 1.0) << j;
  }
}

TEST(Search, ProgressIsReportedForEachHourScanned) {
  Recorder recorder;
  Prediction p = run(s2WithHighAt(110), 1, {}, &recorder);
  // Hours 1 to 95 are each passed once (hour 1 here after its seek test).
  EXPECT_EQ(recorder.hours.size(), 95u);
  for (std::size_t i = 1; i < recorder.hours.size(); ++i) EXPECT_GE(recorder.hours[i], recorder.hours[i - 1]);
  EXPECT_EQ(recorder.hours.back(), p.raw.count);
}

TEST(Corrections, Examples) {
  struct Case {
    const char* what;
    ExtremeKind kind;
    StationCorrections c;
    float rawTime, rawHeight;
    float time;
    bool timeMissing;
    float height;
  };
  auto corr = [](std::int16_t ht, std::int16_t lt, std::int16_t hr, std::int16_t lr, std::int16_t ho, std::int16_t lo) {
    StationCorrections c;
    c.highWaterTimeDifference = ht;
    c.lowWaterTimeDifference = lt;
    c.highWaterRatio = hr;
    c.lowWaterRatio = lr;
    c.highWaterOffset = ho;
    c.lowWaterOffset = lo;
    return c;
  };
  const std::vector<Case> cases = {
      {"no correction", ExtremeKind::high, corr(0, 0, 100, 100, 0, 0), 700.0f, 6.25f, 700.0f, false, 6.25f},
      {"ratio 85, offset 3", ExtremeKind::high, corr(0, 0, 85, 100, 3, 0), 0.0f, 10.0f, 0.0f, false, 8.8f},
      {"low-water values for a low", ExtremeKind::low, corr(99, -80, 50, 85, 20, 3), 1570.0f, 10.0f, 1490.0f, false, 8.8f},
      {"time not available", ExtremeKind::low, corr(0, 1111, 100, 100, 0, 0), 333.0f, 1.0f, 333.0f, true, 1.0f},
      {"height not available whatever the ratio", ExtremeKind::high, corr(5, 0, 1111, 100, 1111, 0), 10.0f, 4.0f, 15.0f, false, 1111.0f},
      {"ratio 1111 is a ratio", ExtremeKind::high, corr(0, 0, 1111, 100, 0, 0), 0.0f, 1.0f, 0.0f, false, 11.11f},
      {"negative offset", ExtremeKind::low, corr(0, 0, 100, 100, 0, -12), 0.0f, 0.5f, 0.0f, false, -0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CorrectedExtreme out = correctExtreme(c.kind, c.rawTime, c.rawHeight, c.c);
    EXPECT_FLOAT_EQ(out.time, c.time);
    EXPECT_EQ(out.timeMissing, c.timeMissing);
    EXPECT_FLOAT_EQ(out.height, c.height);
    EXPECT_EQ(out.heightMissing, isNotAvailable(c.height));
  }
}

TEST(Conversion, RoundingTimesAndMarkers) {
  struct Case {
    const char* what;
    float time;
    float height;
    bool timeMissing, heightMissing, metres;
    std::int16_t hour, minute;
    float stored;
  };
  const std::vector<Case> cases = {
      {"02:10 moved by -80 minutes", 130.0f - 80.0f, 1.0f, false, false, false, 0, 50, 1.0f},
      {"23:30 moved by +45 minutes is 00:15 of the next day", 1410.0f + 45.0f, 1.0f, false, false, false, 0, 15, 1.0f},
      {"a half goes to the even tenth", 60.0f, 0.25f, false, false, false, 1, 0, 0.2f},
      {"three quarters", 60.0f, 0.75f, false, false, false, 1, 0, 0.8f},
      {"0.35 is held just below the half", 60.0f, 0.35f, false, false, false, 1, 0, 0.3f},
      {"negative half", 60.0f, -0.25f, false, false, false, 1, 0, -0.2f},
      {"5.0 ft in metres", 60.0f, 5.0f, false, false, true, 1, 0, 1.5f},
      {"height not available, metres", 60.0f, 1111.0f, false, true, true, 1, 0, 1111.0f},
      {"time before the epoch becomes 1", -30.0f, 2.0f, false, false, false, 0, 1, 2.0f},
      {"time not available keeps the hour", 1000.0f, 2.0f, true, false, false, 16, 77, 2.0f},
      {"half a minute goes to the even minute", 120.5f, 2.0f, false, false, false, 2, 0, 2.0f},
      {"and 121.5 to 122", 121.5f, 2.0f, false, false, false, 2, 2, 2.0f},
      {"third day", 2 * 1440.0f + 23 * 60 + 59, 2.0f, false, false, false, 23, 59, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawEventList raw;
    raw.count = 1;
    raw.events[1].time = c.time;
    raw.events[1].height = c.height;
    raw.events[1].timeMissing = c.timeMissing;
    raw.events[1].heightMissing = c.heightMissing;
    EventList list = convertEvents(raw, c.metres ? HeightUnit::metres : HeightUnit::feet);
    EXPECT_EQ(list.eventCount, 1);
    EXPECT_EQ(list.events[1].hour, c.hour);
    EXPECT_EQ(list.events[1].minute, c.minute);
    EXPECT_FLOAT_EQ(list.events[1].height, c.stored);
  }
}

TEST(ProgressBar, Length) {
  struct Case { int events, days, length; };
  const std::vector<Case> cases = {{0, 1, 0}, {4, 1, 5}, {15, 1, 18}, {16, 1, 19}, {300, 1, 19},
                                   {34, 31, 5}, {135, 31, 19}, {127, 31, 18}};
  for (const Case& c : cases) EXPECT_EQ(progressBarLength(c.events, c.days), c.length) << c.events << " " << c.days;
}

}  // namespace
}  // namespace zorval
