// The model's station files: one JSON object a station, in the database's own station shape,
// for every tide and current station the continuous model can predict, and the STATIONS.CSV
// rows of the stations that no list holds. Pure functions: stations in, files and rows out.
//
//   data/stations/<source>/<rest>.json      see modelFilePath for the name, data/README.md for the format

import { decimalDegrees } from "./convert.mjs";

export const MODEL_FOLDER = "stations";

// The fields a model file keeps, in the database's key order; everything else of a record
// (locality, context, continent, quality, astronomical bounds, attribution, ...) is left out.
export const MODEL_KEYS = [
  "id", "name", "kind", "latitude", "longitude", "region", "country", "country_code", "timezone", "type",
  "chart_datum", "source", "license", "offsets", "aliases", "current", "harmonic_constituents", "datums", "epoch",
];

// The file of a station id, relative to the catalogue folder: the id split at its first "/"
// into source and rest, letters in lower case, any character outside [a-z0-9@_-] written "_"
// and the "@" before a depth bin written "." (a leading one, or one before another, "_"); an
// id without "/" goes under "other".
//   noaa/9447130 -> stations/noaa/9447130.json, noaa/EPT0003@11 -> stations/noaa/ept0003.11.json
export function modelFilePath(id) {
  const slash = id.indexOf("/");
  const [source, rest] = slash < 0 ? ["other", id] : [id.slice(0, slash), id.slice(slash + 1)];
  const safe = (text) => text.toLowerCase().replace(/[^a-z0-9@_-]/g, "_").replace(/@/g, ".").replace(/^\.|\.(?=\.)/g, "_");
  if (!rest || !source) throw new Error(`station id "${id}" names no station`);
  return `${MODEL_FOLDER}/${safe(source).replace(/\./g, "_")}/${safe(rest)}.json`;
}

// The station's model file: its record reduced to MODEL_KEYS, in the record's key order, with
// the catalogue's own name, position and zone where they differ from the record's (names
// restored by hand, positions repaired). Numbers are written as the database holds them.
export function modelFileText(station, own = {}) {
  const out = {};
  for (const key of Object.keys(station)) {
    if (!MODEL_KEYS.includes(key)) continue;
    const value = key in own ? own[key] : station[key];
    if (value !== undefined) out[key] = value;
  }
  return `${JSON.stringify(out)}\n`;
}

// The id of the station a depth bin belongs to ("noaa/EPT0003@11" -> "noaa/EPT0003"), or null.
export const binOf = (id) => {
  const at = id.lastIndexOf("@");
  return at < 0 ? null : { station: id.slice(0, at), bin: id.slice(at + 1) };
};

// Why a station has no model file, as data/README.md gives the reasons.
export const MODEL_REASONS = {
  noHarmonics: "tide reference without harmonic constants (its predictions are published only as a pairing with another station's)",
  identityOnly: "current station without harmonic constants: the database holds its name and position alone (some name a tide station they pair with)",
  subordinateOfUnusable: "subordinate current whose reference has no harmonic constants",
};

// The model's stations. `tide` are the catalogue's usable tide records ({id, station, name,
// lat, lon, zone}: the references with constants and the subordinates of usable references,
// positions repaired); `database` every station of the database; `allowed` says whether a
// station's licence lets it in. Returns the files ({id, path, text}), the current stations
// taken ({station, defaultBin}), and those left out ({station, reason}).
export function modelStations({ tide, database, allowed }) {
  const files = [];
  const taken = new Map();  // path -> id, to refuse two ids in one file
  const add = (station, own) => {
    const path = modelFilePath(station.id);
    if (taken.has(path)) throw new Error(`stations ${taken.get(path)} and ${station.id} would share the file ${path}`);
    taken.set(path, station.id);
    files.push({ id: station.id, path, text: modelFileText(station, own), station });
  };
  for (const rec of tide) {
    const s = rec.station;
    const own = {};
    if (rec.name !== s.name) own.name = rec.name;
    if (rec.lat !== s.latitude) own.latitude = rec.lat;
    if (rec.lon !== s.longitude) own.longitude = rec.lon;
    if (rec.zone !== s.timezone) own.timezone = rec.zone;
    add(s, own);
  }

  const leftOut = [];
  const ids = new Set(database.map((s) => s.id));
  const currents = database.filter((s) => s.kind === "current" && allowed(s));
  const references = new Set();
  const current = [];
  for (const s of currents) {
    if (s.type !== "reference") continue;
    if (!s.harmonic_constituents?.length) { leftOut.push({ station: s, reason: MODEL_REASONS.identityOnly }); continue; }
    references.add(s.id);
  }
  for (const s of currents) {
    if (s.type === "subordinate" && !references.has(s.current?.offsets?.reference)) {
      leftOut.push({ station: s, reason: MODEL_REASONS.subordinateOfUnusable });
      continue;
    }
    if (s.type === "reference" && !references.has(s.id)) continue;
    add(s, {});
    // A bin held apart from its station's own record ("noaa/EPT0003@11" beside "noaa/EPT0003"),
    // which the station's subordinates name, is not the station's default.
    const bin = binOf(s.id);
    current.push({ station: s, defaultBin: !(bin && ids.has(bin.station)) });
  }
  files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  return { files, current, leftOut };
}

