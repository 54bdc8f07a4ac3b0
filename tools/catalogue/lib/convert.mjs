// Unit and sign conversions from the source's values to the items of the data files.

import { roundHalfEven } from "./items.mjs";

export const METRES_PER_FOOT = 0.3048;

// Degrees and minutes of an angle: the degrees carry the sign, or the minutes when the
// degrees are 0.
export function degreesMinutes(angle) {
  const total = roundHalfEven(Math.abs(angle) * 60);
  const sign = angle < 0 ? -1 : 1;
  const d = Math.floor(total / 60);
  const m = total % 60;
  return d !== 0 ? [sign * d, m] : [0, m === 0 ? 0 : sign * m];
}

// Hours and minutes of a time difference in minutes, with the same sign rule; 1111 minutes
// when the difference is not known.
export function hoursMinutes(minutes) {
  if (!Number.isFinite(minutes)) return [0, 1111];
  const t = Math.round(minutes);
  const h = Math.trunc(t / 60);
  const m = t - 60 * h;
  return h !== 0 ? [h, Math.abs(m)] : [0, m === 0 ? 0 : m];
}

export const tenthsOfFoot = (metres) => (Number.isFinite(metres) ? roundHalfEven(metres / (METRES_PER_FOOT / 10)) : 1111);
export const hundredths = (ratio) => (Number.isFinite(ratio) ? roundHalfEven(ratio * 100) : 100);

// A Greenwich phase lag referred to a time meridian, in tenths of a degree 0 to 3599:
// epoch = G - speed x (hours west of Greenwich), so that time counted from 0 h of that
// meridian's standard time gives the same tide.
export function epochAtMeridian(greenwichDegrees, speedDegreesPerHour, hoursWest) {
  let epoch = (greenwichDegrees - speedDegreesPerHour * hoursWest) % 360;
  if (epoch < 0) epoch += 360;
  return roundHalfEven(epoch * 10) % 3600;
}

// The datum heights are given above: the station's chart datum, unless that is mean lower
// low water lying well below the lowest astronomical tide, which mean lower low water cannot
// (Apia's MLLW lies 0.93 m below its LAT); the heights are then above LAT. A station published
// with its station datum alone gets mean lower low water computed from its constants.
const IMPLAUSIBLE_BELOW_LAT_M = 0.3;
export function heightDatum(s) {
  const d = s.datums ?? {};
  // A station datum without any published datum: heights above a computed MLLW.
  if (s.chart_datum === "STND" && !Number.isFinite(d.MSL)) return "MLLW";
  if (s.chart_datum === "MLLW" && Number.isFinite(d.MLLW) && Number.isFinite(d.LAT) &&
      d.MLLW < d.LAT - IMPLAUSIBLE_BELOW_LAT_M) {
    return "LAT";
  }
  return s.chart_datum;
}

// Decimal degrees for the station table: at most 6 decimals (about 0.1 m), without trailing
// zeros, so that the source's single-precision noise (24.555700302124023) is not passed on.
export function decimalDegrees(v) {
  const text = v.toFixed(6).replace(/\.?0+$/, "");
  return text === "-0" ? "0" : text;
}
