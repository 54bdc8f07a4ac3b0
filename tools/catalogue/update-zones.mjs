// Writes lib/zone-offsets.json: the standard offset of every zone of the database's tide
// stations, measured with this Node.js's time zone data. Usage: node update-zones.mjs
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { stations } from "@neaps/tide-database";
import { measureStandardOffset, OFFSET_YEAR } from "./lib/zones.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const zones = new Set();
for (const s of stations) if (s.kind === "tide" && s.timezone) zones.add(s.timezone);
const offsets = {};
for (const zone of [...zones].sort()) offsets[zone] = measureStandardOffset(zone);
const file = path.join(here, "lib", "zone-offsets.json");
fs.writeFileSync(file, `${JSON.stringify({ tz: process.versions.tz, year: OFFSET_YEAR, offsets }, null, 1)}\n`);
console.error(`update-zones: ${zones.size} zones (tz ${process.versions.tz}) -> ${file}`);
