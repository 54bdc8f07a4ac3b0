// The constituent table: speeds, node factors and equilibrium arguments of the 110 slots.
//
// Sources
// - Method and formulas: P. Schureman, Manual of Harmonic Analysis and Prediction of Tides,
//   U.S. Coast and Geodetic Survey Special Publication No. 98 (revised 1958). The node
//   factors are its formulas for the lunar constituents (Mm, Mf, O1, J1, OO1, M2: 73 to 78;
//   M3: 149), for M1 and L2 through Qa, Q, Ra and R (197 to 215), for K1 (227) and for K2
//   (235); compound and shallow-water slots take the products of their parts' factors and
//   the sums of their parts' arguments, as its Table 2 builds them.
// - The mean longitudes s, h, p, N and p1 are linear in the days T since 31 December 1988,
//   0 h (kArgumentOriginJulianDay), with rates per day close to those of Schureman's Table 1.
//   Against the polynomials of that table they differ by at most 0.003 degrees (h, s, N) and
//   0.009 degrees (p) from 1900 to 2000, growing to 0.025 degrees for p by 2100 (the
//   polynomials' square terms).
// - The obliquity of the ecliptic (23.440722 degrees at the origin, slowly decreasing) and the
//   inclination of the Moon's orbit to the ecliptic (5.1453964 degrees) are mean values.
// - The speeds (degrees per hour) are the standard constituent speeds, as in Schureman's
//   Table 2 and the tables of the national tide services.
//
// Accuracy: the node factors and arguments are held as 32-bit floats and are computed once
// per prediction, for 0 h of the day before the start date, as the method does. Within the
// 31 days a prediction may span, the true factors move by up to 1.3 % (Mf; M2 far less) and
// the u terms by up to 0.9 degrees, so the last day of a long prediction carries that much.
#include "engine/constituents.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "engine/angles.h"

