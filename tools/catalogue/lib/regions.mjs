// Which subregion list a station goes into.
//
// Subregion numbers are 10 x region + subregion (11 = region 1, subregion 1). The rules are
// tried in order and the first that matches places the station: US stations by state, Canada
// by province, the rest by country code and latitude/longitude boxes (degrees, south and west
// negative). A station no rule places is left out and reported.

import { distanceKm } from "./geo.mjs";

export const SUBREGIONS = [
  [11, "Africa, West Coast"], [12, "Mediterranean Sea"], [13, "Spain (West Coast), France"],
  [14, "United Kingdom"], [15, "Ireland, Atlantic Islands"], [16, "Belgium to Norway"],
  [17, "USSR (Barents Sea)"],
  [21, "Greenland - Newfoundland"], [22, "Canada"], [23, "Maine - New Hampshire"],
  [24, "Massachusetts-Connecticut"], [25, "New York"], [26, "New Jersey-Delaware"],
  [27, "Chesapeake Bay"], [28, "North Carolina"], [29, "South Carolina-Georgia"],
  [31, "Florida"], [32, "Gulf Coast (Alabama - Texas)"], [33, "Mexico to Venezuela"],
  [34, "Caribbean Islands"], [35, "East Coast, South America"],
  [41, "Chile"], [42, "Peru to Mexico"], [43, "California Coast incl Coastal Islands"],
  [44, "San Francisco Bay"], [45, "Oregon & Washington"], [46, "British Columbia"],
  [47, "Alaska north to P W Sound"], [48, "Alaska from P W Sound"], [49, "Hawaii"],
  [51, "Siberia to Japan"], [52, "Japan (Inland Sea)"], [53, "Korea - China, West Coast"],
  [54, "China, South Coast - Timor"], [55, "Molukka Islands - Borneo"], [56, "Philippine Islands"],
  [57, "North/South Pacific Groups"], [58, "New Zealand - Australia; Bay Of Bengal Islands"],
  [59, "Burma-South Africa; Indian Ocean Islands"],
];

// How far the nearest placed station may be for a station no rule places.
export const NEAREST_LIMIT_KM = 1000;

const inBox = (s, latMin, latMax, lonMin, lonMax) =>
  s.latitude >= latMin && s.latitude <= latMax && s.longitude >= lonMin && s.longitude <= lonMax;

const US_STATES = {
  ME: 23, NH: 23, MA: 24, RI: 24, CT: 24, NY: 25, NJ: 26, DE: 26, PA: 26, MD: 27, VA: 27, DC: 27,
  NC: 28, SC: 29, GA: 29, FL: 31, AL: 32, MS: 32, LA: 32, TX: 32, OR: 45, WA: 45, HI: 49,
  PR: 34, VI: 34,
};

// San Francisco Bay inside the Golden Gate, with San Pablo Bay, the Petaluma River and the Delta.
function inSanFranciscoBay(s) {
  const { latitude: lat, longitude: lon } = s;
  if (lat < 37.3 || lat > 38.9 || lon > -121.2) return false;
  const westLimit = lat < 37.7 ? -122.4 : lat <= 37.84 ? -122.48 : -122.65;
  return lon >= westLimit;
}

// Japan's Seto Inland Sea with Beppu Bay, without the Sea of Japan coast.
function inSetoInlandSea(s) {
  if (s.latitude > 34.5 && s.longitude < 132) return false;
  return inBox(s, 33.7, 34.75, 130.85, 135.45) || inBox(s, 33.2, 33.7, 131.4, 131.8);
}

const PACIFIC_STATES = new Set([
  "FM", "MH", "PW", "GU", "MP", "KI", "NR", "TV", "WS", "AS", "TO", "FJ", "VU", "SB", "PG", "NC",
  "WF", "PF", "CK", "NU", "TK", "UM", "PN",
]);
const INDIAN_OCEAN = new Set([
  "MM", "BD", "IN", "LK", "MV", "PK", "IR", "OM", "BH", "YE", "DJ", "KE", "TZ", "MZ", "MG", "MU",
  "SC", "IO", "KM", "SO", "AE", "QA", "KW", "SA", "ER", "SD", "RE", "YT", "TF", "CX", "CC",
]);
const CARIBBEAN_ISLANDS = new Set([
  "AG", "AI", "AW", "BB", "BL", "BM", "BQ", "BS", "CU", "CW", "DM", "DO", "GD", "GP", "HT", "JM",
  "KN", "KY", "LC", "MF", "MQ", "MS", "PR", "SX", "TC", "TT", "VC", "VG", "VI",
]);
const NORDKAPP_LONGITUDE = 25.78;
const NORTH_SEA_BALTIC = new Set(["BE", "NL", "DE", "DK", "NO", "SE", "FI", "PL", "EE", "LV", "LT", "SJ"]);
const WEST_AFRICA = new Set([
  "MA", "EH", "MR", "SN", "GM", "GW", "GN", "SL", "LR", "CI", "GH", "TG", "BJ", "NG", "CM", "GQ",
  "GA", "CG", "CD", "AO", "ST", "NA",
]);

