// Checking the tide database's file before the database package reads it. The package reads
// its FlatBuffers file without any check: a corrupt length makes it allocate until Node stops
// (gigabytes). This reads the file's size and walks every table, vector and string its readers
// use, so that a damaged file is one line instead.

import fs from "node:fs";

// The pinned file is about 9 MB; a file far larger is not a database of this package.
export const LARGEST_DATABASE = 128 * 1024 * 1024;
const IDENTIFIER = "TCDB";

// The fields of each table, by their vtable slot (the byte offset in the vtable): a scalar of
// n bytes, "string", a table, a vector of strings, of tables or of structs of n bytes.
const scalar = (bytes) => ({ kind: "scalar", bytes });
const string = { kind: "string" };
const table = (fields) => ({ kind: "table", fields });
const strings = { kind: "vector", of: string };
const tables = (fields) => ({ kind: "vector", of: table(fields) });
const structs = (bytes, nameField) => ({ kind: "vector", of: { kind: "struct", bytes }, nameField });

// Fields by slot: [name, type].
const named = (list) => Object.fromEntries(list.map(([name, type], i) => [4 + 2 * i, [name, type]]));
const CURRENT_OFFSETS = named([["reference", string], ["slackBeforeFlood", scalar(4)], ["slackBeforeEbb", scalar(4)],
  ["floodTime", scalar(4)], ["ebbTime", scalar(4)], ["floodSpeedRatio", scalar(4)], ["ebbSpeedRatio", scalar(4)],
  ...["slackBeforeFlood", "slackBeforeEbb", "floodTime", "ebbTime", "floodSpeedRatio", "ebbSpeedRatio"]
    .map((n) => [`${n}Missing`, scalar(1)])]);
const DERIVED_CURRENT = named([["reference", string], ["highWaterLag", scalar(4)], ["lowWaterLag", scalar(4)]]);
const CURRENT = named([["floodDirection", scalar(4)], ["ebbDirection", scalar(4)], ["meanFlow", scalar(4)],
  ["tideReference", string], ["offsets", table(CURRENT_OFFSETS)], ["magnitudeNote", string], ["derived", table(DERIVED_CURRENT)],
  ["floodDirectionMissing", scalar(1)], ["ebbDirectionMissing", scalar(1)], ["meanFlowMissing", scalar(1)]]);
const EPOCH = named([["start", string], ["end", string]]);
const LICENSE = named([["type", string], ["url", string], ["notes", string], ["commercialUse", scalar(1)]]);
// factors: a struct, checked to begin inside the table.
const QUALITY = named([["factors", scalar(1)], ["issues", strings], ["reason", string], ["redundant", string]]);
const SOURCE = named([["name", string], ["id", string], ["url", string], ["publishedHarmonics", scalar(1)]]);
const TIDE_OFFSETS = named([["reference", string], ["timeHigh", scalar(4)], ["timeLow", scalar(4)], ["heightType", scalar(1)],
  ["heightHigh", scalar(4)], ["heightLow", scalar(4)]]);
const STATION = named([["id", string], ["name", string], ["kind", scalar(1)], ["type", scalar(1)], ["latitude", scalar(8)],
  ["longitude", scalar(8)], ["timezone", string], ["region", string], ["country", string], ["continent", string],
  ["aliases", strings], ["accepted", scalar(1)], ["score", scalar(1)], ["constituents", structs(12, "constituent")],
  ["datums", structs(8, "datum")], ["datumsSource", scalar(1)], ["chartDatum", string], ["offsets", table(TIDE_OFFSETS)],
  ["current", table(CURRENT)], ["epoch", table(EPOCH)], ["quality", table(QUALITY)], ["source", table(SOURCE)],
  ["license", table(LICENSE)], ["disclaimers", string], ["attribution", string], ["locality", string],
  ["regionCode", string], ["countryCode", string], ["context", string], ["contextDerived", scalar(1)], ["cities", strings]]);
const ROUTE = named([["slug", string], ["stationIds", strings], ["formerPaths", strings]]);
const ROOT = named([["version", string], ["stations", tables(STATION)], ["constituentNames", strings],
  ["datumNames", strings], ["tideRoutes", tables(ROUTE)], ["currentRoutes", tables(ROUTE)]]);

