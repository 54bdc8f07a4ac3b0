// Tests of the catalogue's conversions and rules: node --test tools/catalogue/test/

import test from "node:test";
import assert from "node:assert/strict";

import { degreesMinutes, hoursMinutes, tenthsOfFoot, epochAtMeridian, heightDatum, decimalDegrees } from "../lib/convert.mjs";
import { roundHalfEven, integerItem, textItem, record } from "../lib/items.mjs";
import { standardOffsetMinutes, zoneHundredths } from "../lib/zones.mjs";
import {
  toCodePage437, codePage437Bytes, shortenName, referenceFileName, writeRegionCodes, foldForMatching, joinDutchIJ,
  stationAliases,
} from "../lib/names.mjs";
import { placeConstituents } from "../lib/slots.mjs";
import { selectForList, LIST_CAPACITY, RULES as LIMIT_RULES } from "../lib/select.mjs";
import { sameGaugeReason, oneEntryPerGauge } from "../lib/gauges.mjs";
import { portStation, readPorts, readCorrections, readEnglishNames } from "../lib/places.mjs";
import { assignSubregion } from "../lib/regions.mjs";

test("pairs carry the sign on the larger unit, or on the smaller one when the larger is 0", () => {
  const cases = [
    [47.6, [47, 36]], [-122.3333, [-122, 20]], [-0.5, [0, -30]], [0.25, [0, 15]], [-0.004, [0, 0]],
    [10.99999, [11, 0]],  // minutes that round up to 60 carry into the degrees
  ];
  for (const [angle, want] of cases) assert.deepEqual(degreesMinutes(angle), want, `angle ${angle}`);
  const times = [[-80, [-1, 20]], [-20, [0, -20]], [45, [0, 45]], [125, [2, 5]], [-234, [-3, 54]], [0, [0, 0]],
    [Number.NaN, [0, 1111]]];
  for (const [minutes, want] of times) assert.deepEqual(hoursMinutes(minutes), want, `minutes ${minutes}`);
});

test("table positions carry at most 6 decimals, without trailing zeros or the source's float noise", () => {
  const cases = [[24.555700302124023, "24.5557"], [-81.80799865722656, "-81.807999"], [-174.79, "-174.79"], [10, "10"],
    [-0.0000001, "0"], [0.0000006, "0.000001"], [-20.26666666666667, "-20.266667"], [159.0582, "159.0582"]];
  for (const [v, want] of cases) assert.equal(decimalDegrees(v), want, `${v}`);
});

test("heights and halves round to the even neighbour", () => {
  assert.deepEqual([0.5, 1.5, 2.5, -0.5, -1.5, 2.4999].map(roundHalfEven), [0, 2, 2, 0, -2, 2]);
  // Fixed offsets in the source are multiples of 0.1 ft converted to metres.
  assert.deepEqual([0.03, 0.06, 0.85, -1.34, 0].map(tenthsOfFoot), [1, 2, 28, -44, 0]);
});

test("phase lags are referred to the station's standard meridian", () => {
  // M2 at a station 5 h west: 100 - 28.9841042 x 5 = -44.92 -> 315.08 degrees.
  assert.equal(epochAtMeridian(100, 28.9841042, 5), 3151);
  // East of Greenwich the lag grows: K1 at UTC+9.
  assert.equal(epochAtMeridian(200, 15.0410686, -9), Math.round(((200 + 15.0410686 * 9) % 360) * 10));
  // Whole turns of S2 leave the lag where it was; 359.96 rounds to 0, never 3600.
  assert.equal(epochAtMeridian(123.4, 30, 12), 1234);
  assert.equal(epochAtMeridian(359.96, 30, 0), 0);
});

test("heights are above the chart datum unless mean lower low water lies below the lowest tide", () => {
  const station = (chart_datum, datums) => ({ chart_datum, datums });
  assert.equal(heightDatum(station("MLLW", { MSL: 0.95, MLLW: 0, LAT: -0.3 })), "MLLW");
  assert.equal(heightDatum(station("MLLW", { MSL: 0, MLLW: -1.61, LAT: -0.684 })), "LAT");  // Apia
  assert.equal(heightDatum(station("MLLW", { MSL: 0.2, MLLW: 0, LAT: 0.05 })), "MLLW");  // within the margin
  assert.equal(heightDatum(station("LLWLT", { MSL: 0.485, LLWLT: 0, LAT: 0.227 })), "LLWLT");  // lake datum, as given
  assert.equal(heightDatum(station("MSL", { MSL: 0, LAT: -0.4 })), "MSL");
  assert.equal(heightDatum(station("STND", {})), "MLLW");  // computed from the constants
});

