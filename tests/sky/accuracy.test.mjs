// The sun and moon events of the sky library against an independent computation, the
// astronomy-engine package (checked by its authors against JPL Horizons and NOVAS), over a
// year at places from the equator to 65 degrees on both hemispheres and both sides of the date
// line, and at places beyond 65 degrees where the two must also agree on which events occur.
// Prints the differences found on every run (median, 95th percentile and largest, in minutes,
// per kind of event), so that a drift shows long before it fails.
//
// ZORVAL_SKY_EVENTS: the sky_events program. ZORVAL_SKY_SAMPLE=small: a quarter of the year at
// a third of the places (the sanitizer build, where every run of sky_events is slower).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
let Astronomy;
try {
  Astronomy = require('astronomy-engine');
} catch {
  throw new Error('astronomy-engine is not installed: run npm ci in tests/sky (scripts/test does)');
}

// Thresholds, seconds of time.
const SUN_LIMIT_SECONDS = 60;   // rising, setting and every twilight
const MOON_LIMIT_SECONDS = 120; // moonrise and moonset
// At the years 1000 and 3999, every kind: the ephemerides' theories part by up to 1.3 minutes
// there, in the moon's events and in twilights that only graze their depth.
const FAR_YEARS_LIMIT_SECONDS = 120;
// Two events of one kind this close are the same event (a day apart are different ones).
const PAIRING_SECONDS = 3 * 3600;

// Latitude, longitude (east positive), name.
const MID_PLACES = [
  [-0.18, -78.47, 'Quito'],
  [1.29, 103.85, 'Singapore'],
  [1.45, 172.98, 'Tarawa'],
  [-13.83, -171.76, 'Apia'],
  [-14.28, -170.70, 'Pago Pago'],
  [-18.14, 178.44, 'Suva'],
  [19.08, 72.88, 'Mumbai'],
  [21.31, -157.86, 'Honolulu'],
  [-33.92, 18.42, 'Cape Town'],
  [-33.87, 151.21, 'Sydney'],
  [35.68, 139.69, 'Tokyo'],
  [-36.85, 174.76, 'Auckland'],
  [-45.87, 170.50, 'Dunedin'],
  [47.61, -122.33, 'Seattle'],
  [48.39, -4.49, 'Brest'],
  [53.02, 158.65, 'Petropavlovsk-Kamchatsky'],
  [-54.80, -68.30, 'Ushuaia'],
  [61.22, -149.90, 'Anchorage'],
  [64.18, -51.72, 'Nuuk'],
  [-64.77, -64.05, 'Palmer Station'],
];
const POLAR_PLACES = [
  [69.65, 18.96, 'Tromso'],
  [69.70, 170.31, 'Pevek'],
  [71.29, -156.79, 'Utqiagvik'],
  [78.22, 15.65, 'Longyearbyen'],
  [-67.60, 62.87, 'Mawson Station'],
  [-77.85, 166.67, 'McMurdo Station'],
];

const small = process.env.ZORVAL_SKY_SAMPLE === 'small';
let START = Date.UTC(2026, 0, 1);
let DAYS = small ? 91 : 365;
const DAY_MS = 86400000;

const SUN_LINES = [
  ['sunrise', 'sunset', null],
  ['civil-dawn', 'civil-dusk', -6],
  ['nautical-dawn', 'nautical-dusk', -12],
  ['astronomical-dawn', 'astronomical-dusk', -18],
];

// Every event of one kind from start for the days, by astronomy-engine, seconds from 1970.
function referenceEvents(observer, body, direction, altitude) {
  const out = [];
  const start = Astronomy.MakeTime(new Date(START));
  let t = start;
  for (;;) {
    const left = DAYS - (t.ut - start.ut);
    if (left <= 0) break;
    const e = altitude === null
      ? Astronomy.SearchRiseSet(body, observer, direction, t, left)
      : Astronomy.SearchAltitude(body, observer, direction, t, left, altitude);
    if (!e || e.ut - start.ut >= DAYS) break;
    out.push(e.date.getTime() / 1000);
    t = e.AddDays(0.01);
  }
  return out;
}

function ourEvents(lat, lon) {
  const program = process.env.ZORVAL_SKY_EVENTS;
  assert.ok(program, 'ZORVAL_SKY_EVENTS names the sky_events program');
  const text = execFileSync(program, [String(lat), String(lon), String(START / 1000), String(DAYS)],
    { encoding: 'utf8' });
  const byKind = new Map();
  for (const line of text.split('\n')) {
    if (!line) continue;
    const [kind, milliseconds] = line.split(' ');
    if (!byKind.has(kind)) byKind.set(kind, []);
    byKind.get(kind).push(Number(milliseconds) / 1000);
  }
  return byKind;
}

