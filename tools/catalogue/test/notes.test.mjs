// lib/notes.mjs: the notes of each region.

import test from "node:test";
import assert from "node:assert/strict";

import { regionNotes, noteKey, NOTES_A_REGION } from "../lib/notes.mjs";
import { reference, recordOf } from "./fixtures/stations.mjs";

const TICON = { name: "TICON-4" };

test("a region's notes are its sources in their order, then their datums, once each", () => {
  const stations = [
    reference("ticon/a", { source: TICON, chart_datum: "LAT", datums: { MSL: 1, LAT: 0 } }),
    reference("noaa/b"),
    reference("ticon/c", { source: TICON, chart_datum: "MLLW" }),
    reference("ticon/d", { source: TICON, chart_datum: "LAT", datums: { MSL: 1, LAT: 0 } }),
    reference("ticon/e", { source: TICON, chart_datum: "LAT", datums: { MSL: 1, LAT: 0 } }),
  ];
  const usable = new Map(stations.map((s) => [s.id, s]));
  const [a, b, c, d, e] = stations.map((s) => recordOf(s));
  const notes = regionNotes(new Map([[23, { kept: [a, b] }], [24, { kept: [c, d] }], [51, { kept: [e] }]]), usable);
  assert.deepEqual([...notes], [[1, []], [2, ["NOAA|MLLW", "TICON|LAT", "TICON|MLLW"]], [3, []], [4, []], [5, ["TICON|LAT"]]]);
  assert.equal(noteKey(a, usable), "TICON|LAT");
});

test("a region that needs more notes than a notes file holds is an error", () => {
  const many = Array.from({ length: NOTES_A_REGION + 1 }, (_, i) => reference(`noaa/${i}`, { chart_datum: `D${String(i).padStart(2, "0")}` }));
  const usable = new Map(many.map((s) => [s.id, s]));
  assert.throws(() => regionNotes(new Map([[31, { kept: many.map((s) => recordOf(s)) }]]), usable), /region 3 needs more than 42 notes/);
});
