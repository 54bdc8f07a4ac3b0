// The hand-kept tables beside the generator: names corrected by source id, the well-known
// ports every catalogue must hold, and English names of foreign ports.

import fs from "node:fs";
import { distanceKm } from "./geo.mjs";
import { nameKey } from "./gauges.mjs";

export const PORT_SEARCH_KM = 25;  // a port's station lies this close to the port's position

// Rows of a tab-separated table with a header line; blank lines and lines starting with #
// are skipped.
export function readTable(text, columns) {
  const lines = text.split(/\r?\n/).filter((l) => l.trim() && !l.startsWith("#"));
  const header = lines.shift()?.split("\t") ?? [];
  for (const c of columns) if (!header.includes(c)) throw new Error(`table lacks the column ${c}`);
  return lines.map((line, i) => {
    const fields = line.split("\t");
    if (fields.length !== header.length) throw new Error(`table line ${i + 2}: ${fields.length} fields, not ${header.length}`);
    return Object.fromEntries(header.map((h, k) => [h, fields[k].trim()]));
  });
}

// source id -> {name, why}
export function readCorrections(file) {
  const rows = readTable(fs.readFileSync(file, "utf8"), ["source_id", "name", "why"]);
  const table = new Map();
  for (const r of rows) {
    if (table.has(r.source_id)) throw new Error(`name correction for ${r.source_id} given twice`);
    table.set(r.source_id, { name: r.name, why: r.why });
  }
  return table;
}

// [[local name, English name]]
export function readEnglishNames(file) {
  return readTable(fs.readFileSync(file, "utf8"), ["local", "english"]).map((r) => [r.local, r.english]);
}

// [{name, lat, lon, why}]
export function readPorts(file) {
  return readTable(fs.readFileSync(file, "utf8"), ["name", "latitude", "longitude", "why"]).map((r) => {
    const lat = Number(r.latitude), lon = Number(r.longitude);
    if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || Math.abs(lon) > 180) {
      throw new Error(`well-known port ${r.name}: bad position ${r.latitude} ${r.longitude}`);
    }
    return { name: r.name, lat, lon, why: r.why };
  });
}

// Whether a station's name contains the port's name as whole words.
export const namesPort = (stationName, portName) => ` ${nameKey(stationName)} `.includes(` ${nameKey(portName)} `);

// The station of a port among `candidates` ({id, name, lat, lon}): the nearest whose name
// contains the port's, within PORT_SEARCH_KM. Throws, naming the port, when there is none.
export function portStation(port, candidates) {
  let best = null, bestKm = PORT_SEARCH_KM;
  for (const c of candidates) {
    const km = distanceKm(port, c);
    if (km < bestKm && namesPort(c.name, port.name)) { best = c; bestKm = km; }
  }
  if (!best) {
    throw new Error(`well-known port ${port.name} (${port.why}) has no station in its list: ` +
      `none named ${port.name} within ${PORT_SEARCH_KM} km of ${port.lat}, ${port.lon}`);
  }
  return best;
}

// The well-known ports, each with its station among the lists' records.
export function placePorts(ports, lists) {
  const candidates = [...lists.values()].flat();
  return ports.map((port) => ({ ...port, station: portStation(port, candidates) }));
}
