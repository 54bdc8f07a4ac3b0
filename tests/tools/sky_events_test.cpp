// zorval-tides' sun and moon: the spans --daylight keeps and the sky at/now tells, on the sky
// library's events (whose own accuracy tests/sky checks against an independent computation).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "forecast/request.h"
#include "forecast/sky_events.h"

namespace zorval::tides {
namespace {

constexpr long long kDay = 86400;
// 2026-03-10 00:00 UTC.
constexpr long long kMarch10 = 1773100800;
const sky::Place kSeattle{47.61, -122.33, 0.0};
const sky::Place kTromso{69.65, 18.96, 0.0};

TEST(TidesSky, DaylightRunsFromEachDawnToItsDusk) {
  // Each light over three days from 04:00 local time: every span runs from the shown minute of
  // a dawn to that of the next dusk, and a wider light holds the narrower one.
  const long long from = (kMarch10 + 12 * 3600) / 60;
  const long long to = from + 3 * 1440;
  const std::vector<sky::Event> events = skyEvents(kSeattle, from * 60, to * 60, true, false);
  struct Case {
    Daylight light;
    sky::EventKind dawn, dusk;
  };
  const Case cases[] = {{Daylight::sun, sky::EventKind::sunrise, sky::EventKind::sunset},
                        {Daylight::civil, sky::EventKind::civilDawn, sky::EventKind::civilDusk},
                        {Daylight::nautical, sky::EventKind::nauticalDawn, sky::EventKind::nauticalDusk}};
  std::vector<SkySpan> narrower;
  for (const Case& c : cases) {
    std::vector<SkySpan> expected;
    long long open = -1;
    for (const sky::Event& e : events) {
      if (e.kind == c.dawn) open = shownMinute(e.utcSeconds);
      if (e.kind == c.dusk && open >= 0) expected.push_back({open, shownMinute(e.utcSeconds)});
    }
    const std::vector<SkySpan> spans = daylightSpans(kSeattle, from, to, c.light);
    ASSERT_EQ(spans.size(), 3u);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(spans[i].fromUtcMinutes, expected[i].fromUtcMinutes);
      EXPECT_EQ(spans[i].toUtcMinutes, expected[i].toUtcMinutes);
      if (!narrower.empty()) {
        EXPECT_LT(spans[i].fromUtcMinutes, narrower[i].fromUtcMinutes);
        EXPECT_GT(spans[i].toUtcMinutes, narrower[i].toUtcMinutes);
      }
    }
    narrower = spans;
  }
  // Sunrise of 10 March at 14:31:55 UTC by astronomy-engine, shown as 14:32; the span holds its
  // first and last minutes, not the minutes either side.
  const std::vector<SkySpan> sun = daylightSpans(kSeattle, from, to, Daylight::sun);
  EXPECT_EQ(sun[0].fromUtcMinutes, (kMarch10 + 14 * 3600 + 32 * 60) / 60);
  EXPECT_TRUE(inSpans(sun, sun[0].fromUtcMinutes));
  EXPECT_FALSE(inSpans(sun, sun[0].fromUtcMinutes - 1));
  EXPECT_TRUE(inSpans(sun, sun[0].toUtcMinutes));
  EXPECT_FALSE(inSpans(sun, sun[0].toUtcMinutes + 1));
  EXPECT_FALSE(inSpans({}, from));
  EXPECT_EQ(shownMinute(29.9), 0);
  EXPECT_EQ(shownMinute(30.0), 1);
  EXPECT_EQ(shownMinute(-30.1), -1);
}

TEST(TidesSky, PolarDayIsOneSpanAndPolarNightNone) {
  const long long june = 1781913600;      // 2026-06-20 00:00 UTC
  const long long december = 1797724800;  // 2026-12-20 00:00 UTC
  const std::vector<SkySpan> day = daylightSpans(kTromso, june / 60, (june + 2 * kDay) / 60, Daylight::sun);
  ASSERT_EQ(day.size(), 1u);
  EXPECT_EQ(day[0].fromUtcMinutes, june / 60);
  EXPECT_EQ(day[0].toUtcMinutes, (june + 2 * kDay) / 60 - 1);
  EXPECT_TRUE(daylightSpans(kTromso, december / 60, (december + 2 * kDay) / 60, Daylight::sun).empty());
  // The noon twilight of the polar night is civil light.
  EXPECT_EQ(daylightSpans(kTromso, december / 60, (december + 2 * kDay) / 60, Daylight::civil).size(), 2u);
}

TEST(TidesSky, NowTellsTheLightAndTheNextSunriseOrSunset) {
  // Times of astronomy-engine: Seattle's sunset of 10 March 02:07:50 UTC on the 11th; the
  // midnight sun at Tromso sets first on 25 July 22:36:25, the polar night ends on 15 January
  // 2027 10:34:41.
  struct Case {
    const char* what;
    sky::Place place;
    long long at;
    sky::Light light;
    sky::EventKind next;
    long long nextAt;
  };
  const Case cases[] = {
      {"Seattle at noon", kSeattle, kMarch10 + 20 * 3600, sky::Light::day, sky::EventKind::sunset,
       kMarch10 + kDay + 2 * 3600 + 7 * 60 + 50},
      {"Tromso midsummer", kTromso, 1782043200, sky::Light::day, sky::EventKind::sunset, 1785018985},
      {"Tromso midwinter midnight", kTromso, 1797724800 + kDay, sky::Light::night, sky::EventKind::sunrise,
       1800009281},
  };
  for (const Case& c : cases) {
    const SkyNow now = skyNow(c.place, c.at);
    EXPECT_EQ(now.instant.light, c.light) << c.what;
    ASSERT_TRUE(now.next.has_value()) << c.what;
    EXPECT_EQ(now.next->kind, c.next) << c.what;
    EXPECT_NEAR(now.next->utcSeconds, static_cast<double>(c.nextAt), 60.0) << c.what;
  }
  // At the pole the next sunrise after midwinter is three months away (2027-03-18 17:53:44 by
  // astronomy-engine): the search reaches past the longest polar night.
  const SkyNow pole = skyNow({90.0, 0.0, 0.0}, 1797724800);
  ASSERT_TRUE(pole.next.has_value());
  EXPECT_EQ(pole.next->kind, sky::EventKind::sunrise);
  EXPECT_NEAR(pole.next->utcSeconds, 1805328000.0 + 17 * 3600 + 53 * 60 + 44, 300.0);
}

TEST(TidesSky, MarksAreTheEventsAskedFor) {
  const long long from = (kMarch10 + 12 * 3600) / 60;
  const long long to = from + 1440;
  const auto kindsOf = [&](const SkyOptions& options) {
    std::vector<EventType> out;
    long long last = from;
    for (const SkyMark& m : skyMarks(kSeattle, from, to, options)) {
      out.push_back(m.kind);
      EXPECT_GE(m.utcMinutes, last);
      EXPECT_LT(m.utcMinutes, to);
      last = m.utcMinutes;
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  using K = EventType;
  const auto sorted = [](std::vector<K> kinds) {
    std::sort(kinds.begin(), kinds.end());
    return kinds;
  };
  EXPECT_EQ(kindsOf({true, false, std::nullopt}), sorted({K::sunrise, K::sunset}));
  EXPECT_EQ(kindsOf({true, false, Daylight::sun}), sorted({K::sunrise, K::sunset}));
  EXPECT_EQ(kindsOf({true, false, Daylight::civil}), sorted({K::civilDawn, K::sunrise, K::sunset, K::civilDusk}));
  EXPECT_EQ(kindsOf({false, true, Daylight::civil}), sorted({K::moonrise, K::moonset}));
  EXPECT_TRUE(kindsOf({false, false, Daylight::nautical}).empty());
}

TEST(TidesSky, WordsAndRefusals) {
  EXPECT_EQ(daylightOf("", "--daylight"), Daylight::sun);
  EXPECT_EQ(daylightOf("civil", "--daylight"), Daylight::civil);
  EXPECT_EQ(daylightOf("nautical", "--daylight"), Daylight::nautical);
  EXPECT_THROW(daylightOf("astronomical", "--daylight"), Failure);
  EXPECT_EQ(skyEventType(sky::EventKind::civilDawn), "civil-dawn");
  EXPECT_EQ(skyEventSummary(sky::EventKind::moonrise), "Moonrise");
  EXPECT_THROW(skyEvents({91.0, 0.0, 0.0}, kMarch10, kMarch10 + kDay, true, true), Failure);
}

}  // namespace
}  // namespace zorval::tides
