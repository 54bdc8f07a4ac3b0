// The sources of the catalogue, their licences, and the note texts of the notes files.

export const NOTE_COLUMNS = 76;

export const SOURCES = {
  NOAA: {
    order: 1,
    match: (name) => name.startsWith("US National Oceanic"),
    credit: "NOAA CO-OPS",
    licence: "public domain",
    title: "US National Oceanic and Atmospheric Administration (NOAA), Center for Operational Oceanographic Products and Services",
    licenceLink: "https://tidesandcurrents.noaa.gov/disclaimers.html",
    modified: false,
  },
  TICON: {
    order: 2,
    match: (name) => name.startsWith("TICON"),
    credit: "TICON-4, Hart-Davis et al.",
    short: "TICON-4",
    licence: "CC BY 4.0",
    title: "Hart-Davis, M., Dettmering, D., Seitz, F. (2025), TICON-4: TIdal CONstants based on GESLA-4 sea-level records, SEANOE, https://doi.org/10.17882/109129",
    licenceLink: "https://creativecommons.org/licenses/by/4.0/",
    modified: true,
  },
  KV: {
    order: 3,
    match: (name) => name.startsWith("Kartverket"),
    credit: "Kartverket",
    licence: "CC BY 4.0",
    title: "Kartverket (Norwegian Mapping Authority), Hydrographic Service",
    licenceLink: "https://creativecommons.org/licenses/by/4.0/",
    modified: true,
  },
};

// The stations that only a personal-use catalogue holds.
SOURCES.TICON_NC = {
  ...SOURCES.TICON,
  order: 4,
  match: () => false,
  licence: "CC BY-NC 4.0",
  licenceShort: "CC BY-NC",
  licenceLink: "https://creativecommons.org/licenses/by-nc/4.0/",
  nonCommercial: true,
  title: `${SOURCES.TICON.title}; the data providers of these gauges restrict them to non-commercial use`,
};

// Datums of the heights: the long name and its abbreviation.
export const DATUMS = {
  MLLW: "mean lower low water",
  LAT: "lowest astronomical tide",
  LLWLT: "lower low water, large tide",
  NLLW: "nearly lowest low water",
  MLWS: "mean low water springs",
  TLT: "theoretical lowest tide",
  MSL: "mean sea level",
  CD: "chart datum",
};

export function sourceOf(station) {
  if (!station.license?.commercial_use) {
    if (SOURCES.TICON.match(station.source.name)) return "TICON_NC";
    throw new Error(`non-commercial station of an unknown source: ${station.id}`);
  }
  for (const [key, src] of Object.entries(SOURCES)) if (src.match(station.source.name)) return key;
  throw new Error(`unknown source ${station.source.name} of ${station.id}`);
}

// The note of a source and datum: source, licence, modification and the datum named in full,
// in at most 76 columns; the credit is shortened first, then the wording of the datum.
export function noteText(key) {
  const [source, datum] = key.split("|");
  const src = SOURCES[source];
  const name = DATUMS[datum];
  if (!name) throw new Error(`no long name for the datum ${datum}`);
  const heads = [`${src.credit}, ${src.licence}${src.modified ? ", modified" : ""}.`,
    `${src.short ?? src.credit}, ${src.licence}${src.modified ? ", modified" : ""}.`, `${src.short ?? src.credit}, ${src.licence}.`];
  // A non-commercial station's note says so first; the licence's full name and the
  // modification are in the catalogue's README.
  if (src.nonCommercial) heads.splice(0, heads.length, `${src.short} ${src.licenceShort}, non-commercial use only.`);
  const datums = [`Heights above ${name} (${datum})`, `Above ${name} (${datum})`,
    `${name.charAt(0).toUpperCase()}${name.slice(1)} (${datum})`];
  // The licence asks that changes be indicated: a head that says "modified" is preferred.
  const ordered = heads;
  const marked = ordered.filter((h) => !src.modified || h.includes("modified"));
  const unmarked = ordered.filter((h) => !marked.includes(h));
  for (const group of [marked, unmarked]) {
    for (const d of datums) for (const h of group) if (h.length + 1 + d.length <= NOTE_COLUMNS) return `${h} ${d}`;
  }
  throw new Error(`note too long: ${key}`);
}
