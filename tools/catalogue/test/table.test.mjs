// lib/table.mjs: STATIONS.CSV, read back by a CSV reader.

import test from "node:test";
import assert from "node:assert/strict";

import { stationsTable, COLUMNS } from "../lib/table.mjs";
import { readCsv } from "../lib/output.mjs";
import { reference, subordinate, recordOf } from "./fixtures/stations.mjs";

test("the table has a row for each listed station and each station of the model no list holds", () => {
  const boston = reference("noaa/8443970", { name: "Boston", aliases: ["boston", "boston harbor"] });
  const sub = subordinate("noaa/8444000", "noaa/8443970", { name: 'Pier "7", East', region: undefined });
  const unlisted = reference("ticon/goteborg-1-swe-smhi", { name: "Goteborg", country_code: "SE", country: "Sweden",
    region: "Västra Götaland", chart_datum: "MSL", datums: { MSL: 0 } });
  const entry = (rec, name, position) => ({ rec, name, position, number: position + 100, entry: { refFile: "BOSTON", zoneName: rec.zone } });
  const lists = new Map([[24, [entry(recordOf(boston), "Boston", 1), entry(recordOf(sub, { lat: 42.123456789 }), "Pier '7', East", 2)]]]);
  const text = stationsTable({
    lists, constants: new Map([["noaa/8443970", { droppedMetres: 0.01234 }]]),
    usableReference: new Map([[boston.id, boston], [unlisted.id, unlisted]]),
    records: [recordOf(boston), recordOf(sub), recordOf(unlisted)], current: [],
    names: { corrections: new Map(), englishNames: [["Goteborg", "Gothenburg"]] },
  });
  assert.ok(text.endsWith("\r\n") && !/[^\r]\n/.test(text));
  const [header, ...rows] = readCsv(text);
  assert.deepEqual(header, COLUMNS);
  const row = (i) => Object.fromEntries(header.map((h, k) => [h, rows[i][k]]));
  assert.deepEqual(row(0), {
    list: "SUBREG.24", position: "1", number: "101", name: "Boston", reference_file: "BOSTON", source_id: "noaa/8443970",
    source_name: "Boston", type: "reference", licence: "public domain", dropped_amplitude_m: "0.0123", latitude: "40",
    longitude: "-70", zone: "America/New_York", datum: "MLLW", reference_source_id: "", kind: "tide", country: "US",
    country_name: "United States", region: "MA", aliases: "boston harbor", file: "stations/noaa/8443970.json",
  });
  assert.deepEqual([row(1).name, row(1).source_name, row(1).latitude, row(1).region, row(1).reference_source_id, row(1).aliases],
    ["Pier '7', East", "Pier '7', East", "42.123457", "", "noaa/8443970", ""]);
  assert.deepEqual([row(2).list, row(2).position, row(2).name, row(2).country, row(2).region, row(2).aliases, row(2).datum, row(2).file],
    ["", "", "Goteborg", "SE", "Västra Götaland", "Gothenburg", "MSL", "stations/ticon/goteborg-1-swe-smhi.json"]);
  assert.equal(rows.length, 3);
});
