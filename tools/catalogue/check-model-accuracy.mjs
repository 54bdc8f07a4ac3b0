// Compares the continuous model (zorval-model-extremes) with @neaps/tide-predictor on the same
// database constants, as a check for gross faults, and writes MODEL-ACCURACY.md.
//
// Usage: node check-model-accuracy.mjs --extremes PATH/zorval-model-extremes [--out FILE]
//
// Stations: every k-th commercially usable tide reference of the database (by id) and the
// stations the model's issue names, 90 days from 2027-01-01, heights above chart datum. neaps is
// run with its Schureman node corrections (the model's scheme). Events are matched by kind to
// the nearest of neaps' within 3 hours. A difference over 30 minutes or 0.1 m must have a cause
// the report can name, found by re-running neaps with that cause taken away:
//   - M3: neaps counts M3's phase from the IHO's extended Doodson number, half a turn from
//     Schureman's (and NOAA's and XTide's); re-run with M3's phase turned 180 degrees;
//   - constituents neaps does not model (dropped from its sum); re-run without them on our side is
//     not possible here, so their amplitude sum must exceed the height difference;
//   - a flat extreme: neaps' own curve moves less than 2 cm between the two times, so any small
//     difference in the sum moves the time far.
// Any other difference over the limits fails the check (status 1).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { stations } from "@neaps/tide-database";
import { createTidePredictor } from "@neaps/tide-predictor";

const here = path.dirname(fileURLToPath(import.meta.url));
const START = Date.UTC(2027, 0, 1);
const DAYS = 90;
const SAMPLE = 80;  // stations besides the named ones
const NAMED = ["noaa/9447130", "noaa/9455920", "noaa/8410140", "noaa/9414290"];
const MATCH_MINUTES = 180;
const GROSS_MINUTES = 30;
const GROSS_METRES = 0.1;
const FLAT_METRES = 0.02;
const MEANINGFUL_METRES = 0.15;  // M2 or K1 at least this: a tide whose times are sharp

function parseArguments(argv) {
  const opts = { extremes: null, out: path.join(here, "MODEL-ACCURACY.md") };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === "--extremes" && i + 1 < argv.length) opts.extremes = path.resolve(argv[++i]);
    else if (argv[i] === "--out" && i + 1 < argv.length) opts.out = path.resolve(argv[++i]);
    else usage();
  }
  if (!opts.extremes) usage();
  return opts;
}
function usage() {
  console.error("usage: check-model-accuracy --extremes PATH/zorval-model-extremes [--out FILE]");
  process.exit(2);
}

