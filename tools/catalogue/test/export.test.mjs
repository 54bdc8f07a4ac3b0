// The model's station files and the table rows of the stations no list holds.

import test from "node:test";
import assert from "node:assert/strict";

import { modelFilePath, modelFileText, modelStations, unlistedRows, MODEL_REASONS } from "../lib/export.mjs";
import { foldForMatching } from "../lib/names.mjs";

test("a station's file name is its id made safe, one file an id", () => {
  const cases = [
    ["noaa/9447130", "stations/noaa/9447130.json"],
    ["noaa/EPT0003@11", "stations/noaa/ept0003.11.json"],
    ["ticon/st_johns-276-can-uhslc_fd", "stations/ticon/st_johns-276-can-uhslc_fd.json"],
    ["kartverket/NYA", "stations/kartverket/nya.json"],
    ["chs-owen-bay", "stations/other/chs-owen-bay.json"],
    ["noaa/a/b", "stations/noaa/a_b.json"],
    ["x/../../etc", "stations/x/______etc.json"],
    ["x/@a@@1", "stations/x/_a_.1.json"],
    ["x/Å b", "stations/x/__b.json"],
  ];
  for (const [id, want] of cases) {
    const got = modelFilePath(id);
    assert.equal(got, want, id);
    assert.match(got, /^[a-z0-9._\/-]+$/, id);
    assert.ok(!got.includes(".."), got);
  }
  assert.throws(() => modelFilePath("noaa/"), /names no station/);
  // Ids that one file name would stand for stop the run rather than one overwriting the other.
  const record = (id) => ({ id, name: id, kind: "tide", type: "reference", latitude: 1, longitude: 2, timezone: "UTC" });
  const tide = ["noaa/ab1", "noaa/AB1"].map((id) => ({ id, station: record(id), name: id, lat: 1, lon: 2, zone: "UTC" }));
  assert.throws(() => modelStations({ tide, database: [], allowed: () => true }), /noaa\/ab1 and noaa\/AB1 would share/);
});

test("a model file is the record's kept fields in its order, its numbers as they were, the catalogue's repairs applied", () => {
  const record = {
    id: "noaa/9447130", name: "Seatle", kind: "tide", latitude: 47.60263888888889, longitude: -122.3393055555556,
    locality: "Seattle", region: "WA", country: "United States", country_code: "US", continent: "Americas",
    timezone: "America/Los_Angeles", type: "reference", chart_datum: "MLLW",
    source: { name: "NOAA", id: "9447130", published_harmonics: true, url: "u" },
    license: { type: "public domain", commercial_use: true, url: "l" }, aliases: ["seattle"],
    quality: { score: 83 },
    harmonic_constituents: [{ name: "M2", amplitude: 1.062999963760376, phase: 10.800000190734863 }, { name: "LAM2", amplitude: 0, phase: 0 }],
    datums: { MLLW: 0.0, MSL: 1.9860000610351562 }, astronomical_bounds: { lat: -1, hat: 4 }, epoch: undefined,
  };
  const text = modelFileText(record, { name: "Seattle", longitude: 122.3393055555556 });
  assert.ok(text.endsWith("}\n") && !text.slice(0, -1).includes("\n"), "one line");
  const back = JSON.parse(text);
  assert.deepEqual(Object.keys(back), ["id", "name", "kind", "latitude", "longitude", "region", "country", "country_code",
    "timezone", "type", "chart_datum", "source", "license", "aliases", "harmonic_constituents", "datums"]);
  assert.equal(back.name, "Seattle");
  assert.equal(back.longitude, 122.3393055555556);
  assert.deepEqual(back.harmonic_constituents, record.harmonic_constituents);  // bit for bit
  assert.deepEqual(back.datums, record.datums);
});

// A small database: a tide reference and its subordinate, a current reference held with a
// second bin, a current subordinate on that bin, a station NOAA predicts from its own bin, and
// identity-only current records.
function fixture() {
  const base = { country: "United States", country_code: "US", region: "ME", timezone: "America/New_York", latitude: 44.9, longitude: -67,
    source: { name: "NOAA", id: "x", published_harmonics: true, url: "u" }, license: { type: "public domain", commercial_use: true, url: "l" } };
  const m2 = [{ name: "M2", amplitude: 2.4, phase: 28.3 }];
  const current = (id, type, extra) => ({ ...base, id, name: id.slice(5), kind: "current", type, harmonic_constituents: [], datums: {}, ...extra });
  const database = [
    { ...base, id: "noaa/8410140", name: "Eastport", kind: "tide", type: "reference", harmonic_constituents: m2, datums: { MSL: 3 } },
    { ...base, id: "noaa/8410715", name: "Eastport", kind: "tide", type: "subordinate", harmonic_constituents: [], datums: {},
      offsets: { reference: "noaa/8410140", height: { high: 1.01, low: 0.9, type: "ratio" }, time: { high: 5, low: -3 } } },
    current("noaa/EPT0003", "reference", { harmonic_constituents: m2, current: { flood_direction: 265.6, ebb_direction: 85.6, mean_flow: -0.081 } }),
    current("noaa/EPT0003@11", "reference", { harmonic_constituents: m2, current: { flood_direction: 265.8, ebb_direction: 85.8, mean_flow: -0.057 } }),
    current("noaa/ACT0091", "subordinate", { name: "Eastport", current: { flood_direction: 210, ebb_direction: 40, offsets: {
      reference: "noaa/EPT0003@11", slack_before_flood: 0, slack_before_ebb: 0, flood_time: 0, ebb_time: 0, flood_speed_ratio: 1.2, ebb_speed_ratio: 1.2 } } }),
    current("noaa/ACT8851", "subordinate", { current: { flood_direction: 272, ebb_direction: 91, offsets: {
      reference: "noaa/ACT8851@2", slack_before_flood: 17, slack_before_ebb: 2, flood_time: 15, ebb_time: 5, flood_speed_ratio: 1, ebb_speed_ratio: 1.1 } } }),
    current("noaa/ACT8851@2", "reference", { harmonic_constituents: m2, current: { flood_direction: 277, ebb_direction: 97, mean_flow: 0.016 } }),
    current("noaa/ACT9999", "subordinate", { current: { offsets: { reference: "chs-active-pass", flood_speed_ratio: 1, ebb_speed_ratio: 1 } } }),
    { ...current("chs-active-pass", "reference", { current: { tide_reference: "chs-fulford-harbour" } }), name: "Active Pass" },
  ];
  const rec = (s, extra = {}) => ({ id: s.id, station: s, type: s.type, name: s.name, lat: s.latitude, lon: s.longitude, zone: s.timezone,
    refId: s.type === "reference" ? s.id : s.offsets.reference, ...extra });
  const tide = [rec(database[0]), rec(database[1], { lon: 67, zone: "Etc/GMT" })];
  return { database, tide };
}

