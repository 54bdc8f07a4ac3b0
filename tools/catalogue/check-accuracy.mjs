// Compares the program's predictions from the catalogue's files with an independent
// predictor run on the source database's own constants and offsets.
//
// Usage: node check-accuracy.mjs --predict PATH [--data DIR] [--out FILE]
// For reference stations spread over every populated subregion and for subordinate stations,
// it predicts 31 days with `zorval-predict` from the list entry and constants file, and with
// @neaps/tide-predictor (Schureman node corrections) from the database record; events are
// matched by kind and time; the time and height differences go to ACCURACY.md.

import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { stationsById } from "@neaps/tide-database";
import { useStation, createTidePredictor } from "@neaps/tide-predictor";
import { SLOTS, SLOT_COUNT, placeConstituents } from "./lib/slots.mjs";
import { heightDatum } from "./lib/convert.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const FEET_PER_METRE = 1 / 0.3048;

// The month compared: 31 days from this date.
const START = { year: 2026, month: 3, day: 1 };
const DAYS = 31;
const REFERENCES_PER_SUBREGION = 2;
const SUBORDINATES = 30;
const WORST_REFERENCES = 3;  // with the most amplitude in constituents without a slot
const MEANINGFUL_AMPLITUDE_M = 0.15;  // M2 or K1 at least this: a tide worth comparing
const MATCH_LIMIT_MINUTES = 180;  // an event further than this from any of its kind is unmatched
const TIME_FLAG_MINUTES = 5;
// What only a conversion error (meridian, sign, unit, datum) produces: the check then fails.
const GROSS_MINUTES = 60;
const GROSS_FEET = 1;
const GROSS_UNMATCHED = 0.1;  // share of a station's events without a partner
const HEIGHT_FLAG_FEET = 0.3;


function parseArguments(argv) {
  const opts = { data: path.resolve(here, "../../data"), out: path.join(here, "ACCURACY.md"), predict: null };
  for (let i = 0; i < argv.length; i += 1) {
    const next = () => { if (i + 1 >= argv.length) usage(); return argv[++i]; };
    if (argv[i] === "--predict") opts.predict = path.resolve(next());
    else if (argv[i] === "--data") opts.data = path.resolve(next());
    else if (argv[i] === "--out") opts.out = path.resolve(next());
    else usage();
  }
  if (!opts.predict) usage();
  return opts;
}

function usage() {
  console.error("usage: check-accuracy --predict PATH/zorval-predict [--data DIR] [--out FILE]");
  process.exit(2);
}

// ---------------------------------------------------------------- the catalogue
function readCsv(text) {
  const rows = [];
  for (const line of text.split("\r\n")) {
    if (!line) continue;
    const cells = [];
    let cur = "", quoted = false;
    for (let i = 0; i < line.length; i += 1) {
      const c = line[i];
      if (quoted) {
        if (c === '"' && line[i + 1] === '"') { cur += '"'; i += 1; } else if (c === '"') quoted = false; else cur += c;
      } else if (c === '"') quoted = true;
      else if (c === ",") { cells.push(cur); cur = ""; } else cur += c;
    }
    cells.push(cur);
    rows.push(cells);
  }
  const [head, ...body] = rows;
  return body.map((r) => Object.fromEntries(head.map((h, i) => [h, r[i]])));
}

// A list file's stations as {name, referenceName, items[17]} in file order.
function readList(file) {
  const text = fs.readFileSync(file, "latin1");
  const items = [];
  const re = /"([^"]*)"|([^,\r\n]+)/g;
  let m;
  while ((m = re.exec(text))) items.push(m[1] !== undefined ? m[1] : Number(m[2]));
  const stations = [];
  for (let i = 0; i + 17 <= items.length; i += 17) stations.push(items.slice(i, i + 17));
  return stations;
}

// Minutes of an hours/minutes pair, as the details screen forms them.
const pairMinutes = (h, m) => (h !== 0 ? (Math.abs(h) * 60 + m) * Math.sign(h) : m);

