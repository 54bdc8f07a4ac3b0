// Station names for the lists (code page 437, at most 34 columns), their other names for
// searching, and reference file names.

import { REGION_CODES, ROUTE_DESIGNATORS, codeKey } from "./regioncodes.mjs";
import { byQuality } from "./select.mjs";

export const NAME_COLUMNS = 34;
export const REFERENCE_NAME_LENGTH = 8;

// Unicode characters above 127 that code page 437 holds, with their byte.
const CP437_HIGH = new Map(Object.entries({
  "Ç": 0x80, "ü": 0x81, "é": 0x82, "â": 0x83, "ä": 0x84, "à": 0x85, "å": 0x86, "ç": 0x87,
  "ê": 0x88, "ë": 0x89, "è": 0x8a, "ï": 0x8b, "î": 0x8c, "ì": 0x8d, "Ä": 0x8e, "Å": 0x8f,
  "É": 0x90, "æ": 0x91, "Æ": 0x92, "ô": 0x93, "ö": 0x94, "ò": 0x95, "û": 0x96, "ù": 0x97,
  "ÿ": 0x98, "Ö": 0x99, "Ü": 0x9a, "á": 0xa0, "í": 0xa1, "ó": 0xa2, "ú": 0xa3, "ñ": 0xa4,
  "Ñ": 0xa5,
}));