test("zones give their standard offset without summer time, fractional ones exactly", () => {
  const cases = [
    ["America/New_York", 500], ["Europe/Oslo", -100], ["Australia/Sydney", -1000], ["Australia/Adelaide", -950],
    ["America/St_Johns", 350], ["Asia/Kolkata", -550], ["Pacific/Chatham", -1275], ["Europe/Dublin", 0],
    ["Pacific/Kiritimati", -1400], ["Etc/GMT+12", 1200],
  ];
  for (const [zone, want] of cases) assert.equal(zoneHundredths(standardOffsetMinutes(zone)), want, zone);
});

test("names fit code page 437 and 34 columns", () => {
  assert.equal(toCodePage437("Tromsø"), "Tromso");
  assert.equal(codePage437Bytes(toCodePage437("Ålesund")), "\x8flesund");
  assert.equal(toCodePage437('Pier "B"'), "Pier 'B'");
  assert.equal(toCodePage437("Cancún"), "Canc\u00fan");  // ú is in code page 437
  assert.equal(toCodePage437("Łeba"), "Leba");
  for (const long of [
    "Alafia River near Bell Shoals Rd nr Riverview", "Sabine Offshore Light (USCG S-1 Platform)",
    "Barataria Waterway at Champagne Bay nr Grand Isle", "Abcdefghijklmnopqrstuvwxyzabcdefghijklmnop",
  ]) {
    const short = shortenName(long);
    assert.ok(short.length <= 34 && short.length >= 17, `${long} -> ${short}`);
    assert.doesNotMatch(short, /\s(at|nr)$/);
  }
  assert.equal(shortenName("San Francisco (Golden Gate)"), "San Francisco (Golden Gate)");
  // Letters of code page 437 stay, others are spelt as their languages do without them.
  assert.equal(toCodePage437("äöüéèàâçñåÅÄÖÜÉ"), "äöüéèàâçñåÅÄÖÜÉ");
  assert.equal(toCodePage437("Kjøllefjord Træna Straße Łeba"), "Kjollefjord Træna Strasse Leba");
});

test("long names are abbreviated, then lose inner clauses and end words, never ending on a fragment", () => {
  const cases = [
    ["Connecticut River near Bridge Street near Old Lyme", "Connecticut R. nr Old Lyme"],
    ["Black Bay near Stone Island near Pointe a la Hache", "Black Bay nr Pointe a la Hache"],
    ["Hillsborough River at Rowlett Pk Dr near Tampa", "Hillsborough R. nr Tampa"],
    ["Pointe aux Chenes Wildlife Management Area Headquarters", "Pointe aux Chenes Wldlf. Mgmt Area"],
    ["Saint Andrews Bay Entrance Channel Old Town", "St. Andrews Bay Ent. Chan. Old Town"],
    ["Port Everglades", "Port Everglades"],
    ["Arroyo Colorado at Fm 106 Rio Hondo", "Arroyo Colorado at Fm 106"],     // not "... Rio"
    ["Great South Bay at Watch Hill on Fire Island", "Great S. Bay on Fire I."],
    ["Sacramento R Bl Walnut Grove Br a Walnut Grove", "Sacramento R a Walnut Grove"],  // "a" is at
    ["Watch Hill Cove Tide Gage Westerly Ri", "Watch Hill Cove Tide Gage Westerly"],
  ];
  for (const [long, want] of cases) {
    const short = shortenName(long);
    assert.ok(short.length <= 34, short);
    if (want.length <= 34) assert.equal(short, want, long);
    assert.doesNotMatch(short, /\s(at|nr|of|near|on|in)$/i, long);
  }
});

test("state and province codes and route designators are written as the country writes them", () => {
  const cases = [
    ["Delaware R. at Wilmington de", "US", "Delaware R. at Wilmington DE"],
    ["Cooper R. at Camden Nj", "US", "Cooper R. at Camden NJ"],
    ["Alafia R. at Us 301 at Riverview", "US", "Alafia R. at US 301 at Riverview"],
    ["Roanoke River at Nc 45 nr Westover", "US", "Roanoke River at NC 45 nr Westover"],
    ["Cow Bayou at Sh 87 nr Bridge City", "US", "Cow Bayou at SH 87 nr Bridge City"],
    ["La Grande Riviere Pq", "CA", "La Grande Riviere PQ"],
    ["Zihuatanejo Gro", "MX", "Zihuatanejo Gro."],
    // Left alone: a word that is no code there, a code not at the end nor before a number,
    // a name of one word, another country.
    ["Boy Scout Camp", "US", "Boy Scout Camp"],
    ["Camp Ellis", "US", "Camp Ellis"],
    ["Ponce de Leon Inlet", "US", "Ponce de Leon Inlet"],
    ["Me", "US", "Me"],
    ["Hafen Wa", "DE", "Hafen Wa"],
    ["Sacramento R a Walnut Grove", "US", "Sacramento R a Walnut Grove"],
  ];
  for (const [name, country, want] of cases) assert.equal(writeRegionCodes(name, country), want, name);
});

