// Records in the comma-separated item form of the data files: items joined by one comma,
// texts in double quotes, whole numbers bare, each record ended by CR LF.

export function integerItem(value) {
  if (!Number.isInteger(value) || value < -32768 || value > 32767) {
    throw new Error(`not a 16-bit integer item: ${value}`);
  }
  return String(value === 0 ? 0 : value);
}

export function textItem(value) {
  if (value.includes('"') || /[\r\n]/.test(value)) throw new Error(`text item cannot hold a quote or line end: ${value}`);
  return `"${value}"`;
}

export function record(items) { return `${items.join(",")}\r\n`; }

// Nearest integer, an exact half to the even neighbour.
export function roundHalfEven(x) {
  const floor = Math.floor(x);
  const diff = x - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}
