// HISTORY.DAT: the last-used station, offered at the next start. The catalogue delivers a
// well-known reference of a full list; a target's own HISTORY.DAT (the user's last choice)
// stays where it names a station of the new lists.

import { integerItem, textItem, record } from "./items.mjs";
import { codePage437Bytes } from "./names.mjs";

export const HISTORY_STATION = "noaa/9414290";  // San Francisco (Golden Gate)

// The delivered record, from the lists (subregion -> entries {rec, name, position}).
export function historyRecord(lists, id = HISTORY_STATION) {
  for (const [n, entries] of lists) {
    const e = entries.find((x) => x.rec.id === id);
    if (e) return record([integerItem(Math.floor(n / 10)), textItem(String(n % 10)), textItem(e.name), integerItem(e.position)]);
  }
  throw new Error("the history station is not in the catalogue");
}

// Why a HISTORY.DAT (bytes) does not name a station of the lists, or null when it does: its
// list is in the catalogue and the entry at its position has its name.
export function historyProblem(bytes, lists) {
  const m = /^(\d+),"(\d)","([^"]*)",(\d+)\r?\n?$/.exec(bytes.toString("latin1"));
  if (!m) return "it does not hold the four items";
  const list = Number(m[1]) * 10 + Number(m[2]);
  const entries = lists.get(list);
  if (!entries) return `the catalogue has no list SUBREG.${list}`;
  const e = entries[Number(m[4]) - 1];
  if (!e || codePage437Bytes(e.name) !== m[3]) return `SUBREG.${list} has no "${m[3]}" at #${Number(m[4])}`;
  return null;
}