test("the model takes current stations with constants and the subordinates of those, and says why it leaves the others", () => {
  const { database, tide } = fixture();
  const model = modelStations({ tide, database, allowed: () => true });
  assert.deepEqual(model.files.map((f) => f.path), [
    "stations/noaa/8410140.json", "stations/noaa/8410715.json", "stations/noaa/act0091.json", "stations/noaa/act8851.2.json",
    "stations/noaa/act8851.json", "stations/noaa/ept0003.11.json", "stations/noaa/ept0003.json"]);
  assert.deepEqual(model.leftOut.map((l) => [l.station.id, l.reason]),
    [["chs-active-pass", MODEL_REASONS.identityOnly], ["noaa/ACT9999", MODEL_REASONS.subordinateOfUnusable]]);
  // A bin held beside its station's own record is not the default; a station's own record is,
  // also where NOAA predicts it from its bin; a subordinate names the bin it uses.
  assert.deepEqual(model.current.map((c) => [c.station.id, c.defaultBin]),
    [["noaa/EPT0003", true], ["noaa/EPT0003@11", false], ["noaa/ACT0091", true], ["noaa/ACT8851", true], ["noaa/ACT8851@2", false]]);
  const sub = JSON.parse(model.files.find((f) => f.id === "noaa/ACT0091").text);
  assert.equal(sub.current.offsets.reference, "noaa/EPT0003@11");
  assert.ok(model.files.some((f) => f.path === modelFilePath(sub.current.offsets.reference)));
  // The repaired position and zone of a tide subordinate; its offsets untouched.
  const tideSub = JSON.parse(model.files.find((f) => f.id === "noaa/8410715").text);
  assert.deepEqual([tideSub.longitude, tideSub.timezone, tideSub.latitude], [67, "Etc/GMT", 44.9]);
  assert.deepEqual(tideSub.offsets, database[1].offsets);
  // A licence that does not let a station in keeps its file out.
  const none = modelStations({ tide: [], database, allowed: (s) => !s.id.startsWith("noaa/EPT") });
  assert.ok(!none.files.some((f) => f.id.startsWith("noaa/EPT")));
  assert.ok(none.leftOut.some((l) => l.station.id === "noaa/ACT0091"));
});

test("rows of the stations no list holds: names no other row has, a file for each, the bins apart left without a row", () => {
  const { database, tide } = fixture();
  const model = modelStations({ tide, database, allowed: () => true });
  const rows = unlistedRows({
    tide, current: model.current, listed: new Set(["noaa/8410140"]), listedNames: ["Eastport"], fold: foldForMatching,
    toTable: (t) => t, network: () => "NOAA", datumOf: () => "MLLW",
  });
  assert.deepEqual(rows.map((r) => [r.source_id, r.name, r.file]), [
    ["noaa/8410715", "Eastport (NOAA)", "stations/noaa/8410715.json"],
    ["noaa/ACT0091", "Eastport", "stations/noaa/act0091.json"],  // a current beside a tide station of its name
    ["noaa/ACT8851", "ACT8851", "stations/noaa/act8851.json"],
    ["noaa/EPT0003", "EPT0003", "stations/noaa/ept0003.json"],
  ]);
  const sub = rows[0];
  assert.deepEqual([sub.list, sub.position, sub.number, sub.reference_file, sub.longitude, sub.zone, sub.datum, sub.reference_source_id],
    ["", "", "", "", "67", "Etc/GMT", "MLLW", "noaa/8410140"]);
  assert.equal(rows[1].reference_source_id, "noaa/EPT0003@11");
  assert.equal(rows[1].datum, "");
  // A name held twice over takes the network, then NOAA's number, then a number.
  const again = unlistedRows({
    tide: [tide[1], { ...tide[1], id: "noaa/8410716", station: { ...tide[1].station, id: "noaa/8410716", source: { id: "8410716" } } },
      { ...tide[1], id: "ticon/e", station: { ...tide[1].station, id: "ticon/e" } }, { ...tide[1], id: "ticon/f", station: { ...tide[1].station, id: "ticon/f" } }],
    current: [], listed: new Set(), listedNames: ["Eastport"], fold: foldForMatching, toTable: (t) => t, network: () => "NOAA", datumOf: () => "",
  });
  assert.deepEqual(again.map((r) => r.name), ["Eastport (NOAA)", "Eastport (NOAA 8410716)", "Eastport (2)", "Eastport (3)"]);
});
