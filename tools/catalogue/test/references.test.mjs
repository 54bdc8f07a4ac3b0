// lib/references.mjs: the constants files of the references in use and their file names.

import test from "node:test";
import assert from "node:assert/strict";

import { constantsFile, referenceFiles } from "../lib/references.mjs";
import { reference, subordinate, recordOf } from "./fixtures/stations.mjs";

test("a constants file holds the mean level and 110 amplitude and phase pairs referred to the zone meridian", () => {
  const ref = recordOf(reference("r/a", {
    harmonic_constituents: [{ name: "M2", amplitude: 1, phase: 100 }, { name: "2MK5", amplitude: 0.02, phase: 5 },
      { name: "N4", amplitude: 0.00001, phase: 50 }],
  }), { meanLevel: 1.0 });
  const { text, droppedMetres, droppedNames, meanLevel } = constantsFile(ref);
  const lines = text.split("\r\n");
  assert.equal(lines.length, 1 + 110 + 1);  // the last line ends with CR LF
  // 1 m is 3280.84 thousandths of a foot; M2 (slot 34) at 5 h west: 100 - 28.9841042 x 5 = -44.92 -> 315.1.
  assert.equal(lines[0], "3281,0");
  assert.equal(lines[34], "3281,3151");
  assert.equal(meanLevel, 3281);
  assert.equal(lines.filter((l) => l === "0,0").length, 109);
  assert.deepEqual([droppedNames, droppedMetres], [["2MK5", "N4"], 0.02 + 0.00001]);
});

test("every reference in use gets a file, the better-scored station the plain name", () => {
  const a = recordOf(reference("r/a", { name: "Port Alpha North", quality: { score: 10 } }));
  const b = recordOf(reference("r/b", { name: "Port Alpha South", quality: { score: 90 } }));
  const unused = recordOf(reference("r/unused"));
  const sub = recordOf(subordinate("s/1", "r/a"));
  const recById = new Map([a, b, unused, sub].map((r) => [r.id, r]));
  const { refRecords, refFile, constants } = referenceFiles(new Map([[24, { kept: [sub, b] }]]), recById);
  assert.deepEqual(refRecords.map((r) => r.id), ["r/b", "r/a"]);
  assert.deepEqual([...refFile], [["r/b", "PORTALPH"], ["r/a", "PORTALP2"]]);
  assert.deepEqual([...constants.keys()], ["r/b", "r/a"]);
  assert.throws(() => referenceFiles(new Map([[24, { kept: [sub] }]]), new Map()), /r\/a has no record/);
});
