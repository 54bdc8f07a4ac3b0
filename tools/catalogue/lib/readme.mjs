// The README of the data folder: attributions, counts, what was left out, how to rebuild.

import { SUBREGIONS } from "./regions.mjs";
import { SOURCES, DATUMS, noteText } from "./sources.mjs";
import { MEAN_LEVEL_WARNING_M, OTHER_NETWORK_KM } from "./gauges.mjs";
import { heightDatum } from "./convert.mjs";
import { LIST_CAPACITY, NEGLIGIBLE_AMPLITUDE_M, NEAR_REFERENCE_KM, RULES as LIMIT_RULES } from "./select.mjs";
import { toCodePage437 } from "./names.mjs";

const quantile = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1) + 0.5))];
const cm = (m) => `${(m * 100).toFixed(1)} cm`;

export function readme(cat) {
  const lines = [];
  const p = (...t) => lines.push(...t);

  p("# Station catalogue", "",
    "The data files the program reads, built by `tools/catalogue/generate` from the public tide database",
    `[@neaps/tide-database](https://github.com/openwatersio/tide-database) version ${cat.databaseVersion}.`,
    "Do not edit them by hand: change the generator and run it again.", "",
    "| File | Holds |", "| --- | --- |",
    "| `HISTORY.DAT` | the last-used station offered at the first start |",
    "| `SUBSTA/SUBREG.<r><s>` | the station list of region r, subregion s (17 items a station, a closing entry) |",
    "| `REFSTA/<NAME>.xhc` | the harmonic constants of one reference station (mean level, 110 amplitude/phase pairs) |",
    "| `NOTES.1` to `NOTES.5` | the notes of each region: source, licence and datum of the heights |",
    "| `STATIONS.CSV` | every station with its list, position, number, source record id, country, region and other names (no list for the model's stations no list holds) |",
    "| `stations/<source>/<rest>.json` | the model's station files: every predictable tide and current station, one JSON object each (see *Model station files*) |",
    "| `MANIFEST.TXT` | the files the generator wrote (a heading line, then one path a line) |",
    "", "Text files are in code page 437 with CR LF line ends.", "",
    "`STATIONS.CSV` has a header row and these columns: `list`, `position` (the ID # in the list), `number`",
    "(the list's source number), `name` (as listed), `reference_file` (the REFSTA file), `source_id` and",
    "`source_name` (the record in the database), `type` (reference or subordinate), `licence`,",
    "`dropped_amplitude_m` (amplitudes of constituents without a slot), `latitude` and `longitude` (decimal",
    "degrees, north and east positive, as precise as the source, after any repair of the position), `zone`",
    "(the IANA time zone of the tabulated times, whose standard time the list's time zone gives), `datum`",
    "(the short name of the height datum, as in the notes), `reference_source_id` (for a subordinate, the",
    "source record of its reference; empty for a reference), `kind` (`tide` or `current`), `country` (the",
    "ISO 3166-1 alpha-2 code, as the database gives it: `US`, `GB`; may be empty), `country_name` (the",
    "database's name of the country), `region` (the database's region: a state or province code such as `WA`",
    "or `BC`, or a name such as `England`; may be empty), `aliases` (other names of the station, separated",
    "by `;`: its full name where the list shortens it or tells it apart, the database's aliases, and English",
    "names of foreign ports from `tools/catalogue/english-names.tsv`, such as Gothenburg for Goteborg; none",
    "the same as the listed name once folded for matching; may be empty), then `file` (the station's model",
    "file). Rows of stations no list holds have `list`, `position`, `number`, `reference_file` and",
    "`dropped_amplitude_m` empty. Columns are found by their names in the header row.", "");

  // Attributions
  p("## Sources and licences", "",
    cat.nonCommercial
      ? "**This catalogue is for personal use only.** Besides the stations whose licence allows commercial use it holds\n" +
        "TICON-4 stations under CC BY-NC 4.0 (https://creativecommons.org/licenses/by-nc/4.0/): **non-commercial use\n" +
        "only**; their notes say so. Do not pass it on for commercial use."
      : "Only stations whose licence allows commercial use are included.",
    "The notes file of each region names the source, licence and height datum of every station (its note",
    "number); `STATIONS.CSV` gives each station's source record and licence.", "");
  for (const src of Object.values(SOURCES)) {
    if (src.nonCommercial && !cat.nonCommercial) continue;
    p(`- **${src.credit}**: ${src.title}. Licence: ${src.licence} (${src.licenceLink}).` +
      (src.modified ? " The data were modified: see *How the data were converted* below." : ""));
  }
  p("- **Neaps tide database** (https://github.com/openwatersio/tide-database), which gathers, checks and",
    "  re-publishes the records above; its code is MIT-licensed, its changes to the source data are listed at",
    "  https://github.com/openwatersio/tide-database#modifications-to-source-data. Station locality names come",
    "  from GeoNames (www.geonames.org, CC BY 4.0, https://creativecommons.org/licenses/by/4.0/) and context",
    "  names from OpenStreetMap contributors (ODbL 1.0, https://opendatacommons.org/licenses/odbl/1-0/).", "");
  p("Datums named in the notes:", "");
  for (const [abbr, name] of Object.entries(DATUMS)) p(`- ${abbr}: ${name}`);
  p("");

  // Counts
  p("## Stations per subregion", "",
    "| List | Subregion | References | Subordinates | Stations | Left out by the 299 limit |",
    "| --- | --- | ---: | ---: | ---: | ---: |");
  let tRef = 0, tSub = 0, tDrop = 0;
  for (const [n, name] of SUBREGIONS) {
    const entries = cat.files.get(n);
    const refs = entries.filter((e) => e.rec.type === "reference").length;
    const subs = entries.length - refs;
    const dropped = cat.selection.get(n).dropped.length;
    tRef += refs; tSub += subs; tDrop += dropped;
    p(`| SUBREG.${n} | ${name} | ${refs} | ${subs} | ${entries.length} | ${dropped || ""} |`);
  }
  p(`| | **All** | **${tRef}** | **${tSub}** | **${tRef + tSub}** | **${tDrop}** |`, "");
  const listedRefs = new Set();
  for (const entries of cat.files.values()) for (const e of entries) if (e.rec.type === "reference") listedRefs.add(e.rec.id);
  const unlisted = [...cat.constants.keys()].filter((id) => !listedRefs.has(id));
  p(`${cat.constants.size} constants files: one for every reference that a listed station uses. ` +
    `${unlisted.length} of these references are not listed themselves (left out by the 299 limit or listed in no list) ` +
    "but keep their file for their subordinates.", "");

  // Notes
  p("## Notes", "");
  for (const [region, keys] of cat.notes) {
    p(`NOTES.${region}:`, "");
    keys.forEach((k, i) => p(`${i + 1}. ${noteText(k)}`));
    p("");
  }

  // Left out
  p("## What was left out, and why", "", "| Reason | Stations |", "| --- | ---: |");
  for (const [reason, list] of cat.leftOut) p(`| ${reason} | ${list.length} |`);
  p("");
  for (const [reason, list] of cat.leftOut) {
    if (list.length > 20 || reason.startsWith("current")) continue;
    p(`- ${reason}: ${list.map((s) => `${toCodePage437(s.name ?? "")} (\`${s.id}\`)`).join(", ")}`);
  }
  const repaired = (type) => cat.records.filter((r) => r.positionRepaired && r.type === type)
    .map((r) => `${r.station.name} (\`${r.id}\`)`).join(", ");
  p("- position repaired, subordinates (more than 900 km from the reference, within 900 km of it with the longitude's sign " +
    `turned; the zone is then the reference's): ${repaired("subordinate") || "none"}`);
  p("- position repaired, references (an \"Etc/\" zone, more than 200 km from any station of the country, within 100 km of " +
    `one with a named zone with the longitude's sign turned; the zone is then that station's): ${repaired("reference") || "none"}`);
  p("");
  sameGaugeSection(p, cat);
  limitSection(p, cat);
  namesSection(p, cat);

  // Subregion rules
  p("## Subregion rules", "",
    "The first rule that matches a station places it (latitude and longitude in degrees, south and west negative).", "",
    "| Rule | Places | Stations |", "| --- | --- | ---: |");
  for (const [id, text] of cat.rules) p(`| ${id} | ${text} | ${cat.ruleCounts.get(id) ?? 0} |`);
  p("");

  // Conversion
  p("## How the data were converted", "",
    "- Heights are in feet: amplitudes and the mean level in thousandths of a foot, height differences in",
    "  tenths of a foot (1 ft = 0.3048 m), each taken to the nearest integer, a half to the even one.",
    "- The mean level of a constants file is mean sea level above the station's chart datum, so predicted",
    "  heights are above chart datum as tide tables print them. Where the chart datum is mean sea level the",
    "  mean level is 0. Where a chart datum of mean lower low water lies more than 0.3 m below the lowest",
    "  astronomical tide, which it cannot, the heights are above the lowest astronomical tide instead (Apia).",
    "  Fort Wadsworth, published without datums, has mean lower low water computed from its constants: the mean",
    "  of each day's lowest low water over 1983-2001 (this comes within about 3 cm of the published value at",
    "  nearby references).",
    "- Phase lags are referred to the station's standard time meridian: epoch = G - speed x (hours west of",
    "  Greenwich), reduced to 0-360 degrees, in tenths of a degree; predictions then come out in the",
    "  reference station's standard time.",
    "- Time zones are the standard offset (no summer time) of the station's IANA zone: the smaller of its",
    `  January and July 2025 offsets (tz data ${cat.tzVersion}, kept in tools/catalogue/lib/zone-offsets.json), in`,
    "  hundredths of an hour, positive west.",
    "- A subordinate's time differences include the difference between its own zone and its reference's, so",
    "  its times are in its own standard time; where the two zones are 12 hours or more apart its zone is its",
    "  reference's. Ratio offsets become height ratios in hundredths with differences 0; fixed offsets (metres)",
    "  become height differences in tenths of a foot with ratios 100.",
    "- Reference stations are listed as their own subordinates: differences 0, ratios 100.",
    "- The gauges of the Channel Coastal Observatory (TICON ids ending in -gbr-cco) are named from their ids: the",
    "  database has shifted their names among them (its \"Severn Bridge\" lies at Scarborough). The marsh gauges",
    "  of Louisiana's Coastwide Reference Monitoring System, named after the nearest town, add their gauge number",
    "  (\"Boothville CRMS0153\"). A Dutch or Belgian name that the database writes with the IJ split in two",
    "  words (\"I Jmuiden\") gets its IJ back (\"IJmuiden\").",
    "- Names are in code page 437; letters it lacks are transliterated (o for the Norwegian o with stroke),",
    "  quotes become apostrophes, long names are abbreviated word by word (River to R., Island to I., ...) and",
    "  cut to 34 columns; a name already in its list gets the data provider, locality, water body or state in",
    "  which the two stations differ, or else a number.",
    "- Reference file names are made of the first 8 letters and digits of the station name, ended by a",
    "  number where two stations would get the same name; the better-scored station gets the plain name.",
    "- Constituents are placed in the slots by name (with the source's spellings LAM2, RHO, SGM, ...); EP2 and",
    "  R3 go to MNS2's and SK3's slots (the same speeds) where the station has no constituent of that name.",
    "  Constituents with no slot are dropped.", "");

  const dropped = [...cat.constants.values()].map((c) => c.droppedMetres).sort((a, b) => a - b);
  const worst = [...cat.constants.values()].sort((a, b) => b.droppedMetres - a.droppedMetres ||
    (a.ref.id < b.ref.id ? -1 : 1)).slice(0, 10);
  p("Sum of the amplitudes dropped per reference station (a bound on the error it causes): " +
    `median ${cm(quantile(dropped, 0.5))}, 90th percentile ${cm(quantile(dropped, 0.9))}, ` +
    `maximum ${cm(dropped[dropped.length - 1])}.`, "");
  const byName = new Map();
  for (const c of cat.constants.values()) for (const n of c.droppedNames) byName.set(n, (byName.get(n) ?? 0) + 1);
  const common = [...byName].sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1)).slice(0, 16);
  p("Constituents dropped most often (reference files): " + common.map(([n, k]) => `${n} ${k}`).join(", ") +
    ". `STATIONS.CSV` gives the dropped amplitude for every station. The largest:", "");
  for (const c of worst) {
    p(`- ${c.ref.station.name} (\`${c.ref.id}\`, ${cat.refFile.get(c.ref.id)}): ${cm(c.droppedMetres)} ` +
      `(${c.droppedNames.length} constituents)`);
  }
  p("");

  p("## Accuracy", "",
    "`tools/catalogue/check-accuracy` compares the program's predictions from these files with an independent",
    "predictor run on the source's own constants; its results are in `tools/catalogue/ACCURACY.md`.", "");

  p("## Rebuilding", "",
    "```sh", "cd tools/catalogue && npm ci          # installs the pinned database", "tools/catalogue/generate --out data   # writes this folder",
    "tools/catalogue/check-reproducible    # rebuilds into a temporary folder and compares",
    "tools/catalogue/generate --include-noncommercial DIR   # a personal-use catalogue with the CC BY-NC stations",
    "scripts/run DIR                       # the program on that catalogue", "```", "",
    "The generator writes a new catalogue in a folder beside this one and swaps the two with renames at the",
    "end, so this folder holds the old catalogue or the new one, whole, whatever stops the run. It replaces",
    "only the files `MANIFEST.TXT` names: files of your own here (a list, a constants file, a folder) are kept,",
    "and so is a `HISTORY.DAT` that names a station of the new lists.", "");
  return lines.join("\n");
}