// Characters code page 437 lacks, spelt the way the languages that use them write them
// without the letter; anything else loses its accent.
const SPELLINGS = { "ø": "o", "Ø": "O", "Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "ı": "i", "ß": "ss", "Þ": "Th", "þ": "th", "Ð": "D", "ð": "d", "Œ": "OE", "œ": "oe" };

// Text in code page 437: kept characters, transliterations, accents dropped; quotes (which a
// list text cannot hold) become apostrophes and control characters become blanks.
export function toCodePage437(text) {
  let out = "";
  for (const ch of text.normalize("NFC")) {
    if (ch === '"' || ch === "\u201c" || ch === "\u201d") out += "'";
    else if (ch === "\u2018" || ch === "\u2019") out += "'";
    else if (ch === "\u2013" || ch === "\u2014") out += "-";
    else if (ch.charCodeAt(0) < 32 || ch.charCodeAt(0) === 127) out += " ";
    else if (ch.charCodeAt(0) < 127 || CP437_HIGH.has(ch)) out += ch;
    else if (SPELLINGS[ch]) out += SPELLINGS[ch];
    else {
      const bare = ch.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
      out += [...bare].every((c) => c.charCodeAt(0) < 127 || CP437_HIGH.has(c)) ? bare : "?";
    }
  }
  return out.replace(/\s+/g, " ").trim();
}

// A text from its code page 437 bytes (a latin1 string, one character per byte).
const CP437_CHAR = new Map([...CP437_HIGH].map(([ch, byte]) => [byte, ch]));
export function fromCodePage437Bytes(bytes) {
  let out = "";
  for (const b of bytes) out += CP437_CHAR.get(b.charCodeAt(0)) ?? b;
  return out;
}

// The bytes of a code page 437 text, as a latin1 string (one character per byte).
export function codePage437Bytes(text) {
  let out = "";
  for (const ch of text) out += String.fromCharCode(CP437_HIGH.get(ch) ?? ch.charCodeAt(0));
  return out;
}

// Abbreviations for long names, tried in order until the name fits; each replaces whole words.
const ABBREVIATIONS = [
  ["Coast Guard Station", "CG Sta."], ["Coast Guard", "CG"], ["Management", "Mgmt"], ["Institution", "Inst."],
  ["National", "Natl"], ["Wildlife", "Wldlf."], ["Plantation", "Plant."], ["Crossroads", "Xrds"],
  ["Lighthouse", "Lt. Ho."], ["Tributary", "Trib."], ["Waterway", "Wtrwy."], ["Diversion", "Div."],
  ["Structure", "Str."], ["Entrance", "Ent."], ["Junction", "Jct."], ["Causeway", "Cswy."], ["Platform", "Pltf."],
  ["Offshore", "Offsh."], ["Light", "Lt."], ["Highway", "Hwy"], ["Channel", "Chan."], ["Harbour", "Hbr."], ["Harbor", "Hbr."],
  ["Station", "Sta."], ["Landing", "Ldg."], ["Bridge", "Br."], ["Island", "I."], ["Islands", "Is."],
  ["Point", "Pt."], ["River", "R."], ["Creek", "Cr."], ["Crk", "Cr."], ["Sound", "Snd."], ["Inlet", "Inl."],
  ["Mount", "Mt."], ["Fort", "Ft."], ["Saint", "St."], ["Street", "St."], ["Road", "Rd."], ["Avenue", "Ave."],
  ["Canal", "Cnl."], ["Bayou", "Byu."], ["Lake", "L."], ["North", "N."], ["South", "S."], ["East", "E."],
  ["West", "W."], ["Upper", "Up."], ["Lower", "Lo."], ["Northern", "N."], ["Southern", "S."], ["near", "nr"],
  ["Near", "nr"], ["Mouth", "Mth."], ["Gardens", "Gdns."], ["Village", "Vil."], ["Airport", "Airp."],
  ["Reservoir", "Res."], ["Refuge", "Ref."], ["Marina", "Mar."], ["Terminal", "Term."],
];

// A US state written out at the end of a gauge name ("... near Savannah Ga").
const TRAILING_STATE = /,?\s+(Maine|Mass|Conn|Ga|Fla|Miss|La|Tex|Md|Va|N\.?C|S\.?C|N\.?J|N\.?Y|Del|Calif|Wash|Oreg|Alaska)\.?$/;
const DANGLING_END = /(\s+(at|nr|near|on|of|in|the|and|&|below|above|from|to|off|de|du|la|le|van|von|am|an|bei|a|bl|ab))+$|[\s,;:\-]+$/i;
// Words that begin a clause saying where a gauge is ("... at Rowlett Pk Dr", "... nr Tampa").
// Words that open a place name of two or more words.
const NAME_OPENERS = new Set(["Rio", "San", "Santa", "Santo", "Sao", "St.", "St", "Saint", "Sainte", "Ste.", "New", "Old",
  "North", "South", "East", "West", "N.", "S.", "E.", "W.", "Port", "Fort", "Ft.", "Mount", "Mt.", "Lake", "L.", "Cape",
  "Point", "Pt.", "Pointe", "Little", "Big", "Great", "Upper", "Lower", "Up.", "Lo.", "Los", "Las", "La", "Le", "El", "Del",
  "Des", "Isla", "Ile", "Île", "Bahia", "Puerto", "Punta", "Cabo", "Mc", "Mac"]);

// "a", "bl" and "ab" are at, below and above in California's gauge names.
const CLAUSE_START = /\s+(?=(?:[Aa]t|[Nn]r|[Nn]ear|[Bb]elow|[Aa]bove|on|(?:a|[Bb]l|[Aa]b)(?=\s+[A-Z]))\s)/;

// A display name of at most `width` characters: abbreviated word by word (River R., Island
// I., near nr, ...), then the inner clauses of where it is dropped, keeping the first and the
// last ("Hillsborough R. at Rowlett Pk Dr nr Tampa" -> "Hillsborough R. nr Tampa"), then
// whole words from the end, with a joining word left at the end. A name never ends on a joining word or a cut word; only a single
// word longer than the width is cut.
export function shortenName(name, width = NAME_COLUMNS) {
  let text = name;
  for (const [word, short] of ABBREVIATIONS) {
    if (text.length <= width) break;
    text = text.replace(new RegExp(`\\b${word.replace(".", "\\.")}\\b`, "g"), short);
  }
  if (text.length > width) text = text.replace(/\s*\([^)]*\)\s*/g, " ").replace(/\s+/g, " ").trim();
  if (text.length > width) text = text.replace(TRAILING_STATE, "");
  const clauses = text.split(CLAUSE_START);
  while (text.length > width && clauses.length > 2) {
    clauses.splice(clauses.length - 2, 1);
    text = clauses.join(" ");
  }
  const words = text.split(" ");
  const dropped = [];
  const trim = (t) => {
    let before;
    do { before = t; t = t.replace(DANGLING_END, ""); } while (t !== before);
    return t;
  };
  while (text.length > width && words.length > 1) {
    dropped.unshift(words.pop());
    text = trim(words.join(" ")) || words[0];
  }
  // A place name is not left with only its opening word ("... Rio" of "Rio Hondo", "... Port"
  // of "Port Wentworth"), unless that would leave less than half the width.
  if (dropped.length && /^[A-Z]/.test(dropped[0]) && text === words.join(" ")) {
    const kept = [...words];
    while (kept.length > 1 && NAME_OPENERS.has(kept[kept.length - 1])) kept.pop();
    const shorter = trim(kept.join(" "));
    if (shorter.length >= width / 2) text = shorter;
  }
  if (text.length > width) text = text.slice(0, width);
  return text;
}

