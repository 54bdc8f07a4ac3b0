// The constituent table and the node-factor formulas.
//
// References
// [S]  P. Schureman, Manual of Harmonic Analysis and Prediction of Tides, US Coast and Geodetic
//      Survey Special Publication 98, revised edition (1958): Table 2 (arguments and node
//      factors of the constituents), formulas 73-78 (lunar factors), 149 (M3), 197-215 (M1, L2),
//      224-235 (K1, K2).
// [I]  IHO Tide, Water Level and Current Working Group, Standard List of Tidal Constituents
//      (8 May 2017): speeds, extended Doodson numbers, Annex A (gamma2, alpha2, eta2 formulas),
//      Annex B (compounds: speeds and u by signed sums, f by products).
// [T]  TICON-4 manual (Hart-Davis et al. 2025) as quoted in neaps pull request 253: T3 381555,
//      3L2 265555, 3N2 257555 (MKS2's number: built as MKS2), R3 the same as SK3.
// [F]  M. G. G. Foreman, Manual for Tidal Heights Analysis and Prediction (IOS 77-10, 1977):
//      Sa (h - p1), S1 (T + p1), OQ2 (2T - 5s + 2h + 3p), the forms behind the Kartverket _KV sets.
// [N]  NOAA CO-OPS harmonic constituent lists (speeds of the shallow-water compounds published
//      with each station's constants, e.g. Anchorage 9455920).
//
// Where the sources differ, Schureman is followed for every constituent he defines (NOAA's
// constants were analysed with his factors, so NOAA stations predict as NOAA does); the IHO list
// for the rest. Mtm and MSqm take Mf's factor (they are elliptic and evectional satellites of Mf
// in the lunar development); the IHO list gives Mm's and M2's. tau1, theta1, phi1 and chi1 take
// the IHO's K1 and J1 factors, and with psi1 the IHO's phases (the XDO numbers give -90 degrees
// where a table derived from compounds has +90; the IHO list's own RP1 and psi1 differ by half a
// turn, as R2 - P1 and psi1 do). 3KM5 is 3 K1 + M2 as its name and XDO number say. eta2 is the IHO's own constituent; NOAA's KJ2 at the same speed is
// the compound K1 + J1. MSm takes Mm's factor and ups1 OO1's. MA2, MB2, 3L2, 3N2, M(KS)2 and eps2 take M2's factor (the IHO's
// theoretical rule for MA2 and MB2, and its rule m for eps2).
#include "model/constituents.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace zorval::model {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
double sind(double degrees) { return std::sin(reduceDegrees(degrees) * kRadiansPerDegree); }
double cosd(double degrees) { return std::cos(reduceDegrees(degrees) * kRadiansPerDegree); }
double atan2d(double y, double x) { return std::atan2(y, x) / kRadiansPerDegree; }

// ---------------------------------------------------------------------------------------
// Astronomical constituents: V = doodson . (T, s, h, p, N, p1) + phase
// ---------------------------------------------------------------------------------------
struct BasicRow {
  std::string_view name;
  Doodson doodson;
  std::int16_t phase;  // degrees
  NodeRule rule;
  Source source;
};

using R = NodeRule;
using S = Source;

