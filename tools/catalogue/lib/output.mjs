// Writing a catalogue so that its folder always holds either the old catalogue or the new one,
// whole. The new one is built in a folder beside the target (".<name>.new-<pid>"), the files of
// the old one that the generator did not make are carried over into it (hard links, so the old
// folder stays as it was), and the two are swapped with renames at the end. A failure or a
// signal (INT, TERM, HUP) before the swap removes the new folder and leaves the old one.
//
// MANIFEST.TXT names every file a run wrote; it marks a folder as a catalogue of this generator
// and tells the next run which files it may replace. Catalogues written before it are known by
// their README.

import fs from "node:fs";
import path from "node:path";

export const MANIFEST = "MANIFEST.TXT";
const MANIFEST_HEADER = "zorval catalogue: the files written by tools/catalogue/generate";
const README_FIRST_LINE = "# Station catalogue";
const README_MARK = "built by `tools/catalogue/generate`";

// The files a catalogue of this generator held before MANIFEST.TXT: the fixed names, the lists
// of the given subregions and the constants files its STATIONS.CSV names.
const FIXED_NAMES = ["HISTORY.DAT", "NOTES.1", "NOTES.2", "NOTES.3", "NOTES.4", "NOTES.5", "README.md", "STATIONS.CSV",
  "STATIONS.IDX"];

// A problem with the command line or the target, reported with status 2.
export class UsageError extends Error {}

// CSV rows (quoted fields, doubled quotes, CR LF or LF) as arrays of fields.
export function readCsv(text) {
  const rows = [];
  let row = [], field = "", quoted = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i += 1; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { row.push(field); field = ""; }
    else if (c === "\n") { row.push(field.replace(/\r$/, "")); rows.push(row); row = []; field = ""; }
    else field += c;
  }
  if (field !== "" || row.length) { row.push(field); rows.push(row); }
  return rows;
}

const readText = (file) => { try { return fs.readFileSync(file, "latin1"); } catch { return null; } };

// What the target is: "absent", "empty", "catalogue" (with the set of files the generator made
// there) or "foreign" (it holds files the generator did not make). Throws a UsageError for a
// target that is not a folder.
export function examineTarget(target, subregions) {
  let stat;
  try {
    stat = fs.lstatSync(target);
  } catch (e) {
    if (e.code === "ENOENT") return { kind: "absent", generated: new Set() };
    throw e;
  }
  if (!stat.isDirectory()) throw new UsageError(`${target} is not a folder`);
  const mounts = mountPointsIn(target, stat.dev);
  if (mounts.includes(target)) {
    throw new UsageError(`${target} is a mount point: the catalogue is replaced by renaming its folder, which a mount ` +
      "point cannot be; give a folder inside it");
  }
  if (mounts.length) {
    throw new UsageError(`${target} holds a mount point (${mounts[0]}): the old catalogue is removed after the swap, ` +
      "which a mount point cannot be; unmount it or move it out first");
  }
  if (fs.readdirSync(target).length === 0) return { kind: "empty", generated: new Set() };
  const manifest = readText(path.join(target, MANIFEST));
  if (manifest !== null && manifest.split(/\r?\n/)[0] === MANIFEST_HEADER) {
    const generated = new Set(manifest.split(/\r?\n/).slice(1).filter((l) => l !== ""));
    generated.add(MANIFEST);
    return { kind: "catalogue", generated };
  }
  const readme = readText(path.join(target, "README.md"));
  if (readme !== null && readme.split("\n")[0] === README_FIRST_LINE && readme.includes(README_MARK)) {
    const generated = new Set(FIXED_NAMES);
    for (const n of subregions) generated.add(`SUBSTA/SUBREG.${n}`);
    const table = readText(path.join(target, "STATIONS.CSV"));
    if (table !== null) {
      const [header, ...rows] = readCsv(table);
      const col = header?.indexOf("reference_file") ?? -1;
      if (col >= 0) for (const r of rows) if (r[col]) generated.add(`REFSTA/${r[col]}.xhc`);
    }
    return { kind: "catalogue", generated };
  }
  return { kind: "foreign", generated: new Set() };
}

