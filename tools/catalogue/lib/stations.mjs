// Taking the stations: a record of our own for each usable tide station of the database, with
// its mean level, its position faults repaired, or the reason it is left out.

import { createTidePredictor } from "@neaps/tide-predictor";

import { standardOffsetMinutes } from "./zones.mjs";
import { heightDatum } from "./convert.mjs";
import { distanceKm } from "./geo.mjs";

export const NONCOMMERCIAL_REASON = "licence forbids commercial use (CC BY-NC)";

// Mean sea level above the height datum in metres, or null when the datums lack it. A NOAA
// reference published without datums (Fort Wadsworth) gets mean lower low water computed
// from its own constants, its days counted in the standard time of `zone`.
export function meanLevelMetres(s, zone = s.timezone) {
  const d = s.datums ?? {};
  const datum = heightDatum(s);
  if (datum === "MSL") return Number.isFinite(d.MSL) ? 0 : null;
  if (datum === "MLLW" && !Number.isFinite(d.MSL) && !Number.isFinite(d.MLLW) && s.harmonic_constituents?.length) {
    return computedMeanMinusMllw(s, zone);
  }
  if (!Number.isFinite(d.MSL) || !Number.isFinite(d[datum])) return null;
  return d.MSL - d[datum];
}

// Mean sea level minus mean lower low water from a station's constants: the mean over the
// days of 1983 to 2001 (NOAA's tidal datum epoch) of each day's lowest low water, days counted
// in the station's standard time. On references with published datums this comes within
// about 3 cm of the published value (The Battery 0.759 against 0.783 m).
function computedMeanMinusMllw(s, zone) {
  const offsetMs = standardOffsetMinutes(zone) * 60000;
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
  return -sum / lows.size;
}

// References placed at sea by a longitude of the wrong sign: the source then gives them a
// whole-hour "Etc/" zone of their wrong position. Such a reference, more than 200 km from any
// station of its country, whose longitude with the other sign lies within 100 km of a station
// of its country with a named zone, takes that longitude and that station's zone.
// Returns id -> {lon, zone}.
const LONELY_KM = 200;
const MIRROR_NEAR_KM = 100;
export function repairReferencePositions(tide, usableReference) {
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
    if (nearest > LONELY_KM && partner) repaired.set(s.id, { lon: -s.longitude, zone: partner.timezone });
  }
  return repaired;
}

// The named zone (not a whole-hour "Etc/" one) of the station nearest to a position, the
// repaired references at their right positions and in their right zones.
function nearestNamedZone(tide, pos, repaired) {
  let best = null, bestKm = Infinity;
  for (const o of tide) {
    const zone = repaired.get(o.id)?.zone ?? o.timezone;
    if (!zone || zone.startsWith("Etc/")) continue;
    const d = distanceKm(pos, { lat: o.latitude, lon: repaired.get(o.id)?.lon ?? o.longitude });
    if (d < bestKm) { best = zone; bestKm = d; }
  }
  return best;
}

// Position faults of subordinates: distances to the reference, in km.
const MIRROR_LIMIT_KM = 900;  // farther than this, and nearer than this with the longitude mirrored
const FAR_LIMIT_KM = 10000;   // farther than this cannot be right

// Sorting by id in plain code-unit order, independent of the locale.
const byId = (a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

// The usable tide stations of `database`: the references with constants, a mean level and a
// position, and the subordinates of those, each as a record {id, station, type, lat, lon, score,
// name, meanLevel, refId, zone, positionRepaired}, in id order. `allowed(s)` says whether a
// station's licence lets it in; `nameOf(s)` gives its name. Returns {records, usableReference
// (id -> station), leftOut: [[reason, station]]}.
export function takeStations(database, { allowed, nameOf }) {
  const leftOut = [];
  const leaveOut = (reason, s) => leftOut.push([reason, s]);
  const tide = [];
  for (const s of database) {
    if (s.kind !== "tide") { leaveOut("current station (not a tide station)", s); continue; }
    tide.push(s);
  }
  tide.sort(byId);

  const usableReference = new Map();
  const meanLevel = new Map();
  for (const s of tide) {
    if (s.type !== "reference") continue;
    if (!allowed(s)) { leaveOut(NONCOMMERCIAL_REASON, s); continue; }
    if (!s.harmonic_constituents?.length) { leaveOut("reference without harmonic constants", s); continue; }
    const level = meanLevelMetres(s);
    if (level === null) { leaveOut("reference without mean sea level or chart datum", s); continue; }
    if (s.latitude === s.longitude) { leaveOut("position fault: latitude copied into longitude", s); continue; }
    usableReference.set(s.id, s);
    meanLevel.set(s.id, level);
  }

  const repaired = repairReferencePositions(tide, usableReference);
  const records = [];
  for (const s of tide) {
    let { latitude: lat, longitude: lon } = s;
    if (s.type === "reference") {
      if (!usableReference.has(s.id)) continue;
      lon = repaired.get(s.id)?.lon ?? lon;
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
      id: s.id, station: s, type: s.type, lat, lon, score: s.quality?.score ?? 0, name: nameOf(s),
      meanLevel: s.type === "reference" ? meanLevel.get(s.id) : null,
      refId: s.type === "reference" ? s.id : s.offsets.reference,
      // A repaired station's zone in the source came from its wrong position; it takes the
      // zone of the nearest station at its right position (its reference may lie in another
      // country: Nomuka in Tonga is a subordinate of Apia in Samoa).
      zone: lon !== s.longitude && s.type === "subordinate" ? nearestNamedZone(tide, { lat, lon }, repaired)
        : repaired.get(s.id)?.zone ?? s.timezone,
      positionRepaired: lon !== s.longitude,
    });
  }
  return { records, usableReference, leftOut };
}
