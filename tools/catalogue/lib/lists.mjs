// The station lists (SUBSTA/SUBREG.<r><s>): each kept station's 17 items under its display
// name, in alphabetical order, ended by a closing entry.

import { standardOffsetMinutes, zoneHundredths } from "./zones.mjs";
import { integerItem, textItem, record } from "./items.mjs";
import { degreesMinutes, hoursMinutes, tenthsOfFoot, hundredths } from "./convert.mjs";
import { displayNames, sortKey } from "./names.mjs";
import { noteKey } from "./notes.mjs";

// The items of a station in the list, given its record, its reference's record, the
// reference's file name and the note number: {items (latitude and longitude in degrees and
// minutes, high and low water time differences in hours and minutes, height ratios and
// differences, the zone, the note), refFile, zoneName (the zone of the tabulated times)}.
export function listEntry(rec, ref, refFile, note) {
  const ownOffset = standardOffsetMinutes(rec.zone);
  const refOffset = standardOffsetMinutes(ref.zone);
  let high = 0, low = 0, highRatio = 100, lowRatio = 100, highOffset = 0, lowOffset = 0;
  let zoneOffset = ownOffset;
  let zoneName = rec.zone;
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

// The text of a list file from its entries ({number, name, entry}), in their order.
export function listFile(entries) {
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

// The entries of every list: subregion -> [{rec, name, shortened, corrected, number, entry,
// position}] in alphabetical order of the names, from the stations kept in `selection`, with
// their source numbers (id -> number), every record by id, the reference files (id -> stem),
// the notes of each region and the hand corrections of names.
export function listEntries(selection, { numbers, recById, refFile, notes, usableReference, corrections }) {
  const files = new Map();
  for (const [n, { kept }] of selection) {
    const region = Math.floor(n / 10);
    const named = displayNames(kept).map(({ rec, name, shortened }) => {
      const note = notes.get(region).indexOf(noteKey(rec, usableReference)) + 1;
      return {
        rec, name, shortened, corrected: corrections.get(rec.id) ?? null, number: numbers.get(rec.id),
        entry: listEntry(rec, recById.get(rec.refId), refFile.get(rec.refId), note),
      };
    });
    named.sort((a, b) => {
      const ua = sortKey(a.name), ub = sortKey(b.name);
      return ua < ub ? -1 : ua > ub ? 1 : 0;
    });
    named.forEach((e, i) => { e.position = i + 1; });
    files.set(n, named);
  }
  return files;
}
