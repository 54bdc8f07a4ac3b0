// The delivered catalogue under data/ read back: STATIONS.CSV agrees with the lists, notes and
// constants files it describes.

import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { standardOffsetMinutes, zoneHundredths } from "../lib/zones.mjs";
import { distanceKm } from "../lib/geo.mjs";
import { isLockPair, network, networkRank, sameBaseName, LOCAL_RANK, OTHER_NETWORK_KM } from "../lib/gauges.mjs";
import { fromCodePage437Bytes, foldForMatching } from "../lib/names.mjs";
import { DATUMS } from "../lib/sources.mjs";
import { readPorts, namesPort, PORT_SEARCH_KM } from "../lib/places.mjs";
import { MODEL_FOLDER, MODEL_KEYS, modelFilePath } from "../lib/export.mjs";
import { stationsById } from "@neaps/tide-database";

const data = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../data");

// CSV rows (RFC 4180: quoted fields, doubled quotes, CR LF) as arrays of fields.
function readCsv(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i += 1; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { row.push(field); field = ""; }
    else if (c === "\n") { row.push(field.replace(/\r$/, "")); rows.push(row); row = []; field = ""; }
    else field += c;
  }
  return rows;
}

// The items of a data file: quoted texts and bare numbers separated by commas or line ends.
function readItems(text) {
  const items = [];
  const re = /"([^"]*)"|([^,\r\n]+)/g;
  let m;
  while ((m = re.exec(text))) items.push(m[1] ?? m[2].trim());
  return items;
}

function readList(file) {
  const items = readItems(fs.readFileSync(path.join(data, "SUBSTA", file), "latin1"));
  const entries = [];
  for (let i = 0; i + 17 <= items.length; i += 17) entries.push(items.slice(i, i + 17));
  return entries;
}

