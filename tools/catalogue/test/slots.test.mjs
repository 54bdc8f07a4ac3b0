// lib/slots.mjs: constituents in their slots.

import test from "node:test";
import assert from "node:assert/strict";

import { placeConstituents } from "../lib/slots.mjs";

test("constituents go to their slots by name, stand-ins only where the slot is free", () => {
  const { slots, dropped } = placeConstituents([
    { name: "M2", amplitude: 1, phase: 10 }, { name: "LAM2", amplitude: 0.1, phase: 20 },
    { name: "EP2", amplitude: 0.05, phase: 30 }, { name: "MA2", amplitude: 0.02, phase: 40 },
    { name: "R3", amplitude: 0.01, phase: 50 }, { name: "SK3", amplitude: 0.03, phase: 60 },
    { name: "Mm", amplitude: 0.04, phase: 70 }, { name: "RHO", amplitude: 0.02, phase: 80 },
  ]);
  assert.equal(slots.get(34).phase, 10);
  assert.equal(slots.get(38).name, "LAM2");
  assert.equal(slots.get(50).name, "EP2");   // MNS2's slot, free
  assert.equal(slots.get(66).name, "SK3");   // SK3 keeps its slot, R3 is dropped
  assert.equal(slots.get(1).name, "Mm");
  assert.equal(slots.get(16).name, "RHO");
  assert.deepEqual(dropped.map((d) => d.name).sort(), ["MA2", "R3"]);
});
