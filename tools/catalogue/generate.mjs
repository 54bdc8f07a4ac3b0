// Builds the station catalogue (HISTORY.DAT, SUBSTA, REFSTA, NOTES.1-5, README.md,
// STATIONS.CSV) from the public tide database.
//
// Usage: node generate.mjs [--out DIR]   (default: the repository's data/ folder)
// The output depends only on the pinned database and this program: rerunning it gives the
// same bytes.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { stations } from "@neaps/tide-database";
import { createTidePredictor } from "@neaps/tide-predictor";

import { SUBREGIONS, RULES, NEAREST_RULE, NEAREST_LIMIT_KM, assignSubregion } from "./lib/regions.mjs";
import { SLOT_COUNT, placeConstituents, slotSpeed } from "./lib/slots.mjs";
import { standardOffsetMinutes, zoneHundredths } from "./lib/zones.mjs";
import {
  NAME_COLUMNS, toCodePage437, codePage437Bytes, shortenName, referenceFileName, writeRegionCodes, joinDutchIJ,
  stationAliases, foldForMatching,
} from "./lib/names.mjs";
import { integerItem, textItem, record, roundHalfEven } from "./lib/items.mjs";
import {
  degreesMinutes, hoursMinutes, tenthsOfFoot, hundredths, epochAtMeridian, heightDatum, METRES_PER_FOOT, decimalDegrees,
} from "./lib/convert.mjs";
import {
  LIST_CAPACITY, selectForList, distanceKm, byQuality, RULES as LIMIT_RULES,
} from "./lib/select.mjs";
import { SOURCES, noteText, sourceOf } from "./lib/sources.mjs";
import { oneEntryPerGauge, MEAN_LEVEL_WARNING_M } from "./lib/gauges.mjs";
import { readCorrections, readPorts, readEnglishNames, portStation } from "./lib/places.mjs";
import { readme } from "./lib/readme.mjs";
import { MANIFEST, UsageError, examineTarget, recoverLeftovers, writeCatalogue } from "./lib/output.mjs";
import { modelStations, modelFilePath, unlistedRows, modelReadme } from "./lib/export.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const DATABASE_VERSION = JSON.parse(fs.readFileSync(
  path.join(here, "node_modules/@neaps/tide-database/package.json"), "utf8")).version;

// ---------------------------------------------------------------- arguments
const DATA_DIR = path.resolve(here, "../../data");
const USAGE = "usage: generate [--force] [--out DIR] | generate [--force] --include-noncommercial DIR";
function parseArguments(argv) {
  let out = DATA_DIR;
  let nonCommercial = false;
  let force = false;
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === "--out" || argv[i] === "--include-noncommercial") {
      if (i + 1 >= argv.length) throw new UsageError(`${argv[i]} needs a folder`);
      if (argv[i + 1] === "") throw new UsageError(`${argv[i]} needs a folder (it was empty)`);
      if (argv[i] === "--include-noncommercial") nonCommercial = true;
      out = path.resolve(argv[++i]);
    } else if (argv[i] === "--force") {
      force = true;
    } else if (argv[i] === "--help" || argv[i] === "-h") {
      console.log(USAGE);
      process.exit(0);
    } else {
      throw new UsageError(`unknown argument ${argv[i]}`);
    }
  }
  // A link to a folder: the folder it names is replaced, not the link.
  try { out = fs.realpathSync(out); } catch { /* not there yet */ }
  // The delivered catalogue holds only stations whose licence allows commercial use.
  const dataDir = fs.realpathSync(DATA_DIR);
  if (nonCommercial && (out === dataDir || out.startsWith(dataDir + path.sep))) {
    throw new UsageError("the catalogue with non-commercial stations cannot be written into data/");
  }
  return { out, nonCommercial, force };
}
let nonCommercial = false;
const allowed = (s) => s.license?.commercial_use || nonCommercial;
const NONCOMMERCIAL_REASON = "licence forbids commercial use (CC BY-NC)";

