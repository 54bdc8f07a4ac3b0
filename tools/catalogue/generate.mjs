// Builds the station catalogue (HISTORY.DAT, SUBSTA, REFSTA, NOTES.1-5, README.md,
// STATIONS.CSV, the model's station files) from the public tide database.
//
// Usage: node generate.mjs [--out DIR]   (default: the repository's data/ folder)
// The output depends only on the pinned database and this program: rerunning it gives the
// same bytes.
//
// The run is a chain of steps, each taking values and returning values: taking the stations
// (lib/stations.mjs), placing them in lists (lib/regions.mjs), one entry per gauge
// (lib/gauges.mjs), the list limit (lib/select.mjs), reference files (lib/references.mjs),
// notes (lib/notes.mjs), display names and list entries (lib/names.mjs, lib/lists.mjs), the
// model's station files (lib/export.mjs); then the files are written (lib/output.mjs).

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { SUBREGIONS, RULES, NEAREST_RULE, placeStations } from "./lib/regions.mjs";
import { codePage437Bytes, stationName } from "./lib/names.mjs";
import { textItem, record } from "./lib/items.mjs";
import { limitLists } from "./lib/select.mjs";
import { noteText } from "./lib/sources.mjs";
import { oneEntryPerGaugeInLists } from "./lib/gauges.mjs";
import { readCorrections, readPorts, readEnglishNames, placePorts } from "./lib/places.mjs";
import { readme } from "./lib/readme.mjs";
import { MANIFEST, UsageError, examineTarget, keepIgnoredSignals, recoverLeftovers, writeCatalogue } from "./lib/output.mjs";
import { modelStations, modelReadme } from "./lib/export.mjs";
import { takeStations } from "./lib/stations.mjs";
import { referenceFiles } from "./lib/references.mjs";
import { regionNotes } from "./lib/notes.mjs";
import { listEntries, listFile } from "./lib/lists.mjs";
import { stationsTable } from "./lib/table.mjs";
import { historyRecord, historyProblem } from "./lib/history.mjs";
import { databaseProblem } from "./lib/database.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const DATABASE_PACKAGE = path.join(here, "node_modules/@neaps/tide-database");
const DATABASE_VERSION = JSON.parse(fs.readFileSync(path.join(DATABASE_PACKAGE, "package.json"), "utf8")).version;
// The file the database package reads when it is loaded; checked first (lib/database.mjs).
const DATABASE_FILE = path.join(DATABASE_PACKAGE, "dist/generated/neaps.tcdb");

// The tide database's stations, once its file has been checked: a damaged file is one line and
// status 1 instead of the package allocating until Node stops.
async function loadStations() {
  const problem = databaseProblem(DATABASE_FILE);
  if (problem !== null) {
    throw new Error(`the tide database ${path.relative(process.cwd(), DATABASE_FILE) || DATABASE_FILE} cannot be used: ` +
      `${problem}; run 'npm ci' in ${here} to restore it`);
  }
  return (await import("@neaps/tide-database")).stations;
}

// A path with its links resolved as far as it exists (the rest as given).
function resolvedPath(p) {
  try {
    return fs.realpathSync(p);
  } catch {
    const parent = path.dirname(p);
    return parent === p ? p : path.join(resolvedPath(parent), path.basename(p));
  }
}

// ---------------------------------------------------------------- arguments
const DATA_DIR = path.resolve(here, "../../data");
const USAGE = "usage: generate [--force] [--out DIR] | generate [--force] --include-noncommercial DIR";
function parseArguments(argv) {
  let out = DATA_DIR;
  let nonCommercial = false;
  let force = false;
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === "--out" || argv[i] === "--include-noncommercial") {
      if (i + 1 >= argv.length) throw new UsageError(`${argv[i]} needs a folder`);
      if (argv[i + 1] === "") throw new UsageError(`${argv[i]} needs a folder (it was empty)`);
      if (argv[i] === "--include-noncommercial") nonCommercial = true;
      out = path.resolve(argv[++i]);
    } else if (argv[i] === "--force") {
      force = true;
    } else if (argv[i] === "--help" || argv[i] === "-h") {
      console.log(USAGE);
      process.exit(0);
    } else {
      throw new UsageError(`unknown argument ${argv[i]}`);
    }
  }
  // A link to a folder: the folder it names is replaced, not the link.
  out = resolvedPath(out);
  // The delivered catalogue holds only stations whose licence allows commercial use.
  const dataDir = resolvedPath(DATA_DIR);
  if (nonCommercial && (out === dataDir || out.startsWith(dataDir + path.sep))) {
    throw new UsageError("the catalogue with non-commercial stations cannot be written into data/");
  }
  return { out, nonCommercial, force };
}
// ---------------------------------------------------------------- the whole catalogue
// The run's context: the database, which licences are let in, the hand-kept tables.
function context({ nonCommercial }, stations) {
  return {
    database: stations,
    nonCommercial,
    allowed: (s) => s.license?.commercial_use || nonCommercial,
    // Names restored by hand, keyed by source id, the ports every catalogue holds, and
    // English names of foreign ports.
    names: {
      corrections: readCorrections(path.join(here, "name-corrections.tsv")),
      englishNames: readEnglishNames(path.join(here, "english-names.tsv")),
    },
    wellKnownPorts: readPorts(path.join(here, "well-known-ports.tsv")),
  };
}