// A name for the table that no other row holds once folded: the station's own, or with the
// hints in turn (its network, its number in the network), then a number, added in brackets.
function uniqueName(name, hints, holds, fold) {
  let candidate = name;
  for (let k = 0; holds.has(fold(candidate)); k += 1) {
    candidate = k < hints.length ? `${name} (${hints[k]})` : `${name} (${k - hints.length + 2})`;
  }
  holds.add(fold(candidate));
  return candidate;
}

// STATIONS.CSV rows (objects by column name) of the model's stations that no list holds: the
// tide records not listed, and the current stations but the bins that are not a station's
// default. `listedNames` are the names the table already holds; `fold` folds a name for
// matching; `toTable` writes a name in the table's characters; `network` names a
// station's network ("NOAA", "UHSLC", ...); `datumOf` the short name of a tide station's datum;
// `describe(station, name)` gives the row's search columns (kind, country, region, aliases).
export function unlistedRows({ tide, current, listed, listedNames, fold, toTable, network, datumOf, describe = () => ({}) }) {
  const holds = new Set(listedNames.map(fold));
  const rows = [];
  const row = (s, fields) => ({
    list: "", position: "", number: "", reference_file: "", source_id: s.id, source_name: toTable(s.name), type: s.type,
    licence: s.license?.type ?? "", dropped_amplitude_m: "", file: modelFilePath(s.id), ...fields,
    ...describe(s, fields.name),
  });
  // NOAA's station number ("NOAA 8722979", "NOAA ACT0091"); other networks' ids are long.
  const numbered = (s) => (s.id.startsWith("noaa/") ? `NOAA ${s.source?.id ?? s.id.slice(5)}` : null);
  const byIdOrder = (a, b) => (a.station.id < b.station.id ? -1 : a.station.id > b.station.id ? 1 : 0);
  for (const rec of [...tide].sort(byIdOrder)) {
    if (listed.has(rec.id)) continue;
    rows.push(row(rec.station, {
      name: uniqueName(toTable(rec.name), [network(rec.station), numbered(rec.station)].filter(Boolean), holds, fold),
      latitude: decimalDegrees(rec.lat), longitude: decimalDegrees(rec.lon), zone: rec.zone, datum: datumOf(rec),
      reference_source_id: rec.type === "subordinate" ? rec.station.offsets.reference : "",
    }));
  }
  // A current station's name may be a tide station's: the kind tells them apart.
  const currentNames = new Set();
  for (const { station: s } of [...current].filter((c) => c.defaultBin).sort(byIdOrder)) {
    rows.push(row(s, {
      name: uniqueName(toTable(s.name), [numbered(s)].filter(Boolean), currentNames, fold),
      latitude: decimalDegrees(s.latitude), longitude: decimalDegrees(s.longitude), zone: s.timezone, datum: "",
      reference_source_id: s.type === "subordinate" ? s.current.offsets.reference : "",
    }));
  }
  return rows;
}