// Names restored by hand, keyed by source id, the ports every catalogue holds, and English
// names of foreign ports.
const corrections = readCorrections(path.join(here, "name-corrections.tsv"));
const wellKnownPorts = readPorts(path.join(here, "well-known-ports.tsv"));
const englishNames = readEnglishNames(path.join(here, "english-names.tsv"));

// ---------------------------------------------------------------- stations taken
// Reasons a station is left out, counted for the README.
const leftOut = new Map();
const leaveOut = (reason, station) => {
  if (!leftOut.has(reason)) leftOut.set(reason, []);
  leftOut.get(reason).push(station);
};

// Mean sea level above the height datum in metres, or null when the datums lack it. A NOAA
// reference published without datums (Fort Wadsworth) gets mean lower low water computed
// from its own constants.
function meanLevelMetres(s) {
  const d = s.datums ?? {};
  const datum = heightDatum(s);
  if (datum === "MSL") return Number.isFinite(d.MSL) ? 0 : null;
  if (datum === "MLLW" && !Number.isFinite(d.MSL) && !Number.isFinite(d.MLLW) && s.harmonic_constituents?.length) {
    return computedMeanMinusMllw(s);
  }
  if (!Number.isFinite(d.MSL) || !Number.isFinite(d[datum])) return null;
  return d.MSL - d[datum];
}

// Mean sea level minus mean lower low water from a station's constants: the mean over the
// days of 1983 to 2001 (NOAA's tidal datum epoch) of each day's lowest low water, days counted
// in the station's standard time. On references with published datums this comes within
// about 3 cm of the published value (The Battery 0.759 against 0.783 m).
const computedMllw = new Map();
function computedMeanMinusMllw(s) {
  if (!computedMllw.has(s.id)) {
    const offsetMs = standardOffsetMinutes(zoneOf(s)) * 60000;
    const lows = new Map();
    const extremes = createTidePredictor(s.harmonic_constituents, { offset: 0, nodeCorrections: "schureman" })
      .getExtremesPrediction({ start: new Date(Date.UTC(1983, 0, 1) - offsetMs), end: new Date(Date.UTC(2002, 0, 1) - offsetMs) });
    for (const e of extremes) {
      if (!e.low) continue;
      const day = Math.floor((e.time.getTime() + offsetMs) / 86400e3);
      lows.set(day, Math.min(lows.get(day) ?? Infinity, e.level));
    }
    let sum = 0;
    for (const v of lows.values()) sum += v;
    computedMllw.set(s.id, -sum / lows.size);
  }
  return computedMllw.get(s.id);
}

// A station's time zone: the source's, unless its position was repaired.
const repairedZone = new Map();
function zoneOf(s) {
  return repairedZone.get(s.id) ?? s.timezone;
}

// References placed at sea by a longitude of the wrong sign: the source then gives them a
// whole-hour "Etc/" zone of their wrong position. Such a reference, more than 200 km from any
// station of its country, whose longitude with the other sign lies within 100 km of a station
// of its country with a named zone, takes that longitude and that station's zone.
const LONELY_KM = 200;
const MIRROR_NEAR_KM = 100;
function repairReferencePositions(tide, usableReference) {
  const repaired = new Map();
  for (const s of usableReference.values()) {
    if (!s.timezone?.startsWith("Etc/")) continue;
    const here = { lat: s.latitude, lon: s.longitude };
    const mirrored = { lat: s.latitude, lon: -s.longitude };
    let nearest = Infinity, partner = null, partnerKm = MIRROR_NEAR_KM;
    for (const o of tide) {
      if (o === s || o.country_code !== s.country_code) continue;
      const pos = { lat: o.latitude, lon: o.longitude };
      nearest = Math.min(nearest, distanceKm(here, pos));
      const d = distanceKm(mirrored, pos);
      if (!o.timezone?.startsWith("Etc/") && d < partnerKm) { partner = o; partnerKm = d; }
    }
    if (nearest > LONELY_KM && partner) {
      repaired.set(s.id, -s.longitude);
      repairedZone.set(s.id, partner.timezone);
    }
  }
  return repaired;
}