// Counts of a list's stations by source and type: "NOAA 12 r + 30 s, TICON 40, KV 3".
function sourceCounts(records) {
  const count = (f) => records.filter(f).length;
  return [count((r) => r.id.startsWith("noaa/") && r.type === "reference"), count((r) => r.id.startsWith("noaa/") && r.type !== "reference"),
    count((r) => r.id.startsWith("ticon/")), count((r) => r.id.startsWith("kartverket/")), records.length];
}

function sameGaugeSection(p, cat) {
  const pairs = [...cat.sameGauge].flatMap(([n, list]) => list.map((x) => ({ n, ...x })));
  p("## One entry per gauge", "",
    "Two records of a list are the same gauge when they lie within 200 m of each other, or have the same or",
    "nearly the same name (equal once accents, case and blanks are set aside, one a whole-word part of the",
    "other, or a letter or two apart) within 1.5 km, or when a TICON id holds the NOAA number of the other.",
    `Records of two networks (NOAA, Kartverket, a TICON provider) are also the same gauge when one name is the`,
    `other with a qualifier in brackets added ("Charleston", "Charleston (Customhouse Wharf)"), and with the`,
    `same name they are the same gauge within ${OTHER_NETWORK_KM} km, as two networks' positions of one gauge differ by up`,
    "to about 6 km (a local gauge, exactly placed and often named after the nearest town, keeps 1.5 km). These",
    "two rules leave two ids of one network apart (NOAA's \"Long Beach\" and \"Long Beach (Inside)\").",
    "Two gauges on either side of a lock or barrage (upper and lower water, Ober- and Unterwasser, OP/UP,",
    "BP/AP, binnen and buiten) are not the same gauge. Of a pair, the list keeps a station with its own",
    "constants before a subordinate, then by source (NOAA, Kartverket, a national network, UHSLC, a local or",
    "historical gauge), then the longer record; a reference that other stations of the list use always stays.",
    `${pairs.length} records were removed as the same gauge as a kept one.`, "");
  const warn = pairs.filter((x) => x.kept.type === "reference" && x.removed.type === "reference").map((x) => {
    const a = cat.meanLevelMetres(x.kept.station), b = cat.meanLevelMetres(x.removed.station);
    return { ...x, a, b };
  }).filter((x) => x.a !== null && x.b !== null && Math.abs(x.a - x.b) > MEAN_LEVEL_WARNING_M);
  if (warn.length) {
    p(`Pairs whose mean levels above their datums differ by more than ${MEAN_LEVEL_WARNING_M} m (one of the two datums is likely`,
      "wrong; the list keeps the first):", "",
      "| List | Kept | Mean level | Removed | Mean level | Difference |", "| --- | --- | --- | --- | --- | ---: |");
    for (const x of warn) {
      p(`| SUBREG.${x.n} | ${x.kept.name} (\`${x.kept.id}\`) | ${x.a.toFixed(2)} m above ${heightDatum(x.kept.station)} | ` +
        `${x.removed.name} (\`${x.removed.id}\`) | ${x.b.toFixed(2)} m above ${heightDatum(x.removed.station)} | ${(x.a - x.b).toFixed(2)} m |`);
    }
    p("");
  }
  p("Pairs removed:", "", "| List | Kept | Removed | Why |", "| --- | --- | --- | --- |");
  for (const x of pairs) p(`| SUBREG.${x.n} | ${x.kept.name} (\`${x.kept.id}\`) | ${x.removed.name} (\`${x.removed.id}\`) | ${x.reason} |`);
  p("");
}