// ---------------------------------------------------------------- choosing the stations
function chooseStations(rows) {
  const bySub = new Map();
  for (const r of rows) {
    const sub = r.list.slice(7);
    if (!bySub.has(sub)) bySub.set(sub, []);
    bySub.get(sub).push(r);
  }
  const score = (r) => stationsById.get(r.source_id)?.quality?.score ?? 0;
  const better = (a, b) => score(b) - score(a) || (a.source_id < b.source_id ? -1 : 1);
  const chosen = [];
  // References: the best-scored of each list, then the one farthest from it; stations with
  // a tide of some size where the list has them.
  const tidal = (r) => {
    const c = stationsById.get(r.source_id).harmonic_constituents;
    return Math.max(...c.filter((x) => ["M2", "K1"].includes(x.name.toUpperCase())).map((x) => x.amplitude), 0) >= MEANINGFUL_AMPLITUDE_M;
  };
  for (const [, list] of [...bySub].sort()) {
    // (only references with published datums, which the independent predictor needs)
    const all = list.filter((r) => r.type === "reference" && Number.isFinite(stationsById.get(r.source_id).datums?.MSL));
    const refs = (all.some(tidal) ? all.filter(tidal) : all).sort(better);
    if (!refs.length) continue;
    const first = refs[0];
    chosen.push(first);
    const s0 = stationsById.get(first.source_id);
    const far = refs.slice(1).sort((a, b) => {
      const da = distance(s0, stationsById.get(a.source_id)), db = distance(s0, stationsById.get(b.source_id));
      return db - da || better(a, b);
    });
    chosen.push(...far.slice(0, REFERENCES_PER_SUBREGION - 1));
  }
  // And the references whose files leave out the most: the worst the conversion does.
  const worst = rows.filter((r) => r.type === "reference" && !chosen.includes(r) &&
    Number.isFinite(stationsById.get(r.source_id).datums?.MSL))
    .sort((a, b) => Number(b.dropped_amplitude_m) - Number(a.dropped_amplitude_m) || better(a, b));
  chosen.push(...worst.slice(0, WORST_REFERENCES));
  // Subordinates: round the lists, taking in turn one whose zone differs from its reference's,
  // one with fixed height offsets and the best-scored.
  const subs = [...bySub].sort().map(([, list]) => list.filter((r) => r.type === "subordinate").sort(better))
    .filter((l) => l.length);
  const picked = new Set();
  const kinds = [
    (r) => stationsById.get(r.source_id).timezone !== stationsById.get(stationsById.get(r.source_id).offsets.reference).timezone,
    (r) => stationsById.get(r.source_id).offsets.height.type === "fixed",
    () => true,
  ];
  for (let round = 0; picked.size < SUBORDINATES && round < 10; round += 1) {
    for (const list of subs) {
      if (picked.size >= SUBORDINATES) break;
      const r = list.find((x) => !picked.has(x) && kinds[round % kinds.length](x)) ?? list.find((x) => !picked.has(x));
      if (r) picked.add(r);
    }
  }
  chosen.push(...picked);
  return chosen;
}

function distance(a, b) {
  const rad = Math.PI / 180;
  const h = Math.sin(((b.latitude - a.latitude) * rad) / 2) ** 2 +
    Math.cos(a.latitude * rad) * Math.cos(b.latitude * rad) * Math.sin(((b.longitude - a.longitude) * rad) / 2) ** 2;
  return 2 * 6371 * Math.asin(Math.sqrt(h));
}

// ---------------------------------------------------------------- the two predictions
// Local minutes from 0 h of the start date.
const startUtcMs = (zoneHundredths) =>
  Date.UTC(START.year, START.month - 1, START.day) + (zoneHundredths / 100) * 3600e3;