// The named zone (not a whole-hour "Etc/" one) of the station nearest to a position.
function nearestNamedZone(tide, pos) {
  let best = null, bestKm = Infinity;
  for (const o of tide) {
    const zone = zoneOf(o);
    if (!zone || zone.startsWith("Etc/")) continue;
    const d = distanceKm(pos, { lat: o.latitude, lon: repairedLongitudeOf.get(o.id) ?? o.longitude });
    if (d < bestKm) { best = zone; bestKm = d; }
  }
  return best;
}
const repairedLongitudeOf = new Map();

// Position faults of subordinates: distances to the reference, in km.
const MIRROR_LIMIT_KM = 900;  // farther than this, and nearer than this with the longitude mirrored
const FAR_LIMIT_KM = 10000;   // farther than this cannot be right

// A station's name. The database has shifted the names of the Channel Coastal Observatory's
// gauges among them (its "Severn Bridge" lies at Scarborough); their ids name the places the
// positions give, so their names are made from the ids.
// The marsh gauges of Louisiana's Coastwide Reference Monitoring System are named after the
// nearest town, many alike; their gauge number goes with the name.
const CCO_ID = /^ticon\/([a-z_]+)-[a-z0-9]+-gbr-cco$/;
function stationName(s) {
  if (corrections.has(s.id)) return corrections.get(s.id).name;
  const cco = CCO_ID.exec(s.id);
  if (cco) return cco[1].split("_").map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(" ");
  const crms = /^ticon\/crms(\d+)-crms\d+-usa-crms$/.exec(s.id);
  if (crms) return `${s.name} CRMS${crms[1]}`;
  return joinDutchIJ(s.name, s.country_code);
}

// The other names a listed station answers to: its full name where the list shortens it or
// tells it apart, the database's aliases (not for the Channel Coastal Observatory's gauges,
// whose names in the database belong to other gauges), and English names of foreign ports.
function aliasesOf(s, listed) {
  return stationAliases(listed, [stationName(s), ...(CCO_ID.test(s.id) ? [] : s.aliases ?? [])], englishNames);
}

// The agency that ran a gauge: NOAA, Kartverket, or TICON's provider code at the end of its id
// ("ticon/darwin-63230-aus-bom" -> BOM).
function provider(s) {
  const ticon = /^ticon\/.*-([a-z]+)(_[a-z0-9]+)?$/.exec(s.id);
  if (ticon) return ticon[1].toUpperCase();
  return s.id.startsWith("noaa/") ? "NOAA" : s.id.startsWith("kartverket/") ? "Kartverket" : null;
}

