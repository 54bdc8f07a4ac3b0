// The constituent table: every constituent the tide database names, each by its whole
// multiples of the astronomical arguments (its Doodson numbers in Schureman's form), its phase
// constant, and its node factor f and argument u; compound constituents by their components.
//
// Conventions
// - V = a T + b s + c h + d p + e p1 + phase, with T the hour angle of the mean Sun at
//   Greenwich (180 degrees at 0 h UTC). Phase constants are Schureman's (SP-98 Table 2), the
//   convention of NOAA's harmonic constants and predictions; for constituents Schureman does
//   not list, the IHO list's extended Doodson number gives the phase, turned by 180 degrees for
//   odd species (its arguments count from the lower transit), which reproduces Schureman's
//   constants wherever both list a constituent.
// - Node factors: Schureman's formulas for every constituent he defines; the IHO Annex A
//   formulas for gamma2, alpha2 and eta2, which he does not; compounds as IHO Annex B and
//   Schureman build them: f the product of the components' factors (never a quotient), u and V
//   the signed sums.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/astronomy.h"

namespace zorval::model {

// Where a row's definition comes from.
enum class Source : std::uint8_t {
  schureman,  // Schureman SP-98, Table 2 and formulas 73-78, 149, 197-235
  iho,        // IHO TWCWG constituent list (8 May 2017): speed, XDO number, Annex A / B rules
  ticon,      // TICON-4 manual's Doodson numbers (T3, 3L2, 3N2), IHO node rule by kind
  foreman,    // Foreman's (IOS) definitions used by the UTide-analysed Kartverket sets (_KV)
  noaa,       // NOAA's shallow-water compounds (names as NOAA publishes them), built by
              // their components; speeds as NOAA lists them
};

// The node-factor formula of an astronomical constituent.
enum class NodeRule : std::uint8_t {
  none,    // f = 1, u = 0 (solar)
  mm,      // Schureman 73; u = 0
  mf,      // Schureman 74; u = -2 xi
  o1,      // Schureman 75; u = 2 xi - nu
  j1,      // Schureman 76; u = -nu
  oo1,     // Schureman 77; u = -2 xi - nu
  m2,      // Schureman 78; u = 2 xi - 2 nu
  msf,     // f of M2, u = -(u of M2) (IHO rule b, Schureman's MSf)
  k1,      // Schureman 227; u = -nu'
  k2,      // Schureman 235; u = -2nu''
  m3,      // Schureman 149; u = 3 xi - 3 nu
  m1,      // Schureman 206 (f of O1 times 1/Qa); u = -nu + (Q - P) (p carried in V)
  l2,      // Schureman 215 (f of M2 times 1/Ra); u = 2 xi - 2 nu - R
  gamma2,  // IHO Annex A
  alpha2,  // IHO Annex A
  eta2,    // IHO Annex A (xi2 / eta2)
};
inline constexpr int kNodeRuleCount = 16;

// The argument multiples of a constituent, in the order T, s, h, p, N, p1 (N never appears in V).
using Doodson = std::array<std::int8_t, kArgumentCount>;

// One resolved constituent.
struct ConstituentInfo {
  std::string_view name;          // canonical name, e.g. "M2", "lambda2", "2MK3"
  Doodson doodson{};              // argument multiples of V
  double phaseDegrees = 0.0;      // constant of V, degrees
  double speedDegreesPerHour = 0.0;
  Source source = Source::schureman;
  bool compound = false;          // built from components
};

// Node factor and equilibrium argument of one constituent at an instant.
struct NodeCorrection {
  double f = 1.0;                 // node factor, dimensionless
  double u = 0.0;                 // node correction of the argument, degrees
};

// The values of every node rule at one instant (f and u per NodeRule).
struct RuleValues {
  std::array<double, kNodeRuleCount> f{};
  std::array<double, kNodeRuleCount> u{};  // degrees
};

// The number of constituents in the table.
int constituentCount();
// The constituent of an index in [0, constituentCount()).
const ConstituentInfo& constituent(int index);
// The index of a name as the database spells it (letter case ignored, aliases such as LAM2,
// RHO, SGM, EP2, R3, OO2 and the parenthesised IHO spellings accepted); nullopt if unknown.
std::optional<int> findConstituent(std::string_view name);
// The text of a source, for reports.
std::string_view sourceName(Source source);

// Every node rule's f and u from the arguments of an instant.
RuleValues ruleValues(const Astronomy& astronomy);
// f and u of one constituent from the rule values.
NodeCorrection nodeCorrection(int index, const RuleValues& rules);
// V of one constituent at an instant, degrees, not reduced.
double equilibriumArgument(int index, const Astronomy& astronomy);
// V + u of one constituent at an instant, degrees in [0, 360).
double argumentWithCorrection(int index, const Astronomy& astronomy, const RuleValues& rules);

}  // namespace zorval::model