constexpr BasicRow kBasic[] = {
    // Long period
    {"Sa", {0, 0, 1, 0, 0, 0}, 0, R::none, S::schureman},
    {"Ssa", {0, 0, 2, 0, 0, 0}, 0, R::none, S::schureman},
    {"SA_KV", {0, 0, 1, 0, 0, -1}, 0, R::none, S::foreman},
    {"MSm", {0, 1, -2, 1, 0, 0}, 0, R::mm, S::iho},
    {"Mm", {0, 1, 0, -1, 0, 0}, 0, R::mm, S::schureman},
    {"MSf", {0, 2, -2, 0, 0, 0}, 0, R::msf, S::schureman},
    {"Mf", {0, 2, 0, 0, 0, 0}, 0, R::mf, S::schureman},
    {"Mtm", {0, 3, 0, -1, 0, 0}, 0, R::mf, S::iho},
    {"MSqm", {0, 4, -2, 0, 0, 0}, 0, R::mf, S::iho},
    // Diurnal
    {"ALP1", {1, -5, 3, 1, 0, 0}, 90, R::o1, S::foreman},
    {"2Q1", {1, -4, 1, 2, 0, 0}, 90, R::o1, S::schureman},
    {"sigma1", {1, -4, 3, 0, 0, 0}, 90, R::o1, S::schureman},
    {"Q1", {1, -3, 1, 1, 0, 0}, 90, R::o1, S::schureman},
    {"rho1", {1, -3, 3, -1, 0, 0}, 90, R::o1, S::schureman},
    {"O1", {1, -2, 1, 0, 0, 0}, 90, R::o1, S::schureman},
    {"tau1", {1, -2, 3, 0, 0, 0}, -90, R::k1, S::iho},
    {"BET1", {1, -1, -1, 1, 0, 0}, -90, R::o1, S::iho},
    {"M1", {1, -1, 1, 1, 0, 0}, -90, R::m1, S::schureman},
    {"chi1", {1, -1, 3, -1, 0, 0}, -90, R::j1, S::iho},
    {"pi1", {1, 0, -2, 0, 0, 1}, 90, R::none, S::iho},
    {"P1", {1, 0, -1, 0, 0, 0}, 90, R::none, S::schureman},
    {"S1", {1, 0, 0, 0, 0, 0}, 0, R::none, S::schureman},
    {"S1_KV", {1, 0, 0, 0, 0, 1}, 0, R::none, S::foreman},
    {"K1", {1, 0, 1, 0, 0, 0}, -90, R::k1, S::schureman},
    {"psi1", {1, 0, 2, 0, 0, -1}, -90, R::none, S::iho},
    {"phi1", {1, 0, 3, 0, 0, 0}, -90, R::j1, S::iho},
    {"theta1", {1, 1, -1, 1, 0, 0}, -90, R::j1, S::iho},
    {"J1", {1, 1, 1, -1, 0, 0}, -90, R::j1, S::schureman},
    {"OO1", {1, 2, 1, 0, 0, 0}, -90, R::oo1, S::schureman},
    {"ups1", {1, 3, 1, -1, 0, 0}, -90, R::oo1, S::iho},
    // Semidiurnal
    {"OQ2_KV", {2, -5, 2, 3, 0, 0}, 0, R::m2, S::foreman},
    {"eps2", {2, -5, 4, 1, 0, 0}, 0, R::m2, S::iho},
    {"2N2", {2, -4, 2, 2, 0, 0}, 0, R::m2, S::schureman},
    {"mu2", {2, -4, 4, 0, 0, 0}, 0, R::m2, S::schureman},
    {"N2", {2, -3, 2, 1, 0, 0}, 0, R::m2, S::schureman},
    {"nu2", {2, -3, 4, -1, 0, 0}, 0, R::m2, S::schureman},
    {"gamma2", {2, -2, 0, 2, 0, 0}, 180, R::gamma2, S::iho},
    {"alpha2", {2, -2, 1, 0, 0, 1}, 180, R::alpha2, S::iho},
    {"MA2", {2, -2, 1, 0, 0, 0}, 0, R::m2, S::iho},
    {"M2", {2, -2, 2, 0, 0, 0}, 0, R::m2, S::schureman},
    {"MB2", {2, -2, 3, 0, 0, 0}, 0, R::m2, S::iho},
    {"M(KS)2", {2, -2, 3, 0, 0, -1}, 0, R::m2, S::iho},
    {"lambda2", {2, -1, 0, 1, 0, 0}, 180, R::m2, S::schureman},
    {"L2", {2, -1, 2, -1, 0, 0}, 180, R::l2, S::schureman},
    {"3L2", {2, -1, 2, 0, 0, 0}, 0, R::m2, S::ticon},
    {"T2", {2, 0, -1, 0, 0, 1}, 0, R::none, S::schureman},
    {"S2", {2, 0, 0, 0, 0, 0}, 0, R::none, S::schureman},
    {"R2", {2, 0, 1, 0, 0, -1}, 180, R::none, S::schureman},
    {"K2", {2, 0, 2, 0, 0, 0}, 0, R::k2, S::schureman},
    {"eta2", {2, 1, 2, -1, 0, 0}, 0, R::eta2, S::iho},
    // Terdiurnal
    {"M3", {3, -3, 3, 0, 0, 0}, 0, R::m3, S::schureman},
    {"T3", {3, 0, -1, 0, 0, 0}, 180, R::none, S::ticon},
    {"S3", {3, 0, 0, 0, 0, 0}, 0, R::none, S::iho},
};

