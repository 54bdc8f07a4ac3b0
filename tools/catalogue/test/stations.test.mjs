// lib/stations.mjs: the usable stations, their mean levels and repaired positions.

import test from "node:test";
import assert from "node:assert/strict";

import { takeStations, meanLevelMetres, NONCOMMERCIAL_REASON } from "../lib/stations.mjs";
import { reference, subordinate } from "./fixtures/stations.mjs";

const nameOf = (s) => s.name.toUpperCase();

test("stations are taken in id order, or left out with the reason, and faulty positions repaired", () => {
  const database = [
    subordinate("s/far", "r/a", { latitude: -40, longitude: 110 }),
    subordinate("s/mirrored", "r/a", { latitude: 38, longitude: 70.1 }),  // the longitude's sign lost
    subordinate("s/orphan", "r/no-constants"),
    reference("r/a"),
    reference("r/nc", { license: { type: "cc-by-nc-4.0", commercial_use: false } }),
    reference("r/no-constants", { harmonic_constituents: [] }),
    reference("r/no-msl", { chart_datum: "MSL", datums: {} }),
    reference("r/copied", { latitude: 12.5, longitude: 12.5 }),
    // At sea more than 200 km from any US station, in an "Etc/" zone: its mirror lies on r/a.
    reference("r/wrong-sign", { longitude: 70, timezone: "Etc/GMT-5" }),
    { id: "c/current", name: "Current", kind: "current", type: "reference" },
  ];
  const { records, usableReference, leftOut } = takeStations(database, { allowed: (s) => s.license.commercial_use, nameOf });
  assert.deepEqual(records.map((r) => r.id), ["r/a", "r/wrong-sign", "s/mirrored"]);
  assert.deepEqual([...usableReference.keys()], ["r/a", "r/wrong-sign"]);
  assert.deepEqual(leftOut.map(([reason, s]) => [reason, s.id]), [
    ["current station (not a tide station)", "c/current"],
    ["position fault: latitude copied into longitude", "r/copied"],
    [NONCOMMERCIAL_REASON, "r/nc"],
    ["reference without harmonic constants", "r/no-constants"],
    ["reference without mean sea level or chart datum", "r/no-msl"],
    ["position fault: more than 10,000 km from its reference", "s/far"],
    ["subordinate of an unusable reference", "s/orphan"],
  ]);
  const [a, repaired, mirrored] = records;
  assert.deepEqual([a.name, a.meanLevel, a.refId, a.zone, a.positionRepaired], ["R/A", 1.2 - 0.2, "r/a", "America/New_York", false]);
  assert.deepEqual([repaired.lon, repaired.zone, repaired.positionRepaired], [-70, "America/New_York", true]);
  assert.deepEqual([mirrored.lon, mirrored.zone, mirrored.positionRepaired, mirrored.meanLevel, mirrored.refId],
    [-70.1, "America/New_York", true, null, "r/a"]);
  // A licence rule that lets every station in.
  assert.ok(takeStations(database, { allowed: () => true, nameOf }).records.some((r) => r.id === "r/nc"));
});

test("a reference without datums gets mean lower low water from its constants", () => {
  // Pure M2 of 1 m: every day's lowest low water lies 1 m (times the node factor, which
  // averages about 1 over the 19 years) below mean sea level.
  const s = reference("r/stnd", { chart_datum: "STND", datums: {}, harmonic_constituents: [{ name: "M2", amplitude: 1, phase: 0 }] });
  const level = meanLevelMetres(s);
  assert.ok(Math.abs(level - 1) < 0.01, `${level}`);
  assert.equal(meanLevelMetres(reference("r/msl", { chart_datum: "MSL", datums: { MSL: 0.3 } })), 0);
  assert.equal(meanLevelMetres(reference("r/none", { datums: { MSL: 1 } })), null);
});