// Pairs two sorted lists; returns the differences (seconds) and the unpaired events of each,
// leaving aside those within a pairing window of either end (the other may have put them just
// outside).
function pair(ours, theirs) {
  const first = START / 1000 + PAIRING_SECONDS;
  const last = START / 1000 + DAYS * 86400 - PAIRING_SECONDS;
  const differences = [];
  const onlyOurs = [];
  const onlyTheirs = [];
  let j = 0;
  const used = new Set();
  for (const t of ours) {
    while (j < theirs.length && theirs[j] < t - PAIRING_SECONDS) {
      if (!used.has(j) && theirs[j] >= first && theirs[j] <= last) onlyTheirs.push(theirs[j]);
      j++;
    }
    if (j < theirs.length && Math.abs(theirs[j] - t) <= PAIRING_SECONDS) {
      differences.push(t - theirs[j]);
      used.add(j);
      j++;
    } else if (t >= first && t <= last) {
      onlyOurs.push(t);
    }
  }
  for (; j < theirs.length; j++) {
    if (!used.has(j) && theirs[j] >= first && theirs[j] <= last) onlyTheirs.push(theirs[j]);
  }
  return { differences, onlyOurs, onlyTheirs };
}

function compare(places) {
  const byKind = new Map();  // kind -> absolute differences, seconds
  const worst = new Map();   // kind -> [seconds, place, time]
  const unpaired = [];
  for (const [lat, lon, name] of places) {
    const observer = new Astronomy.Observer(lat, lon, 0);
    const ours = ourEvents(lat, lon);
    const kinds = [];
    for (const [rise, set, altitude] of SUN_LINES) {
      kinds.push([rise, Astronomy.Body.Sun, +1, altitude], [set, Astronomy.Body.Sun, -1, altitude]);
    }
    kinds.push(['moonrise', Astronomy.Body.Moon, +1, null], ['moonset', Astronomy.Body.Moon, -1, null]);
    for (const [kind, body, direction, altitude] of kinds) {
      const theirs = referenceEvents(observer, body, direction, altitude);
      const result = pair(ours.get(kind) ?? [], theirs);
      if (!byKind.has(kind)) byKind.set(kind, []);
      for (const d of result.differences) {
        byKind.get(kind).push(Math.abs(d));
      }
      for (const d of result.differences) {
        if (!worst.has(kind) || Math.abs(d) > worst.get(kind)[0]) worst.set(kind, [Math.abs(d), name]);
      }
      for (const t of result.onlyOurs) unpaired.push(`${name}: ${kind} at ${new Date(t * 1000).toISOString()} found here only`);
      for (const t of result.onlyTheirs) unpaired.push(`${name}: ${kind} at ${new Date(t * 1000).toISOString()} found by the reference only`);
    }
  }
  return { byKind, worst, unpaired };
}

function quantile(sorted, q) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1) + 0.5))];
}

function report(title, { byKind, worst }) {
  const lines = [`${title} (differences from astronomy-engine, minutes of time)`,
    'kind                 events   median      p95      max   worst place'];
  for (const [kind, values] of byKind) {
    const sorted = [...values].sort((a, b) => a - b);
    const m = (x) => (x / 60).toFixed(3).padStart(8);
    lines.push(`${kind.padEnd(20)} ${String(sorted.length).padStart(6)} ${m(quantile(sorted, 0.5))} ` +
      `${m(quantile(sorted, 0.95))} ${m(sorted[sorted.length - 1] ?? NaN)}   ${worst.get(kind)?.[1] ?? ''}`);
  }
  console.log(lines.join('\n'));
}

function limitOf(kind) {
  return kind.startsWith('moon') ? MOON_LIMIT_SECONDS : SUN_LIMIT_SECONDS;
}

const midPlaces = small ? MID_PLACES.filter((_, i) => i % 3 === 0) : MID_PLACES;
const polarPlaces = small ? POLAR_PLACES.slice(0, 2) : POLAR_PLACES;

test(`events within the limits at ${midPlaces.length} places from 0 to 65 degrees over ${DAYS} days`, () => {
  const result = compare(midPlaces);
  report(`${midPlaces.length} places, 0 to 65 degrees, ${DAYS} days from 2026-01-01`, result);
  assert.deepEqual(result.unpaired, [], 'every event found by both');
  for (const [kind, values] of result.byKind) {
    assert.ok(values.length > 0, `${kind}: events compared`);
    const max = Math.max(...values);
    assert.ok(max <= limitOf(kind), `${kind}: largest difference ${max.toFixed(1)} s at ${result.worst.get(kind)[1]}`);
  }
});