// The section of data/README.md on the model's files. `model` is modelStations' result,
// `leftOut` the generator's reasons (reason -> stations) for the tide records it could not use,
// `database` every station of the database, `listed` the ids the lists hold.
export function modelReadme({ model, leftOut, database, listed, nonCommercial }) {
  const lines = [];
  const p = (...t) => lines.push(...t);
  const fileIds = new Set(model.files.map((f) => f.id));
  const sourceOf = (id) => (id.includes("/") ? id.slice(0, id.indexOf("/")) : id.replace(/-.*/, ""));
  const example = (id) => model.files.find((f) => f.id === id);

  p("", "## Model station files", "",
    "`stations/<source>/<rest>.json` holds, for `zorval-tides`' continuous model, one station a file: every tide",
    "station of the database whose licence allows any use and that can be predicted (a reference with harmonic",
    "constants, or a subordinate of one), listed or not, with all its constituents; every current reference with",
    "harmonic constants and every current subordinate of one." +
    (nonCommercial ? " This personal-use catalogue also holds the CC BY-NC stations." : ""), "",
    "A file is one JSON object in UTF-8 on one line, ended by a line feed: the database's own station record",
    "(`@neaps/tide-database` `stations`), in the database's key order, keeping only these keys where the record",
    "has them:", "",
    "| Key | Holds |", "| --- | --- |",
    "| `id` | the database's id (`noaa/9447130`, `ticon/brest-822-fra-uhslc_fd`, `noaa/EPT0003@11`) |",
    "| `name` | the station's name (the catalogue's, where `name-corrections.tsv` or the CCO and CRMS rules restore it) |",
    "| `kind`, `type` | `tide` or `current`; `reference` or `subordinate` |",
    "| `latitude`, `longitude` | decimal degrees, north and east positive (the repaired position where the catalogue repairs one) |",
    "| `region`, `country`, `country_code` | as the database gives them; `region` may be missing |",
    "| `timezone` | the IANA zone (the repaired zone where the position was repaired) |",
    "| `chart_datum` | tide stations: the datum predictions are referred to by default (`MLLW`, `LAT`, `CD`, `MSL`, ...) |",
    "| `source`, `license` | `{name, id, published_harmonics, url}`; `{type, commercial_use, url}` |",
    "| `offsets` | tide subordinates: `{reference, height: {high, low, type}, time: {high, low}}`; times in minutes, heights ratios (`type` `ratio`) or metres (`fixed`) |",
    "| `aliases` | other names, lower case, as the database gives them |",
    "| `current` | current stations: references `{flood_direction, ebb_direction, mean_flow}` (degrees true, knots); subordinates `{flood_direction, ebb_direction, offsets: {reference, slack_before_flood, slack_before_ebb, flood_time, ebb_time, flood_speed_ratio, ebb_speed_ratio}}` (minutes; ratios); a direction the database lacks is missing |",
    "| `harmonic_constituents` | `[{name, amplitude, phase}]`: every constituent the database holds, under its name there (`M2`, `LAM2`, `lambda2`, `SA_KV`, ...); amplitude in metres (currents: knots along the flood axis, flood positive), Greenwich phase lag in degrees (UTC). A tide subordinate holds its reference's, copied by the database (it is predicted from its reference by its offsets, not by these); a current subordinate holds none |",
    "| `datums` | tide references: datum name -> metres above the station datum, as the database gives them (a subordinate holds its reference's); empty for currents |",
    "| `epoch` | `{start, end}` of the datums' epoch, where the database gives one |",
    "",
    "Numbers are the database's own (JavaScript's shortest form of its values, so `1.062999963760376` for a value",
    "stored in single precision as 1.063); nothing is rounded, converted or referred to another meridian.",
    "Left out of every record: `locality`, `region_code`, `continent`, `context`, `context_derived`, `cities`,",
    "`disclaimers`, `datums_source`, `quality`, `astronomical_bounds` and `attribution`.", "",
    "**File names.** The id is split at its first `/` into source and rest; letters are written in lower case,",
    "the `@` before a depth bin as `.`, and any other character outside `a-z 0-9 _ -` as `_` (the database's ids",
    "hold none). So `noaa/9447130` is `stations/noaa/9447130.json`, `noaa/EPT0003@11` is",
    "`stations/noaa/ept0003.11.json`, `ticon/brest-822-fra-uhslc_fd` is `stations/ticon/brest-822-fra-uhslc_fd.json`.",
    "No two ids of the database give one name (the generator stops if two would). A subordinate's reference is",
    "found by applying the same rule to its `offsets.reference` or `current.offsets.reference`.", "",
    "**STATIONS.CSV.** Its `file` column gives every row's model file. The stations no list holds have rows of",
    "their own after the listed ones (in id order, tide stations first), with `list`, `position`, `number`,",
    "`reference_file` and `dropped_amplitude_m` empty: their name is the database's (code page 437), with the",
    "station's network added in brackets where a row already holds the name (`Apia (BOM)`, `Waianae (NOAA)`), or NOAA's",
    "station number where that too is held (`Hollywood Beach (NOAA 8722979)`); a current station keeps its name",
    "where a tide station has it (the kind tells them apart), and takes its NOAA number where another current",
    "station has it.", "");

  // Counts by source, kind and type.
  const groups = new Map();
  const group = (s) => {
    const key = `${sourceOf(s.id)}|${s.kind}|${s.type}`;
    if (!groups.has(key)) groups.set(key, { database: 0, files: 0, listed: 0, rows: 0 });
    return groups.get(key);
  };
  for (const s of database) group(s).database += 1;
  for (const f of model.files) {
    const g = group(f.station);
    g.files += 1;
    if (listed.has(f.id)) g.listed += 1;
  }
  const defaults = new Set(model.current.filter((c) => c.defaultBin).map((c) => c.station.id));
  for (const f of model.files) if (!listed.has(f.id) && (f.station.kind === "tide" || defaults.has(f.id))) group(f.station).rows += 1;
  p("Stations by source and kind: in the database, with a model file before this catalogue had model files",
    "(none: the lists alone, tide stations only) and now, listed in the interactive program's lists, and given a",
    "row of their own in `STATIONS.CSV`:", "",
    "| Source | Kind | Type | In the database | Files before | Files now | Listed | Rows added |",
    "| --- | --- | --- | ---: | ---: | ---: | ---: | ---: |");
  const total = { database: 0, files: 0, listed: 0, rows: 0 };
  for (const [key, g] of [...groups].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) {
    const [source, kind, type] = key.split("|");
    p(`| ${source} | ${kind} | ${type} | ${g.database} | 0 | ${g.files} | ${g.listed} | ${g.rows} |`);
    for (const k of Object.keys(total)) total[k] += g[k];
  }
  p(`| **All** | | | **${total.database}** | **0** | **${total.files}** | **${total.listed}** | **${total.rows}** |`, "");

  // Depth bins.
  const bins = model.current.filter((c) => !c.defaultBin).map((c) => c.station);
  const byId = new Map(database.map((s) => [s.id, s]));
  const namedBy = new Map();
  for (const c of model.current) {
    const ref = c.station.current?.offsets?.reference;
    if (ref) namedBy.set(ref, (namedBy.get(ref) ?? 0) + 1);
  }
  p("**Depth bins of current stations.** NOAA measures a current at several depths (bins). The database holds",
    "one record a station under its plain id, the bin NOAA's own predictions for that station use, and, where",
    "NOAA's subordinate current tables are referred to another bin of the station, that bin as a record of its",
    "own, its number after `@` (`noaa/EPT0003@11`: bin 11 of Estes Head). The database gives no depth for any",
    "bin. The default, the record `search` and `--near` find, is therefore the station's plain record, the",
    "one NOAA's predictions use; the other bin has its model file, used by the subordinates that name it, and",
    "no row of its own. Where the plain record is itself a subordinate of its own bin (NOAA predicts the",
    "station from the bin by offsets), the plain record stays the default. Were a station held only as a bin,",
    "that bin would be its default; were several bins held and none as the plain record, the shallowest would",
    "be taken, but the database has no such station. A current subordinate names the bin it uses in",
    "`current.offsets.reference`.", "",
    "| Station | Plain record | Bin record | Subordinates on the bin |", "| --- | --- | --- | ---: |");
  for (const s of bins) {
    const plain = byId.get(binOf(s.id).station);
    p(`| ${s.name} | \`${plain.id}\` (${plain.type}) | \`${s.id}\` | ${namedBy.get(s.id) ?? 0} |`);
  }
  p("", "Current amplitudes are in knots (the database gives no other unit; none is in knots squared, as a hydraulic",
    "current station's would be: the largest M2 amplitude, 5.5 kn at Sergius Narrows, is a speed).", "");

  // Left out.
  const out = [];
  const seen = new Set();
  for (const [reason, list] of leftOut) {
    for (const s of list) {
      if (s.kind !== "tide" || fileIds.has(s.id) || seen.has(s.id)) continue;
      seen.add(s.id);
      out.push({ station: s, reason });
    }
  }
  out.push(...model.leftOut);
  const reasons = new Map();
  for (const { station, reason } of out) {
    if (!reasons.has(reason)) reasons.set(reason, []);
    reasons.get(reason).push(station);
  }
  p("Stations of the database without a model file, and why:", "", "| Reason | Stations |", "| --- | ---: |");
  for (const [reason, list] of reasons) p(`| ${reason} | ${list.length} |`);
  p("");
  for (const [reason, list] of reasons) {
    if (list.length > 40) continue;
    p(`- ${reason}: ` + list.map((s) => `${s.name} (\`${s.id}\`)`).join(", "));
  }
  p("");
  if (example("noaa/9447130")) {
    const short = (f) => f.text.replace(/("harmonic_constituents":\[)([^\]]*)\]/, (m, head, body) => {
      const items = body.split("},{");
      return items.length > 2 ? `${head}${items.slice(0, 2).join("},{")}},...]` : m;
    }).trimEnd();
    // A tide reference, a subordinate of it, a current station held with a second bin, and a
    // current subordinate on that bin.
    const tideSub = model.files.find((f) => f.station.offsets?.reference === "noaa/9447130");
    p("Examples (constituents cut short here): a tide reference, a tide subordinate, a current reference and",
      "a second bin of it, a current subordinate on that bin:", "", "```", short(example("noaa/9447130")));
    for (const f of [tideSub, example("noaa/EPT0003"), example("noaa/EPT0003@11"), example("noaa/ACT0091")]) if (f) p(short(f));
    p("```");
  }
  return `${lines.join("\n")}\n`;
}
