// One entry per tide gauge: records of the same gauge from two networks are found and the
// better copy is kept.

import { distanceKm } from "./geo.mjs";
import { REGION_CODE_KEYS } from "./regioncodes.mjs";

export const SAME_GAUGE_KM = 0.2;       // closer than this: the same gauge whatever the names
export const SAME_NAME_KM = 1.5;        // the same or nearly the same name, closer than this
// Two networks' records of one gauge often disagree on its position by a few km: UHSLC and
// historical sets give a rounded position or one taken elsewhere in the harbour. Measured on
// the lists: the TICON records that carry a NOAA number lie 0.18 to 5.06 km from that NOAA
// station (Astoria, whose gauge moved; one more, 72 km off, is a position fault). The records
// of two national or international networks with the same name (one name perhaps with a
// qualifier) lie, beyond 1.5 km, at 1.54 to 4.67 km (31 pairs, Vardø the farthest) and at
// 5.20, 5.51, 5.67 and 6.12 km (Pohnpei, St Helena, Chuuk, Ofunato: islands and bays of one
// harbour, Ofunato's two M2 both 0.306 m and 0.0 degrees apart); the next lie 7.11 km and
// more apart, after the widest gap below 8.5 km. The same name from two such networks is one
// gauge up to 7 km.
export const OTHER_NETWORK_KM = 7;
export const MEAN_LEVEL_WARNING_M = 0.15;
const KM_PER_DEGREE = 111;  // of latitude, a little under, so that no pair in reach is passed over

// How far a network's record is trusted, best first: NOAA, Kartverket, a national network,
// the University of Hawaii Sea Level Center, a local or historical gauge. TICON names the
// network by the provider code at the end of its id.
const NATIONAL = new Set(["bodc", "meds", "refmar", "bom", "jodc_jma", "jodc_giaj", "jodc_pahb", "jodc_jcg", "wsv", "rws",
  "ispra", "smhi", "fmi", "dmi", "ieo", "noc", "icg", "mi_c", "mi_r", "usgs", "unam", "unam_hist", "ttw", "cmems", "uz"]);
const UHSLC = new Set(["uhslc_fd", "uhslc_rq", "gloss"]);

const TICON_PROVIDER = /^ticon\/.*-[a-z]+-([a-z]+(?:_[a-z0-9]+)?)$/;
export const LOCAL_RANK = 4;

export function networkRank(id) {
  if (id.startsWith("noaa/")) return 0;
  if (id.startsWith("kartverket/")) return 1;
  const code = TICON_PROVIDER.exec(id)?.[1];
  if (NATIONAL.has(code)) return 2;
  if (UHSLC.has(code)) return 3;
  return LOCAL_RANK;
}

// The network that published a record: "noaa", "kartverket", or the TICON provider without
// the series after its underscore (UHSLC's fast-delivery and research-quality series are one
// network, as are the Japanese agencies that JODC publishes).
export function network(id) {
  if (id.startsWith("noaa/")) return "noaa";
  if (id.startsWith("kartverket/")) return "kartverket";
  return TICON_PROVIDER.exec(id)?.[1].split("_")[0] ?? id;
}

// Years of record behind a station's constants (0 when the source gives no epoch).
export function recordYears(station) {
  const start = Date.parse(station.epoch?.start ?? "");
  const end = Date.parse(station.epoch?.end ?? "");
  return Number.isFinite(start) && Number.isFinite(end) ? (end - start) / (365.25 * 86400e3) : 0;
}

