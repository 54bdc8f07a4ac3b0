// Writing a catalogue: the target holds the old catalogue or the new one, whole, whatever stops
// the run; the files the generator did not make stay.

import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

import { MANIFEST, UsageError, examineTarget, recoverLeftovers, writeCatalogue } from "../lib/output.mjs";

const child = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures/write-child.mjs");

const temporary = () => fs.mkdtempSync(path.join(os.tmpdir(), "catalogue-output-"));

// Every file and folder under dir with its content, for comparing a folder before and after.
function snapshot(dir) {
  const out = {};
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    const p = path.relative(dir, path.join(e.parentPath ?? e.path, e.name));
    out[p] = e.isDirectory() ? "<folder>" : fs.readFileSync(path.join(dir, p), "latin1");
  }
  return out;
}

// The working folders of a run beside target (".data.new-<pid>", ".data.old-<pid>").
const leftovers = (target) => fs.readdirSync(path.dirname(target)).filter((n) => n.startsWith(`.${path.basename(target)}.`));

const files = (entries) => new Map(Object.entries(entries).map(([k, v]) => [k, Buffer.from(v)]));

// Runs write-child.mjs; resolves with its status, signal and standard error once it ends, or
// calls onPause when it says it has paused.
function runChild(args, { onPause, prefix = [] } = {}) {
  return new Promise((resolve) => {
    const command = prefix.length ? prefix[0] : process.execPath;
    const proc = spawn(command, [...prefix.slice(1), ...(prefix.length ? [process.execPath] : []), child, ...args],
      { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    proc.stderr.on("data", (chunk) => {
      err += chunk;
      if (onPause && /paused after/.test(err)) { const f = onPause; onPause = null; f(proc); }
    });
    proc.on("close", (status, signal) => resolve({ status, signal, err }));
  });
}

test("a target is a catalogue by its manifest or its README, and refused when it is a file", () => {
  const dir = temporary();
  const at = (name) => path.join(dir, name);
  assert.equal(examineTarget(at("none"), []).kind, "absent");
  fs.mkdirSync(at("empty"));
  assert.equal(examineTarget(at("empty"), []).kind, "empty");
  fs.mkdirSync(at("foreign"));
  fs.writeFileSync(at("foreign/README.md"), "# My project\n");
  assert.equal(examineTarget(at("foreign"), []).kind, "foreign");
  // A catalogue written before the manifest: its README, lists and the constants files its table names.
  fs.mkdirSync(at("older"));
  fs.writeFileSync(at("older/README.md"), "# Station catalogue\n\nThe data files, built by `tools/catalogue/generate` from\n");
  fs.writeFileSync(at("older/STATIONS.CSV"), 'list,name,reference_file\r\nSUBREG.11,"Dakar, port",DAKAR\r\n');
  const older = examineTarget(at("older"), [11, 12]);
  assert.equal(older.kind, "catalogue");
  for (const f of ["REFSTA/DAKAR.xhc", "SUBSTA/SUBREG.11", "SUBSTA/SUBREG.12", "STATIONS.IDX", "HISTORY.DAT"]) {
    assert.ok(older.generated.has(f), f);
  }
  assert.ok(!older.generated.has("REFSTA/MYOWN.xhc"));
  fs.writeFileSync(at("file"), "x");
  assert.throws(() => examineTarget(at("file"), []), UsageError);
});

test("a new catalogue replaces what the generator made and keeps the rest", async () => {
  const target = path.join(temporary(), "data");
  await writeCatalogue(target, files({ "README.md": "old", "SUBSTA/SUBREG.11": "old list", "REFSTA/GONE.xhc": "stale" }),
    new Set());
  assert.match(fs.readFileSync(path.join(target, MANIFEST), "latin1"), /\r\nREFSTA\/GONE\.xhc\r\n/);
  // The user's own files, a folder of them, an empty folder, and a file where a new one goes.
  fs.writeFileSync(path.join(target, "SUBSTA/SUBREG.99"), "my list");
  fs.writeFileSync(path.join(target, "REFSTA/MYOWN.xhc"), "my constants");
  fs.mkdirSync(path.join(target, "mine/deeper"), { recursive: true });
  fs.writeFileSync(path.join(target, "mine/deeper/notes.txt"), "my notes");
  fs.mkdirSync(path.join(target, "empty"));
  fs.writeFileSync(path.join(target, "NOTES.1"), "mine, before the generator wrote one");
  const told = await writeCatalogue(target,
    files({ "README.md": "new", "SUBSTA/SUBREG.11": "new list", "REFSTA/KEPT.xhc": "new", "NOTES.1": "notes" }),
    examineTarget(target, []).generated);
  const after = snapshot(target);
  delete after[MANIFEST];
  assert.deepEqual(after, {
    "README.md": "new", "NOTES.1": "notes", SUBSTA: "<folder>", "SUBSTA/SUBREG.11": "new list", "SUBSTA/SUBREG.99": "my list",
    REFSTA: "<folder>", "REFSTA/KEPT.xhc": "new", "REFSTA/MYOWN.xhc": "my constants", mine: "<folder>",
    "mine/deeper": "<folder>", "mine/deeper/notes.txt": "my notes", empty: "<folder>",
  });
  assert.deepEqual(told, ["replaced NOTES.1, which the generator had not made",
    "kept 4 entries the generator did not make: REFSTA/MYOWN.xhc, SUBSTA/SUBREG.99, empty/, mine/deeper/notes.txt"]);
  assert.deepEqual(leftovers(target), []);
});

test("a run stopped by a signal while writing leaves the old catalogue and removes the new folder", async () => {
  const base = path.join(temporary(), "data");
  await runChild([base, "5", "10"]);
  const old = snapshot(base);
  // Paused before the first file, in the middle, and with every file (and the manifest) written.
  const cases = [["SIGTERM", 0, 143], ["SIGINT", 20, 130], ["SIGHUP", 41, 129], ["SIGTERM", 42, 143]];
  await Promise.all(cases.map(async ([signal, pause, status]) => {
    const target = path.join(temporary(), "data");
    fs.cpSync(base, target, { recursive: true });
    let during = null;
    const result = await runChild([target, "40", "100", String(pause)], {
      onPause: (proc) => { during = snapshot(target); proc.kill(signal); },
    });
    const what = `${signal} after ${pause} files`;
    assert.deepEqual(during, old, `${what}: the target while the new one is written`);
    assert.equal(result.status, status, `${what}: ${result.err}`);
    assert.deepEqual(snapshot(target), old, what);
    assert.deepEqual(leftovers(target), [], what);
  }));
});

test("a run killed outright leaves its folders to the next run, which cleans up or puts the old one back", async () => {
  const target = path.join(temporary(), "data");
  await runChild([target, "3", "10"]);
  const old = snapshot(target);
  const result = await runChild([target, "30", "10", "10"], { onPause: (proc) => proc.kill("SIGKILL") });
  assert.equal(result.signal, "SIGKILL");
  assert.deepEqual(snapshot(target), old);
  assert.equal(leftovers(target).length, 1);
  assert.match(recoverLeftovers(target)[0], /^removed \.data\.new-\d+, left by a run that was stopped$/);
  assert.deepEqual(leftovers(target), []);
  // Killed between the two renames: the target is missing and the old one waits beside it.
  const pid = 2 ** 22 + 1;  // above Linux's largest process id: no such process
  fs.renameSync(target, path.join(path.dirname(target), `.data.old-${pid}`));
  assert.deepEqual(recoverLeftovers(target), [`put back ${target} from .data.old-${pid}, left by a run that was stopped while swapping`]);
  assert.deepEqual(snapshot(target), old);
});

test("a write that fails (the file size limit) leaves the old catalogue and removes the new folder", async () => {
  const target = path.join(temporary(), "data");
  await runChild([target, "3", "10"]);
  const old = snapshot(target);
  // From the eleventh constants file on, the files are larger than the limit.
  const result = await runChild([target, "20", "4000"], { prefix: ["prlimit", "--fsize=4010"] });
  assert.equal(result.status, 1, result.err);
  assert.match(result.err, /failed: EFBIG/);
  assert.deepEqual(snapshot(target), old);
  assert.deepEqual(leftovers(target), []);
});
