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
  for (const [key, src] of Object.entries(SOURCES)) if (src.match(station.source.name)) return key;
  throw new Error(`unknown source ${station.source.name} of ${station.id}`);
}

// The note of a source and datum: source, licence, modification and datum, in at most 76
// columns; the datum's long name is left out where it does not fit.
export function noteText(key) {
  const [source, datum] = key.split("|");
  const src = SOURCES[source];
  const head = `${src.credit}, ${src.licence}${src.modified ? ", modified" : ""}.`;
  const candidates = [
    `${head} Heights above ${DATUMS[datum]} (${datum})`,
    `${head} Heights above ${datum}`,
  ];
  const text = candidates.find((t) => t.length <= NOTE_COLUMNS);
  if (!text) throw new Error(`note too long: ${key}`);
  return text;
}
