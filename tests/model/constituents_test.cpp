// The constituent table against published speeds and node-factor formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "model/astronomy.h"
#include "model/constituents.h"

namespace zorval::model {
namespace {

int index(std::string_view name) {
  std::optional<int> k = findConstituent(name);
  EXPECT_TRUE(k.has_value()) << name;
  return k.value_or(0);
}

// Every constituent name of @neaps/tide-database 0.10.20260924 (161 spellings).
TEST(Constituents, EveryDatabaseNameIsKnown) {
  const char* names =
      "2KMSN2 2M2NK9 2MK3 2MK5 2MK6 2ML2S2 2ML6 2MLNS6 2MLS4 2MN6 2MN8 2MNO7 2MO5 2MP5 2MS2K2 "
      "2MS6 2MS8 2MSK8 2MSL8 2MSN8 2MSO7 2N2 2NM6 2NMK7 2NMLS6 2NS2 2PO1 2Q1 2SK5 2SM2 2SM6 "
      "2SNMK2 3KM5 3L2 3M2S10 3MK7 3MK8 3ML8 3MLS6 3MN8 3MNK9 3MNS10 3MP5 3MS4 3MS8 3MSK9 3MSL10 "
      "3N2 4M2S12 4MK9 4MLS8 4MN10 4MNS12 4MS10 4MSK11 4MSL12 5MS12 ALP1 BET1 CHI1 EP2 J1 K1 K2 "
      "KJ2 KP1 L2 LAM2 LAMBDA2 M(KS)2 M1 M10 M2 M2KS2 M3 M4 M6 M8 MA2 MB2 MF MK3 MK4 MKL2S2 MKS2 "
      "ML4 MLN2S2 MM MN4 MNK5 MNO5 MNS2 MO3 MP1 MS4 MSF MSK5 MSK6 MSKO7 MSL6 MSN2 MSN6 MSQM MTM "
      "MU2 Mf Mm N2 N4 NO1 NO3 NU2 O1 OO1 OO2 OP2 OQ2_KV P1 Q1 R2 R3 RHO RHO1 RP1 S1 S1_KV S2 S3 "
      "S4 S6 SA SA_KV SGM SIGMA1 SK3 SK4 SKM2 SL4 SN4 SO1 SO3 SSA Ssa T2 T3 THETA1 TK1 alpha2 "
      "eps2 eta2 gamma2 lambda2 mu2 nu2 phi1 pi1 psi1 rho1 sigma1 tau1 theta1";
  int count = 0;
  std::string name;
  for (const char* c = names;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!name.empty()) {
        EXPECT_TRUE(findConstituent(name).has_value()) << name;
        ++count;
      }
      name.clear();
      if (*c == '\0') break;
    } else {
      name += *c;
    }
  }
  EXPECT_EQ(count, 161);
  EXPECT_FALSE(findConstituent("M2X").has_value());
  EXPECT_FALSE(findConstituent("").has_value());
  // Spellings of one constituent meet in one row.
  EXPECT_EQ(index("LAM2"), index("lambda2"));
  EXPECT_EQ(index("RHO"), index("RHO1"));
  EXPECT_EQ(index("SGM"), index("sigma1"));
  EXPECT_EQ(index("EP2"), index("eps2"));
  EXPECT_EQ(index("MSF"), index("MSf"));
  EXPECT_NE(index("SA_KV"), index("Sa"));
}