// ---------------------------------------------------------------------------------------
// Compound constituents: signed sums of astronomical ones
// ---------------------------------------------------------------------------------------
struct Term {
  std::int8_t times = 0;
  std::string_view name;
};
struct CompoundRow {
  std::string_view name;
  std::array<Term, 4> terms;
  Source source;
};

constexpr CompoundRow kCompound[] = {
    // Diurnal
    {"NO1", {{{1, "N2"}, {-1, "O1"}}}, S::schureman},
    {"MP1", {{{1, "M2"}, {-1, "P1"}}}, S::noaa},
    {"TK1", {{{1, "T2"}, {-1, "K1"}}}, S::noaa},
    {"RP1", {{{1, "R2"}, {-1, "P1"}}}, S::noaa},
    {"KP1", {{{1, "K2"}, {-1, "P1"}}}, S::noaa},
    {"2PO1", {{{2, "P1"}, {-1, "O1"}}}, S::noaa},
    {"SO1", {{{1, "S2"}, {-1, "O1"}}}, S::iho},
    // Semidiurnal
    {"2NS2", {{{2, "N2"}, {-1, "S2"}}}, S::noaa},
    {"MLN2S2", {{{1, "M2"}, {1, "L2"}, {1, "N2"}, {-2, "S2"}}}, S::noaa},
    {"OQ2", {{{1, "O1"}, {1, "Q1"}}}, S::iho},
    {"MNS2", {{{1, "M2"}, {1, "N2"}, {-1, "S2"}}}, S::schureman},
    {"2ML2S2", {{{2, "M2"}, {1, "L2"}, {-2, "S2"}}}, S::noaa},
    {"2MS2K2", {{{2, "M2"}, {1, "S2"}, {-2, "K2"}}}, S::noaa},
    {"MKL2S2", {{{1, "M2"}, {1, "K2"}, {1, "L2"}, {-2, "S2"}}}, S::noaa},
    {"OP2", {{{1, "O1"}, {1, "P1"}}}, S::iho},
    {"MKS2", {{{1, "M2"}, {1, "K2"}, {-1, "S2"}}}, S::iho},
    {"3N2", {{{1, "M2"}, {1, "K2"}, {-1, "S2"}}}, S::ticon},  // TICON: 257555, the Doodson number of MKS2
    {"M2KS2", {{{1, "M2"}, {2, "K2"}, {-2, "S2"}}}, S::noaa},
    {"2SNMK2", {{{2, "S2"}, {1, "N2"}, {-1, "M2"}, {-1, "K2"}}}, S::noaa},
    {"MSN2", {{{1, "M2"}, {1, "S2"}, {-1, "N2"}}}, S::iho},
    {"KJ2", {{{1, "K1"}, {1, "J1"}}}, S::noaa},
    {"2KMSN2", {{{2, "K2"}, {1, "M2"}, {-1, "S2"}, {-1, "N2"}}}, S::noaa},
    {"2SM2", {{{2, "S2"}, {-1, "M2"}}}, S::schureman},
    {"SKM2", {{{1, "S2"}, {1, "K2"}, {-1, "M2"}}}, S::noaa},
    // Terdiurnal
    {"NO3", {{{1, "N2"}, {1, "O1"}}}, S::noaa},
    {"MO3", {{{1, "M2"}, {1, "O1"}}}, S::iho},
    {"2MK3", {{{2, "M2"}, {-1, "K1"}}}, S::schureman},
    {"SO3", {{{1, "S2"}, {1, "O1"}}}, S::iho},
    {"MK3", {{{1, "M2"}, {1, "K1"}}}, S::schureman},
    {"SK3", {{{1, "S2"}, {1, "K1"}}}, S::iho},
    // Quarter-diurnal
    {"N4", {{{2, "N2"}}}, S::iho},
    {"3MS4", {{{3, "M2"}, {-1, "S2"}}}, S::noaa},
    {"MN4", {{{1, "M2"}, {1, "N2"}}}, S::schureman},
    {"2MLS4", {{{2, "M2"}, {1, "L2"}, {-1, "S2"}}}, S::noaa},
    {"M4", {{{2, "M2"}}}, S::schureman},
    {"SN4", {{{1, "S2"}, {1, "N2"}}}, S::iho},
    {"ML4", {{{1, "M2"}, {1, "L2"}}}, S::noaa},
    {"MS4", {{{1, "M2"}, {1, "S2"}}}, S::schureman},
    {"MK4", {{{1, "M2"}, {1, "K2"}}}, S::iho},
    {"SL4", {{{1, "S2"}, {1, "L2"}}}, S::noaa},
    {"S4", {{{2, "S2"}}}, S::schureman},
    {"SK4", {{{1, "S2"}, {1, "K2"}}}, S::iho},
    // Fifth-diurnal
    {"MNO5", {{{1, "M2"}, {1, "N2"}, {1, "O1"}}}, S::noaa},
    {"2MO5", {{{2, "M2"}, {1, "O1"}}}, S::iho},
    {"3MP5", {{{3, "M2"}, {-1, "P1"}}}, S::noaa},
    {"MNK5", {{{1, "M2"}, {1, "N2"}, {1, "K1"}}}, S::noaa},
    {"2MP5", {{{2, "M2"}, {1, "P1"}}}, S::noaa},
    {"2MK5", {{{2, "M2"}, {1, "K1"}}}, S::iho},
    {"MSK5", {{{1, "M2"}, {1, "S2"}, {1, "K1"}}}, S::noaa},
    {"3KM5", {{{3, "K1"}, {1, "M2"}}}, S::iho},
    {"2SK5", {{{2, "S2"}, {1, "K1"}}}, S::iho},
    // Sixth-diurnal
    {"2NMLS6", {{{2, "N2"}, {1, "M2"}, {1, "L2"}, {-1, "S2"}}}, S::noaa},
    {"2NM6", {{{2, "N2"}, {1, "M2"}}}, S::noaa},
    {"2MLNS6", {{{2, "M2"}, {1, "L2"}, {1, "N2"}, {-1, "S2"}}}, S::noaa},
    {"2MN6", {{{2, "M2"}, {1, "N2"}}}, S::schureman},
    {"3MLS6", {{{3, "M2"}, {1, "L2"}, {-1, "S2"}}}, S::noaa},
    {"M6", {{{3, "M2"}}}, S::schureman},
    {"MSN6", {{{1, "M2"}, {1, "S2"}, {1, "N2"}}}, S::noaa},
    {"2ML6", {{{2, "M2"}, {1, "L2"}}}, S::noaa},
    {"2MS6", {{{2, "M2"}, {1, "S2"}}}, S::iho},
    {"2MK6", {{{2, "M2"}, {1, "K2"}}}, S::iho},
    {"MSL6", {{{1, "M2"}, {1, "S2"}, {1, "L2"}}}, S::noaa},
    {"2SM6", {{{2, "S2"}, {1, "M2"}}}, S::iho},
    {"MSK6", {{{1, "M2"}, {1, "S2"}, {1, "K2"}}}, S::iho},
    {"S6", {{{3, "S2"}}}, S::schureman},
    // Seventh-diurnal
    {"2MNO7", {{{2, "M2"}, {1, "N2"}, {1, "O1"}}}, S::noaa},
    {"2NMK7", {{{2, "N2"}, {1, "M2"}, {1, "K1"}}}, S::noaa},
    {"2MSO7", {{{2, "M2"}, {1, "S2"}, {1, "O1"}}}, S::noaa},
    {"3MK7", {{{3, "M2"}, {1, "K1"}}}, S::iho},
    {"MSKO7", {{{1, "M2"}, {1, "S2"}, {1, "K2"}, {1, "O1"}}}, S::noaa},
    // Eighth-diurnal
    {"2MN8", {{{2, "M2"}, {2, "N2"}}}, S::noaa},
    {"3MN8", {{{3, "M2"}, {1, "N2"}}}, S::noaa},
    {"4MLS8", {{{4, "M2"}, {1, "L2"}, {-1, "S2"}}}, S::noaa},
    {"M8", {{{4, "M2"}}}, S::schureman},
    {"2MSN8", {{{2, "M2"}, {1, "S2"}, {1, "N2"}}}, S::noaa},
    {"3ML8", {{{3, "M2"}, {1, "L2"}}}, S::noaa},
    {"3MS8", {{{3, "M2"}, {1, "S2"}}}, S::noaa},
    {"3MK8", {{{3, "M2"}, {1, "K2"}}}, S::noaa},
    {"2MSL8", {{{2, "M2"}, {1, "S2"}, {1, "L2"}}}, S::noaa},
    {"2MS8", {{{2, "M2"}, {2, "S2"}}}, S::noaa},
    {"2MSK8", {{{2, "M2"}, {1, "S2"}, {1, "K2"}}}, S::noaa},
    // Ninth- to twelfth-diurnal
    {"2M2NK9", {{{2, "M2"}, {2, "N2"}, {1, "K1"}}}, S::noaa},
    {"3MNK9", {{{3, "M2"}, {1, "N2"}, {1, "K1"}}}, S::noaa},
    {"4MK9", {{{4, "M2"}, {1, "K1"}}}, S::noaa},
    {"3MSK9", {{{3, "M2"}, {1, "S2"}, {1, "K1"}}}, S::noaa},
    {"4MN10", {{{4, "M2"}, {1, "N2"}}}, S::noaa},
    {"M10", {{{5, "M2"}}}, S::noaa},
    {"3MNS10", {{{3, "M2"}, {1, "N2"}, {1, "S2"}}}, S::noaa},
    {"4MS10", {{{4, "M2"}, {1, "S2"}}}, S::noaa},
    {"3MSL10", {{{3, "M2"}, {1, "S2"}, {1, "L2"}}}, S::noaa},
    {"3M2S10", {{{3, "M2"}, {2, "S2"}}}, S::noaa},
    {"4MSK11", {{{4, "M2"}, {1, "S2"}, {1, "K1"}}}, S::noaa},
    {"4MNS12", {{{4, "M2"}, {1, "N2"}, {1, "S2"}}}, S::noaa},
    {"5MS12", {{{5, "M2"}, {1, "S2"}}}, S::noaa},
    {"4MSL12", {{{4, "M2"}, {1, "S2"}, {1, "L2"}}}, S::noaa},
    {"4M2S12", {{{4, "M2"}, {2, "S2"}}}, S::noaa},
};

