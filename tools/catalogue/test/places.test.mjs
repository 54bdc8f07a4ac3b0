// lib/places.mjs: the hand-kept tables and the well-known ports.

import test from "node:test";
import assert from "node:assert/strict";

import { portStation, placePorts, readPorts, readCorrections } from "../lib/places.mjs";
import { shortenName, toCodePage437 } from "../lib/names.mjs";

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

test("the ports find their stations in any list", () => {
  const ports = [{ name: "Dover", lat: 51.11, lon: 1.32, why: "ferries" }, { name: "Boston", lat: 42.35, lon: -71.05, why: "port" }];
  const lists = new Map([[14, [{ id: "a", name: "Dover", lat: 51.114, lon: 1.322 }]], [24, [{ id: "b", name: "Boston", lat: 42.354, lon: -71.05 }]]]);
  assert.deepEqual(placePorts(ports, lists).map((p) => [p.name, p.why, p.station.id]), [["Dover", "ferries", "a"], ["Boston", "port", "b"]]);
});

test("the committed port and name tables are well formed", () => {
  const ports = readPorts(new URL("../well-known-ports.tsv", import.meta.url));
  assert.ok(ports.length >= 100 && ports.length <= 400, `${ports.length} ports`);
  for (const p of ports) assert.ok(p.name && p.why, JSON.stringify(p));
  const corrections = readCorrections(new URL("../name-corrections.tsv", import.meta.url));
  assert.equal(corrections.get("ticon/travemnde-9620085-deu-wsv").name, "Travemünde");
  for (const [id, { name }] of corrections) assert.ok(shortenName(toCodePage437(name)).length <= 34, id);
});
