// lib/regions.mjs: placing stations in subregions.

import test from "node:test";
import assert from "node:assert/strict";

import { assignSubregion, placeStations } from "../lib/regions.mjs";
import { reference, subordinate, recordOf } from "./fixtures/stations.mjs";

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

test("placing puts each record in its rule's list, or the nearest placed station's, or leaves it out", () => {
  const maine = reference("r/maine", { latitude: 44, longitude: -68, region_code: "US-ME" });
  const station = (id, latitude, longitude, country_code) => reference(id, { latitude, longitude, country_code, region_code: undefined });
  const records = [
    recordOf(maine),
    recordOf(subordinate("s/maine", "r/maine", { latitude: 44.1, longitude: -68, region_code: "US-ME" })),
    recordOf(station("r/recife", -5, -35, "BR")),
    recordOf(station("r/at-sea", -3, -31)),        // no rule; 500 km from Recife
    recordOf(station("r/mid-atlantic", 30, -40)),  // no rule, nothing within 1000 km
    recordOf(station("r/antarctic", -70, 0)),
  ];
  const { lists, ruleCounts, leftOut } = placeStations(records, new Map([["r/maine", maine], ...records.map((r) => [r.id, r.station])]));
  const placed = [...lists].filter(([, list]) => list.length).map(([n, list]) => [n, list.map((r) => [r.id, r.rule])]);
  assert.deepEqual(placed, [[23, [["r/maine", "U0"], ["s/maine", "U0"]]], [35, [["r/recife", "S"], ["r/at-sea", "N"]]]]);
  assert.deepEqual([...ruleCounts], [["U0", 2], ["S", 1], ["N", 1]]);
  assert.deepEqual(leftOut.map(([reason, s]) => [reason, s.id]),
    [["no subregion rule places it", "r/mid-atlantic"], ["Antarctica (no subregion)", "r/antarctic"]]);
  // The largest of M2 and K1, a subordinate's by its larger height ratio; the records given are left as they were.
  assert.deepEqual(lists.get(23).map((r) => r.m2k1), [1, 1.5]);
  assert.equal(records[0].subregion, undefined);
});