// Other spellings found in the database and the IHO list -> canonical names.
struct Alias {
  std::string_view alias;
  std::string_view name;
};
constexpr Alias kAliases[] = {
    {"LAM2", "lambda2"}, {"LDA2", "lambda2"}, {"RHO", "rho1"},     {"SGM", "sigma1"},
    {"SIG1", "sigma1"},  {"EP2", "eps2"},     {"EPSILON2", "eps2"}, {"THE1", "theta1"},
    {"R3", "SK3"},       {"OO2", "OQ2"},      {"ALPHA1", "ALP1"},  {"BETA1", "BET1"},
    {"MFM", "Mtm"},      {"M2(KS)2", "M2KS2"}, {"2SN(MK)2", "2SNMK2"}, {"2KM(SN)2", "2KMSN2"},
    {"2(MS)8", "2MS8"},  {"2(MN)8", "2MN8"},  {"2MNLS6", "2MLNS6"}, {"H1", "alpha2"},
    {"H2", "M(KS)2"},    {"GAM2", "gamma2"},  {"ETA2", "eta2"},
    {"UPSILON1", "ups1"},
};

constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool sameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (upper(a[k]) != upper(b[k])) return false;
  }
  return true;
}

constexpr int basicIndex(std::string_view name) {
  for (std::size_t k = 0; k < std::size(kBasic); ++k) {
    if (kBasic[k].name == name) return static_cast<int>(k);
  }
  return -1;
}