// Atlantic islands that go with Ireland: Iceland, Faroe, Azores, Madeira, Canaries, Cape Verde,
// St Helena, Ascension and Tristan da Cunha.
function inAtlanticIslands(s) {
  return inBox(s, 62.5, 67, -25, -12) || inBox(s, 61, 63, -8, -6) || inBox(s, 36.5, 40.5, -32, -24.5) ||
    inBox(s, 32.3, 33.2, -17.4, -16.2) || inBox(s, 27.5, 29.5, -18.5, -13.2) ||
    inBox(s, 14.5, 17.5, -25.5, -22.5) || inBox(s, -16.5, -15.5, -6, -5.5) ||
    inBox(s, -8.2, -7.7, -14.6, -14.2) || inBox(s, -41, -37, -13, -9.5);
}

const inMediterranean = (s) => inBox(s, 30, 47.5, -5.65, 42) && !(s.latitude > 43.2 && s.longitude < 0);
const inBiscayAndChannel = (s) => inBox(s, 35.9, 51.1, -10, 2.45);
const inPacificBox = (s) => s.latitude >= -50 && s.latitude <= 30 && (s.longitude >= 130 || s.longitude <= -100);
const inEasternTropicalPacific = (s) => inBox(s, -2, 30, -120, -85);
const inHawaiianChain = (s) => inBox(s, 18.5, 29, -179.5, -154);
const inKermadec = (s) => s.latitude >= -31.5 && s.latitude <= -29 && (s.longitude >= 177 || s.longitude <= -177);

// Mexican, Central and South American coasts: true on the Caribbean or Gulf side.
function onCaribbeanSide(s) {
  const { latitude: lat, longitude: lon } = s;
  switch (s.country_code) {
    case "MX": return lat > 18 && lon > -98.5;
    case "GT": return lat > 15;
    case "HN": return lat > 14.5;
    case "NI": return lon > -85;
    case "CR": return lat > 9.5 && lon > -83.8;
    case "PA": return lat > 9.1;
    case "CO": return lat > 7.5;
    default: return false;
  }
}

// Indonesia west and south: Sumatra, Java, Bali and Nusa Tenggara up to Timor.
const inSundaIslands = (s) => s.longitude < 106 || (s.latitude < -5.5 && s.longitude < 127.5);

