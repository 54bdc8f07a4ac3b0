// lib/sources.mjs: the sources of the stations and the note texts.

import test from "node:test";
import assert from "node:assert/strict";

import { SOURCES, DATUMS, NOTE_COLUMNS, sourceOf, noteText } from "../lib/sources.mjs";

test("every source's note with every datum fits the notes file and says what it must", () => {
  for (const [key, src] of Object.entries(SOURCES)) {
    for (const datum of Object.keys(DATUMS)) {
      // The non-commercial head leaves no room for the longest datum's name: a run that needed
      // that note would stop, naming it.
      if (key === "TICON_NC" && datum === "LLWLT") {
        assert.throws(() => noteText(`${key}|${datum}`), /note too long: TICON_NC\|LLWLT/);
        continue;
      }
      const note = noteText(`${key}|${datum}`);
      assert.ok(note.length <= NOTE_COLUMNS, note);
      assert.ok(note.toLowerCase().endsWith(`${DATUMS[datum]} (${datum})`.toLowerCase()), note);
      // A non-commercial note leaves the modification to the README, for room.
      if (src.modified && !src.nonCommercial) assert.match(note, /modified/, note);
      if (src.nonCommercial) assert.match(note, /non-commercial use only/, note);
    }
  }
  assert.throws(() => noteText("NOAA|XYZ"), /no long name for the datum XYZ/);
});

test("a station's source comes from its source's name and licence", () => {
  const station = (name, commercial_use) => ({ id: "x/1", source: { name }, license: { commercial_use } });
  assert.equal(sourceOf(station("US National Oceanic and Atmospheric Administration", true)), "NOAA");
  assert.equal(sourceOf(station("TICON-4", true)), "TICON");
  assert.equal(sourceOf(station("TICON-4", false)), "TICON_NC");
  assert.equal(sourceOf(station("Kartverket", true)), "KV");
  assert.throws(() => sourceOf(station("Elsewhere", true)), /unknown source Elsewhere of x\/1/);
  assert.throws(() => sourceOf(station("Elsewhere", false)), /non-commercial station of an unknown source/);
});