// Speeds from the Doodson numbers against the published lists: the IHO TWCWG list (2017) and
// NOAA's speeds of its shallow-water compounds (Anchorage's 120-constituent set), both given to
// 7 decimals; a few IHO entries give 6.
TEST(Constituents, SpeedsAgreeWithThePublishedLists) {
  struct Case {
    const char* name;
    double speed;  // degrees per hour, as published
  };
  const std::vector<Case> cases = {
      // IHO list
      {"Sa", 0.0410686}, {"Ssa", 0.0821373}, {"Mm", 0.5443747}, {"MSf", 1.0158958}, {"Mf", 1.0980330},
      {"Mtm", 1.6424078}, {"MSqm", 2.1139287}, {"2Q1", 12.8542862}, {"sigma1", 12.9271398},
      {"Q1", 13.3986609}, {"rho1", 13.4715145}, {"O1", 13.9430356}, {"tau1", 14.0251729},
      {"M1", 14.4966939}, {"chi1", 14.5695476}, {"pi1", 14.9178647}, {"P1", 14.9589314},
      {"S1", 15.0000000}, {"K1", 15.0410686}, {"psi1", 15.0821353}, {"phi1", 15.1232059},
      {"theta1", 15.5125897}, {"J1", 15.5854433}, {"SO1", 16.0569644}, {"OO1", 16.1391017},
      {"OQ2", 27.3416965}, {"eps2", 27.4238338}, {"MNS2", 27.4238338}, {"2N2", 27.8953548},
      {"mu2", 27.9682085}, {"N2", 28.4397295}, {"nu2", 28.5125832}, {"OP2", 28.9019670},
      {"gamma2", 28.9112506}, {"MA2", 28.943036}, {"alpha2", 28.9430376}, {"M2", 28.9841042},
      {"MB2", 29.025173}, {"MKS2", 29.0662415}, {"lambda2", 29.4556253}, {"L2", 29.5284789},
      {"T2", 29.9589333}, {"S2", 30.0000000}, {"R2", 30.0410667}, {"K2", 30.0821373},
      {"MSN2", 30.5443747}, {"eta2", 30.6265120}, {"2SM2", 31.0158958}, {"SKM2", 31.0980330},
      {"M3", 43.4761564}, {"MO3", 42.9271398}, {"2MK3", 42.9271398}, {"NO3", 42.3827651},
      {"SO3", 43.9430356}, {"MK3", 44.0251729}, {"S3", 45.0000000}, {"SK3", 45.0410686},
      {"N4", 56.8794591}, {"3MS4", 56.9523127}, {"MN4", 57.4238338}, {"2MLS4", 57.4966874},
      {"M4", 57.9682085}, {"SN4", 58.4397295}, {"ML4", 58.5125832}, {"MS4", 58.9841042},
      {"MK4", 59.0662415}, {"SL4", 59.5284790}, {"S4", 60.0000000}, {"SK4", 60.0821373},
      {"MNO5", 71.3668694}, {"2MO5", 71.911244}, {"3MP5", 71.9933814}, {"MNK5", 72.4649024},
      {"2MP5", 72.927140}, {"2MK5", 73.009277}, {"MSK5", 74.0251729}, {"3KM5", 74.1073102},
      {"2SK5", 75.0410686}, {"2NM6", 85.8635633}, {"2MN6", 86.4079380}, {"M6", 86.9523127},
      {"MSN6", 87.4238338}, {"2ML6", 87.496687}, {"2MS6", 87.9682085}, {"2MK6", 88.0503458},
      {"MSL6", 88.512583}, {"2SM6", 88.9841042}, {"MSK6", 89.0662415}, {"S6", 90.000000},
      {"2MNO7", 100.3509736}, {"2NMK7", 100.9046320}, {"2MSO7", 101.9112441}, {"3MK7", 101.9933814},
      {"MSKO7", 103.0092771}, {"3MN8", 115.3920423}, {"M8", 115.9364170}, {"2MSN8", 116.4079380},
      {"3ML8", 116.4807917}, {"3MS8", 116.9523127}, {"3MK8", 117.0344500}, {"2MSL8", 117.4966874},
      {"2MS8", 117.9682085}, {"2MSK8", 118.0503458}, {"2M2NK9", 129.8887362}, {"3MNK9", 130.4331109},
      {"4MK9", 130.9774856}, {"3MSK9", 131.9933814}, {"4MN10", 144.3761465}, {"M10", 144.9205212},
      {"3MNS10", 145.3920423}, {"4MS10", 145.9364170}, {"3M2S10", 146.9523127}, {"4MSK11", 160.9774856},
      {"5MS12", 174.9205212}, {"4M2S12", 175.9364170},
      // NOAA (names the IHO list spells otherwise or does not hold)
      {"2PO1", 15.9748271}, {"MP1", 14.0251729}, {"TK1", 14.9178647}, {"RP1", 15.0821353},
      {"KP1", 15.1232059}, {"KJ2", 30.6265120}, {"2NS2", 26.8794590}, {"MLN2S2", 26.9523126},
      {"2ML2S2", 27.4966873}, {"2MS2K2", 27.8039339}, {"MKL2S2", 28.5947204}, {"M2KS2", 29.1483788},
      {"2SNMK2", 29.3734880}, {"2KMSN2", 30.7086493}, {"2NMLS6", 85.3920422}, {"2MLNS6", 85.9364169},
      {"3MLS6", 86.4807916}, {"2MN8", 114.8476675}, {"4MLS8", 115.4648958}, {"3MSL10", 146.4807916},
      {"4MNS12", 174.3761464}, {"4MSL12", 175.4648958},
      // TICON-4 and Foreman
      {"3L2", 29.5331208}, {"3N2", 29.0662415}, {"T3", 44.9589314}, {"ALP1", 12.3827651},
      {"BET1", 14.4145567}, {"M(KS)2", 29.0251709}, {"SA_KV", 0.0410667}, {"S1_KV", 15.0000020},
      {"OQ2_KV", 27.3509801},
  };
  double worst = 0.0;
  for (const Case& c : cases) {
    const double speed = constituent(index(c.name)).speedDegreesPerHour;
    // One unit of the 7th decimal, or of the 6th where the list gives 6.
    const double tolerance = std::fabs(c.speed * 1e6 - std::round(c.speed * 1e6)) < 1e-6 ? 1.2e-6 : 1.2e-7;
    EXPECT_NEAR(speed, c.speed, tolerance) << c.name;
    worst = std::max(worst, std::fabs(speed - c.speed));
  }
  std::printf("largest speed difference from the published lists: %.2e degrees per hour\n", worst);
}