namespace zorval {
namespace {

// ---------------------------------------------------------------------------------------
// The slot table
// ---------------------------------------------------------------------------------------

// The astronomical part of a node factor; the factor of a slot is this value times the
// factors of up to three earlier slots, divided by Ra or Qa where the formula says so.
enum class Factor : std::uint8_t {
  zero,         // slots without a constituent
  one,          // solar constituents, and compounds that are pure products
  mm,           // (2/3 - sin^2 I) / 0.5021
  msm,          // (cos^4(I/2) / 0.9154)^2, the square of the M2 factor
  m2,           // cos^4(I/2) / 0.9154
  mf,           // sin^2 I / 0.1578
  o1,           // sin I cos^2(I/2) / 0.3800
  j1,           // sin 2I / 0.7214
  oo1,          // sin I sin^2(I/2) / 0.0164
  k1,           // sqrt(0.8965 sin^2 2I + 0.6001 sin 2I cos nu + 0.1006)
  sin2IOver1565,  // sin^2 I / 0.1565 (slot 41)
  k2,           // sqrt(19.0444 sin^4 I + 2.7702 sin^2 I cos 2nu + 0.0981)
  m3,           // cos^6(I/2) / 0.8758
  overRa,       // 1 / Ra (L2 and chi1)
  overQa,       // 1 / Qa (M1)
};

struct FactorRule {
  Factor base;
  std::int8_t times[3];  // slots whose factors multiply the base; 0 = none
};

constexpr FactorRule f(Factor base, std::int8_t a = 0, std::int8_t b = 0, std::int8_t c = 0) {
  return FactorRule{base, {a, b, c}};
}

// One earlier slot's unreduced argument with its multiplier.
struct ArgumentRef {
  std::int8_t times = 0;
  std::int8_t slot = 0;
};

// V0 + u in degrees: a constant plus whole multiples of the epoch's quantities plus whole
// multiples of earlier slots' unreduced arguments.
struct ArgumentRule {
  std::int16_t c = 0;
  std::int8_t s = 0, h = 0, p = 0, p1 = 0, xi = 0, nu = 0, nuPrime = 0, twoNuSecond = 0, Q = 0, R = 0;
  ArgumentRef v[3] = {};
};

struct SlotRule {
  double speedDegreesPerHour;
  FactorRule factor;
  ArgumentRule argument;
};

using F = Factor;
constexpr ArgumentRef V(std::int8_t slot, std::int8_t times = 1) { return ArgumentRef{times, slot}; }

// Slot 30's factor is that of K2 (slot 47): it is computed from the K2 formula directly, as
// slot 47 comes later in the order and its value is not yet known when slot 30 is formed.
constexpr std::array<SlotRule, kConstituentSlots + 1> kSlots = {{
    {0.0, f(F::zero), {}},  // element 0, never used
    // Long period
    /*   1 Mm   */ {0.5443747, f(F::mm), {.s = 1, .p = -1}},
    /*   2 MSm  */ {0.4715211, f(F::msm), {.s = 1, .h = -2, .p = 1}},
    /*   3 MSf  */ {1.0158958, f(F::m2), {.s = 2, .h = -2, .xi = -2, .nu = 2}},
    /*   4 Mf   */ {1.0980331, f(F::mf), {.s = 2, .xi = -2}},
    /*   5 Mtm  */ {1.6424078, f(F::one, 4), {.s = 3, .p = -1, .xi = -2}},
    /*   6      */ {0.5536584, f(F::one, 4), {.c = 180, .s = 1, .p = 1, .xi = -2}},
    /*   7 Mqm  */ {2.1867825, f(F::one, 4), {.s = 4, .p = -2, .xi = -2}},
    /*   8 MStm */ {1.5695543, f(F::one, 4), {.s = 3, .h = -2, .p = 1, .xi = -2}},
    /*   9 MSqm */ {2.1139288, f(F::one, 4), {.s = 4, .h = -2, .xi = -2}},
    /*  10 Ssa  */ {0.0821373, f(F::one), {.h = 2}},
    /*  11      */ {0.123204, f(F::one), {.h = 3, .p1 = -1}},
    /*  12 Sa   */ {0.0410686, f(F::one), {.h = 1}},
    // Diurnal
    /*  13 O1   */ {13.9430356, f(F::o1), {.c = 270, .s = -2, .h = 1, .xi = 2, .nu = -1}},
    /*  14 Q1   */ {13.3986609, f(F::one, 13), {.c = 270, .s = -3, .h = 1, .p = 1, .xi = 2, .nu = -1}},
    /*  15 2Q1  */ {12.8542862, f(F::one, 13), {.c = 270, .s = -4, .h = 1, .p = 2, .xi = 2, .nu = -1}},
    /*  16 rho1 */ {13.4715145, f(F::one, 13), {.c = 270, .s = -3, .h = 3, .p = -1, .xi = 2, .nu = -1}},
    /*  17 beta1*/ {14.4145567, f(F::one, 13), {.c = 90, .s = -1, .h = -1, .p = 1}},
    /*  18 sig1 */ {12.9271398, f(F::one, 3, 13), {.c = 270, .s = -4, .h = 3, .xi = 2, .nu = -1}},
    /*  19 NO1  */ {14.4966939, f(F::one, 18), {.c = 90, .s = -1, .h = 1, .p = 1, .nu = -1}},
    /*  20 J1   */ {15.5854433, f(F::j1), {.c = 90, .s = 1, .h = 1, .p = -1, .nu = -1}},
    /*  21 chi1 */ {14.5695476, f(F::overRa, 3), {.c = 270, .s = -1, .h = 3, .p = -1, .xi = 2, .nu = -2, .R = -1}},
    /*  22 the1 */ {15.5125897, f(F::one, 18), {.c = 270, .s = 1, .h = -1, .p = 1, .nu = -1}},
    /*  23 tau1 */ {14.0251729, f(F::one, 3), {.c = 90, .s = -2, .h = 3, .xi = 2, .nu = -2}},
    /*  24 SO1  */ {16.0569644, f(F::one, 13), {.c = 90, .s = 2, .h = -1, .xi = -2, .nu = 1}},
    /*  25 OO1  */ {16.1391017, f(F::oo1), {.c = 90, .s = 2, .h = 1, .xi = -2, .nu = -1}},
    /*  26 ups1 */ {16.6834764, f(F::one, 25), {.c = 90, .s = 3, .h = 1, .p = -1, .xi = -2, .nu = -1}},
    /*  27 P1   */ {14.9589314, f(F::one), {.c = 270, .h = -1}},
    /*  28 pi1  */ {14.9178647, f(F::one), {.c = 270, .h = -2, .p1 = 1}},
    /*  29 psi1 */ {15.0821353, f(F::one), {.c = 270, .h = 2, .p1 = -1}},
    /*  30 phi1 */ {15.1232059, f(F::k2), {.c = 90, .h = 3, .twoNuSecond = -1}},
    /*  31 S1   */ {15.0, f(F::one), {.c = 180}},
    /*  32 M1   */ {14.4966939, f(F::overQa, 13), {.c = 90, .s = -1, .h = 1, .xi = 1, .nu = -1, .Q = 1}},
    /*  33 K1   */ {15.0410686, f(F::k1), {.c = 90, .h = 1, .nuPrime = -1}},
    // Semidiurnal
    /*  34 M2   */ {28.9841042, f(F::one, 3), {.s = -2, .h = 2, .xi = 2, .nu = -2}},
    /*  35 N2   */ {28.4397295, f(F::one, 3), {.s = -3, .h = 2, .p = 1, .xi = 2, .nu = -2}},
    /*  36 2N2  */ {27.8953548, f(F::one, 3), {.s = -4, .h = 2, .p = 2, .xi = 2, .nu = -2}},
    /*  37 nu2  */ {28.5125831, f(F::one, 3), {.s = -3, .h = 4, .p = -1, .xi = 2, .nu = -2}},
    /*  38 lam2 */ {29.4556253, f(F::one, 3), {.c = 180, .s = -1, .p = 1, .xi = 2, .nu = -2}},
    /*  39 mu2  */ {27.9682084, f(F::one, 3), {.s = -4, .h = 4, .xi = 2, .nu = -2}},
    /*  40 eta2 */ {30.626512, f(F::one, 20, 33), {.c = 180, .s = 1, .h = 2, .p = -1, .nu = -1, .nuPrime = -1}},
    /*  41      */ {29.6106162, f(F::sin2IOver1565), {.s = -1, .h = 4, .p = -1, .nu = -2}},
    /*  42 S2   */ {30.0, f(F::one), {}},
    /*  43 T2   */ {29.9589333, f(F::one), {.h = -1, .p1 = 1}},
    /*  44 R2   */ {30.0410667, f(F::one), {.c = 180, .h = 1, .p1 = -1}},
    /*  45      */ {30.123204, f(F::one), {.h = 3, .p1 = -1}},
    /*  46 L2   */ {29.5284789, f(F::overRa, 3), {.c = 180, .s = -1, .h = 2, .p = -1, .xi = 2, .nu = -2, .R = -1}},
    /*  47 K2   */ {30.0821373, f(F::k2), {.h = 2, .twoNuSecond = -1}},
    // Terdiurnal
    /*  48 M3   */ {43.4761563, f(F::m3), {.c = 180, .s = -3, .h = 3, .xi = 3, .nu = -3}},
    /*  49 S3   */ {45.0, f(F::one), {.c = 180}},
    // Compound and shallow water
    /*  50 MNS2 */ {27.4238337, f(F::one, 2), {.v = {V(34), V(35)}}},
    /*  51 2SM2 */ {31.0158958, f(F::one, 3), {.v = {V(34, -1)}}},
    /*  52      */ {31.5602705, f(F::one, 3), {.v = {V(35, -1)}}},
    /*  53 2MN2 */ {29.5284789, f(F::one, 2, 3), {.v = {V(34, 2), V(35, -1)}}},
    /*  54 MSN2 */ {30.5443747, f(F::one, 2), {.v = {V(34), V(35, -1)}}},
    /*  55 OP2  */ {28.901967, f(F::one, 13), {.v = {V(13), V(27)}}},
    /*  56      */ {27.4966873, f(F::one, 2, 46), {.v = {V(34, 2), V(46)}}},
    /*  57      */ {26.9523126, f(F::one, 56), {.v = {V(34), V(35), V(46)}}},
    /*  58 SKM2 */ {31.0980331, f(F::one, 47, 3), {.v = {V(47), V(34, -1)}}},
    /*  59 MSK2 */ {28.9019669, f(F::one, 58), {.v = {V(34), V(47, -1)}}},
    /*  60 MKS2 */ {29.0662415, f(F::one, 58), {.v = {V(34), V(47)}}},
    /*  61 OQ2  */ {27.3416965, f(F::one, 13, 13), {.v = {V(13), V(14)}}},
    /*  62 MKS2 */ {29.0662415, f(F::one, 58), {.v = {V(34), V(47)}}},
    /*  63 2MS2 */ {27.9682084, f(F::one, 2), {.v = {V(34, 2)}}},
    /*  64 MK3  */ {44.0251729, f(F::one, 3, 33), {.v = {V(34), V(33)}}},
    /*  65 2MK3 */ {42.9271398, f(F::one, 2, 33), {.v = {V(63), V(33, -1)}}},
    /*  66 SK3  */ {45.0410686, f(F::one, 33), {.v = {V(33)}}},
    /*  67 SO3  */ {43.9430356, f(F::one, 13), {.v = {V(13)}}},
    /*  68      */ {44.9589314, f(F::one), {.v = {V(27)}}},
    /*  69 MO3  */ {42.9271398, f(F::one, 3, 13), {.v = {V(34), V(13)}}},
    /*  70 NO3  */ {42.3827651, f(F::one, 69), {.v = {V(35), V(13)}}},
    /*  71 M4   */ {57.9682084, f(F::one, 2), {.v = {V(63)}}},
    /*  72 MS4  */ {58.9841042, f(F::one, 3), {.v = {V(34)}}},
    /*  73 MN4  */ {57.4238337, f(F::one, 2), {.v = {V(50)}}},
    /*  74 MK4  */ {59.0662415, f(F::one, 3, 47), {.v = {V(34), V(47)}}},
    /*  75 S4   */ {60.0, f(F::one), {}},
    /*  76 SK4  */ {60.0821373, f(F::one, 47), {.v = {V(47)}}},
    /*  77 SN4  */ {58.4397295, f(F::one, 3), {.v = {V(35)}}},
    /*  78      */ {57.4966873, f(F::one, 56), {.v = {V(34, 2), V(46)}}},
    /*  79      */ {58.0503457, f(F::one, 2, 47), {.v = {V(63), V(47)}}},
    /*  80 2MSK4*/ {57.8860711, f(F::one, 79), {.v = {V(63), V(47, -1)}}},
    /*  81      */ {59.5284789, f(F::one, 53), {.v = {V(63), V(35, -1)}}},
    /*  82      */ {56.4079379, f(F::one, 53), {.v = {V(63), V(35)}}},
    /*  83      */ {58.9019669, f(F::one, 58), {.v = {V(34), V(47, -1)}}},
    /*  84 3MK4 */ {56.8701754, f(F::one, 53, 47), {.v = {V(34, 3), V(47, -1)}}},
    /*  85      */ {56.9523127, f(F::one, 53), {.v = {V(34, 3)}}},
    /*  86      */ {58.5125832, f(F::one, 53, 53), {.v = {V(85), V(35, -1)}}},
    /*  87 M6   */ {86.9523127, f(F::one, 53), {.v = {V(85)}}},
    /*  88 S6   */ {90.0, f(F::one), {}},
    /*  89 MSN6 */ {87.4238337, f(F::one, 2), {.v = {V(73)}}},
    /*  90 MSK6 */ {89.0662415, f(F::one, 58), {.v = {V(74)}}},
    /*  91      */ {87.505971, f(F::one, 79), {.v = {V(74), V(35)}}},
    /*  92 2MS6 */ {87.9682084, f(F::one, 2), {.v = {V(63)}}},
    /*  93 2MN6 */ {86.407938, f(F::one, 53), {.v = {V(63), V(35)}}},
    /*  94 2MK6 */ {88.0503457, f(F::one, 79), {.v = {V(79)}}},
    /*  95 2SM6 */ {88.9841042, f(F::one, 3), {.v = {V(34)}}},
    /*  96      */ {85.9364169, f(F::one, 2, 2), {.v = {V(63, 2)}}},
    /*  97 M8   */ {115.9364169, f(F::one, 96), {.v = {V(96)}}},
    /*  98 S8   */ {120.0, f(F::one), {}},
    /*  99 2MS8 */ {117.9682084, f(F::one, 2), {.v = {V(63)}}},
    /* 100      */ {116.407938, f(F::one, 53), {.v = {V(93)}}},
    /* 101 3MN8 */ {115.3920422, f(F::one, 96), {.v = {V(85), V(35)}}},
    /* 102 3MS8 */ {116.9523127, f(F::one, 53), {.v = {V(85)}}},
    // Slots without a speed
    /* 103      */ {0.0, f(F::one, 53), {.v = {V(85)}}},
    /* 104      */ {0.0, f(F::one, 35, 46, 47), {.v = {V(46), V(47, -1), V(35)}}},
    /* 105      */ {0.0, f(F::one, 53, 27), {.v = {V(34), V(27)}}},
    /* 106      */ {0.0, f(F::zero), {}},
    /* 107      */ {0.0, f(F::zero), {}},
    /* 108      */ {0.0, f(F::zero), {}},
    /* 109      */ {0.0, f(F::zero), {}},
    /* 110      */ {0.0, f(F::zero), {}},
}};
static_assert(std::size(kSlots) == kConstituentSlots + 1);

// Every reference points at an earlier slot, so the table can be evaluated in slot order.
constexpr bool referencesAreEarlier() {
  for (std::size_t k = 1; k < kSlots.size(); ++k) {
    for (std::int8_t slot : kSlots[k].factor.times) {
      if (slot < 0 || static_cast<std::size_t>(slot) >= k) return false;
    }
    for (const ArgumentRef& ref : kSlots[k].argument.v) {
      if (ref.slot < 0 || static_cast<std::size_t>(ref.slot) >= k) return false;
    }
  }
  return true;
}
static_assert(referencesAreEarlier());

// The usual name of each slot's constituent (empty for a slot without one). Slot 62 shares
// the speed and the name of slot 60.
constexpr std::array<std::string_view, kConstituentSlots + 1> kSlotNames = {
    "",  // element 0, never used
    "Mm", "MSm", "MSf", "Mf", "Mtm", "", "Mqm", "MStm", "MSqm", "Ssa",
    "", "Sa", "O1", "Q1", "2Q1", "rho1", "beta1", "sigma1", "NO1", "J1",
    "chi1", "theta1", "tau1", "SO1", "OO1", "upsilon1", "P1", "pi1", "psi1", "phi1",
    "S1", "M1", "K1", "M2", "N2", "2N2", "nu2", "lambda2", "mu2", "eta2",
    "", "S2", "T2", "R2", "", "L2", "K2", "M3", "S3", "MNS2",
    "2SM2", "", "2MN2", "MSN2", "OP2", "", "", "SKM2", "MSK2", "MKS2",
    "OQ2", "MKS2", "2MS2", "MK3", "2MK3", "SK3", "SO3", "", "MO3", "NO3",
    "M4", "MS4", "MN4", "MK4", "S4", "SK4", "SN4", "", "", "2MSK4",
    "", "", "", "3MK4", "", "", "M6", "S6", "MSN6", "MSK6",
    "", "2MS6", "2MN6", "2MK6", "2SM6", "", "M8", "S8", "2MS8", "",
    "3MN8", "3MS8", "", "", "", "", "", "", "", "",
};

constexpr bool speedsListedUpTo102() {
  for (std::size_t k = 1; k < kSlots.size(); ++k) {
    bool listed = kSlots[k].speedDegreesPerHour > 0.0;
    if (listed != (k <= kSlotsWithSpeed)) return false;
  }
  return true;
}
static_assert(speedsListedUpTo102());

// ---------------------------------------------------------------------------------------
// Angle helpers
// ---------------------------------------------------------------------------------------

constexpr double kPi = std::numbers::pi;
// Inclination of the Moon's orbit to the ecliptic, radians (5.1453964 degrees).
constexpr double kLunarInclination = 0.0898041085;

// Arc-cosine in radians as pi/2 - arctan(x / sqrt|1 - x^2|).
double arcCosine(double x) { return kPi / 2.0 - std::atan(x / std::sqrt(std::fabs(1.0 - x * x))); }

// Four-quadrant arctangent of (y, x) in radians, in [0, 2 pi); (0, 0) gives pi/2.
float angleFromComponents(double y, double x) {
  double a = static_cast<double>(1.5707963f);
  if (x != 0.0) a = std::atan(std::fabs(y / x));
  if (x < 0.0) a = kPi - a;
  if (y < 0.0) a = -a;
  if (a < 0.0) a += 2.0 * kPi;
  return static_cast<float>(a);
}

// The same angle in degrees.
float degreesFromComponents(double y, double x) {
  return static_cast<float>(static_cast<double>(angleFromComponents(y, x)) / kRadiansPerDegree);
}

double radians(double degrees) { return degrees * kRadiansPerDegree; }

}  // namespace

std::string_view slotName(int slot) {
  if (slot < 1 || slot > kConstituentSlots) return {};
  return kSlotNames[static_cast<std::size_t>(slot)];
}

double listedSpeedDegreesPerHour(int slot) {
  if (slot < 1 || slot > kConstituentSlots) return 0.0;
  return kSlots[static_cast<std::size_t>(slot)].speedDegreesPerHour;
}

void setUpSpeeds(ConstituentTable& table) {
  for (std::size_t k = 1; k < table.size(); ++k) {
    table[k].speed = kSlots[k].speedDegreesPerHour * kUnitsPerDegree;
  }
}

CalendarDate dayBefore(std::int16_t startMonth, std::int16_t startDay, std::int16_t startYear,
                       const MonthLengthTable& monthLengths) {
  if (startDay > 1) return {static_cast<std::int16_t>(startDay - 1), startMonth, startYear};
  if (startMonth == 1) return {31, 12, static_cast<std::int16_t>(startYear - 1)};
  std::int16_t previous = static_cast<std::int16_t>(startMonth - 1);
  return {monthLengths.at(static_cast<std::size_t>(previous)), previous, startYear};
}

double julianDayAtMidnight(const CalendarDate& date) {
  // January and February count as months 13 and 14 of the year before.
  std::int32_t y = date.year;
  std::int32_t m = date.month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // Gregorian correction: K centuries, L = 2 - K + K/4 (16-bit whole parts).
  std::int16_t K = static_cast<std::int16_t>(std::floor(y / 100.0));
  std::int16_t L = static_cast<std::int16_t>(2 - K + static_cast<std::int16_t>(std::floor(K / 4.0)));
  constexpr float kDaysPerMonthFactor = 30.6001f;  // held as a 32-bit float
  double days = std::floor(y * 365.25) + std::floor((m + 1) * static_cast<double>(kDaysPerMonthFactor));
  return days + date.day + L + 1720994.5;
}

AstronomicalArguments computeAstronomicalArguments(double baseJulianDay) {
  AstronomicalArguments a;
  a.T = static_cast<std::int32_t>(std::lround(baseJulianDay - kArgumentOriginJulianDay));
  const double T = a.T;

  // Mean longitudes, linear in T.
  a.h = static_cast<float>(reduceDegrees(279.64216 + 0.98564736 * T));
  a.p1 = static_cast<float>(282.749176 + 0.00004707 * T);
  a.s = static_cast<float>(reduceDegrees(188.967175 + 13.17639649 * T));
  a.p = static_cast<float>(reduceDegrees(355.678247 + 0.11140359 * T));
  a.N = static_cast<float>(reduceDegrees(337.839251 - 0.05295378 * T));
  a.omega = (23.440722 - 0.00000036 * T) * kRadiansPerDegree;

  // Inclination of the Moon's orbit to the equator.
  const double i = kLunarInclination;
  const double N = radians(a.N);
  double cosI = std::cos(i) * std::cos(a.omega) - std::sin(i) * std::sin(a.omega) * std::cos(N);
  a.I = static_cast<float>(arcCosine(cosI));

  // Node terms.
  const double tanHalfN = std::tan(N / 2.0);
  float A = degreesFromComponents(std::cos((a.omega - i) / 2.0) * tanHalfN, std::cos((a.omega + i) / 2.0));
  float B = degreesFromComponents(std::sin((a.omega - i) / 2.0) * tanHalfN, std::sin((a.omega + i) / 2.0));
  double xi = reduceDegrees(static_cast<double>(a.N) - A - B);
  if (a.N > 180.0f) xi -= 360.0;
  a.xi = static_cast<float>(xi);
  a.nu = A - B;

  // The terms of the K1 and K2 arguments.
  const double I = a.I;
  const double nu = radians(a.nu);
  const double sin2I = std::sin(2.0 * I);
  const double sinI2 = std::sin(I) * std::sin(I);
  a.nuPrime = degreesFromComponents(sin2I * std::sin(nu), sin2I * std::cos(nu) + 0.3347);
  a.twoNuSecond = degreesFromComponents(sinI2 * std::sin(2.0 * nu), sinI2 * std::cos(2.0 * nu) + 0.0727);

  // The amplitude and phase terms of M1 and L2.
  a.P = static_cast<float>((static_cast<double>(a.p) - a.xi) * kRadiansPerDegree);
  const double P = a.P;
  const double tanHalfI = std::tan(I / 2.0);
  const double tanHalfI2 = tanHalfI * tanHalfI;
  const double cos2P = std::cos(2.0 * P);
  a.Ra = std::sqrt(1.0 / (1.0 - 12.0 * tanHalfI2 * cos2P + 36.0 * tanHalfI2 * tanHalfI2));
  a.Qa = std::sqrt(1.0 / (2.31 + 1.435 * cos2P));
  double Q = degreesFromComponents((5.0 * std::cos(I) - 1.0) * std::tan(P), 7.0 * std::cos(I) + 1.0);
  const double Pd = P / kRadiansPerDegree;
  if (Pd >= 180.0 && Pd < 270.0) Q += 180.0;
  if (Pd > 90.0 && Pd < 180.0) Q -= 180.0;
  a.Q = static_cast<float>(Q);
  a.R = degreesFromComponents(std::sin(2.0 * P), (1.0 / 6.0) / tanHalfI2 - cos2P);
  return a;
}

void computeNodeFactorsAndArguments(const AstronomicalArguments& a, ConstituentTable& table) {
  const double I = a.I;
  const double sinI = std::sin(I);
  const double sin2I = std::sin(2.0 * I);
  const double sinHalfI = std::sin(I / 2.0);
  const double cosHalfI = std::cos(I / 2.0);
  const double cos2HalfI = cosHalfI * cosHalfI;
  const double nu = radians(a.nu);

  auto base = [&](Factor formula) -> double {
    switch (formula) {
      case Factor::zero: return 0.0;
      case Factor::one: return 1.0;
      case Factor::mm: return (2.0 / 3.0 - sinI * sinI) / 0.5021;
      case Factor::msm: {
        double m2 = cos2HalfI * cos2HalfI / 0.9154;
        return m2 * m2;
      }
      case Factor::m2: return cos2HalfI * cos2HalfI / 0.9154;
      case Factor::mf: return sinI * sinI / 0.1578;
      case Factor::o1: return sinI * cos2HalfI / 0.3800;
      case Factor::j1: return sin2I / 0.7214;
      case Factor::oo1: return sinI * sinHalfI * sinHalfI / 0.0164;
      case Factor::k1: return std::sqrt(0.8965 * sin2I * sin2I + 0.6001 * sin2I * std::cos(nu) + 0.1006);
      case Factor::sin2IOver1565: return sinI * sinI / 0.1565;
      case Factor::k2:
        return std::sqrt(19.0444 * sinI * sinI * sinI * sinI + 2.7702 * sinI * sinI * std::cos(2.0 * nu) + 0.0981);
      case Factor::m3: return cos2HalfI * cos2HalfI * cos2HalfI / 0.8758;
      case Factor::overRa: return 1.0;
      case Factor::overQa: return 1.0;
    }
    return 0.0;
  };

  for (std::size_t k = 1; k < table.size(); ++k) {
    const SlotRule& rule = kSlots[k];

    // Node factor: the formula times the factors of the named slots.
    double factor = base(rule.factor.base);
    for (std::int8_t slot : rule.factor.times) {
      if (slot != 0) factor *= table[static_cast<std::size_t>(slot)].nodeFactor;
    }
    if (rule.factor.base == Factor::overRa) factor /= a.Ra;
    if (rule.factor.base == Factor::overQa) factor /= a.Qa;
    table[k].nodeFactor = static_cast<float>(factor);

    // Equilibrium argument, unreduced so that compound slots add the plain values.
    const ArgumentRule& g = rule.argument;
    double v = g.c + g.s * static_cast<double>(a.s) + g.h * static_cast<double>(a.h) +
               g.p * static_cast<double>(a.p) + g.p1 * static_cast<double>(a.p1) +
               g.xi * static_cast<double>(a.xi) + g.nu * static_cast<double>(a.nu) +
               g.nuPrime * static_cast<double>(a.nuPrime) + g.twoNuSecond * static_cast<double>(a.twoNuSecond) +
               g.Q * static_cast<double>(a.Q) + g.R * static_cast<double>(a.R);
    for (const ArgumentRef& ref : g.v) {
      if (ref.slot != 0) v += ref.times * static_cast<double>(table[static_cast<std::size_t>(ref.slot)].equilibriumArgument);
    }
    table[k].equilibriumArgument = static_cast<float>(v);
  }

  // Reduce every argument to [0, 360) once all compound slots are formed.
  for (std::size_t k = 1; k < table.size(); ++k) {
    float& v = table[k].equilibriumArgument;
    while (v >= 360.0f) v -= 360.0f;
    while (v < 0.0f) v += 360.0f;
  }
}

double computeEpoch(std::int16_t startMonth, std::int16_t startDay, std::int16_t startYear,
                    const MonthLengthTable& monthLengths, ConstituentTable& table) {
  double baseJulianDay = julianDayAtMidnight(dayBefore(startMonth, startDay, startYear, monthLengths));
  computeNodeFactorsAndArguments(computeAstronomicalArguments(baseJulianDay), table);
  return baseJulianDay;
}

MonthLengthTable monthLengthsForStartYear(std::int16_t startYear) {
  MonthLengthTable lengths = makeMonthLengths();
  if (isLeapYear(startYear)) lengths[2] = 29;
  return lengths;
}

}  // namespace zorval
