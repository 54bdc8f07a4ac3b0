// The current events of the model against an independent computation: @neaps/tide-predictor
// evaluates each current reference's constants (given as if they were heights, the mean flow as
// the offset) every minute over a month, and the scan below finds its slacks (zero crossings,
// placed by linear interpolation between the minutes) and its extremes (the minute samples higher
// or lower than both neighbours, placed by the parabola through the three). Every event of the
// scan must be an event of the model of the same kind within 1 minute, its speed within 0.01 kn,
// and every event of the model must be found by the scan, but for pairs of events closer than the
// scan can tell apart (counted and printed, not failed).
//
// Two of the predictor's constituents are not NOAA's (Schureman's), whose phases the database holds:
// - M3: its argument comes from the IHO's extended Doodson number, whose odd species count from the
//   lower transit: a half turn from Schureman's. The phase handed to it is turned by 180 degrees.
// - M1: it counts the lunar perigee twice (p in V by its Doodson number, and again in u through Q,
//   which grows with p) and takes Q by an arc tangent that loses its quadrant. M1 is taken out of
//   its sum and added here: its own f and V + u (from a one-term prediction each day, as it
//   corrects once a day) less p, with Q put back in the quadrant of P.
//
// The predictor moves f and u through time (it corrects once a day): the model is run in its
// continuous convention (--nodal continuous), not the yearly one of NOAA's own predictions.
//
// ZORVAL_CURRENT_EVENTS: the current_events program. ZORVAL_CURRENTS_SAMPLE=small: every 8th
// station (the sanitizer build). ZORVAL_CURRENTS_REPORT=FILE: also write the report (markdown).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

let neaps;
try {
  neaps = await import('@neaps/tide-predictor');
} catch {
  throw new Error('@neaps/tide-predictor is not installed: run npm ci in tests/model (scripts/test does)');
}

const TIME_LIMIT_SECONDS = 60;
const SPEED_LIMIT_KNOTS = 0.01;
const FROM = Date.UTC(2027, 0, 1);  // a month: January 2027
const DAYS = 31;
const TO = FROM + DAYS * 86400e3;
const EDGE = 10 * 60e3;  // events this near the ends may fall outside in one of the two
const MINUTE = 60e3;
const M1_SPEED = 14.4966939;  // degrees an hour
const D2R = Math.PI / 180;

const here = path.dirname(new URL(import.meta.url).pathname);
const stationsDir = path.join(here, '..', '..', 'data', 'stations', 'noaa');

function references(small) {
  const all = fs.readdirSync(stationsDir).sort().map((f) => path.join(stationsDir, f))
    .filter((f) => {
      const s = JSON.parse(fs.readFileSync(f, 'utf8'));
      return s.kind === 'current' && s.type === 'reference';
    });
  return small ? all.filter((_, k) => k % 8 === 0) : all;
}

// The model's events: id -> [{kind, time (ms), v}].
function modelEvents(files) {
  const program = process.env.ZORVAL_CURRENT_EVENTS;
  assert.ok(program, 'ZORVAL_CURRENT_EVENTS names the current_events program');
  const out = execFileSync(program, ['--nodal', 'continuous', String(FROM / 1000), String(DAYS), ...files], { maxBuffer: 1 << 28 }).toString();
  const events = new Map();
  for (const line of out.trim().split('\n')) {
    const f = line.split(' ');
    const list = [];
    for (let k = 1; k + 2 < f.length; k += 3) list.push({ kind: f[k], time: Number(f[k + 1]), v: Number(f[k + 2]) });
    events.set(f[0], list);
  }
  return events;
}