// Schureman's node factors and u against the IHO Annex A series, an independent published
// reduction of the tide-generating potential to terms in N (and p), over a whole nodal cycle.
// Where both reduce the same terms they agree to the series' 3-4 digits (0.012 in f, 0.6
// degrees in u; O1 1 %). Schureman's J1 and Mf factors leave out satellites the IHO series keep: they
// differ by up to 0.095 (J1) and 0.09 (Mf), the spread between the two schemes that
// openwatersio/neaps#296 measures (7.2 % and 5.5 %); Mm's series carries perigee terms formula 73 leaves out.
TEST(Constituents, NodeFactorsAgreeWithTheIhoSeries) {
  constexpr double kFTolerance = 0.012;   // dimensionless (O1 differs by up to 0.0106)
  constexpr double kUTolerance = 0.6;     // degrees
  const int m2 = index("M2"), o1 = index("O1"), k1 = index("K1"), j1 = index("J1"), k2 = index("K2"),
            mf = index("Mf"), mm = index("Mm"), m3 = index("M3");
  double worstF = 0.0, worstU = 0.0;
  for (int step = 0; step < 100; ++step) {
    const double t = 1136073600.0 + step * 0.1861 * 365.25 * 86400.0;  // 2006 onwards, 18.6 years
    const Astronomy a = astronomyAt(t);
    const RuleValues r = ruleValues(a);
    const double N = a.N * std::numbers::pi / 180.0, p = a.p * std::numbers::pi / 180.0;
    struct Case {
      int k;
      double f, u;
    };
    const double fM2 = 1.0007 - 0.0373 * std::cos(N) + 0.0002 * std::cos(2 * N);
    const std::vector<Case> cases = {
        {m2, fM2, -2.14 * std::sin(N)},
        {o1, 1.0176 + 0.1871 * std::cos(N) - 0.0147 * std::cos(2 * N),
         10.80 * std::sin(N) - 1.34 * std::sin(2 * N) + 0.19 * std::sin(3 * N)},
        {k1, 1.0060 + 0.1150 * std::cos(N) - 0.0088 * std::cos(2 * N) + 0.0006 * std::cos(3 * N),
         -8.86 * std::sin(N) + 0.68 * std::sin(2 * N) - 0.07 * std::sin(3 * N)},
        {j1, 1.1029 + 0.1676 * std::cos(N) - 0.0170 * std::cos(2 * N) + 0.0016 * std::cos(3 * N),
         -12.94 * std::sin(N) + 1.34 * std::sin(2 * N) - 0.19 * std::sin(3 * N)},
        {k2, 1.0246 + 0.2863 * std::cos(N) + 0.0083 * std::cos(2 * N) - 0.0015 * std::cos(3 * N),
         -17.74 * std::sin(N) + 0.68 * std::sin(2 * N) - 0.04 * std::sin(3 * N)},
        {mf, 1.084 + 0.415 * std::cos(N) + 0.039 * std::cos(2 * N),
         -23.7 * std::sin(N) + 2.7 * std::sin(2 * N) - 0.4 * std::sin(3 * N)},
        {m3, std::pow(std::sqrt(fM2), 3), -3.21 * std::sin(N)},
        {mm, 1.0 - 0.1311 * std::cos(N) + 0.0538 * std::cos(2 * p) + 0.0205 * std::cos(2 * p - N), 0.0},
    };
    for (const Case& c : cases) {
      const NodeCorrection n = nodeCorrection(c.k, r);
      const double fTolerance = (c.k == mm || c.k == j1 || c.k == mf) ? 0.095 : kFTolerance;
      EXPECT_NEAR(n.f, c.f, fTolerance) << constituent(c.k).name << " at N " << a.N;
      EXPECT_NEAR(wrapDegrees(n.u - c.u), 0.0, kUTolerance) << constituent(c.k).name << " at N " << a.N;
      if (c.k != mm && c.k != j1 && c.k != mf) worstF = std::max(worstF, std::fabs(n.f - c.f));
      worstU = std::max(worstU, std::fabs(wrapDegrees(n.u - c.u)));
    }
  }
  std::printf("largest difference from the IHO series: f %.4f, u %.3f degrees\n", worstF, worstU);
}

