// Notes: one per source and height datum used in a region, the sources in their order, then
// the datums in code-unit order.

import { SOURCES, sourceOf } from "./sources.mjs";
import { heightDatum } from "./convert.mjs";

export const NOTES_A_REGION = 42;

// The note of a listed record: "<source>|<datum>" of its reference.
export function noteKey(rec, usableReference) {
  const ref = usableReference.get(rec.refId);
  return `${sourceOf(ref)}|${heightDatum(ref)}`;
}

// The notes of each region 1 to 5 of the stations kept in `selection` (subregion -> {kept}).
// Returns region -> note keys in order; a region that needs more than 42 notes is an error.
export function regionNotes(selection, usableReference) {
  const notes = new Map();
  for (let region = 1; region <= 5; region += 1) {
    const keys = new Set();
    for (const [n, { kept }] of selection) {
      if (Math.floor(n / 10) === region) for (const r of kept) keys.add(noteKey(r, usableReference));
    }
    const ordered = [...keys].sort((a, b) => {
      const [sa, da] = a.split("|");
      const [sb, db] = b.split("|");
      return SOURCES[sa].order - SOURCES[sb].order || (da < db ? -1 : da > db ? 1 : 0);
    });
    if (ordered.length > NOTES_A_REGION) throw new Error(`region ${region} needs more than ${NOTES_A_REGION} notes`);
    notes.set(region, ordered);
  }
  return notes;
}