// [rule id, what it says, function(station) -> subregion or 0 (left out) or undefined (no match)]
export const RULES = [
  ["B0", "latitude below 60S (Antarctica): left out", (s) => (s.latitude < -60 ? 0 : undefined)],
  ["U0", "US states and territories by state", (s) =>
    s.country_code === "US" ? US_STATES[(s.region_code ?? "").slice(3)] : undefined],
  ["U1", "California inside the Golden Gate: San Francisco Bay", (s) =>
    s.region_code === "US-CA" ? (inSanFranciscoBay(s) ? 44 : 43) : undefined],
  ["U3", "Alaska up to and including Prince William Sound (east of 148.8W, south of 62N): 47; the rest of Alaska, the Aleutians across the date line included: 48",
    (s) => {
      const alaskan = s.region_code === "US-AK" ||
        (s.country_code === "US" && !s.region_code && (s.longitude <= -130 || s.longitude >= 170) && s.latitude > 50);
      if (!alaskan) return undefined;
      return s.longitude >= -148.8 && s.longitude < 0 && s.latitude < 62 ? 47 : 48;
    }],
  ["C", "Canada: British Columbia 46, Newfoundland and Labrador 21, the rest 22", (s) => {
    if (s.country_code !== "CA") return undefined;
    if (s.region_code === "CA-BC") return 46;
    if (s.region_code === "CA-NL") return 21;
    if (!s.region_code && s.longitude < -120 && s.latitude < 60) return 46;
    return 22;
  }],
  ["G", "Greenland (also coded DK west of 10W), St Pierre and Miquelon: 21", (s) =>
    s.country_code === "GL" || s.country_code === "PM" || (s.country_code === "DK" && s.longitude < -10) ||
    (s.country_code === "FR" && inBox(s, 46.5, 47.5, -57, -55.8)) ? 21 : undefined],
  ["H", "the Hawaiian chain (Midway, French Frigate Shoals): 49", (s) =>
    s.country_code === "US" && inHawaiianChain(s) ? 49 : undefined],
  ["J", "Japan: the Seto Inland Sea 52, Minamitorishima 57, the rest 51; the Russian Far East 51", (s) => {
    if (s.country_code === "JP") return s.longitude > 150 ? 57 : inSetoInlandSea(s) ? 52 : 51;
    if (s.country_code === "RU" && (s.longitude > 100 || s.longitude < -160)) return 51;
    return undefined;
  }],
  ["K", "Korea and China north of 26.5N: 53; South China to Timor 54; Borneo, Sulawesi, Moluccas: 55; Philippines 56",
    (s) => {
      const cc = s.country_code;
      if (cc === "KR" || cc === "KP") return 53;
      if (cc === "CN") return s.latitude >= 26.5 ? 53 : 54;
      if (["TW", "HK", "MO", "VN", "SG", "KH", "TL"].includes(cc)) return 54;
      if (cc === "PT" && inBox(s, 22, 22.5, 113.4, 113.7)) return 54;  // Macau coded PT
      if (cc === "TH") return s.longitude < 99.5 ? 59 : 54;  // Andaman coast or Gulf of Thailand
      if (cc === "MY") return s.longitude < 108 ? 54 : 55;  // peninsula or Sabah and Sarawak
      if (cc === "BN") return 55;
      if (cc === "ID") return inSundaIslands(s) ? 54 : 55;
      if (cc === "PH") return 56;
      return undefined;
    }],
  ["A", "Australia and New Zealand with their islands, Kermadec, Andaman and Nicobar: 58; Cocos and Christmas Islands 59",
    (s) => {
      const cc = s.country_code;
      if (cc === "AU" || cc === "CC" || cc === "CX") {
        if (s.longitude > 90 && s.longitude < 110 && s.latitude > -15) return 59;
        if (s.longitude < 0 || s.latitude > -9) return undefined;  // mis-coded: placed by position
        return 58;
      }
      if (cc === "NZ" || inKermadec(s)) return 58;
      if (cc === "IN" && s.longitude > 92) return 58;
      return undefined;
    }],
  ["I", "Indian Ocean coasts and islands: 59", (s) => {
    const cc = s.country_code;
    if (cc === "KI" && s.longitude > 90 && s.longitude < 110) return 59;  // Christmas Island (Indian Ocean) coded KI
    if (INDIAN_OCEAN.has(cc)) return 59;
    if (cc === "EG") return s.latitude < 30.2 ? 59 : 12;  // Red Sea or Mediterranean
    if (cc === "ZA") return s.longitude > 20 ? 59 : 11;
    if (cc === "FR" && s.latitude < 0 && s.longitude > 40 && s.longitude < 80) return 59;
    return undefined;
  }],
  ["P", "Pacific island states, US outlying islands, Easter Island and the open Pacific: 57 (islands off Mexico: 42)", (s) => {
    if (PACIFIC_STATES.has(s.country_code)) return 57;
    if (s.country_code === "CL" && s.longitude < -100) return 57;
    // French and US islands off Mexico and Central America (Clipperton, Socorro, Guadalupe,
    // Cocos) go with that coast.
    if ((s.country_code === "FR" || (s.country_code === "US" && !s.region_code)) && inPacificBox(s)) {
      return inEasternTropicalPacific(s) ? 42 : 57;
    }
    return undefined;
  }],
  ["M", "Caribbean side from Mexico to Venezuela: 33; Pacific side from Mexico to Peru: 42", (s) => {
    const cc = s.country_code;
    if (cc === "CO" && s.longitude < -80) return 34;  // San Andres
    if (["MX", "GT", "HN", "NI", "CR", "PA", "CO"].includes(cc)) return onCaribbeanSide(s) ? 33 : 42;
    if (cc === "BZ" || cc === "VE") return 33;
    if (cc === "SV" || cc === "PE" || cc === "EC") return 42;
    return undefined;
  }],
  ["S", "Caribbean islands and Bermuda: 34; Brazil to the Falklands: 35; Chile 41", (s) => {
    const cc = s.country_code;
    if (CARIBBEAN_ISLANDS.has(cc)) return 34;
    if (cc === "FR" && inBox(s, 14, 18.5, -63.5, -60)) return 34;  // French Antilles
    if (cc === "FR" && inBox(s, 1.5, 6.5, -55, -50)) return 35;  // French Guiana
    if (["BR", "AR", "UY", "GF", "FK", "GS", "SR", "GY"].includes(cc)) return 35;
    if (cc === "GB" && s.latitude < -45) return 35;  // Falklands, South Georgia coded GB
    if (cc === "CL") return 41;
    return undefined;
  }],
  ["E", "Europe: Mediterranean and Black Sea 12; Atlantic Iberia and France 13; Great Britain 14; Ireland and the Atlantic islands 15; North Sea and Baltic countries 16; Barents Sea (Norway east of Nordkapp, Russia) 17; West Africa 11",
    (s) => {
      const cc = s.country_code;
      if (["GB", "IM", "JE", "GG"].includes(cc) && inBox(s, 49, 61, -8.2, 2)) return 14;
      if (cc === "IE" || inAtlanticIslands(s)) return 15;
      if (inMediterranean(s)) return 12;
      if (["ES", "PT", "FR"].includes(cc) && inBiscayAndChannel(s)) return 13;
      // The Barents Sea coast: Norway east of Nordkapp (25.78E), and Russia's Arctic coast.
      if (cc === "NO" && s.latitude >= 69.5 && s.longitude > NORDKAPP_LONGITUDE) return 17;
      if (NORTH_SEA_BALTIC.has(cc)) return 16;
      if (inBox(s, 64, 82, 32, 70)) return 17;
      if (cc === "RU" && inBox(s, 53, 61, 19, 31)) return 16;  // Kaliningrad, Gulf of Finland
      if (WEST_AFRICA.has(cc)) return 11;
      return undefined;
    }],
  ["X", "anywhere else between 10N and 32.5N, 85W and 59W (Bahamas, Caribbean): Caribbean Islands 34", (s) =>
    inBox(s, 10, 32.5, -85, -59) ? 34 : undefined],
  ["Y", "anywhere else between 2S and 30N, 120W and 85W: 42", (s) => (inEasternTropicalPacific(s) ? 42 : undefined)],
  ["Z", "anywhere else in the open Pacific: 57", (s) => (inPacificBox(s) ? 57 : undefined)],
];