test("STATIONS.CSV gives each listed station's position, zone, datum and reference as its list has them", () => {
  const [header, ...all] = readCsv(fs.readFileSync(path.join(data, "STATIONS.CSV"), "latin1"));
  assert.deepEqual(header.slice(10), ["latitude", "longitude", "zone", "datum", "reference_source_id",
    "kind", "country", "country_name", "region", "aliases", "file"]);
  const col = Object.fromEntries(header.map((h, i) => [h, i]));
  const rows = all.filter((r) => r[col.list] !== "");  // the stations of the model alone have no list
  const lists = new Map();
  const notes = new Map();
  const fileOfSource = new Map(rows.map((r) => [r[col.source_id], r[col.reference_file]]));
  let subordinates = 0;
  for (const r of rows) {
    const what = `${r[col.list]} #${r[col.position]} ${r[col.source_id]}`;
    assert.equal(r.length, header.length, what);
    if (!lists.has(r[col.list])) lists.set(r[col.list], readList(r[col.list]));
    const entry = lists.get(r[col.list])[Number(r[col.position]) - 1];
    assert.equal(entry[1], r[col.name], what);
    assert.equal(entry[2], r[col.reference_file], what);
    for (const [key, at] of [["latitude", 3], ["longitude", 5]]) {
      assert.match(r[col[key]], /^-?\d+(\.\d{0,5}[1-9])?$/, what);  // at most 6 decimals, no trailing zero
      // The list's whole minutes, within half a minute of the table's 6 decimals.
      const [d, m] = [Number(entry[at]), Number(entry[at + 1])];
      const listMinutes = d !== 0 ? Math.sign(d) * (Math.abs(d) * 60 + m) : m;
      assert.ok(Math.abs(Number(r[col[key]]) * 60 - listMinutes) <= 0.5 + 1e-4, `${what} ${key}`);
    }
    assert.equal(zoneHundredths(standardOffsetMinutes(r[col.zone])), Number(entry[15]), `${what} zone`);
    const region = r[col.list].slice(7, 8);
    if (!notes.has(region)) notes.set(region, readItems(fs.readFileSync(path.join(data, `NOTES.${region}`), "latin1")));
    // The note names the datum in full, with its short name.
    const note = notes.get(region)[Number(entry[16]) - 1];
    assert.ok(note.toLowerCase().endsWith(`${DATUMS[r[col.datum]]} (${r[col.datum]})`.toLowerCase()), `${what}: ${note}`);
    if (r[col.type] === "subordinate") {
      subordinates += 1;
      assert.match(r[col.reference_source_id], /^noaa\//, what);
      if (fileOfSource.has(r[col.reference_source_id])) {
        assert.equal(fileOfSource.get(r[col.reference_source_id]), r[col.reference_file], what);
      }
    } else {
      assert.equal(r[col.reference_source_id], "", what);
    }
  }
  assert.ok(rows.length > 4000 && subordinates > 1000, `${rows.length} rows, ${subordinates} subordinates`);
  // The delivered catalogue holds no station restricted to non-commercial use.
  assert.deepEqual(all.filter((r) => /-nc\b/i.test(r[col.licence])).map((r) => r[col.source_id]), []);
});

test("STATIONS.CSV gives each station's kind, country, region and other names, none of them its own name", () => {
  const [header, ...rows] = readCsv(fs.readFileSync(path.join(data, "STATIONS.CSV"), "latin1"));
  const col = Object.fromEntries(header.map((h, i) => [h, i]));
  const countryName = new Map();
  for (const r of rows) {
    const what = `${r[col.source_id]} ${r[col.name]}`;
    assert.ok(r[col.list] ? r[col.kind] === "tide" : ["tide", "current"].includes(r[col.kind]), what);
    assert.match(r[col.country], /^([A-Z]{2})?$/, what);
    // One name for each country code.
    if (r[col.country]) {
      assert.equal(countryName.get(r[col.country]) ?? r[col.country_name], r[col.country_name], what);
      countryName.set(r[col.country], r[col.country_name]);
    }
    if (!r[col.aliases]) continue;
    const folded = r[col.aliases].split(";").map((a) => foldForMatching(fromCodePage437Bytes(a)));
    assert.ok(folded.every((a) => a !== "" && a !== foldForMatching(fromCodePage437Bytes(r[col.name]))), what);
    assert.equal(new Set(folded).size, folded.length, what);
  }
  assert.equal(countryName.get("US"), "United States");
  const row = (id) => rows.find((r) => r[col.source_id] === id);
  const cases = [
    // source id, listed name, region, aliases
    ["noaa/9447130", "Seattle", "WA", "madison st;seattle madison street"],
    ["ticon/goteborg_krossholmen-33089-swe-smhi", "Goteborg Krossholmen", "Vaestra Goetaland", "Gothenburg Krossholmen"],
    ["ticon/genova-gen-ita-ispra", "Genova", "Liguria", "Genoa"],
    ["ticon/sacramento_river_at_snodgrass_slough-b91750-usa-cdwr", "Sacramento R. at Snodgrass Slough", "CA",
      "Sacramento River at Snodgrass Slough"],
    ["ticon/ijmuiden_buitenhaven-ijmdbthvn-nld-rws", "IJmuiden Buitenhaven", "North Holland", "i jmuiden buitenhaven"],
    // The database's name of a Channel Coastal Observatory gauge belongs to another gauge.
    ["ticon/scarborough-sca-gbr-cco", "Scarborough", "England", ""],
  ];
  for (const [id, name, region, aliases] of cases) {
    const r = row(id);
    assert.deepEqual([r[col.name], r[col.region], r[col.aliases]], [name, region, aliases], id);
  }
});

test("the lists hold every well-known port, their references, and one entry per gauge", () => {
  const [header, ...table] = readCsv(fs.readFileSync(path.join(data, "STATIONS.CSV"), "latin1"));
  const col = Object.fromEntries(header.map((h, i) => [h, i]));
  const rows = table.filter((r) => r[col.list] !== "");
  const byList = new Map();
  for (const r of rows) {
    if (!byList.has(r[col.list])) byList.set(r[col.list], []);
    byList.get(r[col.list]).push({
      id: r[col.source_id], name: fromCodePage437Bytes(r[col.name]), type: r[col.type], refId: r[col.reference_source_id],
      lat: Number(r[col.latitude]), lon: Number(r[col.longitude]),
    });
  }
  const noaaReferences = rows.filter((r) => r[col.source_id].startsWith("noaa/") && r[col.type] === "reference").length;
  assert.ok(noaaReferences >= 1230, `${noaaReferences} NOAA references listed`);
  assert.ok(byList.get("SUBREG.17")?.some((s) => s.id === "kartverket/VAW"), "Vardø on the Barents Sea");

  const all = [...byList.values()].flat();
  for (const port of readPorts(new URL("../well-known-ports.tsv", import.meta.url))) {
    assert.ok(all.some((s) => distanceKm(port, s) < PORT_SEARCH_KM && namesPort(s.name, port.name)), `${port.name} listed by its name`);
  }
  const sourceIds = new Set(all.map((s) => s.id));
  for (const [list, stations] of byList) {
    assert.ok(stations.length <= 299, list);
    const ids = new Set(stations.map((s) => s.id));
    for (const s of stations) {
      // A subordinate's reference, where it is listed, is in the subordinate's own list or
      // belongs to another.
      if (s.type === "subordinate" && sourceIds.has(s.refId)) {
        const home = [...byList].find(([, l]) => l.some((x) => x.id === s.refId))[0];
        assert.ok(ids.has(s.refId) || home !== list, `${list}: ${s.name} without its reference ${s.refId}`);
      }
    }
    // No two entries of a list are one gauge by the distance or the embedded id (names are
    // compared as listed, so only the rules that do not need the source names are checked).
    for (let i = 0; i < stations.length; i += 1) {
      for (let j = i + 1; j < stations.length; j += 1) {
        const [a, b] = [stations[i], stations[j]];
        if (Math.abs(a.lat - b.lat) > 0.01) continue;
        const km = distanceKm(a, b);
        const embedded = (x, y) => x.id.startsWith("ticon/") && y.id.startsWith("noaa/") && x.id.includes(`-${y.id.slice(5)}-`);
        assert.ok(km >= 0.2 || isLockPair(a.name, b.name) || /dam|lock|sperrwerk|wehr/i.test(a.name + b.name),
          `${list}: ${a.id} and ${b.id} ${Math.round(km * 1000)} m apart`);
        assert.ok(!embedded(a, b) && !embedded(b, a), `${list}: ${a.id} and ${b.id}`);
      }
    }
    // Nor are two entries of two networks with the same name within reach; the tag of a
    // network that tells two entries apart stays only where the other entry is listed.
    const untagged = stations.map((s) => ({
      ...s, base: s.name.replace(/ \(([^()]+)\)$/, (tag, what) => (what.toLowerCase() === network(s.id) ? "" : tag)),
    }));
    for (const s of untagged) {
      if (s.base !== s.name) {
        assert.ok(untagged.some((o) => o !== s && o.base.toUpperCase() === s.base.toUpperCase()), `${list}: ${s.name} tagged alone`);
      }
      for (const o of untagged) {
        if (o.id <= s.id || network(o.id) === network(s.id) || networkRank(o.id) === LOCAL_RANK || networkRank(s.id) === LOCAL_RANK) continue;
        if (!sameBaseName(o.base, s.base) || isLockPair(o.base, s.base) || /dam|lock|sperrwerk|wehr/i.test(o.name + s.name)) continue;
        assert.ok(distanceKm(o, s) >= OTHER_NETWORK_KM, `${list}: ${s.name} and ${o.name}, ${distanceKm(o, s).toFixed(2)} km`);
      }
    }
  }
});

test("every row has its model file, each file is its database record, and each subordinate's reference has one", () => {
  const [header, ...rows] = readCsv(fs.readFileSync(path.join(data, "STATIONS.CSV"), "latin1"));
  const col = Object.fromEntries(header.map((h, i) => [h, i]));
  const files = new Map();  // path -> parsed
  const walk = (dir) => {
    for (const e of fs.readdirSync(path.join(data, dir), { withFileTypes: true })) {
      const rel = `${dir}/${e.name}`;
      if (e.isDirectory()) walk(rel);
      else files.set(rel, JSON.parse(fs.readFileSync(path.join(data, rel), "utf8")));
    }
  };
  walk(MODEL_FOLDER);
  const withRow = new Set();
  const zones = [];
  for (const r of rows) {
    const what = `${r[col.list]} ${r[col.source_id]}`;
    assert.equal(r[col.file], modelFilePath(r[col.source_id]), what);
    const station = files.get(r[col.file]);
    assert.ok(station, `${what}: no ${r[col.file]}`);
    assert.equal(station.id, r[col.source_id], what);
    assert.equal(station.type, r[col.type], what);
    // The table's 6 decimals of the file's position.
    assert.ok(Math.abs(Number(r[col.latitude]) - station.latitude) <= 5e-7 + 1e-9 &&
      Math.abs(Number(r[col.longitude]) - station.longitude) <= 5e-7 + 1e-9, `${what} position`);
    assert.equal(r[col.reference_source_id], station.offsets?.reference ?? station.current?.offsets?.reference ?? "", what);
    zones.push([r, station]);
    withRow.add(station.id);
  }
  // The zone of a listed subordinate's tabulated times may be its reference's (across the date line).
  for (const [r, station] of zones) {
    const reference = files.get(modelFilePath(r[col.reference_source_id] || r[col.source_id]));
    assert.ok(r[col.zone] === station.timezone || (r[col.list] !== "" && r[col.zone] === reference.timezone), `${r[col.source_id]} zone`);
  }
  assert.equal(new Set(rows.map((r) => r[col.source_id])).size, rows.length, "a station in two rows");

  // Against the database itself: every field a file keeps is the record's, but for the
  // catalogue's repairs of names, positions and zones.
  const kinds = { tide: 0, current: 0 };
  for (const [file, station] of files) {
    const record = stationsById.get(station.id);
    assert.ok(record, `${file}: ${station.id} is no station of the database`);
    assert.equal(file, modelFilePath(record.id));
    assert.ok(record.license.commercial_use, `${file}: licence ${record.license.type}`);
    for (const key of MODEL_KEYS) {
      if (["name", "latitude", "longitude", "timezone"].includes(key)) continue;
      assert.deepEqual(station[key], record[key], `${file}: ${key}`);
    }
    assert.deepEqual(Object.keys(station), Object.keys(record).filter((k) => MODEL_KEYS.includes(k) && record[k] !== undefined), file);
    const reference = station.offsets?.reference ?? station.current?.offsets?.reference;
    if (station.type === "subordinate") {
      assert.ok(files.get(modelFilePath(reference))?.harmonic_constituents.length, `${file}: reference ${reference}`);
    } else {
      assert.ok(station.harmonic_constituents.length > 0, file);
    }
    // Without a row: only a bin held beside its station's own record.
    if (!withRow.has(station.id)) assert.ok(stationsById.has(station.id.replace(/@[^@]*$/, "")) && station.id.includes("@"), `${file} has no row`);
    kinds[station.kind] += 1;
  }
  assert.ok(kinds.tide > 5800 && kinds.current > 2500, JSON.stringify(kinds));
});
