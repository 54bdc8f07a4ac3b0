// The codes of US states and territories, Canadian provinces and Mexican states that gauge
// names carry after the place ("Columbia River at Vancouver Wa", "Acapulco Gro"), and the
// route designators written before a number ("Us 301").

export const US_STATES = ["AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA",
  "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH",
  "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "PR", "VI", "GU", "AS"];
export const CANADIAN_PROVINCES = ["BC", "AB", "SK", "MB", "ON", "QC", "PQ", "NB", "NS", "PE", "PEI", "NL", "NF", "NFLD",
  "YT", "NT", "NWT", "NU"];
// Mexican states as they are abbreviated there (Guerrero Gro., Yucatán Yuc., Baja California BC).
export const MEXICAN_STATES = ["BC", "BCS", "Son.", "Sin.", "Nay.", "Jal.", "Col.", "Mich.", "Gro.", "Oax.", "Chis.",
  "Tamps.", "Ver.", "Tab.", "Camp.", "Yuc.", "Q. Roo"];
// Written before a number: a US, state, county or farm-to-market road ("US 301", "SH 87").
export const ROUTE_DESIGNATORS = ["US", "SR", "SH", "CR", "FM"];

// A code's key: lower case without points or blanks.
export const codeKey = (word) => word.toLowerCase().replace(/[. ]/g, "");

// For each country, each code by its key, with the way it is written.
export const REGION_CODES = new Map([
  ["US", new Map(US_STATES.map((c) => [codeKey(c), c]))],
  ["CA", new Map(CANADIAN_PROVINCES.map((c) => [codeKey(c), c]))],
  ["MX", new Map(MEXICAN_STATES.map((c) => [codeKey(c), c]))],
]);

// Every code's key, of any of the three countries.
export const REGION_CODE_KEYS = new Set([...REGION_CODES.values()].flatMap((m) => [...m.keys()]));
