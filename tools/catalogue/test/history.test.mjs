// lib/history.mjs: the delivered HISTORY.DAT and whether a target's own one names a listed station.

import test from "node:test";
import assert from "node:assert/strict";

import { historyRecord, historyProblem, HISTORY_STATION } from "../lib/history.mjs";

const lists = new Map([
  [23, [{ rec: { id: "noaa/1" }, name: "Bar Harbor", position: 1 }]],
  [44, [{ rec: { id: "noaa/2" }, name: "Alameda", position: 1 }, { rec: { id: HISTORY_STATION }, name: "San Francisco", position: 2 }]],
]);

test("the delivered history names the well-known station at its place", () => {
  assert.equal(historyRecord(lists), '4,"4","San Francisco",2\r\n');
  assert.throws(() => historyRecord(new Map()), /not in the catalogue/);
});

test("a target's history is kept only where its list has its station at its position", () => {
  const cases = [
    ['2,"3","Bar Harbor",1\r\n', null],
    ['4,"4","San Francisco",2', null],
    ['2,"3","Boston",1\r\n', 'SUBREG.23 has no "Boston" at #1'],
    ['2,"3","Bar Harbor",2\r\n', 'SUBREG.23 has no "Bar Harbor" at #2'],
    ['1,"9","Bar Harbor",1\r\n', "the catalogue has no list SUBREG.19"],
    ['2,"3","Bar Harbor"\r\n', "it does not hold the four items"],
    ["", "it does not hold the four items"],
  ];
  for (const [text, want] of cases) assert.equal(historyProblem(Buffer.from(text, "latin1"), lists), want, text);
});
