// lib/zones.mjs: standard time of the zones.

import test from "node:test";
import assert from "node:assert/strict";

import { standardOffsetMinutes, zoneHundredths } from "../lib/zones.mjs";

test("zones give their standard offset without summer time, fractional ones exactly", () => {
  const cases = [
    ["America/New_York", 500], ["Europe/Oslo", -100], ["Australia/Sydney", -1000], ["Australia/Adelaide", -950],
    ["America/St_Johns", 350], ["Asia/Kolkata", -550], ["Pacific/Chatham", -1275], ["Europe/Dublin", 0],
    ["Pacific/Kiritimati", -1400], ["Etc/GMT+12", 1200],
  ];
  for (const [zone, want] of cases) assert.equal(zoneHundredths(standardOffsetMinutes(zone)), want, zone);
});