// What places a station that no rule above places.
export const NEAREST_RULE = ["N", `anything else: the subregion of the nearest station placed by a rule, if within ${NEAREST_LIMIT_KM} km`];

// Returns {subregion, rule}: subregion 0 when a rule leaves the station out, null when none matches.
export function assignSubregion(station) {
  for (const [id, , match] of RULES) {
    const sub = match(station);
    if (sub !== undefined) return { subregion: sub, rule: id };
  }
  return { subregion: null, rule: null };
}

// Amplitude of a station's largest tide of M2 and K1, in metres, as its list would show it.
export function m2k1(rec, usableReference) {
  const ref = usableReference.get(rec.refId);
  const amp = (name) => ref.harmonic_constituents.find((c) => c.name.toUpperCase() === name)?.amplitude ?? 0;
  let scale = 1;
  if (rec.type === "subordinate" && rec.station.offsets.height.type === "ratio") {
    scale = Math.max(rec.station.offsets.height.high, rec.station.offsets.height.low);
  }
  return Math.max(amp("M2"), amp("K1")) * scale;
}

// Placing the stations: each record ({lat, lon, station, ...}) in the list its rule gives, or
// that of the nearest placed station within NEAREST_LIMIT_KM. Returns {lists: subregion ->
// records placed (copies with subregion, rule and m2k1), ruleCounts: rule -> stations placed,
// leftOut: [[reason, station]]}.
export function placeStations(records, usableReference) {
  const placedBy = records.map((rec) => assignSubregion({
    latitude: rec.lat, longitude: rec.lon, country_code: rec.station.country_code, region_code: rec.station.region_code,
  }));
  // Stations no rule places go with their nearest placed neighbour, when it is near.
  const ruled = records.map((rec, i) => [rec, placedBy[i]]).filter(([, p]) => p.subregion);
  records.forEach((rec, i) => {
    if (placedBy[i].subregion !== null) return;
    let best = null, bestKm = NEAREST_LIMIT_KM;
    for (const [other, p] of ruled) {
      const d = distanceKm(rec, other);
      if (d < bestKm) { best = p; bestKm = d; }
    }
    if (best) placedBy[i] = { subregion: best.subregion, rule: NEAREST_RULE[0] };
  });
  const lists = new Map(SUBREGIONS.map(([n]) => [n, []]));
  const ruleCounts = new Map();
  const leftOut = [];
  records.forEach((rec, i) => {
    const { subregion, rule } = placedBy[i];
    if (subregion === 0) { leftOut.push(["Antarctica (no subregion)", rec.station]); return; }
    if (subregion === null) { leftOut.push(["no subregion rule places it", rec.station]); return; }
    ruleCounts.set(rule, (ruleCounts.get(rule) ?? 0) + 1);
    lists.get(subregion).push({ ...rec, subregion, rule, m2k1: m2k1(rec, usableReference) });
  });
  return { lists, ruleCounts, leftOut };
}