test(`beyond 65 degrees the same events, at ${polarPlaces.length} places`, () => {
  const result = compare(polarPlaces);
  report(`${polarPlaces.length} places beyond 65 degrees, ${DAYS} days from 2026-01-01`, result);
  assert.deepEqual(result.unpaired, [], 'every event found by both, none by one alone');
  for (const [kind, values] of result.byKind) {
    if (values.length === 0) continue;
    const max = Math.max(...values);
    assert.ok(max <= limitOf(kind), `${kind}: largest difference ${max.toFixed(1)} s at ${result.worst.get(kind)[1]}`);
  }
});

test('at the ends of the years served, 1000 and 3999, within 2 minutes', () => {
  // Both sides take delta T from Espenak and Meeus, so what differs is the two ephemerides'
  // theories far from their epochs (ERFA's Moon98 and Plan94 here); the uncertainty of delta T
  // itself (a minute at 1000, hours by 3999) comes on top for both.
  const saved = [START, DAYS];
  try {
    for (const year of [1000, 3999]) {
      const first = new Date(0);
      first.setUTCFullYear(year, 0, 1);
      START = first.getTime();
      DAYS = small ? 15 : 60;
      const places = MID_PLACES.filter((_, i) => i % 4 === 0);
      const result = compare(places);
      report(`${places.length} places, ${DAYS} days from ${year}-01-01`, result);
      assert.deepEqual(result.unpaired, [], `${year}: every event found by both`);
      for (const [kind, values] of result.byKind) {
        const max = Math.max(...values);
        assert.ok(max <= FAR_YEARS_LIMIT_SECONDS, `${year} ${kind}: largest difference ${max.toFixed(1)} s at ${result.worst.get(kind)[1]}`);
      }
    }
  } finally {
    [START, DAYS] = saved;
  }
});

test('the principal moon phases within 45 seconds, every one from 2026 to 2035', () => {
  // The phases are the instants at which the moon's apparent geocentric ecliptic longitude less
  // the sun's is 0, 90, 180 or 270 degrees (Meeus, chapter 49; the almanacs' definition). The
  // reference: the same angle from astronomy-engine's apparent places (GeoVector with
  // aberration), its zero found by its own Search near each of its SearchMoonQuarter instants.
  // (SearchMoonQuarter itself takes the sun without aberration, 20.5" of longitude, and comes
  // 30 to 60 s later than the almanacs: the full moon of 2024-03-25 is 07:00 UTC in the US
  // Naval Observatory's table, 07:00:25 here.)
  const PHASE_LIMIT_SECONDS = 45;  // astronomy-engine's moon is a shorter series than ERFA's Moon98
  const names = ['new-moon', 'first-quarter', 'full-moon', 'third-quarter'];
  const start = Date.UTC(2026, 0, 1);
  const days = small ? 400 : 3653;
  const text = execFileSync(process.env.ZORVAL_SKY_EVENTS, ['0', '0', String(start / 1000), String(days), 'phases'],
    { encoding: 'utf8' });
  const ours = text.split('\n').filter(Boolean).map((line) => {
    const [kind, milliseconds] = line.split(' ');
    return [kind, Number(milliseconds)];
  });
  const elongation = (t) => {
    const moon = Astronomy.Ecliptic(Astronomy.GeoVector(Astronomy.Body.Moon, t, true)).elon;
    const sun = Astronomy.Ecliptic(Astronomy.GeoVector(Astronomy.Body.Sun, t, true)).elon;
    return moon - sun;
  };
  const theirs = [];
  for (let q = Astronomy.SearchMoonQuarter(new Date(start)); q.time.date.getTime() < start + days * DAY_MS;
    q = Astronomy.NextMoonQuarter(q)) {
    const past = (t) => ((elongation(t) - 90 * q.quarter + 540) % 360) - 180;
    const found = Astronomy.Search(past, q.time.AddDays(-0.1), q.time.AddDays(0.1), { dt_tolerance_seconds: 0.1 });
    theirs.push([names[q.quarter], found.date.getTime()]);
  }
  assert.equal(ours.length, theirs.length, 'as many phases found by both');
  const sorted = [];
  ours.forEach(([kind, t], i) => {
    assert.equal(kind, theirs[i][0], `phase ${i} at ${new Date(t).toISOString()}`);
    sorted.push(Math.abs(t - theirs[i][1]) / 1000);
  });
  sorted.sort((a, b) => a - b);
  const worst = sorted[sorted.length - 1];
  console.log(`${ours.length} moon phases over ${days} days from 2026-01-01, differences from astronomy-engine: ` +
    `median ${quantile(sorted, 0.5).toFixed(1)} s, p95 ${quantile(sorted, 0.95).toFixed(1)} s, largest ${worst.toFixed(1)} s`);
  assert.ok(worst <= PHASE_LIMIT_SECONDS, `largest difference ${worst.toFixed(1)} s`);
});