// Sorting by id in plain code-unit order, independent of the locale.
const byId = (a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// A record of our own for each usable station, with position faults repaired or the station
// left out.
function takeStations() {
  const tide = [];
  for (const s of stations) {
    if (s.kind !== "tide") { leaveOut("current station (not a tide station)", s); continue; }
    tide.push(s);
  }
  tide.sort(byId);

  const usableReference = new Map();
  for (const s of tide) {
    if (s.type !== "reference") continue;
    if (!allowed(s)) { leaveOut(NONCOMMERCIAL_REASON, s); continue; }
    if (!s.harmonic_constituents?.length) { leaveOut("reference without harmonic constants", s); continue; }
    if (meanLevelMetres(s) === null) { leaveOut("reference without mean sea level or chart datum", s); continue; }
    if (s.latitude === s.longitude) { leaveOut("position fault: latitude copied into longitude", s); continue; }
    usableReference.set(s.id, s);
  }

  const repairedLongitude = repairReferencePositions(tide, usableReference);
  for (const [id, lon] of repairedLongitude) repairedLongitudeOf.set(id, lon);
  const records = [];
  for (const s of tide) {
    let { latitude: lat, longitude: lon } = s;
    if (s.type === "reference") {
      if (!usableReference.has(s.id)) continue;
      lon = repairedLongitude.get(s.id) ?? lon;
    } else {
      if (!allowed(s)) { leaveOut(NONCOMMERCIAL_REASON, s); continue; }
      const ref = usableReference.get(s.offsets?.reference);
      if (!ref) { leaveOut("subordinate of an unusable reference", s); continue; }
      // A subordinate far from its reference whose longitude with the other sign lies near
      // it has that sign wrong, and is put right; one half a world away otherwise goes.
      const refPos = { lat: ref.latitude, lon: ref.longitude };
      const away = distanceKm({ lat, lon }, refPos);
      if (away > MIRROR_LIMIT_KM && distanceKm({ lat, lon: -lon }, refPos) < MIRROR_LIMIT_KM) lon = -lon;
      else if (away > FAR_LIMIT_KM) { leaveOut("position fault: more than 10,000 km from its reference", s); continue; }
    }
    records.push({
      id: s.id, station: s, type: s.type, lat, lon, score: s.quality?.score ?? 0, name: stationName(s),
      meanLevel: s.type === "reference" ? meanLevelMetres(s) : null,
      refId: s.type === "reference" ? s.id : s.offsets.reference,
      // A repaired station's zone in the source came from its wrong position; it takes the
      // zone of the nearest station at its right position (its reference may lie in another
      // country: Nomuka in Tonga is a subordinate of Apia in Samoa).
      zone: lon !== s.longitude && s.type === "subordinate" ? nearestNamedZone(tide, { lat, lon }) : zoneOf(s),
      positionRepaired: lon !== s.longitude,
    });
  }
  return { records, usableReference };
}

// Amplitude of a station's largest tide of M2 and K1, in metres, as its list would show it.
function m2k1(rec, usableReference) {
  const ref = usableReference.get(rec.refId);
  const amp = (name) => ref.harmonic_constituents.find((c) => c.name.toUpperCase() === name)?.amplitude ?? 0;
  let scale = 1;
  if (rec.type === "subordinate" && rec.station.offsets.height.type === "ratio") {
    scale = Math.max(rec.station.offsets.height.high, rec.station.offsets.height.low);
  }
  return Math.max(amp("M2"), amp("K1")) * scale;
}

// ---------------------------------------------------------------- list entries
// The 17 items of a station in the list, given its reference's file name and note number.
function listEntry(rec, ref, refFile, note) {
  const ownOffset = standardOffsetMinutes(rec.zone);
  const refOffset = standardOffsetMinutes(ref.zone);
  let high = 0, low = 0, highRatio = 100, lowRatio = 100, highOffset = 0, lowOffset = 0;
  let zoneOffset = ownOffset;
  let zoneName = rec.zone;  // the zone of the tabulated times
  if (rec.type === "subordinate") {
    const o = rec.station.offsets;
    high = o.time.high;
    low = o.time.low;
    if (o.height.type === "fixed") {
      highOffset = tenthsOfFoot(o.height.high);
      lowOffset = tenthsOfFoot(o.height.low);
    } else {
      highRatio = hundredths(o.height.high);
      lowRatio = hundredths(o.height.low);
    }
    // Times are counted in the reference's calendar; across the date line the subordinate
    // keeps the reference's zone, otherwise its times are turned into its own standard time.
    if (Math.abs(ownOffset - refOffset) >= 12 * 60) { zoneOffset = refOffset; zoneName = ref.zone; }
    else { high += ownOffset - refOffset; low += ownOffset - refOffset; }
  }
  const [latD, latM] = degreesMinutes(rec.lat);
  const [lonD, lonM] = degreesMinutes(rec.lon);
  const [hwH, hwM] = hoursMinutes(high);
  const [lwH, lwM] = hoursMinutes(low);
  return {
    items: [latD, latM, lonD, lonM, hwH, hwM, lwH, lwM, highRatio, highOffset, lowRatio, lowOffset,
      zoneHundredths(zoneOffset), note],
    refFile,
    zoneName,
  };
}

function listFile(entries) {
  let text = "";
  for (const e of entries) {
    const [latD, latM, lonD, lonM, hwH, hwM, lwH, lwM, hr, ho, lr, lo, zone, note] = e.entry.items.map(integerItem);
    text += record([integerItem(e.number), textItem(e.name)]);
    text += record([textItem(e.entry.refFile), latD, latM, lonD, lonM, hwH]);
    text += record([hwM, lwH, lwM, hr, ho]);
    text += record([lr, lo, zone, note]);
  }
  text += record([integerItem(0), textItem("")]);  // closing entry
  return text;
}

// ---------------------------------------------------------------- constants files
// The constants file of a reference, with its phases referred to its standard time meridian.
function constantsFile(ref) {
  const s = ref.station;
  const hoursWest = -standardOffsetMinutes(ref.zone) / 60;
  const { slots, dropped } = placeConstituents(s.harmonic_constituents);
  const meanLevel = roundHalfEven((meanLevelMetres(s) / METRES_PER_FOOT) * 1000);
  let text = record([integerItem(meanLevel), integerItem(0)]);
  for (let k = 1; k <= SLOT_COUNT; k += 1) {
    const c = slots.get(k);
    if (!c || slotSpeed(k) === 0) { text += record(["0", "0"]); continue; }
    const amplitude = roundHalfEven((c.amplitude / METRES_PER_FOOT) * 1000);
    const tenths = epochAtMeridian(c.phase, slotSpeed(k), hoursWest);
    text += record([integerItem(amplitude), integerItem(amplitude === 0 ? 0 : tenths)]);
  }
  const droppedMetres = dropped.reduce((sum, c) => sum + Math.abs(c.amplitude), 0);
  return { text, droppedMetres, droppedNames: dropped.map((c) => c.name), meanLevel };
}

// The order of names in a list: their code page 437 bytes with ASCII letters in upper case,
// compared byte by byte (as the program would compare them).
const sortKey = (name) => codePage437Bytes(name).replace(/[a-z]/g, (c) => c.toUpperCase());

// ---------------------------------------------------------------- the whole catalogue
function build() {
  const { records, usableReference } = takeStations();
  const recById = new Map(records.map((r) => [r.id, r]));

  // Source numbers: the station's place among all usable stations in id order.
  const numbers = new Map(records.map((r, i) => [r.id, i + 1]));
  if (records.length > 32767) throw new Error("too many stations for 16-bit source numbers");

  // Subregions.
  const lists = new Map(SUBREGIONS.map(([n]) => [n, []]));
  const ruleCounts = new Map();
  for (const rec of records) {
    const { subregion, rule } = assignSubregion({
      latitude: rec.lat, longitude: rec.lon, country_code: rec.station.country_code,
      region_code: rec.station.region_code,
    });
    rec.subregion = subregion;
    rec.rule = rule;
  }
  // Stations no rule places go with their nearest placed neighbour, when it is near.
  const placed = records.filter((r) => r.subregion);
  for (const rec of records) {
    if (rec.subregion !== null) continue;
    let best = null, bestKm = NEAREST_LIMIT_KM;
    for (const other of placed) {
      const d = distanceKm(rec, other);
      if (d < bestKm) { best = other; bestKm = d; }
    }
    if (best) { rec.subregion = best.subregion; rec.rule = NEAREST_RULE[0]; }
  }
  for (const rec of records) {
    const { subregion, rule } = rec;
    if (subregion === 0) { leaveOut("Antarctica (no subregion)", rec.station); continue; }
    if (subregion === null) { leaveOut("no subregion rule places it", rec.station); continue; }
    ruleCounts.set(rule, (ruleCounts.get(rule) ?? 0) + 1);
    rec.m2k1 = m2k1(rec, usableReference);
    lists.get(subregion).push(rec);
  }

  // One entry per gauge in every list. The references that other stations of the list use
  // stay, so no subordinate loses the reference it names.
  const sameGauge = new Map();
  const steps = new Map();  // list -> [[step, records]]
  for (const [n, list] of lists) {
    const used = new Set(list.filter((r) => r.type === "subordinate").map((r) => r.refId));
    const { kept, pairs } = oneEntryPerGauge(list, used);
    for (const pair of pairs) leaveOut("the same gauge as a station kept in its list", pair.removed.station);
    sameGauge.set(n, pairs);
    steps.set(n, [["in the source", list], ["one entry per gauge", kept]]);
    lists.set(n, kept);
  }

  // The well-known ports, each with its station.
  const candidates = [...lists.values()].flat();
  const ports = wellKnownPorts.map((port) => ({ ...port, station: portStation(port, candidates) }));

  // At most 299 stations a list, keeping every NOAA reference, every Kartverket station and
  // the stations of the well-known ports.
  const mustStay = new Set(candidates.filter((r) => (r.id.startsWith("noaa/") && r.type === "reference") ||
    r.id.startsWith("kartverket/")).map((r) => r.id));
  for (const port of ports) mustStay.add(port.station.id);
  const selection = new Map();
  for (const [n, list] of lists) {
    let result;
    try {
      result = selectForList(list, mustStay);
    } catch (e) {
      throw new Error(`list ${n}: ${e.message}`);
    }
    for (const d of result.dropped) leaveOut(`list over ${LIST_CAPACITY}: ${d.rule}`, d.station.station);
    selection.set(n, result);
    let left = list;
    for (const rule of Object.values(LIMIT_RULES)) {
      const gone = new Set(result.dropped.filter((d) => d.rule === rule).map((d) => d.station));
      if (!gone.size) continue;
      left = left.filter((r) => !gone.has(r));
      steps.get(n).push([rule, left]);
    }
  }

  // Reference files: every reference a listed station uses.
  const usedRefs = new Set();
  for (const { kept } of selection.values()) for (const r of kept) usedRefs.add(r.refId);
  const refRecords = [...usedRefs].map((id) => recById.get(id) ?? {
    id, station: usableReference.get(id), type: "reference", zone: zoneOf(usableReference.get(id)),
    score: usableReference.get(id).quality?.score ?? 0,
  });
  refRecords.sort(byQuality);
  const refFile = new Map();
  const taken = new Set();
  for (const r of refRecords) {
    const name = referenceFileName(stationName(r.station), taken);
    taken.add(name);
    refFile.set(r.id, name);
  }
  const constants = new Map();
  for (const r of refRecords) constants.set(r.id, { ref: r, ...constantsFile(r) });

  // Notes: one per source and datum used in a region.
  const noteKey = (rec) => {
    const ref = usableReference.get(rec.refId);
    return `${sourceOf(ref)}|${heightDatum(ref)}`;
  };
  const notes = new Map();
  for (let region = 1; region <= 5; region += 1) {
    const keys = new Set();
    for (const [n, { kept }] of selection) if (Math.floor(n / 10) === region) for (const r of kept) keys.add(noteKey(r));
    const ordered = [...keys].sort((a, b) => {
      const [sa, da] = a.split("|");
      const [sb, db] = b.split("|");
      return SOURCES[sa].order - SOURCES[sb].order || (da < db ? -1 : da > db ? 1 : 0);
    });
    if (ordered.length > 42) throw new Error(`region ${region} needs more than 42 notes`);
    notes.set(region, ordered);
  }

  // Lists with display names, unique within each list, in alphabetical order.
  const files = new Map();
  for (const [n, { kept }] of selection) {
    const region = Math.floor(n / 10);
    const named = [];
    const used = new Map();  // name key -> the station that has it
    const attributes = (s) => [provider(s), s.locality, s.context, s.region];
    for (const rec of [...kept].sort(byQuality)) {
      const base = writeRegionCodes(shortenName(toCodePage437(stationName(rec.station))), rec.station.country_code);
      let name = base;
      // A name already in the list takes, in turn, the gauge's data provider, its locality,
      // its water body or its state, the first in which it differs from the station that has
      // the name; failing those, a number.
      const holder = used.get(sortKey(base))?.station;
      const theirs = holder ? attributes(holder) : [];
      const hints = attributes(rec.station)
        .filter((h, i) => h && h !== theirs[i] && !base.toUpperCase().includes(toCodePage437(h).toUpperCase()));
      for (let k = 0; used.has(sortKey(name)); k += 1) {
        const suffix = k < hints.length ? ` (${toCodePage437(hints[k])})` : ` ${k - hints.length + 2}`;
        if (k < hints.length && suffix.length > 16) continue;
        name = shortenName(base, NAME_COLUMNS - suffix.length) + suffix;
      }
      used.set(sortKey(name), rec);
      rec.shortened = base !== toCodePage437(stationName(rec.station));
      rec.corrected = corrections.get(rec.id) ?? null;
      const ref = recById.get(rec.refId) ?? refRecords.find((r) => r.id === rec.refId);
      const note = notes.get(region).indexOf(noteKey(rec)) + 1;
      named.push({ rec, name, number: numbers.get(rec.id), entry: listEntry(rec, ref, refFile.get(rec.refId), note) });
    }
    named.sort((a, b) => {
      const ua = sortKey(a.name), ub = sortKey(b.name);
      return ua < ub ? -1 : ua > ub ? 1 : 0;
    });
    named.forEach((e, i) => { e.position = i + 1; });
    files.set(n, named);
  }

  // The model's station files: every usable tide record, listed or not, and the current stations.
  const model = modelStations({ tide: records, database: stations, allowed });

  return { records, selection, files, constants, refFile, notes, ruleCounts, usableReference, sameGauge, steps, ports, model,
    meanLevelMetres, usableNoaaReferences: [...usableReference.keys()].filter((id) => id.startsWith("noaa/")).length };
}

// ---------------------------------------------------------------- writing
// The catalogue's files: relative path -> bytes.
function catalogueFiles(cat) {
  const files = new Map();
  const put = (name, text) => files.set(name, Buffer.from(codePage437Bytes(text), "latin1"));
  for (const [n, entries] of cat.files) put(`SUBSTA/SUBREG.${n}`, listFile(entries));
  for (const [id, c] of cat.constants) put(`REFSTA/${cat.refFile.get(id)}.xhc`, c.text);
  for (const [region, keys] of cat.notes) {
    put(`NOTES.${region}`, keys.map((k) => record([textItem(noteText(k))])).join("") || record([textItem("")]));
  }
  put("HISTORY.DAT", historyRecord(cat));
  put("STATIONS.CSV", stationsTable(cat));
  for (const f of cat.model.files) files.set(f.path, Buffer.from(f.text, "utf8"));
  files.set("README.md", Buffer.from(readme(cat) + modelReadme({
    model: cat.model, leftOut: cat.leftOut, database: stations, nonCommercial: cat.nonCommercial,
    listed: new Set([...cat.files.values()].flatMap((entries) => entries.map((e) => e.rec.id))),
  }), "utf8"));
  return files;
}

// Why a target's HISTORY.DAT does not name a station of the new lists, or null when it does:
// its list is in the catalogue and the entry at its position has its name.
function historyProblem(bytes, cat) {
  const m = /^(\d+),"(\d)","([^"]*)",(\d+)\r?\n?$/.exec(bytes.toString("latin1"));
  if (!m) return "it does not hold the four items";
  const list = Number(m[1]) * 10 + Number(m[2]);
  const entries = cat.files.get(list);
  if (!entries) return `the catalogue has no list SUBREG.${list}`;
  const e = entries[Number(m[4]) - 1];
  if (!e || codePage437Bytes(e.name) !== m[3]) return `SUBREG.${list} has no "${m[3]}" at #${Number(m[4])}`;
  return null;
}