// M1 as NOAA defines it, every minute of the sampled span: {f, cos, sin} of V + u. The day's
// values at each 12 h UTC, run linearly between them (no step at the day's end).
function m1Terms(start, count) {
  const dayValues = (mid) => {
    const at = new Date(mid);
    const one = (phase) => neaps.createTidePredictor([{ name: 'M1', amplitude: 1, phase }], { nodeCorrections: 'schureman' })
      .getWaterLevelAtTime({ time: at }).level;
    const c = one(0), s = one(90);  // f cos(V + u), f sin(V + u)
    const a = neaps.astro(at);
    const I = a.I.value * D2R, P = a.P.value * D2R;
    const k = (5 * Math.cos(I) - 1) / (7 * Math.cos(I) + 1);
    const qAtan = Math.atan(k * Math.tan(P)) / D2R;
    const qQuadrant = Math.atan2(k * Math.sin(P), Math.cos(P)) / D2R;
    return { mid, f: Math.hypot(c, s), arg: Math.atan2(s, c) / D2R - a.p.value + (qQuadrant - qAtan) };
  };
  const wrap = (d) => ((d % 360) + 540) % 360 - 180;
  const terms = [];
  let day = null, next = null;
  for (let i = 0; i < count; ++i) {
    const t = start + i * MINUTE;
    const mid = Math.floor((t - 43200e3) / 86400e3) * 86400e3 + 43200e3;  // the last 12 h UTC
    if (!day || day.mid !== mid) [day, next] = [dayValues(mid), dayValues(mid + 86400e3)];
    const x = (t - mid) / 86400e3;
    const drift = wrap(next.arg - day.arg - M1_SPEED * 24);
    const arg = (day.arg + M1_SPEED * (t - mid) / 3600e3 + x * drift) * D2R;
    terms.push({ f: day.f + x * (next.f - day.f), cos: Math.cos(arg), sin: Math.sin(arg) });
  }
  return terms;
}

// The independent velocity every minute from `start`. The predictor holds its node corrections
// a day at a time and steps them at each day's end (start + 24 h k); where the current is nearly
// flat the step, a few 1e-4 kn, makes an extreme of its own. Two of its timelines, the second
// begun 12 h earlier, are blended by each one's distance from its own steps (weight 0 at a step),
// which gives a continuous curve whose corrections run linearly between days.
function sampled(station, start, count, m1) {
  const given = [];
  let m1Term = null;
  for (const c of station.harmonic_constituents) {
    if (!(c.amplitude > 0)) continue;
    assert.ok(neaps.constituents[c.name], `${station.id}: ${c.name} unknown to the independent predictor`);
    if (c.name === 'M1') m1Term = c;
    else given.push(c.name === 'M3' ? { ...c, phase: c.phase + 180 } : c);
  }
  const predictor = neaps.createTidePredictor(given, { offset: station.current.mean_flow ?? 0, nodeCorrections: 'schureman' });
  const half = 720;  // minutes
  const timeline = (first, n) => predictor.getTimelinePrediction({
    start: new Date(first), end: new Date(first + (n - 1) * MINUTE), timeFidelity: 60 });
  const a = timeline(start, count);
  const b = timeline(start - half * MINUTE, count + half);
  assert.equal(a.length, count);
  const v = new Float64Array(count);
  const g = m1Term ? m1Term.phase * D2R : 0;
  for (let i = 0; i < count; ++i) {
    const fromStep = i % (2 * half);  // minutes since a's last step
    const wa = (fromStep <= half ? fromStep : 2 * half - fromStep) / half;
    v[i] = wa * a[i].level + (1 - wa) * b[i + half].level;
    if (m1Term) v[i] += m1Term.amplitude * m1[i].f * (m1[i].cos * Math.cos(g) + m1[i].sin * Math.sin(g));
  }
  return v;
}

// The model's velocity every minute from `start`.
function modelSamples(file, start, count) {
  const out = execFileSync(process.env.ZORVAL_CURRENT_EVENTS,
    ['--nodal', 'continuous', '--velocities', String(start / 1000), '60', String(count), file], { maxBuffer: 1 << 26 }).toString();
  const v = Float64Array.from(out.trim().split('\n'), Number);
  assert.equal(v.length, count, file);
  return v;
}