// The better copy first: a station with its own constants before a subordinate, then the
// network's rank, then the longer record, then the id (for a stable order).
export function byCopy(a, b) {
  return (a.type === "reference" ? 0 : 1) - (b.type === "reference" ? 0 : 1) ||
    networkRank(a.id) - networkRank(b.id) ||
    recordYears(b.station) - recordYears(a.station) ||
    (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
}

// A name reduced for comparison: letters and digits in lower case without accents, words
// run together, and the words that only say where a gauge is ("harbour", state names at the
// end) left in.
export function nameKey(name) {
  return name.normalize("NFD").replace(/[\u0300-\u036f]/g, "").replace(/ø/gi, "o").replace(/æ/gi, "ae").replace(/ß/g, "ss")
    .toLowerCase().replace(/[^a-z0-9]+/g, " ").trim();
}

// The two sides of a lock, weir or barrage: upper and lower water, inner and outer gauge
// (German Ober-/Unterwasser, Oberpegel OP/Unterpegel UP, Binnen-/Aussenpegel BP/AP, OW/UW;
// Dutch binnen/buiten; English upper/lower). Returns [the name without its side, side].
const SIDES = [
  [/(oberwasser|ober|op|ow|bp|binnen|binnenpegel)$/, "upper"],
  [/(unterwasser|unter|up|uw|ap|aussen|aussenpegel|buiten)$/, "lower"],
];
function lockSide(name) {
  const key = nameKey(name);
  const words = key.split(" ");
  if (words[0] === "upper") return [words.slice(1).join(""), "upper"];
  if (words[0] === "lower") return [words.slice(1).join(""), "lower"];
  const joined = words.join("");
  for (const [pattern, side] of SIDES) {
    const m = pattern.exec(joined);
    if (m && m.index >= 3) return [joined.slice(0, m.index), side];
  }
  return [joined, null];
}

// Two gauges on either side of a lock or barrage: the same name but for the side.
export function isLockPair(a, b) {
  const [ba, sa] = lockSide(a), [bb, sb] = lockSide(b);
  return sa !== null && sb !== null && sa !== sb && ba === bb;
}

// Edit distance of two short texts, stopping once it passes `limit`.
function editDistance(a, b, limit) {
  if (Math.abs(a.length - b.length) > limit) return limit + 1;
  let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i += 1) {
    const cur = [i];
    let best = i;
    for (let j = 1; j <= b.length; j += 1) {
      cur[j] = Math.min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
      best = Math.min(best, cur[j]);
    }
    if (best > limit) return limit + 1;
    prev = cur;
  }
  return prev[b.length];
}

// US states and countries that some networks append to a gauge's name ("Wilmington North
// Carolina", "Eastport Maine", "Hilo Hawaii").
const TRAILING_PLACE = new RegExp(`\\s(${["alabama", "alaska", "california", "connecticut", "delaware", "florida", "georgia",
  "hawaii", "louisiana", "maine", "maryland", "massachusetts", "mississippi", "new hampshire", "new jersey", "new york",
  "north carolina", "oregon", "pennsylvania", "rhode island", "south carolina", "texas", "virginia", "washington",
  "puerto rico", "usa", "canada", "australia", "new zealand", "japan", "[a-z]{2}"].join("|")})$`);

const DIRECTION_WORDS = new Set(["north", "south", "east", "west", "n", "s", "e", "w", "ne", "nw", "se", "sw", "upper",
  "lower", "inner", "outer", "middle", "new", "old", "little", "great", "big"]);

// The same or nearly the same name: equal once reduced and run together and without a state
// or country at the end; or the longer one the shorter with a place before it ("Sydney Fort
// Denison", "Fort Denison"); or a letter apart in a name of six or more, two in one of twelve.
export function nearlySameName(a, b) {
  const ka = nameKey(a).replace(TRAILING_PLACE, ""), kb = nameKey(b).replace(TRAILING_PLACE, "");
  if (!ka || !kb) return false;
  const ja = ka.replace(/ /g, ""), jb = kb.replace(/ /g, "");
  if (ja === jb) return true;
  const [short, long] = ka.length <= kb.length ? [ka, kb] : [kb, ka];
  if (short.length >= 6 && short.includes(" ") && long.endsWith(` ${short}`)) {
    // "South Port Everglades" is another place than "Port Everglades".
    const before = long.slice(0, long.length - short.length).trim().split(" ");
    if (!before.some((w) => DIRECTION_WORDS.has(w))) return true;
  }
  // Numbers tell gauges apart ("Lafitte CRMS0253", "Lafitte CRMS0220"); a slip of spelling
  // is one letter in a short name, two in a long one ("Shark Key" is not "O'Hara Key").
  if (ja.replace(/\D/g, "") !== jb.replace(/\D/g, "")) return false;
  const n = Math.min(ja.length, jb.length);
  return n >= 6 && editDistance(ja, jb, n >= 12 ? 2 : 1) <= (n >= 12 ? 2 : 1);
}

