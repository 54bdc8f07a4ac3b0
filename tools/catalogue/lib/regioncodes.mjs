// The codes of US states and territories, Canadian provinces and Mexican states that gauge
// names carry after the place ("Columbia River at Vancouver Wa", "Acapulco Gro"), and the
// route designators written before a number ("Us 301").

export const US_STATES = ["AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA", "HI", "ID", "IL", "IN", "IA",
  "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH",
  "OK", "OR", "PA", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "PR", "VI", "GU", "AS"];
export const CANADIAN_PROVINCES = ["BC", "AB", "SK", "MB", "ON", "QC", "PQ", "NB", "NS", "PE", "PEI", "NL", "NF", "NFLD",
  "YT", "NT", "NWT", "NU"];
// Mexican states as the gauge lists abbreviate them (Guerrero Gro., Baja California BC, ...).
export const MEXICAN_STATES = ["BC", "BCS", "Son", "Sin", "Nay", "Jal", "Col", "Mich", "Gro", "Oax", "Chis", "Tamps",
  "Ver", "Tab", "Camp", "Yuc", "QRoo"];
export const ROUTE_DESIGNATORS = ["US", "SR", "CR", "FM"];

// Each code in lower case, with the way it is written.
export const REGION_CODE_SPELLING = new Map([
  ...[...US_STATES, ...CANADIAN_PROVINCES].map((c) => [c.toLowerCase(), c]),
  ...MEXICAN_STATES.map((c) => [c.toLowerCase(), c]),
]);
