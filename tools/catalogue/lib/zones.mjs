// Standard time of an IANA zone, without daylight saving time.

// The year whose offsets are taken. A fixed year keeps the catalogue reproducible; zones that
// moved since (Samoa, Kiribati, ...) are given as they are now.
const OFFSET_YEAR = 2025;

// UTC offset in minutes (east positive) of a zone at one instant.
function offsetMinutes(zone, date) {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: zone, hourCycle: "h23", year: "numeric", month: "2-digit", day: "2-digit",
    hour: "2-digit", minute: "2-digit", second: "2-digit",
  }).formatToParts(date);
  const get = (type) => Number(parts.find((p) => p.type === type).value);
  const local = Date.UTC(get("year"), get("month") - 1, get("day"), get("hour"), get("minute"), get("second"));
  return Math.round((local - date.getTime()) / 60000);
}

const cache = new Map();

// Standard UTC offset in minutes, east positive: the smaller of the mid-January and mid-July
// offsets, so that summer time on either hemisphere is left out.
export function standardOffsetMinutes(zone) {
  if (!cache.has(zone)) {
    const january = offsetMinutes(zone, new Date(Date.UTC(OFFSET_YEAR, 0, 15, 12)));
    const july = offsetMinutes(zone, new Date(Date.UTC(OFFSET_YEAR, 6, 15, 12)));
    cache.set(zone, Math.min(january, july));
  }
  return cache.get(zone);
}

// The list file's time zone: hours west of Greenwich in hundredths (UTC = local + zone).
export function zoneHundredths(offsetMinutesEast) {
  const hundredths = Math.round((-offsetMinutesEast * 100) / 60);
  return hundredths === 0 ? 0 : hundredths;  // no negative zero
}