test("reference file names are unique 8-character DOS names", () => {
  const taken = new Set();
  const names = ["San Francisco (Golden Gate)", "San Francisco Bar", "San Francisco", "Con", "Træna", "12 Mile"]
    .map((n) => { const f = referenceFileName(n, taken); taken.add(f); return f; });
  assert.deepEqual(names, ["SANFRANC", "SANFRAN2", "SANFRAN3", "CONX", "TRAENA", "12MILE"]);
  for (const n of names) assert.match(n, /^[A-Z0-9]{1,8}$/);
});

test("constituents go to their slots by name, stand-ins only where the slot is free", () => {
  const { slots, dropped } = placeConstituents([
    { name: "M2", amplitude: 1, phase: 10 }, { name: "LAM2", amplitude: 0.1, phase: 20 },
    { name: "EP2", amplitude: 0.05, phase: 30 }, { name: "MA2", amplitude: 0.02, phase: 40 },
    { name: "R3", amplitude: 0.01, phase: 50 }, { name: "SK3", amplitude: 0.03, phase: 60 },
    { name: "Mm", amplitude: 0.04, phase: 70 }, { name: "RHO", amplitude: 0.02, phase: 80 },
  ]);
  assert.equal(slots.get(34).phase, 10);
  assert.equal(slots.get(38).name, "LAM2");
  assert.equal(slots.get(50).name, "EP2");   // MNS2's slot, free
  assert.equal(slots.get(66).name, "SK3");   // SK3 keeps its slot, R3 is dropped
  assert.equal(slots.get(1).name, "Mm");
  assert.equal(slots.get(16).name, "RHO");
  assert.deepEqual(dropped.map((d) => d.name).sort(), ["MA2", "R3"]);
});

test("subregion rules follow coasts, states and boxes", () => {
  const at = (latitude, longitude, country_code, region_code) => assignSubregion({ latitude, longitude, country_code, region_code }).subregion;
  const cases = [
    [[37.806, -122.466, "US", "US-CA"], 44, "Golden Gate, inside"],
    [[37.77, -122.52, "US", "US-CA"], 43, "Ocean Beach, outside"],
    [[32.71, -117.17, "US", "US-CA"], 43, "San Diego"],
    [[60.56, -145.75, "US", "US-AK"], 47, "Cordova, Prince William Sound"],
    [[61.24, -149.89, "US", "US-AK"], 48, "Anchorage"],
    [[52.9, 172.6, "US", undefined], 48, "Attu, no state"],
    [[28.21, -177.36, "US", undefined], 49, "Midway"],
    [[49.3, -123.1, "CA", "CA-BC"], 46, "Vancouver"], [[47.56, -52.7, "CA", "CA-NL"], 21, "St John's"],
    [[44.6, -63.6, "CA", "CA-NS"], 22, "Halifax"], [[64.2, -51.7, "DK", undefined], 21, "Nuuk coded DK"],
    [[34.65, 135.43, "JP", undefined], 52, "Osaka"], [[35.0, 131.9, "JP", undefined], 51, "Sea of Japan side"],
    [[35.65, 139.77, "JP", undefined], 51, "Tokyo"], [[43.3, 5.35, "FR", undefined], 12, "Marseille"],
    [[47.2, -2.2, "FR", undefined], 13, "Saint-Nazaire"], [[50.1, -5.54, "GB", undefined], 14, "Newlyn"],
    [[28.1, -15.4, "ES", undefined], 15, "Las Palmas"], [[59.9, 10.7, "NO", undefined], 16, "Oslo"],
    [[-33.9, 18.4, "ZA", undefined], 11, "Cape Town"], [[-29.9, 31.0, "ZA", undefined], 59, "Durban"],
    [[-66.3, 110.5, "AU", undefined], 0, "Casey, Antarctica"], [[-12.1, 96.9, "AU", undefined], 59, "Cocos"],
    [[19.2, -96.1, "MX", undefined], 33, "Veracruz"], [[16.8, -99.9, "MX", undefined], 42, "Acapulco"],
    [[-21.1, -175.2, "TO", undefined], 57, "Nuku'alofa"], [[13.4, 144.7, "GU", undefined], 57, "Guam"],
    [[1.98, -157.47, "KI", undefined], 57, "Kiritimati (Christmas Island, Pacific)"],
    [[-10.42, 105.67, "KI", undefined], 59, "Christmas Island (Indian Ocean) coded KI"],
    [[1.98, -157.47, "AU", undefined], 57, "a Line Islands station coded AU"],
    [[18.73, -111.02, "US", undefined], 42, "Isla Socorro, no state"], [[10.3, -109.2, "FR", undefined], 42, "Clipperton"],
    [[23.95, -80.47, "US", undefined], 34, "Elbow Cay, Cay Sal Bank"], [[-17.5, -149.6, "FR", undefined], 57, "Tahiti"],
  ];
  for (const [args, want, what] of cases) assert.equal(at(...args), want, what);
});

