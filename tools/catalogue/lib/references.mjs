// Reference files: a constants file for every reference that a listed station uses, named
// from the station's name, the better-scored station first.

import { SLOT_COUNT, placeConstituents, slotSpeed } from "./slots.mjs";
import { standardOffsetMinutes } from "./zones.mjs";
import { referenceFileName } from "./names.mjs";
import { integerItem, record, roundHalfEven } from "./items.mjs";
import { epochAtMeridian, METRES_PER_FOOT } from "./convert.mjs";
import { byQuality } from "./select.mjs";

// The constants file of a reference record ({station, zone, meanLevel}), with its phases
// referred to its standard time meridian. Returns {text, droppedMetres (the amplitudes of the
// constituents without a slot), droppedNames, meanLevel (thousandths of a foot)}.
export function constantsFile(ref) {
  const s = ref.station;
  const hoursWest = -standardOffsetMinutes(ref.zone) / 60;
  const { slots, dropped } = placeConstituents(s.harmonic_constituents);
  const meanLevel = roundHalfEven((ref.meanLevel / METRES_PER_FOOT) * 1000);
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

// The reference files of the stations kept in `selection` (subregion -> {kept}), given every
// record by id. Returns {refRecords (best first), refFile: id -> file name stem, constants: id
// -> {ref, text, droppedMetres, droppedNames, meanLevel}}.
export function referenceFiles(selection, recById) {
  const usedRefs = new Set();
  for (const { kept } of selection.values()) for (const r of kept) usedRefs.add(r.refId);
  const refRecords = [...usedRefs].map((id) => {
    if (!recById.has(id)) throw new Error(`the reference ${id} has no record`);
    return recById.get(id);
  });
  refRecords.sort(byQuality);
  const refFile = new Map();
  const taken = new Set();
  for (const r of refRecords) {
    const name = referenceFileName(r.name, taken);
    taken.add(name);
    refFile.set(r.id, name);
  }
  const constants = new Map();
  for (const r of refRecords) constants.set(r.id, { ref: r, ...constantsFile(r) });
  return { refRecords, refFile, constants };
}