// Slacks and extremes of minute samples, classified as the model does.
function scan(v, start) {
  const events = [];
  for (let i = 1; i + 1 < v.length; ++i) {
    const a = v[i - 1], b = v[i], c = v[i + 1];
    const high = b > a && b >= c, low = b < a && b <= c;
    if (high || low) {
      const curvature = a - 2 * b + c;
      const d = curvature !== 0 ? 0.5 * (a - c) / curvature : 0;
      const peak = b - 0.25 * (a - c) * d;
      const kind = high ? (peak > 0 ? 'mf' : 'ne') : (peak < 0 ? 'me' : 'nf');
      events.push({ kind, time: start + (i + d) * MINUTE, v: peak });
    }
    if ((b > 0) !== (c > 0)) events.push({ kind: c > 0 ? 'sbf' : 'sbe', time: start + (i + b / (b - c)) * MINUTE, v: 0 });
  }
  return events.sort((x, y) => x.time - y.time);
}

const inside = (e) => e.time >= FROM + EDGE && e.time < TO - EDGE;

// The two sums' largest difference within half an hour of an instant (knots).
function localDifference(mv, nv, start, time) {
  const i = Math.round((time - start) / MINUTE);
  let d = 0;
  for (let j = Math.max(i - 30, 0); j <= Math.min(i + 30, mv.length - 1); ++j) d = Math.max(d, Math.abs(mv[j] - nv[j]));
  return d;
}

// The shift of an event's time (seconds) that the two sums' own difference explains where the
// curve is flat: at a slack their difference over the curve's slope, at an extreme the difference
// of their slopes over its curvature (both from the minute samples about the event).
function explainedShift(e, mv, nv, start) {
  const i = Math.min(Math.max(Math.round((e.time - start) / MINUTE), 1), mv.length - 2);
  const slope = (v) => (v[i + 1] - v[i - 1]) / 2;  // knots a minute
  if (e.kind === 'sbf' || e.kind === 'sbe') {
    return (localDifference(mv, nv, start, e.time) / Math.max(Math.abs(slope(nv)), 1e-9)) * 60;
  }
  const curvature = Math.abs(nv[i + 1] - 2 * nv[i] + nv[i - 1]);
  let slopes = 0;
  for (let j = Math.max(i - 5, 1); j <= Math.min(i + 5, mv.length - 2); ++j) {
    slopes = Math.max(slopes, Math.abs((mv[j + 1] - mv[j - 1]) - (nv[j + 1] - nv[j - 1])) / 2);
  }
  return (slopes / Math.max(curvature, 1e-12)) * 60;
}

const WINDOW = 1800e3;  // an event of the other computation further than this is not the same one

// Events of one list the other lacks that are a ripple below what the two computations agree
// to (twice the sums' difference there): two neighbours, an extreme pair whose velocities, or a
// slack pair whose extreme between, lie within it; or a grazing slack, where the current just
// touches zero, so that one sum crosses and the other does not: an extreme of a velocity within
// it, and the slacks beside such an extreme.
function ripples(list, unmatched, mv, nv, start) {
  const ok = new Set();
  const bound = (e) => 2 * localDifference(mv, nv, start, e.time) + 1e-5;
  const slack = (e) => e.kind === 'sbf' || e.kind === 'sbe';
  for (let k = 0; k < list.length; ++k) {
    const a = list[k];
    if (!slack(a) && Math.abs(a.v) <= bound(a)) {
      ok.add(a);
      if (k > 0 && slack(list[k - 1])) ok.add(list[k - 1]);
      if (k + 1 < list.length && slack(list[k + 1])) ok.add(list[k + 1]);
    }
    if (k + 1 === list.length) continue;
    const b = list[k + 1];
    if (!unmatched.has(a) && !unmatched.has(b)) continue;
    let depth = Infinity;
    if (slack(a) && slack(b)) {
      depth = 0;
      for (let t = a.time; t <= b.time; t += MINUTE) depth = Math.max(depth, Math.abs(at(mv, start, t)));
    } else if (!slack(a) && !slack(b)) {
      depth = Math.abs(a.v - b.v);
    }
    if (depth <= Math.max(bound(a), bound(b))) {
      ok.add(a);
      ok.add(b);
    }
  }
  return ok;
}

