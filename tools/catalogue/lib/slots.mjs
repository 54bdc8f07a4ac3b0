// The 110 constituent slots of a constants file and the source names that go into them.
//
// Line k of a constants file holds slot k. The speeds are those the engine holds for each
// slot (degrees per hour); they are used here only to refer phase lags to a time meridian.
// A slot with no name below takes no constituent from the source.

// [slot, speed in degrees per hour, usual name or null]
export const SLOTS = [
  // Long-period
  [1, 0.5443747, "Mm"], [2, 0.4715211, "MSm"], [3, 1.0158958, "MSf"], [4, 1.0980331, "Mf"],
  [5, 1.6424078, "Mtm"], [6, 0.5536584, null], [7, 2.1867825, "Mqm"], [8, 1.5695543, "MStm"],
  [9, 2.1139288, "MSqm"], [10, 0.0821373, "Ssa"], [11, 0.123204, null], [12, 0.0410686, "Sa"],
  // Diurnal
  [13, 13.9430356, "O1"], [14, 13.3986609, "Q1"], [15, 12.8542862, "2Q1"], [16, 13.4715145, "rho1"],
  [17, 14.4145567, "beta1"], [18, 12.9271398, "sigma1"], [19, 14.4966939, "NO1"], [20, 15.5854433, "J1"],
  [21, 14.5695476, "chi1"], [22, 15.5125897, "theta1"], [23, 14.0251729, "tau1"], [24, 16.0569644, "SO1"],
  [25, 16.1391017, "OO1"], [26, 16.6834764, "upsilon1"], [27, 14.9589314, "P1"], [28, 14.9178647, "pi1"],
  [29, 15.0821353, "psi1"], [30, 15.1232059, "phi1"], [31, 15.0, "S1"], [32, 14.4966939, "M1"],
  [33, 15.0410686, "K1"],
  // Semidiurnal
  [34, 28.9841042, "M2"], [35, 28.4397295, "N2"], [36, 27.8953548, "2N2"], [37, 28.5125831, "nu2"],
  [38, 29.4556253, "lambda2"], [39, 27.9682084, "mu2"], [40, 30.626512, "eta2"], [41, 29.6106162, null],
  [42, 30.0, "S2"], [43, 29.9589333, "T2"], [44, 30.0410667, "R2"], [45, 30.123204, null],
  [46, 29.5284789, "L2"], [47, 30.0821373, "K2"],
  // Terdiurnal
  [48, 43.4761563, "M3"], [49, 45.0, "S3"],
  // Compound semidiurnal
  [50, 27.4238337, "MNS2"], [51, 31.0158958, "2SM2"], [52, 31.5602705, null], [53, 29.5284789, "2MN2"],
  [54, 30.5443747, "MSN2"], [55, 28.901967, "OP2"], [56, 27.4966873, null], [57, 26.9523126, null],
  [58, 31.0980331, "SKM2"], [59, 28.9019669, "MSK2"], [60, 29.0662415, "MKS2"], [61, 27.3416965, "OQ2"],
  [62, 29.0662415, null], [63, 27.9682084, "2MS2"],
  // Compound terdiurnal
  [64, 44.0251729, "MK3"], [65, 42.9271398, "2MK3"], [66, 45.0410686, "SK3"], [67, 43.9430356, "SO3"],
  [68, 44.9589314, null], [69, 42.9271398, "MO3"], [70, 42.3827651, "NO3"],
  // Quarter-diurnal
  [71, 57.9682084, "M4"], [72, 58.9841042, "MS4"], [73, 57.4238337, "MN4"], [74, 59.0662415, "MK4"],
  [75, 60.0, "S4"], [76, 60.0821373, "SK4"], [77, 58.4397295, "SN4"], [78, 57.4966873, null],
  [79, 58.0503457, null], [80, 57.8860711, "2MSK4"], [81, 59.5284789, null], [82, 56.4079379, null],
  [83, 58.9019669, null], [84, 56.8701754, "3MK4"], [85, 56.9523127, null], [86, 58.5125832, null],
  // Sixth-diurnal
  [87, 86.9523127, "M6"], [88, 90.0, "S6"], [89, 87.4238337, "MSN6"], [90, 89.0662415, "MSK6"],
  [91, 87.505971, null], [92, 87.9682084, "2MS6"], [93, 86.407938, "2MN6"], [94, 88.0503457, "2MK6"],
  [95, 88.9841042, "2SM6"], [96, 85.9364169, null],
  // Eighth-diurnal
  [97, 115.9364169, "M8"], [98, 120.0, "S8"], [99, 117.9682084, "2MS8"], [100, 116.407938, null],
  [101, 115.3920422, "3MN8"], [102, 116.9523127, "3MS8"],
  // Slots without a speed
  [103, 0, null], [104, 0, null], [105, 0, null], [106, 0, null], [107, 0, null], [108, 0, null],
  [109, 0, null], [110, 0, null],
];

export const SLOT_COUNT = 110;
if (SLOTS.length !== SLOT_COUNT || SLOTS.some(([k], i) => k !== i + 1)) {
  throw new Error("slot table out of order");
}

// Source spellings that name a slot's constituent under another name (compared in upper case).
const ALIASES = {
  RHO: "RHO1", SGM: "SIGMA1", LAM2: "LAMBDA2", BET1: "BETA1", UPS1: "UPSILON1",
  // NOAA's names for constituents of the same speed as a slot
  MP1: "TAU1", TK1: "PI1", RP1: "PSI1", KP1: "PHI1", KJ2: "ETA2", OO2: "OQ2",
};

// Constituents that share the speed of a slot named otherwise; they go there only when the
// station has no constituent of that slot's own name.
const STAND_INS = { EP2: "MNS2", EPS2: "MNS2", R3: "SK3" };

const SLOT_BY_NAME = new Map();
for (const [k, , name] of SLOTS) if (name) SLOT_BY_NAME.set(name.toUpperCase(), k);

// Places a station's constituents into slots.
// Given: list of {name, amplitude (m), phase (degrees, Greenwich)}.
// Returns: {slots: Map slot -> {amplitude, phase, name}, dropped: [{name, amplitude}]}.
export function placeConstituents(constituents) {
  const slots = new Map();
  const dropped = [];
  const later = [];
  for (const c of constituents) {
    const upper = c.name.toUpperCase();
    const key = ALIASES[upper] ?? upper;
    if (STAND_INS[key]) { later.push(c); continue; }
    const k = SLOT_BY_NAME.get(key);
    if (k === undefined || slots.has(k)) { dropped.push({ name: c.name, amplitude: c.amplitude }); continue; }
    slots.set(k, { amplitude: c.amplitude, phase: c.phase, name: c.name });
  }
  for (const c of later) {
    const k = SLOT_BY_NAME.get(STAND_INS[c.name.toUpperCase()]);
    if (slots.has(k)) { dropped.push({ name: c.name, amplitude: c.amplitude }); continue; }
    slots.set(k, { amplitude: c.amplitude, phase: c.phase, name: c.name });
  }
  return { slots, dropped };
}

export function slotSpeed(k) { return SLOTS[k - 1][1]; }