// A list of `n` NOAA references spread over a grid of about 11 km steps, none negligible.
function spreadList(n, prefix = "noaa/g") {
  return Array.from({ length: n }, (_, i) => ({
    id: `${prefix}${String(i).padStart(3, "0")}`, type: "reference", lat: 20 + Math.floor(i / 20) * 0.1, lon: -90 + (i % 20) * 0.1, m2k1: 0.5,
  }));
}

test("a list that fits is kept whole; an over-full one keeps exactly 299", () => {
  const small = spreadList(10);
  assert.deepEqual(selectForList(small).kept, small);
  const { kept, dropped } = selectForList(spreadList(320));
  assert.equal(kept.length, LIST_CAPACITY);
  assert.equal(dropped.length, 320 - LIST_CAPACITY);
  assert.ok(dropped.every((d) => d.rule === LIMIT_RULES.spread));
});

test("the limit's steps come in order, each only as far as needed", () => {
  const cases = [
    // [negligible, near subordinates, spread references beyond 299] -> [dropped by each step]
    { extra: [5, 0, 0], want: [5, 0, 0] },
    { extra: [5, 4, 0], want: [5, 4, 0] },
    { extra: [5, 4, 3], want: [5, 4, 3] },
    { extra: [5, 4, -2], want: [5, 2, 0] },   // the near subordinates go only as far as needed
    { extra: [5, 0, -3], want: [2, 0, 0] },   // the smallest tides go first, and only 2 of them
  ];
  for (const { extra: [flat, near, over], want } of cases) {
    const list = spreadList(LIST_CAPACITY + over - flat - near);
    for (let i = 0; i < flat; i += 1) list.push({ id: `f${i}`, type: "reference", lat: -40 - i, lon: 10, m2k1: 0.001 * (i + 1) });
    for (let i = 0; i < near; i += 1) {
      list.push({ id: `n${i}`, type: "subordinate", refId: "noaa/g000", lat: 20 + 0.001 * (i + 1), lon: -90, m2k1: 0.5 });
    }
    list.push(...Array.from({ length: flat + near }, (_, i) => ({ id: `x${i}`, type: "reference", lat: 60 + i * 0.5, lon: 0, m2k1: 0.5 })));
    const { kept, dropped } = selectForList(list);
    const by = (rule) => dropped.filter((d) => d.rule === rule);
    const what = JSON.stringify({ flat, near, over });
    assert.equal(kept.length, Math.min(list.length, LIST_CAPACITY), what);
    assert.deepEqual([by(LIMIT_RULES.negligible).length, by(LIMIT_RULES.nearReference).length, by(LIMIT_RULES.spread).length], want, what);
    assert.deepEqual(by(LIMIT_RULES.negligible).map((d) => d.station.id), [`f0`, `f1`, `f2`, `f3`, `f4`].slice(0, want[0]), what);
    // nearest subordinate first
    assert.deepEqual(by(LIMIT_RULES.nearReference).map((d) => d.station.id), ["n0", "n1", "n2", "n3"].slice(0, want[1]), what);
  }
});

test("stations that must stay stay, with their references, and references in use are never dropped", () => {
  // 320 references in a tight cluster that the spread would thin, plus far ones.
  const list = spreadList(300);
  list.push({ id: "port", type: "subordinate", refId: "noaa/g001", lat: 20.0001, lon: -89.9, m2k1: 0.5 });
  list.push({ id: "flatref", type: "reference", lat: 20.0002, lon: -89.8, m2k1: 0.001 });
  list.push({ id: "user", type: "subordinate", refId: "flatref", lat: 20.0003, lon: -89.8, m2k1: 0.5 });
  const must = new Set(["port", "noaa/g150", "user"]);
  const { kept } = selectForList(list, must);
  const ids = new Set(kept.map((s) => s.id));
  for (const id of ["port", "noaa/g001", "noaa/g150", "user", "flatref"]) assert.ok(ids.has(id), id);
  assert.equal(kept.length, LIST_CAPACITY);
  // Every kept subordinate's reference, where it is in the list, is kept too.
  for (const s of kept) if (s.type === "subordinate") assert.ok(ids.has(s.refId), s.id);
  // More stations that must stay than a list can hold is an error, not a silent cut.
  const crowded = spreadList(300);
  assert.throws(() => selectForList(crowded, new Set(crowded.map((s) => s.id))), /must stay/);
});