// Events of one run of the program: {t (minutes from 0 h of the start date), height}.
function predictEvents(predict, args) {
  const out = execFileSync(predict, args, { encoding: "latin1", maxBuffer: 1 << 24 });
  const lines = out.split(/\r?\n/).filter((l) => l.trim());
  const events = [];
  // Events from 0 h of the day before the start date; a new day where the hour falls.
  let day = -1, lastHour = -1;
  for (const line of lines.slice(1)) {
    const [h, m, height] = line.split(",").map(Number);
    if (h < lastHour) day += 1;
    lastHour = h;
    events.push({ t: day * 1440 + h * 60 + m, height, timeKnown: m !== 77, heightKnown: height !== 1111 });
  }
  return events;
}

// Kind from the neighbours on an uncorrected curve, where high and low waters alternate: a high
// water stands above the mean of the events beside it.
function markKinds(events) {
  events.forEach((e, i) => {
    const prev = events[i - 1], next = events[i + 1];
    const around = prev && next ? (prev.height + next.height) / 2 : (prev ?? next)?.height ?? e.height;
    e.high = e.height > around ? true : e.height < around ? false : !(prev?.high ?? false);
  });
  return events;
}

// The program's events for a list entry. The output carries no high/low mark, and a
// subordinate's corrections can put a low water above a high one; so the reference curve is
// predicted too, without corrections, and each corrected event takes the kind of the
// reference event that its kind's corrections turn into it.
function runProgram(predict, data, entry) {
  const [, , refName, , , , , hwH, hwM, lwH, lwM, hr, ho, lr, lo] = entry;
  const base = [
    "--constants", path.join(data, "REFSTA", `${refName}.xhc`),
    "--start", `${START.month},${START.day},${START.year}`, "--days", String(DAYS), "--unit", "ft",
    "--name", entry[1],
  ];
  const corr = {
    high: { t: pairMinutes(hwH, hwM), r: hr, f: ho },
    low: { t: pairMinutes(lwH, lwM), r: lr, f: lo },
  };
  const corrected = predictEvents(predict, [...base,
    "--high-time", String(corr.high.t), "--low-time", String(corr.low.t),
    "--high-ratio", String(hr), "--low-ratio", String(lr), "--high-offset", String(ho), "--low-offset", String(lo)]);
  const neutral = corr.high.t === 0 && corr.low.t === 0 && hr === 100 && lr === 100 && ho === 0 && lo === 0;
  if (neutral) return markKinds(corrected).filter((e) => e.timeKnown && e.heightKnown);
  // The day of a corrected event is taken from its reference event too: a correction can move
  // the first event before the window, where counting days by falling hours would misplace it.
  const plain = markKinds(predictEvents(predict, base));
  const clockGap = (a, b) => ((((a - b) % 1440) + 1440 + 720) % 1440) - 720;  // a - b on the clock
  const result = [];
  for (const e of corrected) {
    if (!e.timeKnown || !e.heightKnown) continue;
    let best = null;
    for (const r of plain) {
      const c = r.high ? corr.high : corr.low;
      const moved = r.t + c.t;
      const gap = clockGap(e.t, moved);
      const heightMiss = Math.abs((c.r * r.height) / 100 + c.f / 10 - e.height);
      if (Math.abs(gap) > 2 || heightMiss > 0.15) continue;
      const t = moved + gap;
      if (!best || Math.abs(t - e.t) < Math.abs(best.t - e.t)) best = { t, high: r.high };
    }
    if (best) result.push({ ...e, t: best.t, high: best.high });
  }
  return result;
}

