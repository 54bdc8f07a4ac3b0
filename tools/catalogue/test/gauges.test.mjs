// lib/gauges.mjs: one entry per gauge.

import test from "node:test";
import assert from "node:assert/strict";

import { sameGaugeReason, oneEntryPerGauge, oneEntryPerGaugeInLists } from "../lib/gauges.mjs";
import { reference, subordinate, recordOf } from "./fixtures/stations.mjs";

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

test("every list keeps one entry per gauge, and the references its subordinates use", () => {
  // Two networks' records of one gauge; the worse copy is the reference a subordinate names.
  const noaa = recordOf(reference("noaa/8443970", { name: "Boston" }));
  const ticon = recordOf(reference("ticon/boston-741a-usa-uhslc_rq", { name: "Boston" }));
  const sub = recordOf(subordinate("noaa/8444000", "ticon/boston-741a-usa-uhslc_rq"));
  const other = recordOf(reference("noaa/8447930", { name: "Woods Hole", latitude: 41.5, longitude: -70.7 }));
  const { lists, sameGauge, leftOut } = oneEntryPerGaugeInLists(new Map([[24, [noaa, ticon, other]], [23, [noaa, ticon, sub]]]));
  assert.deepEqual(lists.get(24).map((r) => r.id), ["noaa/8443970", "noaa/8447930"]);
  assert.deepEqual(lists.get(23).map((r) => r.id), ["ticon/boston-741a-usa-uhslc_rq", "noaa/8444000"]);
  assert.deepEqual(sameGauge.get(23).map((p) => [p.kept.id, p.removed.id]), [["ticon/boston-741a-usa-uhslc_rq", "noaa/8443970"]]);
  assert.deepEqual(leftOut.map(([reason, s]) => [reason, s.id]), [
    ["the same gauge as a station kept in its list", "ticon/boston-741a-usa-uhslc_rq"],
    ["the same gauge as a station kept in its list", "noaa/8443970"],
  ]);
});
