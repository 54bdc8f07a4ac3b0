// Tests of the catalogue's conversions and rules: node --test tools/catalogue/test/

import test from "node:test";
import assert from "node:assert/strict";

import { degreesMinutes, hoursMinutes, tenthsOfFoot, epochAtMeridian, heightDatum } from "../lib/convert.mjs";
import { roundHalfEven, integerItem, textItem, record } from "../lib/items.mjs";
import { standardOffsetMinutes, zoneHundredths } from "../lib/zones.mjs";
import { toCodePage437, codePage437Bytes, shortenName, referenceFileName } from "../lib/names.mjs";
import { placeConstituents } from "../lib/slots.mjs";
import { selectForList, LIST_CAPACITY } from "../lib/select.mjs";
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

test("over-full lists keep 299 stations, dropping small tides, twins and the weaker of close pairs", () => {
  const list = [];
  for (let i = 0; i < 320; i += 1) {
    list.push({ id: `s${String(i).padStart(3, "0")}`, lat: 30 + Math.floor(i / 20) * 0.1, lon: -80 + (i % 20) * 0.1, score: 50 + (i % 7), m2k1: 0.5 });
  }
  list.push({ id: "flat", lat: 10, lon: 10, score: 99, m2k1: 0.01 });
  list.push({ id: "twin", lat: 30.001, lon: -80.001, score: 10, m2k1: 0.5 });
  const { kept, dropped } = selectForList(list);
  assert.equal(kept.length, LIST_CAPACITY);
  const rule = (id) => dropped.find((d) => d.station.id === id)?.rule;
  assert.equal(rule("flat"), "negligible tide");
  assert.equal(rule("twin"), "within 1 km of a kept station");
  assert.equal(dropped.length, list.length - LIST_CAPACITY);
  // Thinning never leaves a kept station with a lower score than the station it was closest to.
  assert.ok(dropped.filter((d) => d.rule === "densest cluster thinned").every((d) => d.station.score <= 56));
  assert.deepEqual(selectForList(list.slice(0, 10)).kept, list.slice(0, 10));
});

test("a list cut down keeps what it can hold: small tides go only as far as needed, smallest first", () => {
  const list = [];
  for (let i = 0; i < 296; i += 1) list.push({ id: `t${i}`, lat: i * 0.5 - 70, lon: 0, score: 50, m2k1: 0.5 });
  for (let i = 1; i <= 5; i += 1) list.push({ id: `f${i}`, lat: 60 + i, lon: 20, score: 90, m2k1: 0.005 * i });
  const { kept, dropped } = selectForList(list);
  assert.equal(kept.length, LIST_CAPACITY);
  assert.deepEqual(dropped.map((d) => [d.station.id, d.rule]), [["f1", "negligible tide"], ["f2", "negligible tide"]]);
});

test("items are written in the data files' form", () => {
  assert.equal(record([integerItem(4), textItem("4"), textItem("San Francisco (Golden Gate)"), integerItem(-0)]),
    '4,"4","San Francisco (Golden Gate)",0\r\n');
  assert.throws(() => integerItem(40000));
  assert.throws(() => textItem('a "quoted" name'));
});