// Compounds: f is the product of the components' factors whatever their signs (IHO Annex B),
// u and V the signed sums. 2SNMK2 = 2 S2 + N2 - M2 - K2 has f = f(M2)^2 f(K2), not f(K2).
TEST(Constituents, CompoundsMultiplyFactorsAndAddArguments) {
  const Astronomy a = astronomyAt(1798761600.0);  // 2027-01-01
  const RuleValues r = ruleValues(a);
  auto f = [&](const char* n) { return nodeCorrection(index(n), r).f; };
  auto vu = [&](const char* n) { return equilibriumArgument(index(n), a) + nodeCorrection(index(n), r).u; };
  EXPECT_NEAR(f("2SNMK2"), f("M2") * f("M2") * f("K2"), 1e-12);
  EXPECT_NEAR(f("MSN2"), f("M2") * f("M2"), 1e-12);
  EXPECT_NEAR(f("M4"), f("M2") * f("M2"), 1e-12);
  EXPECT_NEAR(f("MK3"), f("M2") * f("K1"), 1e-12);
  EXPECT_NEAR(wrapDegrees(vu("2SNMK2") - (2 * vu("S2") + vu("N2") - vu("M2") - vu("K2"))), 0.0, 1e-9);
  EXPECT_NEAR(wrapDegrees(vu("2MK3") - (2 * vu("M2") - vu("K1"))), 0.0, 1e-9);
  EXPECT_NEAR(wrapDegrees(vu("MS4") - (vu("M2") + vu("S2"))), 0.0, 1e-9);
  EXPECT_NEAR(f("S4"), 1.0, 1e-12);
}

// Phase constants: the arguments of the principal constituents are Schureman's Table 2
// expressions, typed here by hand (T is 180 at 0 h UTC).
TEST(Constituents, ArgumentsFollowSchuremansTable2) {
  const double jan1900 = (2415020.5 - kUnixEpochJulianDay) * 86400.0;
  const Astronomy a = astronomyAt(jan1900);
  struct Case {
    const char* name;
    double v;  // degrees: Schureman's V at this instant
  };
  const double T = 180.0, s = a.s, h = a.h, p = a.p;
  const std::vector<Case> cases = {
      {"M2", 2 * T - 2 * s + 2 * h},          {"S2", 2 * T},
      {"N2", 2 * T - 3 * s + 2 * h + p},      {"K2", 2 * T + 2 * h},
      {"K1", T + h - 90},                     {"O1", T - 2 * s + h + 90},
      {"P1", T - h + 90},                     {"Q1", T - 3 * s + h + p + 90},
      {"J1", T + s + h - p - 90},             {"L2", 2 * T - s + 2 * h - p + 180},
      {"lambda2", 2 * T - s + p + 180},       {"M3", 3 * T - 3 * s + 3 * h},
      {"Mf", 2 * s},                          {"Mm", s - p},
      {"OO1", T + 2 * s + h - 90},            {"2MK3", 3 * T - 4 * s + 3 * h + 90},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(wrapDegrees(equilibriumArgument(index(c.name), a) - c.v), 0.0, 1e-6) << c.name;
  }
}

}  // namespace
}  // namespace zorval::model