// The mount points at or under a folder: those of /proc/self/mountinfo (bind mounts too) and
// the folders on another device than the folder itself.
export function mountPointsIn(folder, device) {
  const found = new Set();
  const inside = (p) => p === folder || p.startsWith(folder.endsWith("/") ? folder : `${folder}/`);
  let table = "";
  try { table = fs.readFileSync("/proc/self/mountinfo", "utf8"); } catch { /* not Linux, or no /proc */ }
  for (const line of table.split("\n")) {
    const field = line.split(" ")[4];
    if (field === undefined) continue;
    const point = field.replace(/\\([0-7]{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));
    if (inside(point)) found.add(point);
  }
  const visit = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      if (!entry.isDirectory()) continue;
      const p = path.join(dir, entry.name);
      if (fs.lstatSync(p).dev !== device) found.add(p); else visit(p);
    }
  };
  visit(folder);
  return [...found].sort();
}

// Removes a folder and all it holds; folders of it without write or search permission for the
// owner are opened first (it is being removed).
export function removeFolder(folder) {
  try {
    fs.rmSync(folder, { recursive: true, force: true });
  } catch (e) {
    if (e.code !== "EACCES" && e.code !== "EPERM") throw e;
    const open = (dir) => {
      try { fs.chmodSync(dir, fs.statSync(dir).mode | 0o700); } catch { return; }
      for (const entry of fs.readdirSync(dir, { withFileTypes: true })) if (entry.isDirectory()) open(path.join(dir, entry.name));
    };
    open(folder);
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The names of a run's working folders beside the target.
const stageName = (target, what, pid) => path.join(path.dirname(target), `.${path.basename(target)}.${what}-${pid}`);
const alive = (pid) => {
  try { process.kill(pid, 0); return true; } catch (e) { return e.code === "EPERM"; }
};

// Working folders left by a run that was killed outright: a new folder is removed; an old one
// goes back in place when the target is missing (the run died between the two renames),
// otherwise it is removed. Returns a line for each thing done.
export function recoverLeftovers(target) {
  const said = [];
  const prefix = `.${path.basename(target)}.`;
  let names;
  try { names = fs.readdirSync(path.dirname(target)); } catch { return said; }
  for (const name of names) {
    const m = /^(new|old)-(\d+)$/.exec(name.startsWith(prefix) ? name.slice(prefix.length) : "");
    if (!m || Number(m[2]) === process.pid || alive(Number(m[2]))) continue;
    const folder = path.join(path.dirname(target), name);
    try {
      if (m[1] === "old" && !fs.existsSync(target)) {
        fs.renameSync(folder, target);
        said.push(`put back ${target} from ${name}, left by a run that was stopped while swapping`);
      } else {
        removeFolder(folder);
        said.push(`removed ${name}, left by a run that was stopped`);
      }
    } catch (e) {
      throw new UsageError(`cannot ${m[1] === "old" && !fs.existsSync(target) ? "put back" : "remove"} ${folder}, left by ` +
        `a run that was stopped: ${e.message}`);
    }
  }
  return said;
}

// Every path under a folder, relative to it, folders before what they hold.
function walk(root, rel = "", out = []) {
  for (const entry of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const p = rel ? `${rel}/${entry.name}` : entry.name;
    out.push({ path: p, entry });
    if (entry.isDirectory()) walk(root, p, out);
  }
  return out;
}

// Puts the old folder's entry at rel into the new folder: a hard link of a file (a copy where
// links cannot be made), a new folder, the same symbolic link.
function carryOver(from, to, entry) {
  if (entry.isDirectory()) { fs.mkdirSync(to, { recursive: true }); keepAttributes(from, to); return; }
  fs.mkdirSync(path.dirname(to), { recursive: true });
  if (entry.isSymbolicLink()) { fs.symlinkSync(fs.readlinkSync(from), to); return; }
  if (!entry.isFile()) throw new Error(`cannot keep ${from}: not a file, folder or link`);
  try {
    fs.linkSync(from, to);
  } catch {
    fs.copyFileSync(from, to, fs.constants.COPYFILE_EXCL);
  }
}

const SIGNALS = { SIGINT: 2, SIGTERM: 15, SIGHUP: 1 };

// Whether a signal was ignored when the run began (nohup ignores SIGHUP). Node sets every
// signal back to its default as it starts, so the generate script passes the set it was given
// (SigIgn of /proc/PID/status, hexadecimal) in ZORVAL_GENERATE_IGNORED_SIGNALS.
export function ignoredAtStart(signal) {
  const mask = process.env.ZORVAL_GENERATE_IGNORED_SIGNALS;
  if (!mask || !/^[0-9a-fA-F]{1,16}$/.test(mask) || !(signal in SIGNALS)) return false;
  return ((BigInt(`0x${mask}`) >> BigInt(SIGNALS[signal] - 1)) & 1n) === 1n;
}

// Keeps the signals that were ignored when the run began ignored for the whole run.
export function keepIgnoredSignals() {
  for (const signal of Object.keys(SIGNALS)) if (ignoredAtStart(signal)) process.on(signal, () => {});
}

// Gives the folder to the group and the mode (with the setgid, setuid and sticky bits) of the
// folder from; throws where the system does not let it (a group the user is not in).
function keepAttributes(from, to, { writable = false } = {}) {
  const old = fs.statSync(from);
  const mode = old.mode & 0o7777;
  if (fs.statSync(to).gid !== old.gid) fs.chownSync(to, -1, old.gid);
  fs.chmodSync(to, writable ? mode | 0o700 : mode);
  const now = fs.statSync(to);
  if (now.gid !== old.gid || (now.mode & 0o7000) !== (mode & 0o7000)) {
    throw new Error(`cannot give ${to} the group ${old.gid} and mode ${mode.toString(8)} of ${from} (it has ` +
      `${now.gid} and ${(now.mode & 0o7777).toString(8)})`);
  }
}

// An error of a run and what it left: outcome says where the catalogue is (the run's caller
// says "unchanged" for an error without one).
function withOutcome(error, outcome) {
  error.outcome = outcome;
  return error;
}

// Writes files (a Map of relative path -> Buffer) as the catalogue in target. generated is the
// set of the old catalogue's files that the generator made (examineTarget's); every other
// entry of the old folder is kept unless a new file takes its place. The new folder and those
// it keeps have the group and mode of the old ones. Returns the lines to tell: what was kept
// and replaced. A failure throws; its outcome, where set, says what the run left where the
// target is not simply unchanged. pauseAfter (a number of files) stops before writing the next
// file and waits for a signal, for tests of an interrupted run.
export async function writeCatalogue(target, files, generated, { pauseAfter = null, say = () => {} } = {}) {
  const stage = stageName(target, "new", process.pid);
  const backup = stageName(target, "old", process.pid);
  let phase = "writing";
  const onSignal = (signal) => {
    // Runs between two files, or after the swap: never inside it, which is synchronous.
    const [folder, done] = phase === "writing" ? [stage, `${target} is unchanged`] : [backup, `after ${target} was replaced`];
    let left = "";
    try { removeFolder(folder); } catch (e) { left = `; ${folder} could not be removed (${e.message})`; }
    say(`stopped by ${signal}${phase === "writing" ? ":" : ""} ${done}${left}`);
    process.exit(128 + SIGNALS[signal]);
  };
  // A signal ignored when the run began (nohup) stays ignored.
  const handled = Object.keys(SIGNALS).filter((signal) => !ignoredAtStart(signal));
  for (const signal of handled) process.on(signal, onSignal);
  const told = [];
  const exists = fs.existsSync(target);
  try {
    fs.mkdirSync(path.dirname(target), { recursive: true });
    removeFolder(stage);
    fs.mkdirSync(stage);
    // The group and setgid bit before any file is written, so that files and folders made in it
    // take the group as they would in the old folder; the mode at the end (it may forbid writing).
    if (exists) keepAttributes(target, stage, { writable: true });
    const names = [...files.keys()].sort();
    const manifest = [MANIFEST_HEADER, ...names].map((l) => `${l}\r\n`).join("");
    const all = [...names.map((n) => [n, files.get(n)]), [MANIFEST, Buffer.from(manifest, "latin1")]];
    let written = 0;
    const pausePoint = async () => {
      if (pauseAfter !== written) return;
      say(`paused after ${written} files in ${stage}`);
      await new Promise((resolve) => { setTimeout(resolve, 3600e3); });
    };
    for (const [name, bytes] of all) {
      await pausePoint();
      const file = path.join(stage, name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, bytes, { flag: "wx" });
      written += 1;
      // Lets a signal be handled between two files.
      await new Promise((resolve) => { setImmediate(resolve); });
    }
    await pausePoint();
    for (const rel of carryOverAll(target, stage, generated, new Set(all.map(([n]) => n)), told)) {
      if (rel) await new Promise((resolve) => { setImmediate(resolve); });
    }
    if (exists) {
      // The generator's own folders as the old catalogue had them (the deepest first), then the folder.
      const folders = walk(stage).filter(({ entry }) => entry.isDirectory()).map((f) => f.path).reverse();
      for (const rel of folders) {
        const old = path.join(target, rel);
        if (fs.lstatSync(old, { throwIfNoEntry: false })?.isDirectory()) keepAttributes(old, path.join(stage, rel));
      }
      keepAttributes(target, stage);
    }
    // The swap: two renames, with the old folder put back when the second fails.
    if (exists) {
      fs.renameSync(target, backup);
      try {
        fs.renameSync(stage, target);
      } catch (e) {
        try {
          fs.renameSync(backup, target);
        } catch (back) {
          phase = "stuck";
          throw withOutcome(e, `${target} is missing: the old catalogue is in ${backup} and the new one in ${stage} ` +
            `(putting the old one back failed: ${back.message}); rename one of them to ${target}`);
        }
        throw e;
      }
      phase = "swapped";
      try {
        // A mount made inside the old folder during the run is not emptied.
        const mounts = mountPointsIn(backup, fs.lstatSync(backup).dev);
        if (mounts.length) throw new Error(`it holds a mount point (${mounts[0]})`);
        removeFolder(backup);
      } catch (e) {
        throw withOutcome(e, `the new catalogue is in ${target}, but the old one could not be removed from ${backup}; ` +
          "remove it by hand");
      }
    } else {
      fs.renameSync(stage, target);
      phase = "swapped";
    }
    return told;
  } catch (e) {
    if (phase === "writing") {
      try {
        removeFolder(stage);
      } catch (left) {
        withOutcome(e, `${target} is unchanged, but the unfinished catalogue ${stage} could not be removed ` +
          `(${left.message}); remove it by hand`);
      }
    }
    throw e;
  } finally {
    for (const signal of handled) process.off(signal, onSignal);
  }
}

// Carries the old folder's entries that the generator did not make into the new one, except
// where a new file takes their place (told). Yields after each entry.
function* carryOverAll(target, stage, generated, newPaths, told) {
  if (!fs.existsSync(target)) return;
  const newFolders = new Set();
  for (const n of newPaths) for (let d = path.posix.dirname(n); d !== "."; d = path.posix.dirname(d)) newFolders.add(d);
  const kept = [];
  let skipUnder = null;
  for (const { path: rel, entry } of walk(target)) {
    if (skipUnder !== null && rel.startsWith(skipUnder)) continue;
    skipUnder = null;
    if (entry.isDirectory()) {
      if (newPaths.has(rel)) {
        told.push(`replaced the folder ${rel}, which the generator had not made`);
        skipUnder = `${rel}/`;
      } else if (!newFolders.has(rel) && fs.readdirSync(path.join(target, rel)).length === 0) {
        fs.mkdirSync(path.join(stage, rel), { recursive: true });
        kept.push(`${rel}/`);
      }
      continue;
    }
    if (generated.has(rel)) continue;
    if (newPaths.has(rel) || newFolders.has(rel)) {
      told.push(`replaced ${rel}, which the generator had not made`);
      continue;
    }
    carryOver(path.join(target, rel), path.join(stage, rel), entry);
    kept.push(rel);
    yield rel;
  }
  if (kept.length) {
    const shown = kept.slice(0, 5).join(", ") + (kept.length > 5 ? ", ..." : "");
    told.push(`kept ${kept.length} ${kept.length === 1 ? "entry" : "entries"} the generator did not make: ${shown}`);
  }
}