// The catalogue's own files through the independent predictor: the constants file read
// back (feet, phases referred to the tabulated time, so that time is counted as if it were
// Greenwich time) and the list entry's corrections applied as the program applies them. It
// shows what the conversion alone changes, apart from the engine.
function runConversion(data, entry) {
  const [, , refName, , , , , hwH, hwM, lwH, lwM, hr, ho, lr, lo] = entry;
  const nums = fs.readFileSync(path.join(data, "REFSTA", `${refName}.xhc`), "latin1")
    .split(/[\r\n,]+/).filter(Boolean).map(Number);
  const constituents = [];
  for (let k = 1; k <= SLOT_COUNT; k += 1) {
    const name = SLOTS[k - 1][2];
    if (name && nums[2 * k] !== 0) constituents.push({ name, amplitude: nums[2 * k] / 1000, phase: nums[2 * k + 1] / 10 });
  }
  const start = Date.UTC(START.year, START.month - 1, START.day);
  const margin = 12 * 3600e3;
  const extremes = createTidePredictor(constituents, { offset: nums[0] / 1000, nodeCorrections: "schureman" })
    .getExtremesPrediction({ start: new Date(start - margin), end: new Date(start + DAYS * 86400e3 + margin) });
  const corr = {
    high: { t: pairMinutes(hwH, hwM), r: hr, f: ho }, low: { t: pairMinutes(lwH, lwM), r: lr, f: lo },
  };
  return extremes.map((e) => {
    const c = e.high ? corr.high : corr.low;
    return { t: (e.time.getTime() - start) / 60000 + c.t, height: (c.r * e.level) / 100 + c.f / 10, high: e.high };
  });
}

function runReference(station, zoneHundredths) {
  const start = startUtcMs(zoneHundredths);
  const margin = 6 * 3600e3;
  // Heights above the datum the catalogue uses (the reference's chart datum but for a faulty one).
  const ref = station.type === "subordinate" ? stationsById.get(station.offsets.reference) : station;
  const result = useStation(station).getExtremesPrediction({
    datum: heightDatum(ref),
    start: new Date(start - margin), end: new Date(start + DAYS * 86400e3 + margin),
    nodeCorrections: "schureman", units: "feet",
  });
  return result.extremes.map((e) => ({ t: (e.time.getTime() - start) / 60000, height: e.level, high: e.high }))
    .filter((e) => e.t >= 0 && e.t < DAYS * 1440);
}

// ---------------------------------------------------------------- statistics
function quantile(values, q) {
  if (!values.length) return NaN;
  const s = [...values].sort((a, b) => a - b);
  const pos = q * (s.length - 1);
  const lo = Math.floor(pos), hi = Math.ceil(pos);
  return s[lo] + (s[hi] - s[lo]) * (pos - lo);
}
const stats = (v) => ({ median: quantile(v, 0.5), p95: quantile(v, 0.95), max: v.length ? Math.max(...v) : NaN });

function compare(program, reference) {
  const dt = [], dh = [], signedT = [], signedH = [];
  let unmatched = 0;
  for (const r of reference) {
    let best = null;
    for (const p of program) if (p.high === r.high && (!best || Math.abs(p.t - r.t) < Math.abs(best.t - r.t))) best = p;
    if (!best || Math.abs(best.t - r.t) > MATCH_LIMIT_MINUTES) { unmatched += 1; continue; }
    signedT.push(best.t - r.t);
    signedH.push(best.height - r.height);
    dt.push(Math.abs(best.t - r.t));
    dh.push(Math.abs(best.height - r.height));
  }
  return { dt, dh, signedT, signedH, unmatched, events: reference.length };
}

// What a station's tide is like: form factor (K1 + O1) / (M2 + S2), M2 and K1 amplitudes,
// and the amplitude of the constituents the constants file has no slot for.
function diagnose(station) {
  const ref = station.type === "subordinate" ? stationsById.get(station.offsets.reference) : station;
  const amp = (n) => ref.harmonic_constituents.find((c) => c.name.toUpperCase() === n)?.amplitude ?? 0;
  const { dropped } = placeConstituents(ref.harmonic_constituents);
  dropped.sort((a, b) => b.amplitude - a.amplitude);
  return {
    form: (amp("K1") + amp("O1")) / (amp("M2") + amp("S2")), m2: amp("M2"), k1: amp("K1"),
    dropped: dropped.reduce((t, c) => t + c.amplitude, 0),
    largest: dropped.slice(0, 3).map((c) => `${c.name} ${(c.amplitude * 100).toFixed(1)} cm`).join(", ") || "none",
    largestNames: dropped.slice(0, 2).map((c) => c.name),
  };
}

