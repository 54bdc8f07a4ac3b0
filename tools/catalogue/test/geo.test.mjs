// lib/geo.mjs: great-circle distances.

import test from "node:test";
import assert from "node:assert/strict";

import { distanceKm } from "../lib/geo.mjs";

test("distances are arcs of the mean earth radius", () => {
  const R = 6371.0088;
  const cases = [
    [{ lat: 0, lon: 0 }, { lat: 90, lon: 0 }, (Math.PI / 2) * R],
    [{ lat: 0, lon: 170 }, { lat: 0, lon: -170 }, (20 / 360) * 2 * Math.PI * R],  // across the date line
    [{ lat: 40, lon: -70 }, { lat: -40, lon: 110 }, Math.PI * R],                  // antipodes
    [{ lat: 60, lon: 5 }, { lat: 60, lon: 5 }, 0],
    // 1 minute of latitude is about a nautical mile (1.852 km on the mean sphere: 1.853).
    [{ lat: 45, lon: 0 }, { lat: 45 + 1 / 60, lon: 0 }, (1 / 60 / 360) * 2 * Math.PI * R],
  ];
  // Within a metre (the antipodes come within 0.2 m: asin is steep near 1).
  for (const [a, b, want] of cases) assert.ok(Math.abs(distanceKm(a, b) - want) < 1e-3, `${JSON.stringify([a, b])}`);
});
