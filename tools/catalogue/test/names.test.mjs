// lib/names.mjs: list names, folding and other names.

import test from "node:test";
import assert from "node:assert/strict";

import {
  toCodePage437, codePage437Bytes, shortenName, referenceFileName, writeRegionCodes, foldForMatching, joinDutchIJ,
  stationAliases, stationName, aliasesOf, provider, displayNames,
} from "../lib/names.mjs";
import { reference, recordOf } from "./fixtures/stations.mjs";
import { readEnglishNames } from "../lib/places.mjs";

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

test("a station's name: hand corrections, the CCO gauges from their ids, CRMS gauges with their number, the Dutch IJ", () => {
  const corrections = new Map([["ticon/barhft-9650040-deu-wsv", { name: "Barhöft", why: "umlaut lost" }]]);
  const cases = [
    ["ticon/barhft-9650040-deu-wsv", "Barhft", "DE", "Barhöft"],
    ["ticon/severn_bridge-sb-gbr-cco", "Scarborough", "GB", "Severn Bridge"],
    ["ticon/crms0153-crms0153-usa-crms", "Boothville", "US", "Boothville CRMS0153"],
    ["ticon/ijmuiden_buitenhaven-ijmdbthvn-nld-rws", "I Jmuiden Buitenhaven", "NL", "IJmuiden Buitenhaven"],
    ["noaa/8443970", "Boston", "US", "Boston"],
  ];
  for (const [id, name, country_code, want] of cases) assert.equal(stationName({ id, name, country_code }, corrections), want, id);
  const names = { corrections, englishNames: [["Goteborg", "Gothenburg"]] };
  // A CCO gauge's database name and aliases are another gauge's.
  assert.deepEqual(aliasesOf({ id: "ticon/severn_bridge-sb-gbr-cco", name: "Scarborough", aliases: ["scarborough"] }, "Severn Bridge", names), []);
  assert.deepEqual(aliasesOf({ id: "ticon/goteborg-1-swe-smhi", name: "Goteborg", aliases: ["goteborg", "gbg"] }, "Goteborg", names),
    ["gbg", "Gothenburg"]);
  assert.deepEqual(["ticon/darwin-63230-aus-bom", "ticon/x-1-usa-uhslc_fd", "noaa/1", "kartverket/OSL", "other/1"].map((id) => provider({ id })),
    ["BOM", "UHSLC", "NOAA", "Kartverket", null]);
});

test("display names are unique in a list: the better station keeps the name, the others take a hint or a number", () => {
  const rec = (id, score, fields = {}) => recordOf(reference(id, { name: "Pier 1", quality: { score }, ...fields }));
  const records = [
    rec("ticon/pier-1-usa-uhslc_fd", 40, { locality: "Eastport" }),
    rec("noaa/1", 90, { locality: "Eastport" }),
    rec("noaa/2", 80, { locality: "Lubec" }),
    rec("noaa/3", 70, { locality: "Lubec" }),
    recordOf(reference("noaa/4", { name: "Sacramento River at Rio Vista Army Base", quality: { score: 1 } })),
  ];
  assert.deepEqual(displayNames(records).map((e) => [e.rec.id, e.name, e.shortened]), [
    ["noaa/1", "Pier 1", false],
    ["noaa/2", "Pier 1 (Lubec)", false],
    ["noaa/3", "Pier 1 2", false],            // the same provider and locality as the holder of its name
    ["ticon/pier-1-usa-uhslc_fd", "Pier 1 (UHSLC)", false],
    ["noaa/4", "Sacramento R. at Rio Vista Army", true],
  ]);
});
