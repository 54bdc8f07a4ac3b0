// lib/lists.mjs: the items of a station in its list, the list files and their order.

import test from "node:test";
import assert from "node:assert/strict";

import { listEntry, listFile, listEntries } from "../lib/lists.mjs";
import { reference, subordinate, recordOf } from "./fixtures/stations.mjs";

test("a subordinate's times are turned into its own standard time, except across the date line", () => {
  const ref = recordOf(reference("r/a"));
  const cases = [
    // zone of the subordinate, the reference's zone, high and low water differences in hours and
    // minutes, zone: 10 and 20 minutes after New York's in Eastern Standard Time are 50 and 40
    // minutes before them in Central.
    ["America/Chicago", "America/New_York", [0, -50, 0, -40], 600, "America/Chicago"],
    ["America/New_York", "America/New_York", [0, 10, 0, 20], 500, "America/New_York"],
    ["Pacific/Pago_Pago", "Pacific/Apia", [0, 10, 0, 20], -1300, "Pacific/Apia"],
  ];
  for (const [zone, refZone, times, hundredths, zoneName] of cases) {
    const sub = recordOf(subordinate("s/1", "r/a", { latitude: -40.5, longitude: 0.25 }), { zone });
    const e = listEntry(sub, { ...ref, zone: refZone }, "REFA", 3);
    assert.deepEqual(e.items, [-40, 30, 0, 15, ...times, 150, 0, 120, 0, hundredths, 3], zone);
    assert.deepEqual([e.refFile, e.zoneName], ["REFA", zoneName], zone);
  }
  // A fixed height offset, in tenths of a foot, with ratios 100; a reference lists itself with no differences.
  const fixed = recordOf(subordinate("s/2", "r/a", { offsets: { reference: "r/a", time: { high: -80, low: 0 },
    height: { type: "fixed", high: 0.03, low: -1.34 } } }));
  assert.deepEqual(listEntry(fixed, ref, "REFA", 1).items.slice(4, 12), [-1, 20, 0, 0, 100, 1, 100, -44]);
  assert.deepEqual(listEntry(ref, ref, "REFA", 1).items.slice(4, 12), [0, 0, 0, 0, 100, 0, 100, 0]);
});

test("a list holds its stations in the order of their names, numbered by position, and a closing entry", () => {
  const refs = ["Zeta", "alpha", "Beta"].map((name, i) => recordOf(reference(`noaa/${i}`, { name })));
  const recById = new Map(refs.map((r) => [r.id, r]));
  const usable = new Map(refs.map((r) => [r.id, r.station]));
  const files = listEntries(new Map([[24, { kept: refs }]]), {
    numbers: new Map(refs.map((r, i) => [r.id, 10 + i])), recById, refFile: new Map(refs.map((r) => [r.id, r.name.toUpperCase()])),
    notes: new Map([[2, ["NOAA|MLLW"]]]), usableReference: usable, corrections: new Map([["noaa/2", { name: "Beta", why: "test" }]]),
  });
  const entries = files.get(24);
  assert.deepEqual(entries.map((e) => [e.name, e.position, e.number, e.corrected?.why ?? null]),
    [["alpha", 1, 11, null], ["Beta", 2, 12, "test"], ["Zeta", 3, 10, null]]);
  assert.equal(listFile(entries.slice(0, 1)), '11,"alpha"\r\n"ALPHA",40,0,-70,0,0\r\n0,0,0,100,0\r\n100,0,500,1\r\n0,""\r\n');
});
