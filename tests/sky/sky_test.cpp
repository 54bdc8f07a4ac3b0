// The sky library's own cases: delta T against the historical record, the days that have no
// sunrise, sunset or moonrise, a place either side of the date line, the sky at an instant,
// and the refused inputs. The comparison of every event over a year with an independent
// computation is accuracy.test.mjs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sky/delta_t.h"
#include "sky/sky.h"
#include "sky/track.h"

namespace zorval::sky {
namespace {

// Seconds from 1970 of a UTC civil time (days from civil, H. Hinnant's algorithm).
double utc(int y, int m, int d, int hour = 0, int minute = 0, double second = 0.0) {
  y -= m <= 2 ? 1 : 0;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const double days = era * 146097.0 + doe - 719468.0;
  return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

std::vector<EventKind> kinds(const std::vector<Event>& events) {
  std::vector<EventKind> out;
  for (const Event& e : events) {
    out.push_back(e.kind);
  }
  return out;
}

const Event* first(const std::vector<Event>& events, EventKind kind) {
  const auto it = std::find_if(events.begin(), events.end(), [kind](const Event& e) { return e.kind == kind; });
  return it == events.end() ? nullptr : &*it;
}

TEST(DeltaT, FollowsTheHistoricalRecord) {
  // Observed and reconstructed values (Morrison and Stephenson 2004; IERS after 1955), as the
  // table of the NASA eclipse pages gives them, seconds.
  struct Case {
    double year;
    double seconds;
    double tolerance;
  };
  const Case cases[] = {
      {1000.0, 1570.0, 10.0}, {1500.0, 200.0, 5.0}, {1700.0, 9.0, 1.0},  {1800.0, 14.0, 1.0},
      {1900.0, -3.0, 1.0},    {1950.0, 29.0, 1.0},  {1980.0, 50.5, 1.0}, {2000.0, 63.8, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(deltaTSeconds(c.year), c.seconds, c.tolerance) << "year " << c.year;
  }
  // The pieces meet: no jump of more than a second at any seam.
  for (const double seam : {500.0, 1600.0, 1700.0, 1800.0, 1860.0, 1900.0, 1920.0, 1941.0, 1961.0,
                            1986.0, 2005.0, 2050.0, 2150.0}) {
    EXPECT_NEAR(deltaTSeconds(seam - 1e-9), deltaTSeconds(seam), 1.0) << "seam " << seam;
  }
}

// Tromso, 69.65 N 18.96 E, in local days of UTC+2 (summer) and UTC+1 (winter).
const Place kTromso{69.65, 18.96, 0.0};

TEST(Day, PolarDayHasNoSunriseOrSunsetAndSaysSo) {
  DaySky day;
  ASSERT_EQ(findDay(kTromso, utc(2026, 6, 20, 22), utc(2026, 6, 21, 22), day), kOk);
  EXPECT_EQ(day.standing[static_cast<int>(Line::horizon)], Standing::aboveAllDay);
  EXPECT_EQ(day.standing[static_cast<int>(Line::civil)], Standing::aboveAllDay);
  EXPECT_EQ(day.standing[static_cast<int>(Line::astronomical)], Standing::aboveAllDay);
  for (const Event& e : day.events) {
    EXPECT_TRUE(e.kind == EventKind::moonrise || e.kind == EventKind::moonset) << eventName(e.kind);
  }
}

TEST(Day, PolarNightHasCivilTwilightButNoSunrise) {
  // At noon the sun stays 3 degrees below the horizon: no sunrise, but a civil dawn and dusk
  // (08:31:15 and 12:53:08 UTC by astronomy-engine), and the other twilights.
  DaySky day;
  ASSERT_EQ(findDay(kTromso, utc(2026, 12, 20, 23), utc(2026, 12, 21, 23), day), kOk);
  EXPECT_EQ(day.standing[static_cast<int>(Line::horizon)], Standing::belowAllDay);
  EXPECT_EQ(day.standing[static_cast<int>(Line::civil)], Standing::crosses);
  EXPECT_EQ(first(day.events, EventKind::sunrise), nullptr);
  EXPECT_EQ(first(day.events, EventKind::sunset), nullptr);
  const Event* dawn = first(day.events, EventKind::civilDawn);
  const Event* dusk = first(day.events, EventKind::civilDusk);
  ASSERT_NE(dawn, nullptr);
  ASSERT_NE(dusk, nullptr);
  EXPECT_NEAR(dawn->utcSeconds, utc(2026, 12, 21, 8, 31, 15.3), 60.0);
  EXPECT_NEAR(dusk->utcSeconds, utc(2026, 12, 21, 12, 53, 7.6), 60.0);
  std::vector<EventKind> sun;
  for (const EventKind k : kinds(day.events)) {
    if (k != EventKind::moonrise && k != EventKind::moonset) {
      sun.push_back(k);
    }
  }
  EXPECT_EQ(sun, (std::vector<EventKind>{EventKind::astronomicalDawn, EventKind::nauticalDawn,
                                         EventKind::civilDawn, EventKind::civilDusk,
                                         EventKind::nauticalDusk, EventKind::astronomicalDusk}));
}

TEST(Day, AMoonThatDoesNotRiseOnADayOnlySets) {
  // Seattle, local days of UTC-8: in January 2026 only the 9th has no moonrise (astronomy-engine
  // agrees); the moon sets at 10:56 local and rises again after midnight.
  const Place seattle{47.61, -122.33, 0.0};
  int withoutRise = 0;
  for (int d = 1; d <= 31; ++d) {
    DaySky day;
    ASSERT_EQ(findDay(seattle, utc(2026, 1, d, 8), utc(2026, 1, d + 1, 8), day), kOk);
    EXPECT_EQ(day.standing[static_cast<int>(Line::moonHorizon)], Standing::crosses) << "day " << d;
    if (first(day.events, EventKind::moonrise) != nullptr) {
      continue;
    }
    ++withoutRise;
    EXPECT_EQ(d, 9);
    const Event* set = first(day.events, EventKind::moonset);
    ASSERT_NE(set, nullptr);
    EXPECT_NEAR(set->utcSeconds, utc(2026, 1, 9, 18, 56, 0.5), 120.0);
  }
  EXPECT_EQ(withoutRise, 1);
}

TEST(Day, EitherSideOfTheDateLineTheLocalDateDecides) {
  // Apia (UTC+13) and Pago Pago (UTC-11) lie 110 km apart and a calendar day apart: 10 March
  // begins at Apia 24 hours before it begins at Pago Pago. The sunrises of each place's own
  // 10 March (astronomy-engine: 06:29:47 and 06:25:32 local).
  struct Case {
    const char* name;
    Place place;
    int offsetHours;
    double riseUtc;
    double setUtc;
  };
  const Case cases[] = {
      {"Apia", {-13.83, -171.76, 0.0}, 13, utc(2026, 3, 9, 17, 29, 47.0), utc(2026, 3, 10, 5, 44, 48.6)},
      {"Pago Pago", {-14.28, -170.70, 0.0}, -11, utc(2026, 3, 10, 17, 25, 32.4), utc(2026, 3, 11, 5, 40, 3.2)},
  };
  for (const Case& c : cases) {
    const double start = utc(2026, 3, 10) - c.offsetHours * 3600.0;
    DaySky day;
    ASSERT_EQ(findDay(c.place, start, start + 86400.0, day), kOk) << c.name;
    const Event* rise = first(day.events, EventKind::sunrise);
    const Event* set = first(day.events, EventKind::sunset);
    ASSERT_NE(rise, nullptr) << c.name;
    ASSERT_NE(set, nullptr) << c.name;
    EXPECT_NEAR(rise->utcSeconds, c.riseUtc, 60.0) << c.name;
    EXPECT_NEAR(set->utcSeconds, c.setUtc, 60.0) << c.name;
    for (const Event& e : day.events) {
      EXPECT_GE(e.utcSeconds, start) << c.name;
      EXPECT_LT(e.utcSeconds, start + 86400.0) << c.name;
    }
  }
}

TEST(Instant, TheLightBetweenTheEventsIsTheOneTheyBound) {
  // Halfway between two consecutive evening events the sky is in the band they bound.
  const Place brest{48.39, -4.49, 0.0};
  std::vector<Event> events;
  ASSERT_EQ(findEvents(brest, utc(2026, 9, 1, 12), utc(2026, 9, 2, 4), Bodies::sun, events), kOk);
  ASSERT_EQ(kinds(events), (std::vector<EventKind>{EventKind::sunset, EventKind::civilDusk,
                                                   EventKind::nauticalDusk, EventKind::astronomicalDusk,
                                                   EventKind::astronomicalDawn}));
  const Light expected[] = {Light::civilTwilight, Light::nauticalTwilight, Light::astronomicalTwilight,
                            Light::night};
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    Instant now;
    ASSERT_EQ(skyAt(brest, 0.5 * (events[i].utcSeconds + events[i + 1].utcSeconds), now), kOk);
    EXPECT_EQ(now.light, expected[i]) << "after " << eventName(events[i].kind);
    EXPECT_FALSE(now.sunUp);
  }
  Instant before;
  ASSERT_EQ(skyAt(brest, events[0].utcSeconds - 60.0, before), kOk);
  EXPECT_TRUE(before.sunUp);
  EXPECT_EQ(before.light, Light::day);
  // A minute before sunset the upper limb is up, yet the centre is below the geometric
  // horizon: sunset comes when it is 34' + 16' below.
  EXPECT_NEAR(before.sunAltitudeDegrees, -0.6, 0.5);
}

TEST(Instant, MoonPhaseAndIlluminatedFraction) {
  // Phases and fractions by astronomy-engine: full moon 2026-03-03 11:38:32 (a total eclipse),
  // new moon 2026-02-17 12:01:47 (an annular eclipse), first quarter 2026-02-24 12:28:09;
  // 2026-05-05 12:00: 87.39 % lit, 221.48 degrees.
  struct Case {
    double when;
    double fraction;
    double degrees;
    MoonPhase phase;
  };
  const Case cases[] = {
      {utc(2026, 3, 3, 11, 38, 32.0), 1.0, 180.0, MoonPhase::fullMoon},
      {utc(2026, 2, 17, 12, 1, 47.3), 0.0, 0.0, MoonPhase::newMoon},
      {utc(2026, 2, 24, 12, 28, 8.8), 0.5, 90.0, MoonPhase::firstQuarter},
      {utc(2026, 5, 5, 12), 0.8739, 221.48, MoonPhase::waningGibbous},
  };
  const Place greenwich{51.48, 0.0, 0.0};
  for (const Case& c : cases) {
    Instant now;
    ASSERT_EQ(skyAt(greenwich, c.when, now), kOk);
    // The fraction to 0.3 %, and the phase angle to 0.02 degrees (two minutes of the moon's
    // motion); 0 and 360 are the same angle.
    EXPECT_NEAR(now.moonIlluminated, c.fraction, 0.003) << phaseName(c.phase);
    EXPECT_NEAR(std::remainder(now.moonPhaseDegrees - c.degrees, 360.0), 0.0, 0.02) << phaseName(c.phase);
    EXPECT_EQ(now.phase, c.phase) << phaseName(c.phase);
  }
}

TEST(Phases, ThePublishedInstantsInOrderAndTheRangesEnds) {
  // The US Naval Observatory's phases of the moon (UT, to the minute): within a minute. Two
  // eclipses among them (the new moon of 2024-04-08, the full moon of 2025-03-14).
  struct Case {
    double when;
    PrincipalPhase phase;
  };
  const Case published[] = {
      {utc(2000, 1, 6, 18, 14), PrincipalPhase::newMoon},
      {utc(2000, 1, 21, 4, 40), PrincipalPhase::fullMoon},
      {utc(2024, 1, 11, 11, 57), PrincipalPhase::newMoon},
      {utc(2024, 3, 25, 7, 0), PrincipalPhase::fullMoon},
      {utc(2024, 4, 8, 18, 21), PrincipalPhase::newMoon},
      {utc(2025, 3, 14, 6, 55), PrincipalPhase::fullMoon},
  };
  for (const Case& c : published) {
    std::vector<PhaseEvent> found;
    ASSERT_EQ(findMoonPhases(c.when - 3 * 86400.0, c.when + 3 * 86400.0, found), kOk);
    ASSERT_EQ(found.size(), 1u) << principalPhaseName(c.phase);
    EXPECT_EQ(found[0].phase, c.phase);
    EXPECT_NEAR(found[0].utcSeconds, c.when, 60.0) << principalPhaseName(c.phase);
  }
  // A year: the four in turn, a quarter of a lunation apart (6.4 to 8.3 days: the moon's
  // uneven motion), 49 or 50 of them.
  std::vector<PhaseEvent> year;
  ASSERT_EQ(findMoonPhases(utc(2027, 1, 1), utc(2028, 1, 1), year), kOk);
  ASSERT_GE(year.size(), 49u);
  for (std::size_t k = 1; k < year.size(); ++k) {
    EXPECT_EQ(static_cast<int>(year[k].phase), (static_cast<int>(year[k - 1].phase) + 1) % 4);
    const double days = (year[k].utcSeconds - year[k - 1].utcSeconds) / 86400.0;
    EXPECT_TRUE(days > 6.3 && days < 8.4) << days;
  }
  // The same instant from any start before it (a table of starts), held by a range from its
  // first instant and not by one ending there.
  const double full = year[2].utcSeconds;
  for (const double before : {0.25, 1.0, 3600.0, 86400.0, 3 * 86400.0, 40 * 86400.0, 400 * 86400.0}) {
    std::vector<PhaseEvent> found;
    ASSERT_EQ(findMoonPhases(full - before, full + 86400.0, found), kOk);
    ASSERT_FALSE(found.empty()) << before;
    EXPECT_EQ(found.back().utcSeconds, full) << "from " << before << " s before";
  }
  std::vector<PhaseEvent> from, to;
  ASSERT_EQ(findMoonPhases(full, full + 86400.0, from), kOk);
  ASSERT_EQ(findMoonPhases(full - 86400.0, full, to), kOk);
  EXPECT_TRUE(!from.empty() && from[0].utcSeconds == full);
  EXPECT_TRUE(to.empty());
  // Refused as findEvents refuses, and nothing returned.
  std::vector<PhaseEvent> none{{0.0, PrincipalPhase::fullMoon}};
  EXPECT_EQ(findMoonPhases(utc(999, 1, 1), utc(999, 2, 1), none), kBadTime);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(findMoonPhases(utc(2026, 2, 1), utc(2026, 1, 1), none), kSpanTooLong);
}

TEST(Inputs, RefusedWithTheirStatusAndEmptyResults) {
  struct Case {
    const char* what;
    Place place;
    double from;
    double to;
    int status;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {"latitude beyond the pole", {90.5, 0.0, 0.0}, utc(2026, 1, 1), utc(2026, 1, 2), kBadPlace},
      {"longitude not a number", {0.0, nan, 0.0}, utc(2026, 1, 1), utc(2026, 1, 2), kBadPlace},
      {"height in orbit", {0.0, 0.0, 4e5}, utc(2026, 1, 1), utc(2026, 1, 2), kBadPlace},
      {"before the year 1000", {0.0, 0.0, 0.0}, utc(999, 12, 1), utc(999, 12, 2), kBadTime},
      {"after the year 3999", {0.0, 0.0, 0.0}, utc(4000, 2, 1), utc(4000, 2, 2), kBadTime},
      {"ends before it starts", {0.0, 0.0, 0.0}, utc(2026, 1, 2), utc(2026, 1, 1), kSpanTooLong},
      {"longer than 4000 days", {0.0, 0.0, 0.0}, utc(2000, 1, 1), utc(2011, 1, 1), kSpanTooLong},
  };
  for (const Case& c : cases) {
    std::vector<Event> events{{0.0, EventKind::sunrise}};
    EXPECT_EQ(findEvents(c.place, c.from, c.to, Bodies::both, events), c.status) << c.what;
    EXPECT_TRUE(events.empty()) << c.what;
    EXPECT_FALSE(statusText(c.status).empty());
  }
  Instant now;
  now.sunUp = true;
  EXPECT_EQ(skyAt({0.0, 0.0, 0.0}, utc(999, 1, 1), now), kBadTime);
  EXPECT_FALSE(now.sunUp);
}

TEST(Years, TheFirstAndLastDaysOfTheRangeHaveTheirSunrises) {
  // At the ends of the years served (delta T 1574 s and 4 hours) each day still has one
  // sunrise and one sunset on the equator, half a day apart.
  const Place quito{-0.18, -78.47, 0.0};
  for (const double day : {utc(1000, 1, 1), utc(3999, 12, 30)}) {
    std::vector<Event> events;
    ASSERT_EQ(findEvents(quito, day, day + 86400.0, Bodies::sun, events), kOk);
    const Event* rise = first(events, EventKind::sunrise);
    const Event* set = first(events, EventKind::sunset);
    ASSERT_NE(rise, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_NEAR(std::fabs(set->utcSeconds - rise->utcSeconds), 12.1 * 3600.0, 0.3 * 3600.0);
  }
}

}  // namespace
}  // namespace zorval::sky

namespace zorval::sky {
namespace {

// The principal phases as the library first searched them: the ecliptic pole of date computed
// exactly (precession and nutation) at every instant, and bisection to half a second.
std::vector<PhaseEvent> exactPolePhases(double from, double to) {
  const Track track(from, to, Bodies::both);
  const auto elongation = [&](double t) {
    double fraction = 0.0, degrees = 0.0;
    moonPhaseAt(track, t, fraction, degrees);
    return degrees;
  };
  std::vector<PhaseEvent> out;
  double a = std::floor(from / 86400.0) * 86400.0;
  int qa = static_cast<int>(std::floor(elongation(a) / 90.0)) & 3;
  for (; a < to; a += 86400.0) {
    const int qb = static_cast<int>(std::floor(elongation(a + 86400.0) / 90.0)) & 3;
    if (qb != qa) {
      double lo = a, hi = a + 86400.0;
      while (hi - lo > 0.5) {
        const double mid = 0.5 * (lo + hi);
        (std::remainder(elongation(mid) - 90.0 * qb, 360.0) < 0.0 ? lo : hi) = mid;
      }
      const double at = 0.5 * (lo + hi);
      if (at >= from && at < to) out.push_back({at, static_cast<PrincipalPhase>(qb)});
    }
    qa = qb;
  }
  return out;
}

// The phases on the track with the pole interpolated and regula falsi: the same instants to a
// second over ten years as the exact pole's bisection; and the one-track call gives what the two
// calls give.
TEST(MoonPhases, InterpolatedPoleGivesTheExactPolesInstants2026To2035) {
  double largest = 0.0;
  std::size_t count = 0;
  for (int year = 2026; year <= 2035; ++year) {
    const double from = utc(year, 1, 1), to = utc(year + 1, 1, 1);
    std::vector<PhaseEvent> found;
    ASSERT_EQ(findMoonPhases(from, to, found), kOk);
    const std::vector<PhaseEvent> exact = exactPolePhases(from, to);
    ASSERT_EQ(found.size(), exact.size()) << year;
    for (std::size_t k = 0; k < found.size(); ++k) {
      EXPECT_EQ(found[k].phase, exact[k].phase);
      EXPECT_NEAR(found[k].utcSeconds, exact[k].utcSeconds, 1.0) << year << " " << k;
      largest = std::max(largest, std::fabs(found[k].utcSeconds - exact[k].utcSeconds));
    }
    count += found.size();
  }
  std::printf("%zu phases 2026-2035, largest difference from the exact pole's bisection %.3f s\n", count, largest);

  const Place seattle{47.61, -122.33, 0.0};
  const double from = utc(2027, 3, 5, 7, 13), to = utc(2027, 9, 1);
  std::vector<Event> events, alone;
  std::vector<PhaseEvent> phases, phasesAlone;
  ASSERT_EQ(findEventsAndPhases(seattle, from, to, Bodies::moon, events, phases), kOk);
  ASSERT_EQ(findEvents(seattle, from, to, Bodies::moon, alone), kOk);
  ASSERT_EQ(findMoonPhases(from, to, phasesAlone), kOk);
  ASSERT_EQ(events.size(), alone.size());
  for (std::size_t k = 0; k < events.size(); ++k) {
    EXPECT_EQ(events[k].utcSeconds, alone[k].utcSeconds);
    EXPECT_EQ(events[k].kind, alone[k].kind);
  }
  ASSERT_EQ(phases.size(), phasesAlone.size());
  for (std::size_t k = 0; k < phases.size(); ++k) EXPECT_EQ(phases[k].utcSeconds, phasesAlone[k].utcSeconds);
}

}  // namespace
}  // namespace zorval::sky
