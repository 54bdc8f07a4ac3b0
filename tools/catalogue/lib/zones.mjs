// Standard time of an IANA zone, without daylight saving time.
//
// +--------------------------------------------------------------------------------------+
// | The offsets come from zone-offsets.json, made by `node update-zones.mjs` from the     |
// | time zone data of the Node.js that ran it (tz version recorded in the file). Keeping  |
// | them in a file makes the catalogue the same whatever Node.js rebuilds it. Run the     |
// | script again when the database adds zones or a zone changes its standard time.        |
// +--------------------------------------------------------------------------------------+

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The year whose offsets are taken: zones that moved since 1985 (Samoa, Kiribati, ...) are
// given as they are now.
export const OFFSET_YEAR = 2025;

const TABLE_FILE = path.join(path.dirname(fileURLToPath(import.meta.url)), "zone-offsets.json");
let table = null;

// UTC offset in minutes (east positive) of a zone at one instant, from the running Node.js.
function offsetMinutes(zone, date) {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: zone, hourCycle: "h23", year: "numeric", month: "2-digit", day: "2-digit",
    hour: "2-digit", minute: "2-digit", second: "2-digit",
  }).formatToParts(date);
  const get = (type) => Number(parts.find((p) => p.type === type).value);
  const local = Date.UTC(get("year"), get("month") - 1, get("day"), get("hour"), get("minute"), get("second"));
  return Math.round((local - date.getTime()) / 60000);
}

// Standard offset in minutes, east positive, from the running Node.js: the smaller of the
// mid-January and mid-July offsets, so that summer time on either hemisphere is left out.
export function measureStandardOffset(zone) {
  const january = offsetMinutes(zone, new Date(Date.UTC(OFFSET_YEAR, 0, 15, 12)));
  const july = offsetMinutes(zone, new Date(Date.UTC(OFFSET_YEAR, 6, 15, 12)));
  return Math.min(january, july);
}

// Standard offset in minutes, east positive, from the table.
export function standardOffsetMinutes(zone) {
  table ??= JSON.parse(fs.readFileSync(TABLE_FILE, "utf8")).offsets;
  if (!(zone in table)) throw new Error(`zone ${zone} is not in ${TABLE_FILE}; run update-zones.mjs`);
  return table[zone];
}

// The list file's time zone: hours west of Greenwich in hundredths (UTC = local + zone).
export function zoneHundredths(offsetMinutesEast) {
  const hundredths = Math.round((-offsetMinutesEast * 100) / 60);
  return hundredths === 0 ? 0 : hundredths;  // no negative zero
}
