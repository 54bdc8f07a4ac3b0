// Writing a catalogue: the target holds the old catalogue or the new one, whole, whatever stops
// the run; the files the generator did not make stay.

import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn, execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

import { MANIFEST, UsageError, examineTarget, ignoredAtStart, recoverLeftovers, writeCatalogue } from "../lib/output.mjs";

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
function runChild(args, { onPause, prefix = [], env = {} } = {}) {
  return new Promise((resolve) => {
    const command = prefix.length ? prefix[0] : process.execPath;
    const proc = spawn(command, [...prefix.slice(1), ...(prefix.length ? [process.execPath] : []), child, ...args],
      { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, ...env } });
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

// Mounts a small tmpfs on folder for a test, or says why it cannot (not root, or a system that
// does not let it mount): the test is then reported as skipped with the reason.
function mountTmpfs(t, folder) {
  if (process.getuid() !== 0) { t.skip("mounting a tmpfs needs root"); return false; }
  try {
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "tmpfs", folder], { stdio: ["ignore", "ignore", "pipe"] });
    return true;
  } catch (e) {
    t.skip(`cannot mount a tmpfs here: ${String(e.stderr ?? e.message).trim()}`);
    return false;
  }
}

test("the new catalogue has the old one's mode, group and setgid bit, and so have the folders it keeps", async (t) => {
  const target = path.join(temporary(), "data");
  await writeCatalogue(target, files({ "README.md": "old", "REFSTA/A.xhc": "a" }), new Set());
  // A group other than the run's own: any as root, otherwise one the user is in.
  const other = process.getuid() === 0 ? 4242 : process.getgroups().find((g) => g !== process.getegid());
  if (other === undefined) { t.skip("the user is in no group but their own"); return; }
  fs.mkdirSync(path.join(target, "mine/private"), { recursive: true });
  fs.writeFileSync(path.join(target, "mine/private/key.txt"), "mine");
  fs.mkdirSync(path.join(target, "frozen"));
  fs.writeFileSync(path.join(target, "frozen/old.txt"), "kept");
  for (const [rel, mode] of [["", 0o2770], ["mine", 0o700], ["mine/private", 0o2750], ["REFSTA", 0o750], ["frozen", 0o500]]) {
    fs.chownSync(path.join(target, rel), -1, other);
    fs.chmodSync(path.join(target, rel), mode);
  }
  await writeCatalogue(target, files({ "README.md": "new", "REFSTA/A.xhc": "a", "REFSTA/B.xhc": "b" }),
    examineTarget(target, []).generated);
  const attributes = (rel) => {
    const st = fs.statSync(path.join(target, rel));
    return [(st.mode & 0o7777).toString(8), st.gid];
  };
  assert.deepEqual(Object.fromEntries(["", "mine", "mine/private", "REFSTA", "frozen"].map((r) => [r, attributes(r)])), {
    "": ["2770", other], mine: ["700", other], "mine/private": ["2750", other], REFSTA: ["750", other], frozen: ["500", other],
  });
  // Files and folders made in a setgid folder take its group, as they would in the old one.
  assert.equal(fs.statSync(path.join(target, "REFSTA/B.xhc")).gid, other);
  assert.equal(fs.readFileSync(path.join(target, "frozen/old.txt"), "latin1"), "kept");
  assert.deepEqual(leftovers(target), []);
});

test("a target that is or holds a mount point is refused before anything is written", (t) => {
  const target = path.join(temporary(), "data");
  fs.mkdirSync(path.join(target, "REFSTA/mounted"), { recursive: true });
  fs.writeFileSync(path.join(target, "README.md"), "x");
  if (!mountTmpfs(t, path.join(target, "REFSTA/mounted"))) return;
  try {
    assert.throws(() => examineTarget(target, []), (e) => e instanceof UsageError &&
      e.message === `${target} holds a mount point (${target}/REFSTA/mounted): the old catalogue is removed after the ` +
        "swap, which a mount point cannot be; unmount it or move it out first");
    assert.throws(() => examineTarget(path.join(target, "REFSTA/mounted"), []), /mounted is a mount point: the catalogue/);
  } finally {
    execFileSync("umount", [path.join(target, "REFSTA/mounted")]);
  }
  assert.equal(examineTarget(target, []).kind, "foreign");
});

test("a mount made in the old folder during the run is neither emptied nor reported as unchanged", async (t) => {
  const target = path.join(temporary(), "data");
  await runChild([target, "3", "10"]);
  const mount = path.join(target, "REFSTA/late");
  fs.mkdirSync(mount);
  if (!mountTmpfs(t, mount)) return;
  let backup = null;
  try {
    fs.writeFileSync(path.join(mount, "theirs.txt"), "not the generator's");
    // As if mounted after the target was examined.
    const result = await runChild([target, "4", "10"], { env: { WRITE_CHILD_UNEXAMINED: "1" } });
    assert.equal(result.status, 1, result.err);
    const m = /^failed: it holds a mount point \((.*)\/REFSTA\/late\); the new catalogue is in (.*), but the old one could not be removed from (.*); remove it by hand$/m
      .exec(result.err);
    assert.ok(m, result.err);
    assert.equal(m[2], target);
    backup = m[3];
    assert.equal(m[1], backup);
    assert.equal(fs.readFileSync(path.join(backup, "REFSTA/late/theirs.txt"), "latin1"), "not the generator's");
    assert.ok(fs.existsSync(path.join(target, "REFSTA/F3.xhc")), "the new catalogue is in place");
  } finally {
    execFileSync("umount", [backup === null ? mount : path.join(backup, "REFSTA/late")]);
  }
});

test("a signal ignored when the run began (nohup) is told from one that was not", () => {
  const saved = process.env.ZORVAL_GENERATE_IGNORED_SIGNALS;
  try {
    const cases = [["0000000000000001", { SIGHUP: true, SIGINT: false, SIGTERM: false }],
      ["0000000000004002", { SIGHUP: false, SIGINT: true, SIGTERM: true }], ["", { SIGHUP: false }], ["zz", { SIGHUP: false }]];
    for (const [mask, expected] of cases) {
      process.env.ZORVAL_GENERATE_IGNORED_SIGNALS = mask;
      for (const [signal, ignored] of Object.entries(expected)) assert.equal(ignoredAtStart(signal), ignored, `${mask} ${signal}`);
    }
  } finally {
    if (saved === undefined) delete process.env.ZORVAL_GENERATE_IGNORED_SIGNALS; else process.env.ZORVAL_GENERATE_IGNORED_SIGNALS = saved;
  }
});
