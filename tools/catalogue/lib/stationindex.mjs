// STATIONS.IDX: the station names folded for matching, sorted, each with the byte offset of its
// row in STATIONS.CSV, so that zorval-tides finds a name by a binary search and matches words
// against the short folded names instead of going through every row of the table.
//
//   zorval station index 1,<bytes of STATIONS.CSV>,<rows>,<CRC-32C of STATIONS.CSV>,<CRC-32C of the lines below>
//   <folded name>,<offset of the row>          (one line a row, sorted by folded name, then offset)
//
// Lines end in CR LF; the checksums are 8 lower-case hex digits. The folding is the program's
// (tools/tides/text.cpp): letters without accents and in lower case, digits kept, apostrophes
// dropped, any other character a word break, words joined by one blank.

export const INDEX_MAGIC = "zorval station index 1";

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

// CRC-32C (Castagnoli, reflected polynomial 0x82F63B78) of a latin1 string of bytes.
const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? (c >>> 1) ^ 0x82f63b78 : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32c(bytes) {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i += 1) crc = CRC_TABLE[(crc ^ bytes.charCodeAt(i)) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const hex8 = (n) => n.toString(16).padStart(8, "0");

// The index of a table: tableBytes is STATIONS.CSV as a latin1 string, rows its data rows as
// { name, offset } (the name as Unicode text, the offset in bytes).
export function stationIndex(tableBytes, rows) {
  const entries = rows.map((r) => ({ key: foldForMatching(r.name), offset: r.offset }));
  entries.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : a.offset - b.offset));
  const body = entries.map((e) => `${e.key},${e.offset}\r\n`).join("");
  return `${INDEX_MAGIC},${tableBytes.length},${rows.length},${hex8(crc32c(tableBytes))},${hex8(crc32c(body))}\r\n${body}`;
}
