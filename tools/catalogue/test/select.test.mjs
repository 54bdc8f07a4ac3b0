// lib/select.mjs: the list limit.

import test from "node:test";
import assert from "node:assert/strict";

import { selectForList, limitLists, LIST_CAPACITY, RULES as LIMIT_RULES } from "../lib/select.mjs";

function spreadList(n, prefix = "noaa/g") {
  return Array.from({ length: n }, (_, i) => ({
    id: `${prefix}${String(i).padStart(3, "0")}`, type: "reference", lat: 20 + Math.floor(i / 20) * 0.1, lon: -90 + (i % 20) * 0.1, m2k1: 0.5,
  }));
}

test("a list that fits is kept whole; an over-full one keeps exactly 299", () => {
  const small = spreadList(10);
  assert.deepEqual(selectForList(small).kept, small);
  const { kept, dropped } = selectForList(spreadList(320));
  assert.equal(kept.length, LIST_CAPACITY);
  assert.equal(dropped.length, 320 - LIST_CAPACITY);
  assert.ok(dropped.every((d) => d.rule === LIMIT_RULES.spread));
});

test("the limit's steps come in order, each only as far as needed", () => {
  const cases = [
    // [negligible, near subordinates, spread references beyond 299] -> [dropped by each step]
    { extra: [5, 0, 0], want: [5, 0, 0] },
    { extra: [5, 4, 0], want: [5, 4, 0] },
    { extra: [5, 4, 3], want: [5, 4, 3] },
    { extra: [5, 4, -2], want: [5, 2, 0] },   // the near subordinates go only as far as needed
    { extra: [5, 0, -3], want: [2, 0, 0] },   // the smallest tides go first, and only 2 of them
  ];
  for (const { extra: [flat, near, over], want } of cases) {
    const list = spreadList(LIST_CAPACITY + over - flat - near);
    for (let i = 0; i < flat; i += 1) list.push({ id: `f${i}`, type: "reference", lat: -40 - i, lon: 10, m2k1: 0.001 * (i + 1) });
    for (let i = 0; i < near; i += 1) {
      list.push({ id: `n${i}`, type: "subordinate", refId: "noaa/g000", lat: 20 + 0.001 * (i + 1), lon: -90, m2k1: 0.5 });
    }
    list.push(...Array.from({ length: flat + near }, (_, i) => ({ id: `x${i}`, type: "reference", lat: 60 + i * 0.5, lon: 0, m2k1: 0.5 })));
    const { kept, dropped } = selectForList(list);
    const by = (rule) => dropped.filter((d) => d.rule === rule);
    const what = JSON.stringify({ flat, near, over });
    assert.equal(kept.length, Math.min(list.length, LIST_CAPACITY), what);
    assert.deepEqual([by(LIMIT_RULES.negligible).length, by(LIMIT_RULES.nearReference).length, by(LIMIT_RULES.spread).length], want, what);
    assert.deepEqual(by(LIMIT_RULES.negligible).map((d) => d.station.id), [`f0`, `f1`, `f2`, `f3`, `f4`].slice(0, want[0]), what);
    // nearest subordinate first
    assert.deepEqual(by(LIMIT_RULES.nearReference).map((d) => d.station.id), ["n0", "n1", "n2", "n3"].slice(0, want[1]), what);
  }
});

test("stations that must stay stay, with their references, and references in use are never dropped", () => {
  // 320 references in a tight cluster that the spread would thin, plus far ones.
  const list = spreadList(300);
  list.push({ id: "port", type: "subordinate", refId: "noaa/g001", lat: 20.0001, lon: -89.9, m2k1: 0.5 });
  list.push({ id: "flatref", type: "reference", lat: 20.0002, lon: -89.8, m2k1: 0.001 });
  list.push({ id: "user", type: "subordinate", refId: "flatref", lat: 20.0003, lon: -89.8, m2k1: 0.5 });
  const must = new Set(["port", "noaa/g150", "user"]);
  const { kept } = selectForList(list, must);
  const ids = new Set(kept.map((s) => s.id));
  for (const id of ["port", "noaa/g001", "noaa/g150", "user", "flatref"]) assert.ok(ids.has(id), id);
  assert.equal(kept.length, LIST_CAPACITY);
  // Every kept subordinate's reference, where it is in the list, is kept too.
  for (const s of kept) if (s.type === "subordinate") assert.ok(ids.has(s.refId), s.id);
  // More stations that must stay than a list can hold is an error, not a silent cut.
  const crowded = spreadList(300);
  assert.throws(() => selectForList(crowded, new Set(crowded.map((s) => s.id))), /must stay/);
});

