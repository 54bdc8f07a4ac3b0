// STATIONS.CSV: one row per listed station, tracing every entry to its source record, with
// the sum of the amplitudes its reference's constants file leaves out (constituents without a
// slot) and what a search needs (its kind, country, region and other names); then the model's
// stations that no list holds. Code page 437 text, CR LF, a header row.

import { toCodePage437, foldForMatching, aliasesOf, provider } from "./names.mjs";
import { decimalDegrees, heightDatum } from "./convert.mjs";
import { modelFilePath, unlistedRows } from "./export.mjs";

export const COLUMNS = ["list", "position", "number", "name", "reference_file", "source_id", "source_name", "type", "licence",
  "dropped_amplitude_m", "latitude", "longitude", "zone", "datum", "reference_source_id",
  "kind", "country", "country_name", "region", "aliases", "file"];
const SEARCH_COLUMNS = ["kind", "country", "country_name", "region", "aliases"];

export function csvField(v) {
  const s = String(v ?? "");
  return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

// The table's text, from the lists (subregion -> entries), the constants files (id -> {droppedMetres}),
// the usable references (id -> station), every tide record, the model's current stations and
// the names context ({corrections, englishNames}).
export function stationsTable({ lists, constants, usableReference, records, current, names }) {
  const searchFields = (s, name) => [s.kind, s.country_code ?? "", toCodePage437(s.country ?? ""),
    toCodePage437(s.region ?? ""), aliasesOf(s, name, names).join(";")];
  const rows = [COLUMNS];
  for (const [n, entries] of lists) {
    for (const e of entries) {
      const s = e.rec.station;
      const dropped = constants.get(e.rec.refId).droppedMetres;
      const ref = usableReference.get(e.rec.refId);
      rows.push([`SUBREG.${n}`, e.position, e.number, e.name, e.entry.refFile, s.id, toCodePage437(s.name), s.type, s.license.type,
        dropped.toFixed(4), decimalDegrees(e.rec.lat), decimalDegrees(e.rec.lon), e.entry.zoneName, heightDatum(ref),
        e.rec.type === "subordinate" ? e.rec.refId : "", ...searchFields(s, e.name), modelFilePath(s.id)]);
    }
  }
  // The model's stations that no list holds, found by search and --near like the others.
  const extra = unlistedRows({
    tide: records, current, listed: new Set(rows.slice(1).map((r) => r[5])),
    listedNames: rows.slice(1).map((r) => r[3]), fold: foldForMatching, toTable: toCodePage437,
    network: provider, datumOf: (rec) => heightDatum(usableReference.get(rec.refId)),
    describe: (s, name) => Object.fromEntries(SEARCH_COLUMNS.map((c, i) => [c, searchFields(s, name)[i]])),
  });
  for (const r of extra) rows.push(COLUMNS.map((column) => r[column]));
  return rows.map((r) => `${r.map(csvField).join(",")}\r\n`).join("");
}
