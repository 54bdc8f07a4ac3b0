// lib/convert.mjs: units, signs, positions and phases.

import test from "node:test";
import assert from "node:assert/strict";

import { degreesMinutes, hoursMinutes, tenthsOfFoot, epochAtMeridian, heightDatum, decimalDegrees } from "../lib/convert.mjs";
import { roundHalfEven } from "../lib/items.mjs";

test("pairs carry the sign on the larger unit, or on the smaller one when the larger is 0", () => {
  const cases = [
    [47.6, [47, 36]], [-122.3333, [-122, 20]], [-0.5, [0, -30]], [0.25, [0, 15]], [-0.004, [0, 0]],
    [10.99999, [11, 0]],  // minutes that round up to 60 carry into the degrees
  ];
  for (const [angle, want] of cases) assert.deepEqual(degreesMinutes(angle), want, `angle ${angle}`);
  const times = [[-80, [-1, 20]], [-20, [0, -20]], [45, [0, 45]], [125, [2, 5]], [-234, [-3, 54]], [0, [0, 0]],
    [Number.NaN, [0, 1111]]];
  for (const [minutes, want] of times) assert.deepEqual(hoursMinutes(minutes), want, `minutes ${minutes}`);
});

test("table positions carry at most 6 decimals, without trailing zeros or the source's float noise", () => {
  const cases = [[24.555700302124023, "24.5557"], [-81.80799865722656, "-81.807999"], [-174.79, "-174.79"], [10, "10"],
    [-0.0000001, "0"], [0.0000006, "0.000001"], [-20.26666666666667, "-20.266667"], [159.0582, "159.0582"]];
  for (const [v, want] of cases) assert.equal(decimalDegrees(v), want, `${v}`);
});

test("heights and halves round to the even neighbour", () => {
  assert.deepEqual([0.5, 1.5, 2.5, -0.5, -1.5, 2.4999].map(roundHalfEven), [0, 2, 2, 0, -2, 2]);
  // Fixed offsets in the source are multiples of 0.1 ft converted to metres.
  assert.deepEqual([0.03, 0.06, 0.85, -1.34, 0].map(tenthsOfFoot), [1, 2, 28, -44, 0]);
});

test("phase lags are referred to the station's standard meridian", () => {
  // M2 at a station 5 h west: 100 - 28.9841042 x 5 = -44.92 -> 315.08 degrees.
  assert.equal(epochAtMeridian(100, 28.9841042, 5), 3151);
  // East of Greenwich the lag grows: K1 at UTC+9.
  assert.equal(epochAtMeridian(200, 15.0410686, -9), Math.round(((200 + 15.0410686 * 9) % 360) * 10));
  // Whole turns of S2 leave the lag where it was; 359.96 rounds to 0, never 3600.
  assert.equal(epochAtMeridian(123.4, 30, 12), 1234);
  assert.equal(epochAtMeridian(359.96, 30, 0), 0);
});

test("heights are above the chart datum unless mean lower low water lies below the lowest tide", () => {
  const station = (chart_datum, datums) => ({ chart_datum, datums });
  assert.equal(heightDatum(station("MLLW", { MSL: 0.95, MLLW: 0, LAT: -0.3 })), "MLLW");
  assert.equal(heightDatum(station("MLLW", { MSL: 0, MLLW: -1.61, LAT: -0.684 })), "LAT");  // Apia
  assert.equal(heightDatum(station("MLLW", { MSL: 0.2, MLLW: 0, LAT: 0.05 })), "MLLW");  // within the margin
  assert.equal(heightDatum(station("LLWLT", { MSL: 0.485, LLWLT: 0, LAT: 0.227 })), "LLWLT");  // lake datum, as given
  assert.equal(heightDatum(station("MSL", { MSL: 0, LAT: -0.4 })), "MSL");
  assert.equal(heightDatum(station("STND", {})), "MLLW");  // computed from the constants
});