function limitSection(p, cat) {
  const listed = [...cat.files.values()].flat().filter((e) => e.rec.id.startsWith("noaa/") && e.rec.type === "reference").length;
  const noaaRefs = cat.usableNoaaReferences;
  p("## The limit of 299 stations a list", "",
    `A list that is still longer than ${LIST_CAPACITY} stations is cut down in this order, each step only as far as needed:`, "",
    `1. stations whose M2 and K1 amplitudes are both below ${NEGLIGIBLE_AMPLITUDE_M * 100} cm (for a subordinate: its reference's`,
    "   amplitudes times its larger height ratio) go, the smallest tide first;",
    `2. subordinates within ${NEAR_REFERENCE_KM} km of a reference in the list go, the nearest first;`,
    "3. the stations that must stay are kept: every NOAA reference, every Kartverket station, the station of",
    "   every well-known port (`tools/catalogue/well-known-ports.tsv`), and the reference of each of these that",
    "   is a subordinate;",
    "4. the room left is filled by geographic spread, the station farthest from every kept one first, in",
    "   tiers, each only as far as room allows: first the references of the tide networks (NOAA, Kartverket,",
    "   the national networks such as USGS, UHSLC), then the subordinates, and last the references of local",
    "   monitoring gauges (canal structures, marsh and river gauges of state and regional agencies); a",
    "   subordinate comes in with its reference.", "",
    "No step removes a reference that a station still in the list uses, so no listed subordinate names a",
    "reference that its own list lacks.", "",
    `NOAA tide references listed: **${listed}** of the ${noaaRefs} NOAA tide references with harmonic constants in the source.`, "",
    "Counts by source and type after each step (NOAA references + NOAA subordinates, TICON, Kartverket, all):", "",
    "| List | Step | NOAA | TICON | Kartverket | All |", "| --- | --- | ---: | ---: | ---: | ---: |");
  for (const [n, steps] of cat.steps) {
    for (const [step, records] of steps) {
      const [nr, ns, t, k, all] = sourceCounts(records);
      p(`| SUBREG.${n} | ${step} | ${nr} + ${ns} | ${t} | ${k} | ${all} |`);
    }
  }
  p("", "Well-known ports and their stations:", "", "| Port | Why | Station | List |", "| --- | --- | --- | --- |");
  for (const port of cat.ports) {
    p(`| ${port.name} | ${port.why} | ${port.station.name} (\`${port.station.id}\`) | SUBREG.${port.station.subregion} |`);
  }
  p("");
}