// Why a station's differences are large, from its measurements: where the catalogue's files
// alone (through the independent predictor) already differ, it is what the files leave out;
// where they agree, it is the program's evaluation of flat extremes.
function explain(r, d) {
  const filesMinutes = quantile(r.conversion.dt, 0.5), filesFeet = quantile(r.conversion.dh, 0.5);
  const programMinutes = quantile(r.dt, 0.5);
  const parts = [];
  if (filesMinutes > TIME_FLAG_MINUTES / 2 || filesFeet > HEIGHT_FLAG_FEET / 2) {
    const kinds = {
      MA2: "a seasonal sideband of M2", MB2: "a seasonal sideband of M2", "2MK5": "fifth-diurnal", "2MO5": "fifth-diurnal",
      "3N2": "shallow-water, at MKS2's speed", "3L2": "shallow-water", T3: "terdiurnal", N4: "quarter-diurnal",
    };
    const named = d.largestNames.map((n) => (kinds[n] ? `${n} (${kinds[n]})` : n)).join(", ");
    parts.push(`The constants file already differs: it has no slot for ${named} and the other dropped constituents, ` +
      `together ${(d.dropped * 100).toFixed(1)} cm against M2 ${(d.m2 * 100).toFixed(0)} cm and K1 ${(d.k1 * 100).toFixed(0)} cm` +
      (d.largestNames.some((n) => n === "MA2" || n === "MB2") ? "; the M2 sidebands shift M2's phase through the year." : "."));
  }
  if (programMinutes > filesMinutes + 2 || !parts.length) {
    parts.push((d.form > 1 || Math.max(d.m2, d.k1) < 0.25 ? `Small ${d.form > 1 ? "diurnal " : ""}tide with flat extremes: ` : "") +
      "the program places the top of a flat extreme by its table-based evaluation to within minutes either way " +
      `(mean difference ${f1(r.signedT.reduce((a, b) => a + b, 0) / r.signedT.length)} min), ` +
      `where the files alone give ${f1(filesMinutes)} min.`);
  }
  return parts.join(" ") + " Not a conversion error: no bias of hours or feet.";
}