test("the spread fills the room tier by tier, the farthest first within a tier", () => {
  // 297 NOAA references on a grid leave room for 2 of the stations below, all farther away
  // than the grid's spacing. Each case: [candidates] -> [the 2 taken].
  const at = (id, type, lat, lon) => ({ id, type, refId: type === "subordinate" ? "noaa/g000" : undefined, lat, lon, m2k1: 0.5 });
  const localFar = at("ticon/canal_s123-1-usa-sfwmd", "reference", -60, 120);
  const localNear = at("ticon/port_sulphur_crms-2-usa-crms", "reference", 30, -80);
  const subFar = at("noaa/8000001", "subordinate", -50, 100);
  const subNear = at("noaa/8000002", "subordinate", 25, -85);
  const national = at("ticon/fort_myers-3-usa-usgs", "reference", 26, -82);
  const uhslc = at("ticon/guam-4-gum-uhslc_fd", "reference", 13, 145);
  const kartverket = at("kartverket/VAW", "reference", 70, 31);
  const cases = [
    [[localFar, subFar, subNear], [subFar, subNear], "a subordinate before a local gauge, however far the gauge"],
    [[subFar, subNear, national], [national, subFar], "a national network's reference before a subordinate"],
    [[subFar, uhslc, kartverket, localFar], [uhslc, kartverket], "UHSLC and Kartverket references before subordinates"],
    [[subNear, subFar, localFar], [subFar, subNear], "within a tier, the farther first"],
    [[localNear, localFar, subNear], [subNear, localFar], "local gauges fill what is left, the farthest first"],
  ];
  for (const [extra, want, what] of cases) {
    const list = [...spreadList(297), ...extra];
    const { kept, dropped } = selectForList(list);
    assert.equal(kept.length, LIST_CAPACITY, what);
    const taken = kept.filter((s) => extra.includes(s)).map((s) => s.id);
    assert.deepEqual(taken.sort(), want.map((s) => s.id).sort(), what);
    assert.ok(dropped.every((d) => d.rule === LIMIT_RULES.spread && extra.includes(d.station)), what);
  }
  // The order inside a tier is by distance: with room for one, the farther subordinate wins
  // over the nearer one whatever their order in the list.
  for (const order of [[subNear, subFar], [subFar, subNear]]) {
    const { kept } = selectForList([...spreadList(298), ...order]);
    assert.ok(kept.includes(subFar) && !kept.includes(subNear));
  }
});