// Every compound's terms name astronomical rows.
constexpr bool termsResolve() {
  for (const CompoundRow& row : kCompound) {
    for (const Term& term : row.terms) {
      if (term.times != 0 && basicIndex(term.name) < 0) return false;
    }
  }
  return true;
}
static_assert(termsResolve());
static_assert(std::size(kBasic) == 53);     // astronomical constituents
static_assert(std::size(kCompound) == 96);  // compounds

// One constituent, resolved: its V and its node factor as signed powers of rules.
struct Resolved {
  ConstituentInfo info;
  std::array<std::int8_t, kNodeRuleCount> uTimes{};  // u = sum of uTimes * u of the rule
  std::array<std::int8_t, kNodeRuleCount> fPower{};  // f = product of f of the rule ^ fPower
  // The same, only the rules that take part: at most four a constituent.
  struct Part {
    std::uint8_t rule = 0;
    std::int8_t uTimes = 0;
    std::int8_t fPower = 0;
  };
  std::array<Part, 4> parts{};
  int partCount = 0;
};

std::vector<Resolved> buildTable() {
  std::vector<Resolved> table;
  auto speedOf = [](const Doodson& d) {
    double speed = 0.0;
    for (int k = 0; k < kArgumentCount; ++k) speed += d[static_cast<std::size_t>(k)] * kArgumentRateDegreesPerHour[k];
    return speed;
  };
  for (const BasicRow& row : kBasic) {
    Resolved r;
    r.info = {row.name, row.doodson, static_cast<double>(row.phase), speedOf(row.doodson), row.source, false};
    r.uTimes[static_cast<std::size_t>(row.rule)] = 1;
    r.fPower[static_cast<std::size_t>(row.rule)] = 1;
    table.push_back(r);
  }
  for (const CompoundRow& row : kCompound) {
    Resolved r;
    r.info.name = row.name;
    r.info.source = row.source;
    r.info.compound = true;
    double phase = 0.0;
    for (const Term& term : row.terms) {
      if (term.times == 0) continue;
      const BasicRow& member = kBasic[static_cast<std::size_t>(basicIndex(term.name))];
      for (std::size_t k = 0; k < member.doodson.size(); ++k) {
        r.info.doodson[k] = static_cast<std::int8_t>(r.info.doodson[k] + term.times * member.doodson[k]);
      }
      phase += term.times * member.phase;
      // u adds with the term's sign; f multiplies whatever the sign (IHO Annex B).
      const auto rule = static_cast<std::size_t>(member.rule);
      r.uTimes[rule] = static_cast<std::int8_t>(r.uTimes[rule] + term.times);
      r.fPower[rule] = static_cast<std::int8_t>(r.fPower[rule] + std::abs(term.times));
    }
    r.info.phaseDegrees = reduceDegrees(phase);
    r.info.speedDegreesPerHour = speedOf(r.info.doodson);
    table.push_back(r);
  }
  for (Resolved& r : table) {
    for (std::size_t k = 0; k < r.uTimes.size(); ++k) {
      if (r.uTimes[k] == 0 && r.fPower[k] == 0) continue;
      if (r.partCount == static_cast<int>(r.parts.size())) throw std::logic_error("a constituent of more than four rules");
      r.parts[static_cast<std::size_t>(r.partCount++)] = {static_cast<std::uint8_t>(k), r.uTimes[k], r.fPower[k]};
    }
  }
  return table;
}

