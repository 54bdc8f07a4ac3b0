// The tables kept both in the program and in the catalogue generator, compared: the slots'
// speeds and names (tools/catalogue/lib/slots.mjs) and the subregions' texts
// (tools/catalogue/lib/regions.mjs) against the program's own, as the program prints them
// (the program tables tool, named by ZORVAL_PROGRAM_TABLES); and the folding of names for
// matching (tools/catalogue/lib/names.mjs) against zorval-tides' own.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

import { SLOTS } from "../../tools/catalogue/lib/slots.mjs";
import { SUBREGIONS } from "../../tools/catalogue/lib/regions.mjs";
import { fromCodePage437Bytes } from "../../tools/catalogue/lib/names.mjs";
import { foldForMatching } from "../../tools/catalogue/lib/names.mjs";

const tool = process.env.ZORVAL_PROGRAM_TABLES;
const program = tool ? JSON.parse(execFileSync(tool, { encoding: "utf8" })) : null;
const skip = tool ? false : "ZORVAL_PROGRAM_TABLES names no program tables tool";

test("every slot has the program's speed", { skip }, () => {
  assert.equal(SLOTS.length, program.slots.length);
  for (const [[k, speed], [slot, programSpeed]] of SLOTS.map((s, i) => [s, program.slots[i]])) {
    assert.equal(k, slot);
    assert.equal(speed, programSpeed, `slot ${k}: ${speed} in the catalogue, ${programSpeed} in the program`);
  }
});

test("every slot has the program's name, a second slot of a name left empty", { skip }, () => {
  const named = new Set();
  for (const [[k, , name], [, , programName]] of SLOTS.map((s, i) => [s, program.slots[i]])) {
    // The catalogue fills a constituent into the first slot of its name only.
    const expected = programName === "" || named.has(programName) ? null : programName;
    if (programName !== "") named.add(programName);
    assert.equal(name, expected, `slot ${k}`);
  }
});

// Menu lines whose spelling users know from the program's menus, while the catalogue's
// documents spell the place correctly.
const MENU_SPELLINGS = new Map([[24, ["Massachussets-Connecticut", "Massachusetts-Connecticut"]]]);

test("every subregion has the program's text, without its menu number", { skip }, () => {
  assert.deepEqual(SUBREGIONS.map(([index]) => index), program.subregions.map(([index]) => index));
  for (const [[index, text], [, line]] of SUBREGIONS.map((s, i) => [s, program.subregions[i]])) {
    const match = /^\((\d)\) (.*?) *$/.exec(line);
    assert.ok(match, `subregion ${index}: "${line}" is not a menu line`);
    assert.equal(Number(match[1]), index % 10, `subregion ${index}: menu number`);
    const [menuSpelling, catalogueSpelling] = MENU_SPELLINGS.get(index) ?? [match[2], match[2]];
    assert.equal(match[2], menuSpelling, `subregion ${index}: the menu's spelling`);
    assert.equal(text, catalogueSpelling, `subregion ${index}`);
  }
});

test("every character a name can hold folds as zorval-tides folds it", { skip: skip || (!program.folds && "no folds") }, () => {
  // The generator folds a station's other names to leave out those that are its name; the program
  // folds what it is asked.
  let compared = 0;
  for (const [byte, programFold] of program.folds) {
    const ch = fromCodePage437Bytes(String.fromCharCode(byte));
    if (byte >= 0x80 && ch.charCodeAt(0) === byte) continue;  // a byte the generator never writes
    assert.equal(foldForMatching(`a${ch}b`), programFold, `byte 0x${byte.toString(16)} (${ch})`);
    compared += 1;
  }
  assert.ok(compared > 120, `${compared} characters compared`);
});