test("records of one gauge are found by distance, name or embedded id, not across a lock", () => {
  const at = (id, name, lat, lon, extra = {}) => ({ id, name, lat, lon, type: "reference", station: {}, ...extra });
  const cases = [
    [at("noaa/8000001", "Alpha", 30, -80), at("ticon/beta-22-usa-usgs", "Beta", 30.0012, -80), true, "150 m apart, other names"],
    [at("noaa/8000001", "Alpha", 30, -80), at("ticon/beta-22-usa-usgs", "Beta", 30.003, -80), false, "330 m apart, other names"],
    [at("a", "Fort Denison", -33.85, 151.23), at("b", "Sydney Fort Denison", -33.856, 151.23), true, "a place before the name"],
    [at("a", "Wilmington", 34.23, -77.95), at("b", "Wilmington North Carolina", 34.235, -77.95), true, "a state after the name"],
    [at("a", "Vardø", 70.37, 31.1), at("b", "Vardo", 70.38, 31.1), true, "the same name spelt without the letter"],
    [at("a", "Port Everglades", 26.09, -80.12), at("b", "South Port Everglades", 26.081, -80.12), false, "a direction before the name"],
    [at("a", "Coatzacoalcos", 18.15, -94.41), at("b", "Coatzcoalcos", 18.152, -94.41), true, "a letter lost"],
    [at("a", "Shark Key", 24.6, -81.64), at("b", "O'Hara Key", 24.61, -81.64), false, "two letters apart in a short name"],
    [at("a", "Lafitte CRMS0253", 29.7, -90.1), at("b", "Lafitte CRMS0220", 29.705, -90.1), false, "gauge numbers differ"],
    [at("a", "Honolulu", 21.3, -157.86), at("b", "Honolulu Kewalo", 21.3, -157.87), false, "a part of the city"],
    [at("a", "Key West", 24.55, -81.8), at("b", "Key West", 24.57, -81.8), false, "the same name 2.2 km apart"],
    [at("noaa/8658120", "Wilmington", 34.23, -77.95), at("ticon/cape_fear-8658120-usa-da_sat", "Cape Fear", 34.3, -77.9), true, "NOAA id in the TICON id"],
    [at("a", "Nordfeld Oberwasser", 54.3, 9.1), at("b", "Nordfeld Unterwasser", 54.3003, 9.1), false, "two sides of a lock"],
    [at("a", "Eidersperrwerk AP", 54.26, 8.84), at("b", "Eidersperrwerk BP", 54.2601, 8.84), false, "outer and inner gauge"],
    [at("a", "Amelia Earhart Dam", 42.39, -71.07, { meanLevel: 1.6 }), at("b", "Mystic R at Amelia Earhart Dam", 42.3905, -71.07, { meanLevel: 0.08 }), false, "levels 1.5 m apart at a dam"],
    [at("a", "Amelia Earhart Dam", 42.39, -71.07, { meanLevel: 1.6 }), at("b", "Mystic R at Amelia Earhart Dam", 42.3905, -71.07, { meanLevel: 1.5 }), true, "the same level at a dam"],
    // Two networks: a qualifier added to the same name, and the same name a few km apart.
    [at("noaa/8665530", "Charleston (Customhouse Wharf)", 32.7808, -79.9236), at("ticon/charleston_sc-261-usa-uhslc_fd", "Charleston", 32.783, -79.933), true, "a qualifier added, two networks"],
    [at("noaa/1778000", "Apia (Observatory)", -13.8083, -171.767), at("ticon/apia-66840-wsm-bom", "Apia", -13.8268, -171.7613), true, "a qualifier added, 2.15 km"],
    [at("kartverket/VAW", "Vardø", 70.375, 31.104), at("ticon/vardo-805-nor-uhslc_fd", "Vardo", 70.333, 31.1), true, "two networks 4.7 km apart, north-south"],
    [at("ticon/ofunato-ma10-jpn-jodc_jma", "Ofunato", 39.02, 141.75), at("ticon/ofunato-351-jpn-uhslc_fd", "Ofunato", 39.075, 141.75), true, "two networks 6.1 km apart"],
    [at("noaa/9504651", "Salina Cruz", 16.17, -95.2), at("ticon/salina_cruz-394-mex-unam_hist", "Salina Cruz", 16.17, -95.125), false, "two networks 8 km apart"],
    [at("ticon/singapore-1-sgp-bom", "Singapore (Tanjong Pagar)", 1.26, 103.85), at("ticon/singapore-2-sgp-uhslc_rq", "Singapore (Victoria Dock)", 1.27, 103.85), false, "two qualifiers name two places"],
    [at("noaa/8722557", "North Palm Beach", 26.84, -80.07), at("ticon/s44_t-s44_t-usa-sfwmd", "North Palm Beach", 26.865, -80.07), false, "a local gauge keeps 1.5 km"],
    [at("ticon/amelia-1-usa-usgs", "Amelia Earhart Dam", 42.39, -71.07, { meanLevel: 1.6 }), at("noaa/8443971", "Amelia Earhart Dam", 42.41, -71.07, { meanLevel: 0.1 }), false, "two sides of a dam, two networks"],
    // Two networks: one name the other with generic words (kind of place, state, agency, island).
    [at("noaa/1770000", "Pago Pago Harbor", -14.28, -170.69), at("ticon/pago_pago-056-asm-uhslc_fd", "Pago Pago", -14.283, -170.683), true, "a harbour word after the name"],
    [at("noaa/TPT2721", "Majuro Atoll", 7.1167, 171.3667), at("ticon/majuro-005-mhl-uhslc_fd", "Majuro", 7.107, 171.373), true, "an atoll word after the name"],
    [at("noaa/9688541", "Puerto Limon", 9.9933, -83.0267), at("ticon/limon-268-cri-uhslc_fd", "Limon", 10, -83.033), true, "a port word before the name"],
    [at("ticon/leava-501-fra-refmar", "Leava", -14.296, -178.160), at("ticon/leava_futuna_island-453-fra-uhslc_fd", "Leava Futuna Island", -14.292, -178.157), true, "the island after the name"],
    [at("ticon/progreso-402-mex-unam_hist", "Progreso", 21.3, -89.67), at("ticon/progreso_yuc-721b-mex-uhslc_rq", "Progreso Yuc", 21.31, -89.66), true, "a state code after the name"],
    [at("ticon/tau-408-asm-uhslc_fd", "Tau", -14.24, -169.51), at("noaa/TPT2865", "Tau Island", -14.2167, -169.5333), true, "3.6 km apart, the island word"],
    [at("noaa/1", "Saipan Harbor", 15.2, 145.7), at("ticon/saipan-028-usa-uhslc_fd", "Saipan", 15.28, 145.7), false, "generic words but 8.9 km apart"],
    [at("noaa/1", "Sand Island", 28.2, -177.36), at("ticon/sand-9-usa-uhslc_fd", "Sand Point", 28.21, -177.36), false, "another generic word is another name"],
    [at("noaa/1", "Papeete Harbor", -17.535, -149.572), at("noaa/2", "Papeete", -17.525, -149.567), false, "generic words, one network"],
    // UHSLC's station number in two TICON ids, a letter suffix aside: one gauge, even in one network.
    [at("ticon/salvador-708b-bra-uhslc_rq", "Salvador", -12.973, -38.517), at("ticon/salvador_uscgs-708-bra-uhslc_fd", "Salvador USCGS", -12.967, -38.517), true, "708b and 708"],
    [at("ticon/acapulco-316-mex-unam_hist", "Acapulco", 16.8383, -99.9033), at("ticon/acapulco_gro-316-mex-uhslc_fd", "Acapulco Gro", 16.84, -99.912), true, "316 of two providers"],
    [at("ticon/a-316-mex-uhslc_rq", "Alpha", 16.8, -99.9), at("ticon/b-316-mex-uhslc_fd", "Beta", 16.9, -99.9), false, "the same number 11 km apart"],
    [at("ticon/a-316-mex-uhslc_rq", "Alpha", 16.8, -99.9), at("ticon/b-3160-mex-uhslc_fd", "Beta", 16.81, -99.9), false, "another number"],
    [at("ticon/a-316-deu-wsv", "Alpha", 54.3, 9.1), at("ticon/b-316-deu-wsv", "Beta", 54.31, 9.1), false, "the same number of another provider"],
    // One network, two ids: two gauges, whatever the names.
    [at("noaa/9410680", "Long Beach", 33.72, -118.27), at("noaa/9410686", "Long Beach (Inside)", 33.73, -118.27), false, "a qualifier, one network"],
    [at("noaa/8720218", "Mayport (Bar Pilot Dock)", 30.4, -81.43), at("noaa/8720220", "Mayport (Ferry Depot)", 30.395, -81.43), false, "two qualifiers, one network"],
    [at("noaa/8447173", "Cape Cod Canal", 41.74, -70.61), at("noaa/8447191", "Cape Cod Canal", 41.76, -70.61), false, "the same name 2.2 km apart, one network"],
    [at("ticon/hosojima-358a-jpn-uhslc_rq", "Hosojima", 32.42, 131.68), at("ticon/hosojima-3-jpn-uhslc_fd", "Hosojima", 32.44, 131.68), false, "two series of one network"],
  ];
  for (const [a, b, same, what] of cases) {
    assert.equal(sameGaugeReason(a, b) !== null, same, `${what}: ${sameGaugeReason(a, b)}`);
    assert.equal(oneEntryPerGauge([a, b]).kept.length, same ? 1 : 2, what);
  }
});