// State and province codes written as the country writes them, in a name of a station of the
// United States, Canada or Mexico: the last word of a name ("Columbia River at Vancouver Wa"
// -> "... WA", "Zihuatanejo Gro" -> "... Gro.") and a state code or route designator before a
// number ("Us 301" -> "US 301"). Other words are left as they are.
const ROUTES = new Map(ROUTE_DESIGNATORS.map((c) => [codeKey(c), c]));
export function writeRegionCodes(name, country) {
  const codes = REGION_CODES.get(country);
  if (!codes) return name;
  const words = name.split(" ");
  for (let i = 0; i < words.length; i += 1) {
    const key = codeKey(words[i]);
    if (i === words.length - 1 && i > 0 && codes.has(key)) words[i] = codes.get(key);
    else if (i > 0 && /^\d/.test(words[i + 1] ?? "") && (ROUTES.has(key) || (key.length === 2 && codes.has(key)))) {
      words[i] = ROUTES.get(key) ?? codes.get(key);
    }
  }
  return words.join(" ");
}

// Names that a DOS file name cannot take.
const DEVICE_NAMES = new Set(["CON", "PRN", "AUX", "NUL", "CLOCK$",
  ...[1, 2, 3, 4, 5, 6, 7, 8, 9].flatMap((n) => [`COM${n}`, `LPT${n}`])]);

// A file name stem of at most 8 characters A-Z and 0-9 from a station name, not in `taken`.
// Words are joined until 8 letters are reached; a clash replaces the end by a number.
export function referenceFileName(stationName, taken) {
  const words = toCodePage437(stationName).replace(/æ/g, "ae").replace(/Æ/g, "AE").normalize("NFD").toUpperCase()
    .replace(/[^A-Z0-9 ]/g, "").split(" ").filter(Boolean);
  let stem = words.join("").slice(0, REFERENCE_NAME_LENGTH) || "REF";
  if (DEVICE_NAMES.has(stem)) stem += "X";
  if (!taken.has(stem)) return stem;
  for (let n = 2; ; n += 1) {
    const suffix = String(n);
    const candidate = stem.slice(0, REFERENCE_NAME_LENGTH - suffix.length) + suffix;
    if (!taken.has(candidate)) return candidate;
  }
}

// A name folded for matching, as zorval-tides folds what it is asked (catalogue/text.cpp):
// letters without accents and in lower case, digits kept, apostrophes dropped, any other
// character a word break, words joined by one blank.
// Base letters of U+00C0 to U+017F, lower case; "\0" for a character that is no letter.
const LATIN1 =
  "aaaaaaaceeeeiiiidnooooo\0ouuuuyts" + // U+00C0 to U+00DF (U+00D7 is the multiplication sign)
  "aaaaaaaceeeeiiiidnooooo\0ouuuuyty"; // U+00E0 to U+00FF
const LATIN_EXTENDED_A =
  "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllllllln" +
  "nnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";

export function foldForMatching(text) {
  let out = "";
  let pendingBreak = false;
  const letter = (c) => {
    if (pendingBreak && out.length > 0) out += " ";
    pendingBreak = false;
    out += c;
  };
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp >= 0x41 && cp <= 0x5a) letter(String.fromCharCode(cp + 32));
    else if ((cp >= 0x61 && cp <= 0x7a) || (cp >= 0x30 && cp <= 0x39)) letter(ch);
    else if (cp === 0x27 || cp === 0x2019 || cp === 0x2018 || cp === 0x60) {
      // "John's" and "Johns" are one word
    } else if (cp >= 0xc0 && cp < 0x100 && LATIN1[cp - 0xc0] !== "\0") {
      letter(LATIN1[cp - 0xc0]);
      if (cp === 0xdf) letter("s");
      if (cp === 0xc6 || cp === 0xe6) letter("e");
    } else if (cp >= 0x100 && cp < 0x180) {
      letter(LATIN_EXTENDED_A[cp - 0x100]);
      if (cp === 0x152 || cp === 0x153) letter("e");
    } else {
      pendingBreak = true;
    }
  }
  return out;
}