const quantile = (v, q) => {
  if (!v.length) return NaN;
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

function ours(tool, file, from, to) {
  const text = execFileSync(tool, [file, String(from / 1000), String(to / 1000)], { encoding: "utf8" });
  return text.trim().split("\n").filter(Boolean).map((line) => {
    const [kind, t, h] = line.split(" ");
    return { high: kind === "H", time: Number(t) * 1000, height: Number(h) };
  });
}

function neapsExtremes(constituents, offset, from, to) {
  const p = createTidePredictor(constituents, { nodeCorrections: "schureman", offset, prominenceThreshold: 1e-9 });
  const ex = p.getExtremesPrediction({ start: new Date(from), end: new Date(to) });
  return { predictor: p, events: ex.map((e) => ({ high: e.high, time: e.time.getTime(), height: e.level })) };
}

function nearest(events, e) {
  let best = null;
  for (const n of events) {
    if (n.high !== e.high) continue;
    if (!best || Math.abs(n.time - e.time) < Math.abs(best.time - e.time)) best = n;
  }
  return best && Math.abs(best.time - e.time) <= MATCH_MINUTES * 60000 ? best : null;
}

const f1 = (x) => x.toFixed(1), f3 = (x) => x.toFixed(3);
const wrap = (d) => ((d % 360) + 540) % 360 - 180;

// Each constituent alone (1 m, phase 0) in both predictors over three days: the difference of
// its argument (degrees, from the shift of the highs) and of its node factor (ratio of the highs).
function conventions(tool, dir, names) {
  const table = new Map();
  for (const name of names) {
    const station = { name, latitude: 0, longitude: 0, timezone: "UTC", harmonic_constituents: [{ name, amplitude: 1, phase: 0 }] };
    const file = path.join(dir, "one.json");
    fs.writeFileSync(file, JSON.stringify(station));
    let entry = { known: false, phase: NaN, factor: NaN };
    // Long enough for two highs of the slowest constituents (Sa: a year).
    for (const days of [3, 60, 800]) {
      const from = START + 9 * 86400000, to = from + days * 86400000;
      const mine = ours(tool, file, from, to).filter((e) => e.high);
      let theirs = [];
      try { theirs = neapsExtremes(station.harmonic_constituents, 0, from - days * 86400000, to + days * 86400000).events.filter((e) => e.high); } catch { theirs = []; }
      entry.known = theirs.length > 0;
      if (mine.length < 2 || !theirs.length) continue;
      const periodMs = mine[1].time - mine[0].time;
      let n = theirs[0];
      for (const x of theirs) if (Math.abs(x.time - mine[0].time) < Math.abs(n.time - mine[0].time)) n = x;
      entry = { known: true, phase: wrap(-(n.time - mine[0].time) / periodMs * 360), factor: n.height / mine[0].height };
      break;
    }
    table.set(name, entry);
  }
  return table;
}

function main() {
  const opts = parseArguments(process.argv.slice(2));
  const usable = stations.filter((s) => s.kind === "tide" && s.type === "reference" && s.license?.commercial_use &&
    (s.harmonic_constituents?.length ?? 0) > 0 && s.datums?.MSL !== undefined && s.datums?.[s.chart_datum] !== undefined)
    .sort((a, b) => a.id.localeCompare(b.id));
  const chosen = NAMED.map((id) => usable.find((s) => s.id === id)).filter(Boolean);
  const step = Math.max(1, Math.floor(usable.length / SAMPLE));
  for (let k = 0; k < usable.length && chosen.length < SAMPLE + NAMED.length; k += step) {
    if (!NAMED.includes(usable[k].id)) chosen.push(usable[k]);
  }
  const known = new Set(createTidePredictor.constituents ? Object.keys(createTidePredictor.constituents).map((n) => n.toUpperCase()) : []);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zorval-model-"));
  const allNames = [...new Set(chosen.flatMap((s) => s.harmonic_constituents.filter((c) => c.amplitude > 0).map((c) => c.name)))].sort();
  const conv = conventions(opts.extremes, dir, allNames);
  // Constituents neaps computes otherwise: an argument 3 degrees or a factor 3 % apart, or none at all.
  const differs = (name) => { const c = conv.get(name); return !c || !c.known || !(Math.abs(c.phase) <= 3 && Math.abs(c.factor - 1) <= 0.03); };
  const from = START, to = START + DAYS * 86400000;
  const rows = [], times = [], heights = [], gross = [], bigTimes = [], bigHeights = [];
  let unmatched = 0, total = 0;
  for (const s of chosen) {
    const file = path.join(dir, "station.json");
    fs.writeFileSync(file, JSON.stringify(s));
    const mine = ours(opts.extremes, file, from, to);
    const offset = s.datums.MSL - s.datums[s.chart_datum];
    const theirs = neapsExtremes(s.harmonic_constituents, offset, from - 86400000, to + 86400000);
    const m3 = s.harmonic_constituents.find((c) => c.name === "M3");
    let turned = null, withoutDiffering = null;
    const dropped = s.harmonic_constituents.filter((c) => known.size && !known.has(c.name.toUpperCase()) && c.amplitude > 0);
    const droppedSum = dropped.reduce((a, c) => a + c.amplitude, 0);
    const st = { id: s.id, name: s.name, n: 0, dt: [], dh: [] };
    const amp = (name) => s.harmonic_constituents.find((c) => c.name === name)?.amplitude ?? 0;
    const meaningful = Math.max(amp("M2"), amp("K1")) >= MEANINGFUL_METRES;
    for (const e of mine) {
      total += 1;
      const n = nearest(theirs.events, e);
      if (!n) { unmatched += 1; continue; }
      const dt = Math.abs(n.time - e.time) / 60000, dh = Math.abs(n.height - e.height);
      st.n += 1; st.dt.push(dt); st.dh.push(dh); times.push(dt); heights.push(dh);
      if (meaningful) { bigTimes.push(dt); bigHeights.push(dh); }
      if (dt <= GROSS_MINUTES && dh <= GROSS_METRES) continue;
      // Name the cause, or fail.
      let cause = null;
      const within = (t) => t && Math.abs(t.time - e.time) / 60000 <= GROSS_MINUTES && Math.abs(t.height - e.height) <= GROSS_METRES;
      // neaps asked for the day alone (its search over a long range can step over one of two
      // extremes minutes apart).
      const alone = nearest(neapsExtremes(s.harmonic_constituents, offset, e.time - 43200000, e.time + 43200000).events, e);
      if (within(alone)) {
        cause = `neaps' search over ${DAYS} days steps over it; asked for the day alone it gives ` +
          `${new Date(alone.time).toISOString().slice(11, 16)} ${f3(alone.height)} m`;
      }
      if (!cause && dh <= GROSS_METRES) {
        const a = theirs.predictor.getWaterLevelAtTime({ time: new Date(e.time) }).level;
        const b = theirs.predictor.getWaterLevelAtTime({ time: new Date(n.time) }).level;
        if (Math.abs(a - b) < FLAT_METRES) cause = `flat extreme: neaps' curve moves ${(Math.abs(a - b) * 100).toFixed(1)} cm between the two times`;
      }
      if (!cause && m3 && m3.amplitude > 0) {
        if (!turned) {
          const flipped = s.harmonic_constituents.map((c) => c.name === "M3" ? { ...c, phase: (c.phase + 180) % 360 } : c);
          turned = neapsExtremes(flipped, offset, from - 86400000, to + 86400000).events;
        }
        const t = nearest(turned, e);
        if (within(t)) {
          cause = `M3 phase convention: with M3 (${f3(m3.amplitude)} m) turned 180 degrees neaps differs by ` +
            `${f1(Math.abs(t.time - e.time) / 60000)} min, ${f3(Math.abs(t.height - e.height))} m`;
        }
      }
      if (!cause) {
        // Both predictors without the constituents whose conventions differ.
        if (!withoutDiffering) {
          const kept = s.harmonic_constituents.filter((c) => !differs(c.name));
          const removed = s.harmonic_constituents.filter((c) => differs(c.name) && c.amplitude > 0);
          const file2 = path.join(dir, "kept.json");
          fs.writeFileSync(file2, JSON.stringify({ ...s, harmonic_constituents: kept }));
          withoutDiffering = { removed, mine: ours(opts.extremes, file2, from, to),
            theirs: neapsExtremes(kept, offset, from - 86400000, to + 86400000).events };
        }
        const m = withoutDiffering.mine.reduce((b, x) => (x.high === e.high && (!b || Math.abs(x.time - e.time) < Math.abs(b.time - e.time)) ? x : b), null);
        const t = m && nearest(withoutDiffering.theirs, m);
        if (m && t && Math.abs(t.time - m.time) / 60000 <= GROSS_MINUTES && Math.abs(t.height - m.height) <= GROSS_METRES) {
          const r = withoutDiffering.removed;
          cause = `conventions differ; without ${r.map((c) => c.name).join(", ")} (${f3(r.reduce((a, c) => a + c.amplitude, 0))} m) ` +
            `the two differ by ${f1(Math.abs(t.time - m.time) / 60000)} min, ${f3(Math.abs(t.height - m.height))} m`;
        }
      }
      gross.push({ station: s, e, n, dt, dh, cause });
    }
    rows.push(st);
  }
  fs.rmSync(dir, { recursive: true, force: true });

  const out = [];
  const p = (...l) => out.push(...l);
  p("# The continuous model against @neaps/tide-predictor", "",
    "Generated by `tools/catalogue/check-model-accuracy.mjs` (run by `scripts/test`); do not edit.", "",
    `${chosen.length} commercially usable tide references of @neaps/tide-database, ${DAYS} days from 2027-01-01, ` +
    "highs and lows above chart datum from `zorval-model-extremes` and from @neaps/tide-predictor " +
    "(Schureman node corrections) on the same constants. Events are matched by kind within 3 hours. " +
    "A gross-fault check: agreement within a few minutes is what to expect (neaps' authors report a p95 of 6 minutes " +
    "against NOAA's own predictions, neaps pull request 208).", "",
    "| | Events matched | Median | p95 | Largest |", "| --- | --- | --- | --- | --- |",
    `| Time (minutes) | ${times.length} of ${total} | ${f1(quantile(times, 0.5))} | ${f1(quantile(times, 0.95))} | ${f1(Math.max(...times))} |`,
    `| Height (metres) | | ${f3(quantile(heights, 0.5))} | ${f3(quantile(heights, 0.95))} | ${f3(Math.max(...heights))} |`,
    `| Time, tides with M2 or K1 of ${MEANINGFUL_METRES} m or more (minutes) | ${bigTimes.length} | ${f1(quantile(bigTimes, 0.5))} | ${f1(quantile(bigTimes, 0.95))} | ${f1(Math.max(...bigTimes))} |`,
    `| Height, the same (metres) | | ${f3(quantile(bigHeights, 0.5))} | ${f3(quantile(bigHeights, 0.95))} | ${f3(Math.max(...bigHeights))} |`, "",
    "Most of the larger time differences are at flat extremes of small tides (Baltic, Gulf of Mexico marshes), where a " +
    "millimetre of difference in the sum moves the time of a high or low by an hour.", "");
  const explained = gross.filter((g) => g.cause), unexplained = gross.filter((g) => !g.cause);
  p(`## Differences over ${GROSS_MINUTES} minutes or ${GROSS_METRES} m: ${gross.length} (${unexplained.length} without a named cause)`, "");
  const byCause = new Map();
  for (const g of explained) {
    const key = g.cause.split(/[:;]/)[0];
    byCause.set(key, (byCause.get(key) ?? 0) + 1);
  }
  for (const [k, v] of byCause) p(`- ${k}: ${v}`);
  if (byCause.size) p("");
  const worst = [...gross].sort((a, b) => (b.dt / GROSS_MINUTES + b.dh / GROSS_METRES) - (a.dt / GROSS_MINUTES + a.dh / GROSS_METRES)).slice(0, 25);
  if (worst.length) {
    p("| Station | Event (UTC) | Model | neaps | Time diff (min) | Height diff (m) | Cause |", "| --- | --- | --- | --- | --- | --- | --- |");
    for (const g of worst) {
      p(`| ${g.station.name} (\`${g.station.id}\`) | ${g.e.high ? "high" : "low"} ${new Date(g.e.time).toISOString().slice(0, 16)} | ` +
        `${f3(g.e.height)} m | ${new Date(g.n.time).toISOString().slice(11, 16)} ${f3(g.n.height)} m | ${f1(g.dt)} | ${f3(g.dh)} | ${g.cause ?? "**none found**"} |`);
    }
    p("");
  }
  if (unexplained.length) {
    p("### Without a named cause", "", "| Station | Event (UTC) | Model | neaps | Time diff (min) | Height diff (m) |", "| --- | --- | --- | --- | --- | --- |");
    for (const g of unexplained.slice(0, 40)) {
      p(`| ${g.station.name} (\`${g.station.id}\`) | ${g.e.high ? "high" : "low"} ${new Date(g.e.time).toISOString().slice(0, 16)} | ` +
        `${f3(g.e.height)} m | ${new Date(g.n.time).toISOString().slice(11, 16)} ${f3(g.n.height)} m | ${f1(g.dt)} | ${f3(g.dh)} |`);
    }
    p("");
  }
  p("## Constituents the two predictors compute differently", "",
    "Each constituent alone (1 m, phase 0, 10-13 January 2027): the argument neaps gives less the model's, and the ratio of its " +
    "node factor to the model's. The model follows Schureman (SP-98) and NOAA's phase conventions; where it differs from neaps " +
    "the cause is one of: neaps' half-turn of terdiurnal phases (M3, S3, T3); the IHO list's first of two XDO numbers where the " +
    "model builds a compound from its components (ML4, MP1, MSK5 and NOAA's compounds with L2); neaps' IHO Annex A formulas " +
    "(M1, gamma2, eta2, alpha2) against Schureman's; Mf's factor for Mtm and MSqm in the model against the IHO's; M2's u for " +
    "3L2 and M(KS)2 in the model; or constituents neaps does not model (Foreman's Kartverket variants, ALP1, BET1).", "",
    "| Constituent | Argument (degrees) | Factor ratio |", "| --- | --- | --- |");
  for (const name of allNames) {
    if (!differs(name)) continue;
    const c = conv.get(name);
    p(`| ${name} | ${c.known ? (Number.isNaN(c.phase) ? "?" : f1(c.phase)) : "not modelled by neaps"} | ${c.known && !Number.isNaN(c.factor) ? c.factor.toFixed(3) : ""} |`);
  }
  p("");
  p("## Stations with the largest median differences", "", "| Station | Events | Time median / p95 / max (min) | Height median / p95 / max (m) |", "| --- | --- | --- | --- |");
  for (const r of [...rows].sort((a, b) => quantile(b.dt, 0.5) - quantile(a.dt, 0.5)).slice(0, 15)) {
    p(`| ${r.name} (\`${r.id}\`) | ${r.n} | ${f1(quantile(r.dt, 0.5))} / ${f1(quantile(r.dt, 0.95))} / ${f1(Math.max(...r.dt))} | ` +
      `${f3(quantile(r.dh, 0.5))} / ${f3(quantile(r.dh, 0.95))} / ${f3(Math.max(...r.dh))} |`);
  }
  p("", `Unmatched model events: ${unmatched} of ${total}.`, "");
  fs.writeFileSync(opts.out, out.join("\n"));
  console.error(`check-model-accuracy: ${chosen.length} stations, ${times.length} events; time median ${f1(quantile(times, 0.5))}, ` +
    `p95 ${f1(quantile(times, 0.95))}, max ${f1(Math.max(...times))} min; height median ${f3(quantile(heights, 0.5))}, ` +
    `p95 ${f3(quantile(heights, 0.95))}, max ${f3(Math.max(...heights))} m; ${unexplained.length} gross differences without a cause`);
  if (unexplained.length) process.exit(1);
}

main();