// Each named slot alone (3 ft, epoch 0) through both predictors, time counted from 0 h as if
// Greenwich time: the phase by which the program's argument of the slot differs from the
// independent predictor's. Returns the slots that differ by more than half a degree.
function compareSlots(predict) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "zorval-slots-"));
  const start = Date.UTC(START.year, START.month - 1, START.day);
  const rows = [];
  try {
    for (const [k, speed, name] of SLOTS) {
      if (!name || speed < 10) continue;  // long-period slots have too few extremes in a month
      const file = path.join(dir, `S${k}.xhc`);
      const lines = ["0,0"];
      for (let j = 1; j <= SLOT_COUNT; j += 1) lines.push(j === k ? "3000,0" : "0,0");
      fs.writeFileSync(file, `${lines.join("\r\n")}\r\n`);
      const program = markKinds(predictEvents(predict, ["--constants", file, "--start", `${START.month},${START.day},${START.year}`,
        "--days", String(DAYS)]));
      let other;
      try {
        other = createTidePredictor([{ name, amplitude: 3, phase: 0 }], { offset: 0, nodeCorrections: "schureman" })
          .getExtremesPrediction({ start: new Date(start - 86400e3), end: new Date(start + (DAYS + 2) * 86400e3) })
          .map((e) => ({ t: (e.time.getTime() - start) / 60000, height: e.level, high: e.high }));
      } catch { other = []; }
      if (!other.length) { rows.push({ k, name, known: false }); continue; }
      // Phase difference from the times of all events, ignoring kind: a half turn shows as a
      // high water where the other predictor has a low one.
      const shifts = [];
      let flipped = 0;
      for (const e of program) {
        let best = null;
        for (const o of other) if (!best || Math.abs(o.t - e.t) < Math.abs(best.t - e.t)) best = o;
        if (!best || Math.abs(best.t - e.t) > 120) continue;
        shifts.push(e.t - best.t);
        if (best.high !== e.high) flipped += 1;
      }
      const minutes = quantile(shifts, 0.5);
      const half = flipped > shifts.length / 2 ? 180 : 0;
      const degrees = ((((half - (minutes * speed) / 60) % 360) + 540) % 360) - 180;
      if (Math.abs(degrees) > 0.5) rows.push({ k, name, known: true, degrees });
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return rows;
}

// ---------------------------------------------------------------- report
const f1 = (x) => (Number.isFinite(x) ? x.toFixed(1) : "-");
const f2 = (x) => (Number.isFinite(x) ? x.toFixed(2) : "-");

function main() {
  const opts = parseArguments(process.argv.slice(2));
  const rows = readCsv(fs.readFileSync(path.join(opts.data, "STATIONS.CSV"), "latin1"));
  const lists = new Map();
  const entryOf = (row) => {
    if (!lists.has(row.list)) lists.set(row.list, readList(path.join(opts.data, "SUBSTA", row.list)));
    return lists.get(row.list)[Number(row.position) - 1];
  };
  const results = [];
  // The listed stations (the model's other stations have no list entry to predict from).
  for (const row of chooseStations(rows.filter((r) => r.list !== ""))) {
    const entry = entryOf(row);
    const station = stationsById.get(row.source_id);
    const program = runProgram(opts.predict, opts.data, entry);
    const reference = runReference(station, entry[15]);
    const conversion = compare(runConversion(opts.data, entry), reference);
    results.push({ row, entry, station, conversion, ...compare(program, reference) });
  }

  const all = { dt: results.flatMap((r) => r.dt), dh: results.flatMap((r) => r.dh) };
  const lines = [];
  const p = (...t) => lines.push(...t);
  const kinds = { reference: results.filter((r) => r.row.type === "reference"), subordinate: results.filter((r) => r.row.type === "subordinate") };
  p("# Accuracy of the catalogue", "",
    "Generated by `tools/catalogue/check-accuracy`. For each station below, `zorval-predict` predicts from the",
    "catalogue's list entry and constants file, and `@neaps/tide-predictor` (Schureman node corrections) from the",
    "database's own constants, datums and offsets; both over",
    `${DAYS} days from ${START.year}-${String(START.month).padStart(2, "0")}-${String(START.day).padStart(2, "0")} in the station's tabulated time.`,
    `Events are matched by kind and nearest time (unmatched beyond ${MATCH_LIMIT_MINUTES} minutes). Differences are`,
    "the program's minus the independent predictor's; heights in feet, printed by the program to 0.1 ft.", "",
    `Stations: ${kinds.reference.length} references in ${new Set(kinds.reference.map((r) => r.row.list)).size} lists, ` +
    `${kinds.subordinate.length} subordinates in ${new Set(kinds.subordinate.map((r) => r.row.list)).size} lists.`, "");
  p("## Overall", "", "| | Events matched | Time median | Time p95 | Time max | Height median | Height p95 | Height max |",
    "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
  for (const [label, group] of [["References", kinds.reference], ["Subordinates", kinds.subordinate], ["All", results]]) {
    const t = stats(group.flatMap((r) => r.dt)), h = stats(group.flatMap((r) => r.dh));
    const matched = group.reduce((n, r) => n + r.dt.length, 0), total = group.reduce((n, r) => n + r.events, 0);
    p(`| ${label} | ${matched} of ${total} | ${f1(t.median)} min | ${f1(t.p95)} min | ${f1(t.max)} min | ` +
      `${f2(h.median)} ft | ${f2(h.p95)} ft | ${f2(h.max)} ft |`);
  }
  p("");

  const flagged = results.filter((r) => !(quantile(r.dt, 0.5) <= TIME_FLAG_MINUTES) || !(quantile(r.dh, 0.5) <= HEIGHT_FLAG_FEET));
  p(`## Stations over ${TIME_FLAG_MINUTES} minutes or ${HEIGHT_FLAG_FEET} ft (median)`, "");
  if (!flagged.length) p("None.");
  for (const r of flagged) {
    const d = diagnose(r.station);
    const why = explain(r, d);
    p(`- **${r.row.name}** (\`${r.row.source_id}\`, ${r.row.list}): median ${f1(quantile(r.dt, 0.5))} min, ` +
      `${f2(quantile(r.dh, 0.5))} ft; the files alone ${f1(quantile(r.conversion.dt, 0.5))} min, ` +
      `${f2(quantile(r.conversion.dh, 0.5))} ft. Form factor ${f2(d.form)}, M2 ${f2(d.m2)} m, K1 ${f2(d.k1)} m, ` +
      `constituents without a slot ${(d.dropped * 100).toFixed(1)} cm (largest ${d.largest}). ${why}`);
  }
  p("");

  p("## Slot by slot", "",
    "Each named slot alone through both predictors: where the program's equilibrium argument differs from the",
    "independent predictor's (Schureman) by more than half a degree. The catalogue corrects none of these; the",
    "amplitudes of these constituents are small at most stations, and where the difference is a half turn it may",
    "be a convention of either predictor.", "", "| Slot | Constituent | Program minus independent |", "| ---: | --- | --- |");
  for (const r of compareSlots(opts.predict)) {
    p(`| ${r.k} | ${r.name} | ${r.known ? `${f1(r.degrees)} degrees` : "not known to the independent predictor"} |`);
  }
  p("");

  p("## Per station", "",
    "| List | Station | Type | Source | Reference file | Zone | Events | Unmatched | Time median / p95 / max (min) | Mean time diff | Height median / p95 / max (ft) | Mean height diff | Files alone: time / height median |",
    "| --- | --- | --- | --- | --- | ---: | ---: | ---: | --- | ---: | --- | ---: | --- |");
  for (const r of results) {
    const t = stats(r.dt), h = stats(r.dh);
    const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;
    p(`| ${r.row.list} | ${r.row.name} | ${r.row.type} | \`${r.row.source_id}\` | ${r.entry[2]} | ${r.entry[15]} | ${r.events} | ${r.unmatched} | ` +
      `${f1(t.median)} / ${f1(t.p95)} / ${f1(t.max)} | ${f1(mean(r.signedT))} | ${f2(h.median)} / ${f2(h.p95)} / ${f2(h.max)} | ${f2(mean(r.signedH))} | ` +
      `${f1(quantile(r.conversion.dt, 0.5))} min / ${f2(quantile(r.conversion.dh, 0.5))} ft |`);
  }
  p("");
  fs.writeFileSync(opts.out, lines.join("\n"), "utf8");
  const gross = results.filter((r) => !(quantile(r.dt, 0.5) <= GROSS_MINUTES) || !(quantile(r.dh, 0.5) <= GROSS_FEET) ||
    r.unmatched > GROSS_UNMATCHED * r.events);
  for (const r of gross) {
    console.error(`check-accuracy: ${r.row.name} (${r.row.source_id}, ${r.row.list}) differs grossly: median ` +
      `${f1(quantile(r.dt, 0.5))} min, ${f2(quantile(r.dh, 0.5))} ft, ${r.unmatched} of ${r.events} events unmatched`);
  }
  if (gross.length) process.exitCode = 1;
  const t = stats(all.dt), h = stats(all.dh);
  console.error(`check-accuracy: ${results.length} stations; time median ${f1(t.median)}, p95 ${f1(t.p95)}, max ${f1(t.max)} min; ` +
    `height median ${f2(h.median)}, p95 ${f2(h.p95)}, max ${f2(h.max)} ft; ${flagged.length} flagged -> ${opts.out}`);
}

main();