test("the spread fills the room tier by tier, the farthest first within a tier", () => {
  // 297 NOAA references on a grid leave room for 2 of the stations below, all farther away
  // than the grid's spacing. Each case: [candidates] -> [the 2 taken].
  const at = (id, type, lat, lon) => ({ id, type, refId: type === "subordinate" ? "noaa/g000" : undefined, lat, lon, m2k1: 0.5 });
  const localFar = at("ticon/canal_s123-1-usa-sfwmd", "reference", -60, 120);
  const localNear = at("ticon/port_sulphur_crms-2-usa-crms", "reference", 30, -80);
  const subFar = at("noaa/8000001", "subordinate", -50, 100);
  const subNear = at("noaa/8000002", "subordinate", 25, -85);
  const national = at("ticon/fort_myers-3-usa-usgs", "reference", 26, -82);
  const uhslc = at("ticon/guam-4-gum-uhslc_fd", "reference", 13, 145);
  const kartverket = at("kartverket/VAW", "reference", 70, 31);
  const cases = [
    [[localFar, subFar, subNear], [subFar, subNear], "a subordinate before a local gauge, however far the gauge"],
    [[subFar, subNear, national], [national, subFar], "a national network's reference before a subordinate"],
    [[subFar, uhslc, kartverket, localFar], [uhslc, kartverket], "UHSLC and Kartverket references before subordinates"],
    [[subNear, subFar, localFar], [subFar, subNear], "within a tier, the farther first"],
    [[localNear, localFar, subNear], [subNear, localFar], "local gauges fill what is left, the farthest first"],
  ];
  for (const [extra, want, what] of cases) {
    const list = [...spreadList(297), ...extra];
    const { kept, dropped } = selectForList(list);
    assert.equal(kept.length, LIST_CAPACITY, what);
    const taken = kept.filter((s) => extra.includes(s)).map((s) => s.id);
    assert.deepEqual(taken.sort(), want.map((s) => s.id).sort(), what);
    assert.ok(dropped.every((d) => d.rule === LIMIT_RULES.spread && extra.includes(d.station)), what);
  }
  // The order inside a tier is by distance: with room for one, the farther subordinate wins
  // over the nearer one whatever their order in the list.
  for (const order of [[subNear, subFar], [subFar, subNear]]) {
    const { kept } = selectForList([...spreadList(298), ...order]);
    assert.ok(kept.includes(subFar) && !kept.includes(subNear));
  }
});

test("the limit in every list keeps the ports' stations and NOAA references, and records its steps", () => {
  const full = [...spreadList(LIST_CAPACITY + 5, "ticon/g"), { ...spreadList(1, "ticon/calm")[0], m2k1: 0.01 }];
  const small = spreadList(3);
  const port = full[7];
  const { selection, steps, leftOut } = limitLists(new Map([[16, full], [11, small]]), [{ name: "Port", station: port }]);
  assert.equal(selection.get(16).kept.length, LIST_CAPACITY);
  assert.ok(selection.get(16).kept.includes(port));
  assert.deepEqual(selection.get(11).kept, small);
  assert.deepEqual(steps.get(11), []);
  assert.deepEqual(steps.get(16).map(([rule, left]) => [rule, left.length]),
    [[LIMIT_RULES.negligible, LIST_CAPACITY + 5], [LIMIT_RULES.spread, LIST_CAPACITY]]);
  assert.deepEqual(leftOut.map(([reason]) => reason),
    [`list over ${LIST_CAPACITY}: ${LIMIT_RULES.negligible}`, ...Array(5).fill(`list over ${LIST_CAPACITY}: ${LIMIT_RULES.spread}`)]);
  // More NOAA references than a list holds: the error names the list.
  assert.throws(() => limitLists(new Map([[31, spreadList(LIST_CAPACITY + 1)]]), []), /^Error: list 31: /);
});