// Words that only say what kind of place a gauge is at or who ran it, which one network adds
// to a name another network gives without them: "Pago Pago Harbor", "Majuro Atoll", "Salvador
// USCGS", "Acapulco Gro" (a state), "Leava Futuna Island" (the island), "Puerto Limon".
const GENERIC_AFTER = new Set(["harbor", "harbour", "hbr", "port", "island", "islands", "atoll", "uscgs", "usc gs", "noaa",
  "tide", "gauge", "gage", "station", ...REGION_CODE_KEYS]);
const GENERIC_BEFORE = new Set(["port", "puerto", "porto", "portus"]);

// One name the other with generic words added: after it, any of the words above, or one name
// and "Island" or "Atoll" (the island the place is on); before it, a word for port.
export function sameNameButGenericWords(a, b) {
  const wa = nameKey(a).split(" ").filter(Boolean), wb = nameKey(b).split(" ").filter(Boolean);
  if (!wa.length || !wb.length || wa.join(" ") === wb.join(" ")) return false;
  const [short, long] = wa.length <= wb.length ? [wa, wb] : [wb, wa];
  for (let start = 0; start + short.length <= long.length; start += 1) {
    if (long.slice(start, start + short.length).join(" ") !== short.join(" ")) continue;
    const before = long.slice(0, start), after = long.slice(start + short.length);
    if (!before.every((w) => GENERIC_BEFORE.has(w))) continue;
    if (after.every((w) => GENERIC_AFTER.has(w))) return true;
    if (after.length === 2 && ["island", "atoll"].includes(after[1]) && !DIRECTION_WORDS.has(after[0])) return true;
  }
  return false;
}

// The station number of UHSLC in a TICON id without its letter suffix ("-708b-" 708), or
// null for another provider's record.
const UHSLC_NUMBER = /^ticon\/.*-(\d+)[a-z]?-[a-z]+-uhslc_[a-z]+$/;
const TICON_NUMBER = /^ticon\/.*-(\d+)[a-z]?-[a-z]+-[a-z_0-9]+$/;
function uhslcNumber(id) { return UHSLC_NUMBER.exec(id)?.[1].replace(/^0+/, "") ?? null; }

// Two TICON records of which one is UHSLC's, with the same station number: one gauge in two
// series (research quality "708b", fast delivery "708") or UHSLC's copy of another's gauge.
function sameUhslcNumber(a, b) {
  const na = uhslcNumber(a.id), nb = uhslcNumber(b.id);
  if (na === null && nb === null) return false;
  const ta = TICON_NUMBER.exec(a.id)?.[1].replace(/^0+/, ""), tb = TICON_NUMBER.exec(b.id)?.[1].replace(/^0+/, "");
  return ta !== undefined && ta !== "" && ta === tb;
}

// A name reduced and run together, without a state or country at the end.
const joinedKey = (name) => nameKey(name).replace(TRAILING_PLACE, "").replace(/ /g, "");
const QUALIFIER = /\s*\([^()]*\)\s*$/;

// The same name once reduced, or one name the other with a qualifier in brackets added
// ("Charleston", "Charleston (Customhouse Wharf)"). Two different qualifiers ("Singapore
// (Tanjong Pagar)", "Singapore (Victoria Dock)") name two places.
export function sameBaseName(a, b) {
  const ka = joinedKey(a), kb = joinedKey(b);
  if (!ka || !kb) return false;
  if (ka === kb) return true;
  const qa = QUALIFIER.test(a) ? joinedKey(a.replace(QUALIFIER, "")) : null;
  const qb = QUALIFIER.test(b) ? joinedKey(b.replace(QUALIFIER, "")) : null;
  return (qa !== null && qb === null && qa === kb) || (qb !== null && qa === null && qb === ka);
}

// A TICON record that carries a NOAA station number in its id is that NOAA gauge.
function embedsNoaaId(ticon, noaa) {
  if (!ticon.id.startsWith("ticon/") || !noaa.id.startsWith("noaa/")) return false;
  const number = noaa.id.slice(5);
  return new RegExp(`-${number}-`).test(ticon.id);
}

// A name that places a gauge at a dam, lock, weir or barrage.
const STRUCTURE = /\b(dam|lock|locks|barrage|weir|sluice|spillway|sperrwerk|wehr|schleuse|sluis|stuw)\b|sperrwerk|schleuse|wehr\b/;
const STRUCTURE_LEVEL_M = 0.5;