// A sampled curve at any instant between its minutes (linear).
function at(v, start, time) {
  const x = (time - start) / MINUTE, i = Math.min(Math.max(Math.floor(x), 0), v.length - 2);
  return v[i] + (x - i) * (v[i + 1] - v[i]);
}

function compare(id, model, independent, mv, nv, start) {
  const result = { id, events: 0, worstTime: 0, worstSpeed: 0, worstTimeAt: null, worstSpeedAt: null, failures: [],
    ripples: 0, flat: 0, worstFlat: 0, sum: 0, flats: [] };
  for (let i = 0; i < mv.length; ++i) result.sum = Math.max(result.sum, Math.abs(mv[i] - nv[i]));
  const nearest = (e, list) => {
    let best = null;
    for (const m of list) if (m.kind === e.kind && (!best || Math.abs(m.time - e.time) < Math.abs(best.time - e.time))) best = m;
    return best && Math.abs(best.time - e.time) <= WINDOW ? best : null;
  };
  const scanOnly = new Set(), modelOnly = new Set();
  for (const e of independent) {
    const best = nearest(e, model);
    if (!best) {
      scanOnly.add(e);
      continue;
    }
    if (!inside(e)) continue;
    const dt = Math.abs(best.time - e.time) / 1000, dv = Math.abs(best.v - e.v);
    ++result.events;
    if (dv > result.worstSpeed) [result.worstSpeed, result.worstSpeedAt] = [dv, { e, m: best }];
    if (dt > TIME_LIMIT_SECONDS && dt <= TIME_LIMIT_SECONDS + 2 * explainedShift(e, mv, nv, start) && dv <= SPEED_LIMIT_KNOTS) {
      ++result.flat;
      result.worstFlat = Math.max(result.worstFlat, dt);
      result.flats.push({ id, e, dt, dv, explained: explainedShift(e, mv, nv, start) });
      continue;
    }
    if (dt > result.worstTime) [result.worstTime, result.worstTimeAt] = [dt, { e, m: best }];
    if (dt > TIME_LIMIT_SECONDS || dv > SPEED_LIMIT_KNOTS) {
      result.failures.push(`${id}: ${e.kind} at ${new Date(e.time).toISOString()}: the model ${dt.toFixed(1)} s and ${dv.toFixed(4)} kn apart`);
    }
  }
  for (const m of model) if (!nearest(m, independent)) modelOnly.add(m);
  const allowed = [ripples(independent, scanOnly, mv, nv, start), ripples(model, modelOnly, mv, nv, start)];
  for (const [set, ok, who] of [[scanOnly, allowed[0], 'the independent scan'], [modelOnly, allowed[1], 'the model']]) {
    for (const e of set) {
      if (!inside(e)) continue;
      if (ok.has(e)) ++result.ripples;
      else result.failures.push(`${id}: only ${who} has ${e.kind} at ${new Date(e.time).toISOString()} (${e.v.toFixed(4)} kn)`);
    }
  }
  return result;
}

