// Choosing at most 299 stations for an over-full list while keeping what users look for.

import { distanceKm } from "./geo.mjs";
import { networkRank, LOCAL_RANK } from "./gauges.mjs";

export { distanceKm };

export const LIST_CAPACITY = 299;
export const NEGLIGIBLE_AMPLITUDE_M = 0.03;  // M2 and K1 both below this: tides too small to tabulate
export const NEAR_REFERENCE_KM = 2;          // a subordinate this close to a kept reference adds little

export const RULES = {
  negligible: "negligible tide",
  nearReference: `subordinate within ${NEAR_REFERENCE_KM} km of a kept reference`,
  spread: "left out by the geographic spread",
};

// Better first: higher quality score, then the lower id (for a stable order).
export function byQuality(a, b) {
  return b.score - a.score || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

// The order in which the geographic spread fills a list: tide networks' references, then
// subordinates, then local gauges' references.
const isLocal = (s) => networkRank(s.id) === LOCAL_RANK;
const SPREAD_TIERS = [
  (s) => s.type === "reference" && !isLocal(s),
  (s) => s.type === "subordinate",
  (s) => s.type === "reference" && isLocal(s),
];

const byId = (a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// Given the stations of one list (each {id, type, refId, lat, lon, m2k1}) and the ids that
// must stay, returns {kept, dropped: [{station, rule}], mustKeep}. A list that fits is
// returned whole. Otherwise, in order, each step only as far as needed:
//   a. stations with negligible tides go, the smallest tide first;
//   b. subordinates within 2 km of a kept reference go, the nearest first;
//   c. the stations that must stay are kept, with the references of those that are
//      subordinates (a list that cannot hold them all is an error);
//   d. what room is left is filled by geographic spread, the station farthest from every kept
//      one first, in tiers, each only as far as room allows: the references of the tide
//      networks (NOAA, Kartverket, the national networks, UHSLC), then the subordinates, then
//      the references of local monitoring gauges (canal structures, marsh and river gauges),
//      which users look for last.
// No step drops a station that must stay, nor a reference that a station still in the list
// uses; a subordinate comes in with its reference.
export function selectForList(list, mustStay = new Set()) {
  const inList = new Map(list.map((s) => [s.id, s]));
  const referenceOf = (s) => (s.type === "subordinate" ? inList.get(s.refId) ?? null : null);
  const must = new Set();
  for (const s of list) {
    if (!mustStay.has(s.id)) continue;
    must.add(s);
    const ref = referenceOf(s);
    if (ref) must.add(ref);
  }
  if (list.length <= LIST_CAPACITY) return { kept: [...list], dropped: [], mustKeep: must };
  if (must.size > LIST_CAPACITY) {
    throw new Error(`${must.size} stations must stay in a list of at most ${LIST_CAPACITY}`);
  }

  const alive = new Set(list);
  const dropped = [];
  const users = new Map();  // reference -> subordinates of it still in the list
  for (const s of list) {
    const ref = referenceOf(s);
    if (ref) users.set(ref, (users.get(ref) ?? 0) + 1);
  }
  const canDrop = (s) => !must.has(s) && !(users.get(s) > 0);
  const drop = (s, rule) => {
    alive.delete(s);
    dropped.push({ station: s, rule });
    const ref = referenceOf(s);
    if (ref) users.set(ref, users.get(ref) - 1);
  };

  // a. Negligible tides, the smallest first.
  const negligible = list.filter((s) => s.m2k1 < NEGLIGIBLE_AMPLITUDE_M).sort((a, b) => a.m2k1 - b.m2k1 || byId(a, b));
  for (const s of negligible) {
    if (alive.size <= LIST_CAPACITY) break;
    if (canDrop(s)) drop(s, RULES.negligible);
  }

  // b. Subordinates close to a kept reference, the nearest first.
  if (alive.size > LIST_CAPACITY) {
    const refs = [...alive].filter((s) => s.type === "reference");
    const near = [];
    for (const s of alive) {
      if (s.type !== "subordinate" || must.has(s)) continue;
      let km = Infinity;
      for (const r of refs) km = Math.min(km, distanceKm(s, r));
      if (km < NEAR_REFERENCE_KM) near.push({ s, km });
    }
    near.sort((a, b) => a.km - b.km || byId(a.s, b.s));
    for (const { s } of near) {
      if (alive.size <= LIST_CAPACITY) break;
      if (canDrop(s)) drop(s, RULES.nearReference);
    }
  }
  if (alive.size <= LIST_CAPACITY) return { kept: list.filter((s) => alive.has(s)), dropped, mustKeep: must };

  // c, d. The stations that must stay, then the farthest of the rest, tier by tier. A
  // subordinate whose reference is in the list but not yet kept needs room for both.
  const kept = new Set(must);
  const nearestKm = new Map();
  const candidates = [...alive].filter((s) => !kept.has(s)).sort(byId);
  for (const s of candidates) {
    let km = Infinity;
    for (const k of kept) km = Math.min(km, distanceKm(s, k));
    nearestKm.set(s, km);
  }
  const keep = (s) => {
    kept.add(s);
    for (const c of candidates) if (!kept.has(c)) nearestKm.set(c, Math.min(nearestKm.get(c), distanceKm(c, s)));
  };
  for (const inTier of SPREAD_TIERS) {
    for (;;) {
      let best = null;
      for (const c of candidates) {
        if (kept.has(c) || !inTier(c)) continue;
        const ref = referenceOf(c);
        const room = ref && !kept.has(ref) ? 2 : 1;
        if (kept.size + room > LIST_CAPACITY) continue;
        if (!best || nearestKm.get(c) > nearestKm.get(best)) best = c;
      }
      if (!best) break;
      const ref = referenceOf(best);
      if (ref && !kept.has(ref)) keep(ref);
      keep(best);
    }
  }
  for (const s of list) if (alive.has(s) && !kept.has(s)) dropped.push({ station: s, rule: RULES.spread });
  return { kept: list.filter((s) => kept.has(s)), dropped, mustKeep: must };
}

// The list limit in every list (subregion -> records): at most 299 stations a list, keeping
// every NOAA reference, every Kartverket station and the stations of the well-known ports
// (`ports`, each with its station). Returns {selection: subregion -> selectForList's result,
// steps: subregion -> [[rule, the records left after it]] for the rules that removed any,
// leftOut: [[reason, station]]}.
export function limitLists(lists, ports) {
  const candidates = [...lists.values()].flat();
  const mustStay = new Set(candidates.filter((r) => (r.id.startsWith("noaa/") && r.type === "reference") ||
    r.id.startsWith("kartverket/")).map((r) => r.id));
  for (const port of ports) mustStay.add(port.station.id);
  const selection = new Map();
  const steps = new Map();
  const leftOut = [];
  for (const [n, list] of lists) {
    let result;
    try {
      result = selectForList(list, mustStay);
    } catch (e) {
      throw new Error(`list ${n}: ${e.message}`);
    }
    for (const d of result.dropped) leftOut.push([`list over ${LIST_CAPACITY}: ${d.rule}`, d.station.station]);
    selection.set(n, result);
    const listSteps = [];
    let left = list;
    for (const rule of Object.values(RULES)) {
      const gone = new Set(result.dropped.filter((d) => d.rule === rule).map((d) => d.station));
      if (!gone.size) continue;
      left = left.filter((r) => !gone.has(r));
      listSteps.push([rule, left]);
    }
    steps.set(n, listSteps);
  }
  return { selection, steps, leftOut };
}