// The catalogue of a context: every step's results, and the stations each left out with the
// reason (reason -> stations, in the order the steps left them out).
function build(ctx) {
  const leftOut = new Map();
  const leave = (pairs) => {
    for (const [reason, station] of pairs) {
      if (!leftOut.has(reason)) leftOut.set(reason, []);
      leftOut.get(reason).push(station);
    }
  };
  const nameOf = (s) => stationName(s, ctx.names.corrections);

  const taken = takeStations(ctx.database, { allowed: ctx.allowed, nameOf });
  leave(taken.leftOut);
  const { records, usableReference } = taken;
  const recById = new Map(records.map((r) => [r.id, r]));
  // Source numbers: the station's place among all usable stations in id order.
  const numbers = new Map(records.map((r, i) => [r.id, i + 1]));
  if (records.length > 32767) throw new Error("too many stations for 16-bit source numbers");

  const placed = placeStations(records, usableReference);
  leave(placed.leftOut);
  const gauges = oneEntryPerGaugeInLists(placed.lists);
  leave(gauges.leftOut);
  const ports = placePorts(ctx.wellKnownPorts, gauges.lists);
  const limited = limitLists(gauges.lists, ports);
  leave(limited.leftOut);
  // Each list's steps: the records it had after each step that removed any.
  const steps = new Map([...placed.lists].map(([n, list]) => [n, [["in the source", list],
    ["one entry per gauge", gauges.lists.get(n)], ...limited.steps.get(n)]]));

  const references = referenceFiles(limited.selection, recById);
  const notes = regionNotes(limited.selection, usableReference);
  const files = listEntries(limited.selection, {
    numbers, recById, refFile: references.refFile, notes, usableReference, corrections: ctx.names.corrections,
  });
  // The model's station files: every usable tide record, listed or not, and the current stations.
  const model = modelStations({ tide: records, database: ctx.database, allowed: ctx.allowed });

  return {
    records, selection: limited.selection, files, constants: references.constants, refFile: references.refFile, notes,
    ruleCounts: placed.ruleCounts, usableReference, sameGauge: gauges.sameGauge, steps, ports, model, leftOut,
    meanLevelMetres: (s) => recById.get(s.id)?.meanLevel ?? null,
    usableNoaaReferences: [...usableReference.keys()].filter((id) => id.startsWith("noaa/")).length,
    rules: [...RULES, NEAREST_RULE], databaseVersion: DATABASE_VERSION, nonCommercial: ctx.nonCommercial,
    tzVersion: JSON.parse(fs.readFileSync(path.join(here, "lib/zone-offsets.json"), "utf8")).tz,
  };
}

// ---------------------------------------------------------------- writing
// The catalogue's files: relative path -> bytes.
function catalogueFiles(cat, ctx) {
  const files = new Map();
  const put = (name, text) => files.set(name, Buffer.from(codePage437Bytes(text), "latin1"));
  for (const [n, entries] of cat.files) put(`SUBSTA/SUBREG.${n}`, listFile(entries));
  for (const [id, c] of cat.constants) put(`REFSTA/${cat.refFile.get(id)}.xhc`, c.text);
  for (const [region, keys] of cat.notes) {
    put(`NOTES.${region}`, keys.map((k) => record([textItem(noteText(k))])).join("") || record([textItem("")]));
  }
  put("HISTORY.DAT", historyRecord(cat.files));
  put("STATIONS.CSV", stationsTable({
    lists: cat.files, constants: cat.constants, usableReference: cat.usableReference, records: cat.records,
    current: cat.model.current, names: ctx.names,
  }));
  for (const f of cat.model.files) files.set(f.path, Buffer.from(f.text, "utf8"));
  files.set("README.md", Buffer.from(readme(cat) + modelReadme({
    model: cat.model, leftOut: cat.leftOut, database: ctx.database, nonCommercial: cat.nonCommercial,
    listed: new Set([...cat.files.values()].flatMap((entries) => entries.map((e) => e.rec.id))),
  }), "utf8"));
  return files;
}

async function main(args) {
  const { out } = args;
  for (const line of recoverLeftovers(out)) console.error(`generate: ${line}`);
  const target = examineTarget(out, SUBREGIONS.map(([n]) => n));
  if (target.kind === "foreign" && !args.force) {
    throw new UsageError(`${out} holds files but is not a catalogue made by this generator (no ${MANIFEST} or ` +
      "catalogue README); give --force to write the catalogue into it");
  }
  const ctx = context(args, await loadStations());
  const cat = build(ctx);
  const files = catalogueFiles(cat, ctx);
  // The target's HISTORY.DAT is the user's last choice: it stays where it names a listed station.
  let history = null;
  try { history = fs.readFileSync(path.join(out, "HISTORY.DAT")); } catch { /* none */ }
  if (history !== null) {
    const problem = historyProblem(history, cat.files);
    if (problem === null) files.set("HISTORY.DAT", history);
    else console.error(`generate: HISTORY.DAT reset to the delivered station: ${problem}`);
  }
  const pause = process.env.ZORVAL_GENERATE_PAUSE_AFTER;
  const told = await writeCatalogue(out, files, target.generated, {
    pauseAfter: pause ? Number(pause) : null, say: (line) => console.error(`generate: ${line}`),
  });
  for (const line of told) console.error(`generate: ${line}`);
  let listed = 0;
  for (const entries of cat.files.values()) listed += entries.length;
  console.error(`catalogue: ${listed} stations in ${cat.files.size} lists, ${cat.constants.size} reference files -> ${out}`);
}

keepIgnoredSignals();
let args = null;
try {
  args = parseArguments(process.argv.slice(2));
  await main(args);
} catch (e) {
  // A catalogue that breaks a rule (a well-known port without a station, a list that cannot
  // hold what must stay) or cannot be written (a full disk) is not written; the target stays
  // as it was. The message names what is wrong.
  if (e instanceof UsageError) {
    console.error(`generate: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  const outcome = e.outcome ?? (args ? `${args.out} is unchanged` : null);
  console.error(`generate: ${e.message}${outcome ? `; ${outcome}` : ""}`);
  process.exit(1);
}