function report(results, stationCount, seconds) {
  const all = results.reduce((n, r) => n + r.events, 0);
  const times = results.map((r) => r.worstTime).sort((a, b) => b - a);
  const worstT = [...results].sort((a, b) => b.worstTime - a.worstTime).slice(0, 10);
  const worstV = [...results].sort((a, b) => b.worstSpeed - a.worstSpeed).slice(0, 10);
  const close = results.reduce((n, r) => n + r.ripples, 0);
  const flat = results.reduce((n, r) => n + r.flat, 0);
  const worstFlat = Math.max(...results.map((r) => r.worstFlat));
  const sums = [...results].sort((a, b) => b.sum - a.sum);
  const line = (r, which) => {
    const w = which === 'time' ? r.worstTimeAt : r.worstSpeedAt;
    if (!w) return `| \`${r.id}\` | | | | |`;
    return `| \`${r.id}\` | ${w.e.kind} ${new Date(w.e.time).toISOString().slice(0, 16)} | ${(Math.abs(w.m.time - w.e.time) / 1000).toFixed(1)} s | ${Math.abs(w.m.v - w.e.v).toFixed(5)} kn | ${w.m.v.toFixed(3)} kn |`;
  };
  return [
    `${all} events at ${stationCount} current references over ${DAYS} days from ${new Date(FROM).toISOString().slice(0, 10)}: ` +
      `largest differences ${times[0].toFixed(1)} s and ${Math.max(...results.map((r) => r.worstSpeed)).toFixed(5)} kn ` +
      `(median station's largest ${times[Math.floor(times.length / 2)].toFixed(1)} s); ` +
      `${flat} events more than a minute apart where the curve is so flat that the sums' own difference moves them that far (up to ${worstFlat.toFixed(0)} s apart); ` +
      `${close} events of one computation alone, in ripples smaller than the sums' difference; ` +
      `the velocities every minute at most ${sums[0].sum.toFixed(5)} kn apart (\`${sums[0].id}\`, median station ${sums[Math.floor(sums.length / 2)].sum.toFixed(5)} kn); ${seconds.toFixed(0)} s`,
    '',
    'The ten stations of the largest time differences (outside flat stretches):',
    '',
    '| Station | Event (scan, UTC) | Time apart | Speed apart | Model velocity |',
    '| --- | --- | ---: | ---: | ---: |',
    ...worstT.map((r) => line(r, 'time')),
    '',
    'The ten stations of the largest speed differences:',
    '',
    '| Station | Event (scan, UTC) | Time apart | Speed apart | Model velocity |',
    '| --- | --- | ---: | ---: | ---: |',
    ...worstV.map((r) => line(r, 'speed')),
    '',
    'The ten largest time differences where the curve is flat (the shift the sums\' difference explains beside it):',
    '',
    '| Station | Event (scan, UTC) | Time apart | Explained | Speed apart | Scan velocity |',
    '| --- | --- | ---: | ---: | ---: | ---: |',
    ...results.flatMap((r) => r.flats).sort((a, b) => b.dt - a.dt).slice(0, 10).map((f) =>
      `| \`${f.id}\` | ${f.e.kind} ${new Date(f.e.time).toISOString().slice(0, 16)} | ${f.dt.toFixed(0)} s | ${f.explained.toFixed(0)} s | ${f.dv.toFixed(5)} kn | ${f.e.v.toFixed(4)} kn |`),
    '',
    'The ten stations whose minute velocities differ most:',
    '',
    '| Station | Largest difference |',
    '| --- | ---: |',
    ...sums.slice(0, 10).map((r) => `| \`${r.id}\` | ${r.sum.toFixed(5)} kn |`),
  ].join('\n');
}

test('current events agree with an independent sampled sum', () => {
  const started = Date.now();
  const files = references(process.env.ZORVAL_CURRENTS_SAMPLE === 'small');
  assert.ok(files.length > (process.env.ZORVAL_CURRENTS_SAMPLE === 'small' ? 100 : 850), `${files.length} current references`);
  const model = modelEvents(files);
  const start = FROM - 60 * MINUTE;
  const count = (TO - FROM) / MINUTE + 121;
  const m1 = m1Terms(start, count);
  const results = [];
  for (const file of files) {
    const station = JSON.parse(fs.readFileSync(file, 'utf8'));
    const events = model.get(station.id);
    assert.ok(events, `the model gave nothing for ${station.id}`);
    const nv = sampled(station, start, count, m1);
    results.push(compare(station.id, events, scan(nv, start), modelSamples(file, start, count), nv, start));
  }
  const text = report(results, files.length, (Date.now() - started) / 1000);
  console.log(text);
  if (process.env.ZORVAL_CURRENTS_REPORT) fs.writeFileSync(process.env.ZORVAL_CURRENTS_REPORT, text + '\n');
  const failures = results.flatMap((r) => r.failures);
  assert.deepEqual(failures.slice(0, 40), [], `${failures.length} differences`);
});