class Corrupt extends Error {}

// Throws a Corrupt error naming the first fault of the FlatBuffers bytes (a Uint8Array).
function check(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const size = bytes.byteLength;
  const need = (at, length, what) => {
    if (!Number.isSafeInteger(at) || at < 0 || length < 0 || at + length > size) {
      throw new Corrupt(`${what} at byte ${at} runs past the end of the file (${size} bytes)`);
    }
  };
  const u32 = (at, what) => { need(at, 4, what); return view.getUint32(at, true); };
  const names = { constituent: 0, datum: 0 };  // the lengths of the root's name tables
  const stringAt = (at, what) => { const n = u32(at, what); need(at + 4, n + 1, what); };
  const vectorAt = (at, type, what) => {
    const n = u32(at, what);
    const each = type.of.kind === "struct" ? type.of.bytes : 4;
    need(at + 4, n * each, `${what} of ${n} entries`);
    for (let i = 0; i < n; i += 1) {
      const item = at + 4 + i * each;
      if (type.of.kind === "string") stringAt(item + u32(item, what), `${what}[${i}]`);
      else if (type.of.kind === "table") tableAt(item + u32(item, what), type.of.fields, `${what}[${i}]`);
      else if (type.nameField && view.getUint16(item, true) >= names[type.nameField]) {
        throw new Corrupt(`${what}[${i}] names ${type.nameField} ${view.getUint16(item, true)} of ${names[type.nameField]}`);
      }
    }
    return n;
  };
  function tableAt(at, fields, what) {
    need(at, 4, what);
    const vtable = at - view.getInt32(at, true);
    need(vtable, 4, `${what}'s field table`);
    const vtableSize = view.getUint16(vtable, true);
    const inlineSize = view.getUint16(vtable + 2, true);
    if (vtableSize < 4 || vtableSize % 2 !== 0) throw new Corrupt(`${what}'s field table has a size of ${vtableSize}`);
    need(vtable, vtableSize, `${what}'s field table`);
    need(at, inlineSize, what);
    const values = {};
    for (let slot = 4; slot < vtableSize; slot += 2) {
      const offset = view.getUint16(vtable + slot, true);
      if (offset === 0) continue;
      const [fieldName, type] = fields[slot] ?? [`field ${slot / 2 - 2}`, undefined];
      const bytesInline = type === undefined || type.kind === "scalar" ? (type?.bytes ?? 1) : 4;
      if (offset + bytesInline > inlineSize) throw new Corrupt(`${what}.${fieldName} lies outside its table`);
      if (type === undefined || type.kind === "scalar") continue;
      const field = at + offset;
      const target = field + u32(field, what);
      const name = `${what}.${fieldName}`;
      if (type.kind === "string") stringAt(target, name);
      else if (type.kind === "table") tableAt(target, type.fields, name);
      else values[slot] = vectorAt(target, type, name);
    }
    return values;
  }

  if (size < 8) throw new Corrupt(`${size} bytes is too short`);
  if (Buffer.from(bytes.subarray(4, 8)).toString("latin1") !== IDENTIFIER) throw new Corrupt(`it is not marked ${IDENTIFIER}`);
  // The name tables first: the stations' constituents and datums are numbers into them.
  const root = u32(0, "the root");
  const counts = tableAt(root, { 8: ROOT[8], 10: ROOT[10] }, "the root");
  names.constituent = counts[8] ?? 0;
  names.datum = counts[10] ?? 0;
  tableAt(root, ROOT, "the root");
}

// The tide database's file checked: null when sound, otherwise what is wrong with it, in one line.
export function databaseProblem(file) {
  let stat;
  try {
    stat = fs.statSync(file);
  } catch (e) {
    return `cannot read it: ${e.code ?? e.message}`;
  }
  if (!stat.isFile()) return "it is not a file";
  if (stat.size > LARGEST_DATABASE) return `it holds ${stat.size} bytes, more than the ${LARGEST_DATABASE} a database may`;
  try {
    check(fs.readFileSync(file));
  } catch (e) {
    if (e instanceof Corrupt) return `it is damaged: ${e.message}`;
    return `cannot read it: ${e.code ?? e.message}`;
  }
  return null;
}
