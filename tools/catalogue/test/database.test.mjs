// The tide database's file checked before the package reads it: the pinned file passes, and a
// damaged one (cut short, a length or a number into the name tables changed, another file) is
// one line, found without reading far past the file.

import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { LARGEST_DATABASE, databaseProblem } from "../lib/database.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const pinned = path.join(here, "../node_modules/@neaps/tide-database/dist/generated/neaps.tcdb");
const bytes = fs.readFileSync(pinned);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "catalogue-database-"));

// Where things are in the pinned file, read as FlatBuffers lays them out: a table's field
// (by its vtable slot) and the vector it points to.
const u32 = (at) => bytes.readUInt32LE(at);
function field(table, slot) {
  const vtable = table - bytes.readInt32LE(table);
  const offset = slot < bytes.readUInt16LE(vtable) ? bytes.readUInt16LE(vtable + slot) : 0;
  return offset > 0 ? table + offset : null;
}
const target = (at) => at + u32(at);
const root = u32(0);
const constituentNames = target(field(root, 8));
const stations = target(field(root, 6));
// The first station with constituents of its own (the first ones are subordinates).
let first = 0;
while (field(target(stations + 4 + 4 * first), 30) === null) first += 1;
const firstStation = target(stations + 4 + 4 * first);
const firstStationsConstituents = target(field(firstStation, 30));
const firstStationsId = target(field(firstStation, 4));

function damaged(name, change) {
  const copy = Buffer.from(bytes);
  change(copy);
  const file = path.join(folder, name);
  fs.writeFileSync(file, copy);
  return file;
}

test("the pinned database is sound", () => {
  assert.equal(databaseProblem(pinned), null);
  assert.ok(u32(constituentNames) > 30 && u32(firstStationsConstituents) > 0, "the offsets found are the tables'");
});

test("a damaged database is one line naming what is wrong", () => {
  const cases = [
    ["empty", (b) => b.fill(0), /it is damaged: it is not marked TCDB/],
    ["short", null, /it is damaged: 5 bytes is too short/],
    ["cut in half", null, /it is damaged: .* runs past the end of the file/],
    ["another mark", (b) => b.write("XXXX", 4, "latin1"), /not marked TCDB/],
    ["root beyond the end", (b) => b.writeUInt32LE(b.length + 16, 0), /the root at byte \d+ runs past the end/],
    ["2^31 constituent names", (b) => b.writeUInt32LE(0x7fffffff, constituentNames), /the root\.constituentNames of 2147483647 entries/],
    ["a station's constituents", (b) => b.writeUInt32LE(0x10000000, firstStationsConstituents),
      new RegExp(`the root\\.stations\\[${first}\\]\\.constituents of 268435456 entries`)],
    ["a constituent's name", (b) => b.writeUInt16LE(0xffff, firstStationsConstituents + 4),
      new RegExp(`the root\\.stations\\[${first}\\]\\.constituents\\[0\\] names constituent 65535 of \\d+`)],
    ["a station id's length", (b) => b.writeUInt32LE(0xfffffff0, firstStationsId), new RegExp(`the root\\.stations\\[${first}\\]\\.id at byte`)],
  ];
  for (const [name, change, expected] of cases) {
    let file;
    if (name === "short") fs.writeFileSync(file = path.join(folder, name), bytes.subarray(0, 5));
    else if (name === "cut in half") fs.writeFileSync(file = path.join(folder, name), bytes.subarray(0, bytes.length / 2));
    else file = damaged(name, change);
    const problem = databaseProblem(file);
    assert.match(problem ?? "", expected, name);
    assert.doesNotMatch(problem, /\n/, name);
  }
});

test("a file far larger than a database, or none, is refused without reading it", () => {
  const large = path.join(folder, "large");
  fs.writeFileSync(large, "");
  fs.truncateSync(large, LARGEST_DATABASE + 1);  // sparse: nothing is written
  assert.match(databaseProblem(large), /holds 134217729 bytes, more than the 134217728 a database may/);
  assert.match(databaseProblem(path.join(folder, "none")), /cannot read it: ENOENT/);
  assert.match(databaseProblem(folder), /it is not a file/);
});