function namesSection(p, cat) {
  const entries = [...cat.files].flatMap(([n, list]) => list.map((e) => ({ n, ...e })));
  const corrected = entries.filter((e) => e.corrected);
  const placed = corrected.filter((e) => /place added/.test(e.corrected.why));
  p("## Names", "",
    "Names are at most 34 columns: long names take the abbreviations of `lib/names.mjs` (River R., Bridge Br.,",
    "near nr, Island I., Point Pt., Harbor Hbr., Entrance Ent., ...), then lose the inner clauses that say where",
    "the gauge is (keeping the first and the last), then whole words from the end; a name never ends on a",
    "joining word or a cut word. Letters of code page 437 are kept (ä ö ü é å ñ ...); the others are",
    "transliterated (ø o, æ ae, ß ss). Names the source mangled, and gauges that carry only a landmark's name,",
    "are set right by `tools/catalogue/name-corrections.tsv`, keyed by source id.", "",
    `Names given a place (${placed.length}): ` + placed.map((e) => `${e.name} (\`${e.rec.id}\`)`).join(", ") + ".", "",
    `Names corrected (${corrected.length}, these included):`, "", "| List | Source | Listed as | Why |", "| --- | --- | --- | --- |");
  for (const e of corrected) p(`| SUBREG.${e.n} | ${e.rec.station.name} (\`${e.rec.id}\`) | ${e.name} | ${e.corrected.why} |`);
  const shortened = entries.filter((e) => e.shortened);
  p("", `Names shortened (${shortened.length}):`, "", "| List | Source | Listed as |", "| --- | --- | --- |");
  for (const e of shortened) p(`| SUBREG.${e.n} | ${e.rec.name} | ${e.name} |`);
  p("");
}