// The Dutch IJ is one letter: a name of a Dutch or Belgian station written as "I Jmuiden"
// (its I and J taken for two words) gets "IJmuiden" back.
export function joinDutchIJ(name, country) {
  return country === "NL" || country === "BE" ? name.replace(/(^|[\s(-])I J(?=[a-z])/g, "$1IJ") : name;
}

// English names of foreign ports ([[local, English]]): a name that begins with the local name
// (whole words, folded) gets the English one in its place.
function englishNames(name, table) {
  const folded = foldForMatching(name);
  const out = [];
  for (const [local, english] of table) {
    const key = foldForMatching(local);
    if (folded !== key && !folded.startsWith(`${key} `)) continue;
    const words = name.trim().split(/\s+/);
    out.push([english, ...words.slice(local.trim().split(/\s+/).length)].join(" "));
  }
  return out;
}

// The other names of a listed station, for searching: each of names (its full name, the
// database's aliases, ...) and the English names of each, in code page 437, without ";" (the
// separator of the table's column), once each, none that folds to the listed name.
export function stationAliases(listed, names, englishTable = []) {
  const seen = new Set([foldForMatching(listed)]);
  const out = [];
  for (const name of [...names, ...[listed, ...names].flatMap((n) => englishNames(n, englishTable))]) {
    const text = toCodePage437(name.replace(/;/g, " "));
    const key = foldForMatching(text);
    if (!key || seen.has(key)) continue;
    seen.add(key);
    out.push(text);
  }
  return out;
}

// A station's name. The database has shifted the names of the Channel Coastal Observatory's
// gauges among them (its "Severn Bridge" lies at Scarborough); their ids name the places the
// positions give, so their names are made from the ids.
// The marsh gauges of Louisiana's Coastwide Reference Monitoring System are named after the
// nearest town, many alike; their gauge number goes with the name. `corrections` (source id ->
// {name}) are the names restored by hand.
const CCO_ID = /^ticon\/([a-z_]+)-[a-z0-9]+-gbr-cco$/;
export function stationName(s, corrections) {
  if (corrections.has(s.id)) return corrections.get(s.id).name;
  const cco = CCO_ID.exec(s.id);
  if (cco) return cco[1].split("_").map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join(" ");
  const crms = /^ticon\/crms(\d+)-crms\d+-usa-crms$/.exec(s.id);
  if (crms) return `${s.name} CRMS${crms[1]}`;
  return joinDutchIJ(s.name, s.country_code);
}

// The other names a station listed as `listed` answers to: its full name where the list
// shortens it or tells it apart, the database's aliases (not for the Channel Coastal
// Observatory's gauges, whose names in the database belong to other gauges), and English names
// of foreign ports.
export function aliasesOf(s, listed, { corrections, englishNames }) {
  return stationAliases(listed, [stationName(s, corrections), ...(CCO_ID.test(s.id) ? [] : s.aliases ?? [])], englishNames);
}

// The agency that ran a gauge: NOAA, Kartverket, or TICON's provider code at the end of its id
// ("ticon/darwin-63230-aus-bom" -> BOM).
export function provider(s) {
  const ticon = /^ticon\/.*-([a-z]+)(_[a-z0-9]+)?$/.exec(s.id);
  if (ticon) return ticon[1].toUpperCase();
  return s.id.startsWith("noaa/") ? "NOAA" : s.id.startsWith("kartverket/") ? "Kartverket" : null;
}

// The order of names in a list: their code page 437 bytes with ASCII letters in upper case,
// compared byte by byte (as the program would compare them).
export const sortKey = (name) => codePage437Bytes(name).replace(/[a-z]/g, (c) => c.toUpperCase());

// The display names of one list's records ({id, name, station, score}), unique within the list:
// each name in code page 437, abbreviated to 34 columns, with the state codes written as the
// country writes them. Going through the records best first, a name already in the list takes,
// in turn, the gauge's data provider, its locality, its water body or its state, the first in
// which it differs from the station that has the name; failing those, a number. Returns
// [{rec, name, shortened}], best first.
export function displayNames(records) {
  const out = [];
  const used = new Map();  // name key -> the station that has it
  const attributes = (s) => [provider(s), s.locality, s.context, s.region];
  for (const rec of [...records].sort(byQuality)) {
    const full = toCodePage437(rec.name);
    const base = writeRegionCodes(shortenName(full), rec.station.country_code);
    let name = base;
    const holder = used.get(sortKey(base))?.station;
    const theirs = holder ? attributes(holder) : [];
    const hints = attributes(rec.station)
      .filter((h, i) => h && h !== theirs[i] && !base.toUpperCase().includes(toCodePage437(h).toUpperCase()));
    for (let k = 0; used.has(sortKey(name)); k += 1) {
      const suffix = k < hints.length ? ` (${toCodePage437(hints[k])})` : ` ${k - hints.length + 2}`;
      if (k < hints.length && suffix.length > 16) continue;
      name = shortenName(base, NAME_COLUMNS - suffix.length) + suffix;
    }
    used.set(sortKey(name), rec);
    out.push({ rec, name, shortened: base !== full });
  }
  return out;
}