// The last-used station delivered with the program: a well-known reference of a full list.
const HISTORY_STATION = "noaa/9414290";  // San Francisco (Golden Gate)
function historyRecord(cat) {
  for (const [n, entries] of cat.files) {
    const e = entries.find((x) => x.rec.id === HISTORY_STATION);
    if (e) return record([integerItem(Math.floor(n / 10)), textItem(String(n % 10)), textItem(e.name), integerItem(e.position)]);
  }
  throw new Error("the history station is not in the catalogue");
}


function csvField(v) { const s = String(v ?? ""); return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s; }

// One row per listed station, tracing every entry to its source record, with the sum of the
// amplitudes its reference's constants file leaves out (constituents without a slot), and what
// a search needs: its kind, country, region and other names.
const SEARCH_COLUMNS = ["kind", "country", "country_name", "region", "aliases"];
const searchFields = (s, name) => [s.kind, s.country_code ?? "", toCodePage437(s.country ?? ""), toCodePage437(s.region ?? ""),
  aliasesOf(s, name).join(";")];
function stationsTable(cat) {
  const rows = [["list", "position", "number", "name", "reference_file", "source_id", "source_name", "type", "licence",
    "dropped_amplitude_m", "latitude", "longitude", "zone", "datum", "reference_source_id",
    "kind", "country", "country_name", "region", "aliases", "file"]];
  for (const [n, entries] of cat.files) {
    for (const e of entries) {
      const s = e.rec.station;
      const dropped = cat.constants.get(e.rec.refId).droppedMetres;
      const ref = cat.usableReference.get(e.rec.refId);
      rows.push([`SUBREG.${n}`, e.position, e.number, e.name, e.entry.refFile, s.id, toCodePage437(s.name), s.type, s.license.type,
        dropped.toFixed(4), decimalDegrees(e.rec.lat), decimalDegrees(e.rec.lon), e.entry.zoneName, heightDatum(ref),
        e.rec.type === "subordinate" ? e.rec.refId : "", ...searchFields(s, e.name), modelFilePath(s.id)]);
    }
  }
  // The model's stations that no list holds, found by search and --near like the others.
  const extra = unlistedRows({
    tide: cat.records, current: cat.model.current, listed: new Set(rows.slice(1).map((r) => r[5])),
    listedNames: rows.slice(1).map((r) => r[3]), fold: foldForMatching, toTable: toCodePage437,
    network: provider, datumOf: (rec) => heightDatum(cat.usableReference.get(rec.refId)),
    describe: (s, name) => Object.fromEntries(SEARCH_COLUMNS.map((c, i) => [c, searchFields(s, name)[i]])),
  });
  for (const r of extra) rows.push(rows[0].map((column) => r[column]));
  return rows.map((r) => `${r.map(csvField).join(",")}\r\n`).join("");
}