const std::vector<Resolved>& table() {
  static const std::vector<Resolved> resolved = buildTable();
  return resolved;
}

}  // namespace

int constituentCount() { return static_cast<int>(table().size()); }

const ConstituentInfo& constituent(int index) { return table().at(static_cast<std::size_t>(index)).info; }

std::optional<int> findConstituent(std::string_view name) {
  for (const Alias& alias : kAliases) {
    if (sameFolded(alias.alias, name)) {
      name = alias.name;
      break;
    }
  }
  const std::vector<Resolved>& rows = table();
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (sameFolded(rows[k].info.name, name)) return static_cast<int>(k);
  }
  return std::nullopt;
}

std::string_view sourceName(Source source) {
  switch (source) {
    case Source::schureman: return "Schureman SP-98 Table 2";
    case Source::iho: return "IHO constituent list (2017)";
    case Source::ticon: return "TICON-4 Doodson number";
    case Source::foreman: return "Foreman IOS 77-10";
    case Source::noaa: return "NOAA compound by components";
  }
  return "";
}

RuleValues ruleValues(const Astronomy& a) {
  RuleValues v;
  auto set = [&v](NodeRule rule, double f, double u) {
    v.f[static_cast<std::size_t>(rule)] = f;
    v.u[static_cast<std::size_t>(rule)] = u;
  };
  const double sinI = sind(a.I);
  const double sin2I = sind(2.0 * a.I);
  const double cosHalfI = cosd(a.I / 2.0);
  const double sinHalfI = sind(a.I / 2.0);
  const double cos2HalfI = cosHalfI * cosHalfI;
  const double fM2 = cos2HalfI * cos2HalfI / 0.9154;             // 78
  const double fO1 = sinI * cos2HalfI / 0.3800;                  // 75
  const double uM2 = 2.0 * a.xi - 2.0 * a.nu;
  set(R::none, 1.0, 0.0);
  set(R::mm, (2.0 / 3.0 - sinI * sinI) / 0.5021, 0.0);           // 73
  set(R::mf, sinI * sinI / 0.1578, -2.0 * a.xi);                 // 74
  set(R::o1, fO1, 2.0 * a.xi - a.nu);
  set(R::j1, sin2I / 0.7214, -a.nu);                             // 76
  set(R::oo1, sinI * sinHalfI * sinHalfI / 0.0164, -2.0 * a.xi - a.nu);  // 77
  set(R::m2, fM2, uM2);
  set(R::msf, fM2, -uM2);
  set(R::k1, std::sqrt(0.8965 * sin2I * sin2I + 0.6001 * sin2I * cosd(a.nu) + 0.1006), -a.nuPrime);  // 227
  set(R::k2, std::sqrt(19.0444 * sinI * sinI * sinI * sinI + 2.7702 * sinI * sinI * cosd(2.0 * a.nu) + 0.0981),
      -a.twoNuSecond);                                           // 235
  set(R::m3, cos2HalfI * cos2HalfI * cos2HalfI / 0.8758, 3.0 * a.xi - 3.0 * a.nu);  // 149
  set(R::m1, fO1 * a.oneOverQa, -a.nu + a.QMinusP);             // 206, 203
  set(R::l2, fM2 * a.oneOverRa, uM2 - a.R);                      // 215, 214
  // IHO Annex A: f sin u and f cos u as short series in N, p and p1.
  auto series = [&set](NodeRule rule, double fsinu, double fcosu) {
    set(rule, std::hypot(fsinu, fcosu), atan2d(fsinu, fcosu));
  };
  const double twoNminusP = 2.0 * (a.N - a.p);
  series(R::gamma2, 0.147 * sind(twoNminusP), 1.0 + 0.147 * cosd(twoNminusP));
  series(R::alpha2, -0.0446 * sind(a.p - a.p1), 1.0 - 0.0446 * cosd(a.p - a.p1));
  series(R::eta2, -0.439 * sind(a.N), 1.0 + 0.439 * cosd(a.N));
  return v;
}

NodeCorrection nodeCorrection(int index, const RuleValues& rules) {
  const Resolved& r = table().at(static_cast<std::size_t>(index));
  NodeCorrection c;
  for (int k = 0; k < r.partCount; ++k) {
    const auto& part = r.parts[static_cast<std::size_t>(k)];
    for (int n = 0; n < part.fPower; ++n) c.f *= rules.f[part.rule];
    c.u += part.uTimes * rules.u[part.rule];
  }
  return c;
}

double equilibriumArgument(int index, const Astronomy& a) {
  const ConstituentInfo& info = constituent(index);
  const double arguments[kArgumentCount] = {a.T, a.s, a.h, a.p, a.N, a.p1};
  double v = info.phaseDegrees;
  for (int k = 0; k < kArgumentCount; ++k) v += info.doodson[static_cast<std::size_t>(k)] * arguments[k];
  return v;
}

double argumentWithCorrection(int index, const Astronomy& a, const RuleValues& rules) {
  return reduceDegrees(equilibriumArgument(index, a) + nodeCorrection(index, rules).u);
}

}  // namespace zorval::model
