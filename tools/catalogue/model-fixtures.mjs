// Writes the station fixtures of the model's tests (tests/model/fixtures) from the tide database:
// a few stations in the station-file shape, and a sample of 50 references for the accuracy test.
//   node model-fixtures.mjs
import { stations } from '@neaps/tide-database';
import { writeFileSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, '..', '..', 'tests', 'model', 'fixtures');
mkdirSync(out, { recursive: true });

const KEYS = ['id', 'name', 'kind', 'type', 'latitude', 'longitude', 'timezone', 'region', 'country',
  'country_code', 'chart_datum', 'datums', 'harmonic_constituents', 'offsets', 'current', 'source',
  'license', 'aliases', 'epoch'];
function shape(s) {
  const o = {};
  for (const k of KEYS) {
    if (s[k] === undefined) continue;
    if (k === 'source') o.source = { name: s.source.name, id: s.source.id, url: s.source.url };
    else if (k === 'license') o.license = { type: s.license.type, commercial_use: s.license.commercial_use, url: s.license.url };
    else o[k] = s[k];
  }
  return o;
}
const byId = new Map(stations.map((s) => [s.id, s]));
function write(file, s) { writeFileSync(path.join(out, file), JSON.stringify(shape(s)) + '\n'); }

write('seattle.json', byId.get('noaa/9447130'));
write('anchorage.json', byId.get('noaa/9455920'));
const usable = (s) => s.kind === 'tide' && s.license?.commercial_use && (s.harmonic_constituents?.length ?? 0) > 0;
const ticon = stations.filter((s) => s.id.startsWith('ticon/') && usable(s) && s.type === 'reference')
  .sort((a, b) => a.id.localeCompare(b.id));
write('ticon.json', ticon[Math.floor(ticon.length / 2)]);
// A subordinate of Seattle with ratios, and one of Anchorage with fixed offsets.
const subs = stations.filter((s) => s.type === 'subordinate' && s.kind === 'tide').sort((a, b) => a.id.localeCompare(b.id));
write('subordinate-ratio.json', subs.find((s) => s.offsets.reference === 'noaa/9447130' && s.offsets.height.type === 'ratio'));
const fixed = subs.find((s) => s.offsets.height.type === 'fixed' && s.offsets.height.low !== 0);
write('subordinate-fixed.json', fixed);
write('subordinate-fixed-reference.json', byId.get(fixed.offsets.reference));

// The sample: the stations the issue names, then every n-th usable reference by id.
const refs = stations.filter((s) => usable(s) && s.type === 'reference').sort((a, b) => a.id.localeCompare(b.id));
const named = ['noaa/9447130', 'noaa/9455920'];
const sample = named.map((id) => byId.get(id));
const step = Math.floor(refs.length / 48);
for (let k = 0; sample.length < 50; k += step) if (!named.includes(refs[k].id)) sample.push(refs[k]);
writeFileSync(path.join(out, 'sample50.json'), '[\n' + sample.map((s) => JSON.stringify(shape(s))).join(',\n') + '\n]\n');
console.log(sample.map((s) => s.id).join(' '));