// Why two records are the same gauge, or null. Each record is {id, name, lat, lon}, with
// `meanLevel` (metres above its datum) where known. Two gauges at a dam or lock whose mean
// levels differ by half a metre or more are the two sides of it. Records of one network with
// the same name and two ids are two gauges of that network (NOAA's "Long Beach" and "Long
// Beach (Inside)"); of two networks, the same name with a qualifier added is the same name,
// and the same name is one gauge up to OTHER_NETWORK_KM apart unless one is a local gauge
// (local networks give exact positions, and their gauges at a creek or structure near a town
// often carry only the town's name).
export function sameGaugeReason(a, b) {
  if (isLockPair(a.name, b.name)) return null;
  if ((STRUCTURE.test(nameKey(a.name)) || STRUCTURE.test(nameKey(b.name))) && Number.isFinite(a.meanLevel) &&
      Number.isFinite(b.meanLevel) && Math.abs(a.meanLevel - b.meanLevel) >= STRUCTURE_LEVEL_M) return null;
  if (embedsNoaaId(a, b) || embedsNoaaId(b, a)) return "NOAA id in the TICON id";
  const d = distanceKm(a, b);
  if (d < SAME_GAUGE_KM) return `${Math.round(d * 1000)} m apart`;
  if (d < SAME_NAME_KM && nearlySameName(a.name, b.name)) return `same name, ${Math.round(d * 1000)} m apart`;
  const km = (Math.round(d * 100) / 100).toFixed(2);
  if (d < OTHER_NETWORK_KM && sameUhslcNumber(a, b)) return `same UHSLC number, ${km} km apart`;
  if (network(a.id) === network(b.id)) return null;
  const local = networkRank(a.id) === LOCAL_RANK || networkRank(b.id) === LOCAL_RANK;
  if (d >= (local ? SAME_NAME_KM : OTHER_NETWORK_KM)) return null;
  if (sameBaseName(a.name, b.name)) return `same name, two networks, ${km} km apart`;
  if (sameNameButGenericWords(a.name, b.name)) return `same name but for generic words, two networks, ${km} km apart`;
  return null;
}

// Keeps one record of each gauge of a list. Going through the records best copy first, a
// record that is the same gauge as one kept goes. Records in `stay` (the references that
// other stations of the list use) come first and never go. Returns {kept, pairs: [{kept,
// removed, reason}]}, `kept` in the order of `list`.
export function oneEntryPerGauge(list, stay = new Set()) {
  const ordered = [...list].sort((a, b) => (stay.has(b.id) ? 1 : 0) - (stay.has(a.id) ? 1 : 0) || byCopy(a, b));
  const kept = [];
  const pairs = [];
  for (const s of ordered) {
    let twin = null, reason = null;
    if (!stay.has(s.id)) {
      for (const k of kept) {
        // Farther apart in latitude than any name rule reaches, only the embedded id can make
        // two records one gauge.
        reason = Math.abs(k.lat - s.lat) * KM_PER_DEGREE > OTHER_NETWORK_KM ? (embedsNoaaId(k, s) || embedsNoaaId(s, k) ? "NOAA id in the TICON id" : null)
          : sameGaugeReason(k, s);
        if (reason) { twin = k; break; }
      }
    }
    if (twin) pairs.push({ kept: twin, removed: s, reason });
    else kept.push(s);
  }
  const keptSet = new Set(kept);
  return { kept: list.filter((s) => keptSet.has(s)), pairs };
}

// One entry per gauge in every list (subregion -> records). The references that other
// stations of a list use stay, so no subordinate loses the reference it names. Returns {lists
// (the records kept), sameGauge: subregion -> pairs, leftOut: [[reason, station]]}.
export function oneEntryPerGaugeInLists(lists) {
  const kept = new Map();
  const sameGauge = new Map();
  const leftOut = [];
  for (const [n, list] of lists) {
    const used = new Set(list.filter((r) => r.type === "subordinate").map((r) => r.refId));
    const result = oneEntryPerGauge(list, used);
    for (const pair of result.pairs) leftOut.push(["the same gauge as a station kept in its list", pair.removed.station]);
    sameGauge.set(n, result.pairs);
    kept.set(n, result.kept);
  }
  return { lists: kept, sameGauge, leftOut };
}