test("of two copies of a gauge the list keeps own constants, then the better network, then the longer record", () => {
  const rec = (id, type, years = 19) => ({ id, name: "Harbour", lat: 10, lon: 10, type, station: { epoch: { start: `${2020 - years}-01-01`, end: "2020-01-01" } } });
  const cases = [
    [rec("noaa/A1", "subordinate"), rec("ticon/harbour-1-xxx-sfwmd", "reference"), "ticon/harbour-1-xxx-sfwmd"],
    [rec("ticon/harbour-1-xxx-uhslc_fd", "reference"), rec("noaa/1", "reference"), "noaa/1"],
    [rec("ticon/harbour-1-nor-uhslc_fd", "reference"), rec("kartverket/HRB", "reference"), "kartverket/HRB"],
    [rec("ticon/harbour-1-aus-uhslc_fd", "reference"), rec("ticon/harbour-2-aus-bom", "reference"), "ticon/harbour-2-aus-bom"],
    [rec("ticon/harbour-1-usa-crms", "reference"), rec("ticon/harbour-2-usa-uhslc_rq", "reference"), "ticon/harbour-2-usa-uhslc_rq"],
    [rec("ticon/harbour-1-aus-bom", "reference", 5), rec("ticon/harbour-2-aus-bom", "reference", 30), "ticon/harbour-2-aus-bom"],
  ];
  for (const [a, b, want] of cases) {
    const { kept, pairs } = oneEntryPerGauge([a, b]);
    assert.deepEqual(kept.map((s) => s.id), [want], `${a.id} / ${b.id}`);
    assert.equal(pairs.length, 1);
  }
  // A reference that other stations use stays, whatever its rank.
  const used = rec("ticon/harbour-1-usa-crms", "reference");
  assert.deepEqual(oneEntryPerGauge([rec("noaa/1", "reference"), used], new Set([used.id])).kept, [used]);
});