let outFolder = null;  // the target, once known, for the message of a failure
async function main() {
  const args = parseArguments(process.argv.slice(2));
  const { out } = args;
  outFolder = out;
  nonCommercial = args.nonCommercial;
  for (const line of recoverLeftovers(out)) console.error(`generate: ${line}`);
  const target = examineTarget(out, SUBREGIONS.map(([n]) => n));
  if (target.kind === "foreign" && !args.force) {
    throw new UsageError(`${out} holds files but is not a catalogue made by this generator (no ${MANIFEST} or ` +
      "catalogue README); give --force to write the catalogue into it");
  }
  const cat = build();
  cat.leftOut = leftOut;
  cat.rules = [...RULES, NEAREST_RULE];
  cat.databaseVersion = DATABASE_VERSION;
  cat.nonCommercial = nonCommercial;
  cat.tzVersion = JSON.parse(fs.readFileSync(path.join(here, "lib/zone-offsets.json"), "utf8")).tz;
  const files = catalogueFiles(cat);
  // The target's HISTORY.DAT is the user's last choice: it stays where it names a listed station.
  let history = null;
  try { history = fs.readFileSync(path.join(out, "HISTORY.DAT")); } catch { /* none */ }
  if (history !== null) {
    const problem = historyProblem(history, cat);
    if (problem === null) files.set("HISTORY.DAT", history);
    else console.error(`generate: HISTORY.DAT reset to the delivered station: ${problem}`);
  }
  const pause = process.env.ZORVAL_GENERATE_PAUSE_AFTER;
  const told = await writeCatalogue(out, files, target.generated, {
    pauseAfter: pause ? Number(pause) : null, say: (line) => console.error(`generate: ${line}`),
  });
  for (const line of told) console.error(`generate: ${line}`);
  let listed = 0;
  for (const entries of cat.files.values()) listed += entries.length;
  console.error(`catalogue: ${listed} stations in ${cat.files.size} lists, ${cat.constants.size} reference files -> ${out}`);
}

try {
  await main();
} catch (e) {
  // A catalogue that breaks a rule (a well-known port without a station, a list that cannot
  // hold what must stay) or cannot be written (a full disk) is not written; the target stays
  // as it was. The message names what is wrong.
  if (e instanceof UsageError) {
    console.error(`generate: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  console.error(`generate: ${e.message}${outFolder ? `; ${outFolder} is unchanged` : ""}`);
  process.exit(1);
}
