// Choosing at most 299 stations for an over-full list while keeping its coverage.

export const LIST_CAPACITY = 299;
export const NEGLIGIBLE_AMPLITUDE_M = 0.03;  // M2 and K1 both below this: tides too small to tabulate
export const DUPLICATE_DISTANCE_KM = 1;

const EARTH_RADIUS_KM = 6371.0088;

// Great-circle distance in km between two {lat, lon} in degrees.
export function distanceKm(a, b) {
  const rad = Math.PI / 180;
  const dLat = (b.lat - a.lat) * rad;
  const dLon = (b.lon - a.lon) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLon / 2) ** 2;
  return 2 * EARTH_RADIUS_KM * Math.asin(Math.min(1, Math.sqrt(h)));
}

// Better first: higher quality score, then the lower id (for a stable order).
export function byQuality(a, b) {
  return b.score - a.score || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

// Given the stations of one list (each {id, lat, lon, score, m2k1}), returns
// {kept, dropped: [{station, rule}]}. Lists that fit are returned whole. Otherwise, in order,
// each step stopping as soon as the list fits: stations with negligible tides go, the smallest
// tide first; then stations within 1 km of a better one kept, the lowest-scored first; then,
// while the list is too long, of the two closest stations the lower-scored one.
export function selectForList(list) {
  if (list.length <= LIST_CAPACITY) return { kept: [...list], dropped: [] };
  const dropped = [];
  let count = list.length;
  const gone = new Set();

  const negligible = list.filter((s) => s.m2k1 < NEGLIGIBLE_AMPLITUDE_M)
    .sort((a, b) => a.m2k1 - b.m2k1 || byQuality(b, a));
  for (const s of negligible) {
    if (count <= LIST_CAPACITY) break;
    gone.add(s);
    dropped.push({ station: s, rule: "negligible tide" });
    count -= 1;
  }

  // Twins: going through the stations best first, each one within 1 km of a better one kept.
  const ordered = list.filter((s) => !gone.has(s)).sort(byQuality);
  const firsts = [];
  const twins = [];
  for (const s of ordered) {
    if (firsts.some((k) => distanceKm(k, s) < DUPLICATE_DISTANCE_KM)) twins.push(s);
    else firsts.push(s);
  }
  for (const s of [...twins].reverse()) {
    if (count <= LIST_CAPACITY) break;
    gone.add(s);
    dropped.push({ station: s, rule: "within 1 km of a kept station" });
    count -= 1;
  }
  const distinct = ordered.filter((s) => !gone.has(s));

  // Thin the densest clusters: nearest-neighbour distances kept up to date as stations go.
  const alive = distinct.map(() => true);
  const nearest = distinct.map(() => -1);
  const nearestKm = distinct.map(() => Infinity);
  const refresh = (i) => {
    nearest[i] = -1;
    nearestKm[i] = Infinity;
    for (let j = 0; j < distinct.length; j += 1) {
      if (j === i || !alive[j]) continue;
      const d = distanceKm(distinct[i], distinct[j]);
      if (d < nearestKm[i]) { nearestKm[i] = d; nearest[i] = j; }
    }
  };
  distinct.forEach((_, i) => refresh(i));
  while (count > LIST_CAPACITY) {
    let best = -1;
    for (let i = 0; i < distinct.length; i += 1) {
      if (alive[i] && (best < 0 || nearestKm[i] < nearestKm[best])) best = i;
    }
    const other = nearest[best];
    // `distinct` is in quality order, so the later index is the weaker station.
    const loser = Math.max(best, other);
    alive[loser] = false;
    count -= 1;
    dropped.push({ station: distinct[loser], rule: "densest cluster thinned" });
    for (let i = 0; i < distinct.length; i += 1) if (alive[i] && nearest[i] === loser) refresh(i);
  }
  return { kept: distinct.filter((_, i) => alive[i]), dropped };
}