test("a well-known port is found by its name near its position, or the run fails naming it", () => {
  const port = { name: "Key West", lat: 24.55, lon: -81.81, why: "southernmost US port" };
  const stations = [
    { id: "a", name: "Key West Harbor Entrance", lat: 24.45, lon: -81.81 },
    { id: "b", name: "Key West", lat: 24.5557, lon: -81.8079 },
    { id: "c", name: "Stock Island", lat: 24.56, lon: -81.74 },
  ];
  assert.equal(portStation(port, stations).id, "b");
  assert.throws(() => portStation(port, [stations[2]]), /Key West \(southernmost US port\) has no station/);
  assert.throws(() => portStation({ ...port, lat: 30 }, stations), /Key West/);  // named, but far away
});

test("the committed port and name tables are well formed", () => {
  const ports = readPorts(new URL("../well-known-ports.tsv", import.meta.url));
  assert.ok(ports.length >= 100 && ports.length <= 400, `${ports.length} ports`);
  for (const p of ports) assert.ok(p.name && p.why, JSON.stringify(p));
  const corrections = readCorrections(new URL("../name-corrections.tsv", import.meta.url));
  assert.equal(corrections.get("ticon/travemnde-9620085-deu-wsv").name, "Travemünde");
  for (const [id, { name }] of corrections) assert.ok(shortenName(toCodePage437(name)).length <= 34, id);
});

test("items are written in the data files' form", () => {
  assert.equal(record([integerItem(4), textItem("4"), textItem("San Francisco (Golden Gate)"), integerItem(-0)]),
    '4,"4","San Francisco (Golden Gate)",0\r\n');
  assert.throws(() => integerItem(40000));
  assert.throws(() => textItem('a "quoted" name'));
});

test("names fold for matching as zorval-tides folds them", () => {
  const cases = [["Île de Ré", "ile de re"], ["St. John's  Harbour (NL)", "st johns harbour nl"],
    ["Ærøskøbing, Straße", "aeroskobing strasse"], ["  -- ", ""]];
  for (const [name, want] of cases) assert.equal(foldForMatching(name), want, name);
});

test("a Dutch IJ split in two words is joined, in Dutch and Belgian names only", () => {
  const cases = [
    ["I Jmuiden Buitenhaven", "NL", "IJmuiden Buitenhaven"], ["Noord (I Jsselmonde)", "NL", "Noord (IJsselmonde)"],
    ["Haven I Jzendijke", "BE", "Haven IJzendijke"], ["I J Banks", "NL", "I J Banks"], ["Pier I Jetty", "GB", "Pier I Jetty"],
    ["Ijmuiden", "NL", "Ijmuiden"],
  ];
  for (const [name, country, want] of cases) assert.equal(joinDutchIJ(name, country), want, name);
});

test("a station's other names: each once, none its listed name, English names of ports, no separator inside", () => {
  const english = [["Goteborg", "Gothenburg"], ["Hoek van Holland", "Hook of Holland"], ["Genova", "Genoa"]];
  const cases = [
    ["Seattle", ["Seattle", "seattle", "madison st", "Madison  St.", "seattle madison street"], ["madison st", "seattle madison street"]],
    ["Sacramento R. at Snodgrass", ["Sacramento River at Snodgrass", "sacramento river at snodgrass"], ["Sacramento River at Snodgrass"]],
    ["Goteborg Klippan", ["goteborg klippan", "Göteborg Klippan"], ["Gothenburg Klippan"]],
    ["Hoek van Holland", [], ["Hook of Holland"]],
    ["Genovaport", [], []],  // the local name is a whole word
    ["Bay; North", ["a;b"], ["a b"]],
    ["Tromsø", ["Tromsø havn"], ["Tromso havn"]],
  ];
  for (const [listed, names, want] of cases) assert.deepEqual(stationAliases(listed, names, english), want, listed);
  // The committed table: every English name differs from its local one.
  const table = readEnglishNames(new URL("../english-names.tsv", import.meta.url));
  assert.ok(table.length >= 10);
  for (const [local, name] of table) assert.notEqual(foldForMatching(local), foldForMatching(name));
});
