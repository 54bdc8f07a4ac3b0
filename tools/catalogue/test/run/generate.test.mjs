// The generator run for real (needs `npm ci` in tools/catalogue; scripts/test runs it after the
// reproducibility check): what it refuses, what it keeps of a target, and a target left whole
// when the run is stopped or the disk fills.

import { describe, it, before } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { spawn, execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";

const generator = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const generate = path.join(generator, "generate");
const temporary = () => fs.mkdtempSync(path.join(os.tmpdir(), "catalogue-generate-"));

function snapshot(dir) {
  const out = {};
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) {
    const p = path.relative(dir, path.join(e.parentPath ?? e.path, e.name));
    out[p] = e.isDirectory() ? "<folder>" : fs.readFileSync(path.join(dir, p), "latin1");
  }
  return out;
}
const leftovers = (target) => fs.readdirSync(path.dirname(target)).filter((n) => n.startsWith(`.${path.basename(target)}.`));

// Runs the generator; onPause(proc) is called when it says it has paused.
function run(args, { cwd, env = {}, onPause, prefix = [], program = generate } = {}) {
  return new Promise((resolve) => {
    const [command, ...rest] = [...prefix, program, ...args];
    const proc = spawn(command, rest, { cwd, env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    proc.stderr.on("data", (chunk) => {
      err += chunk;
      if (onPause && /paused after/.test(err)) { const f = onPause; onPause = null; f(proc); }
    });
    proc.on("close", (status, signal) => resolve({ status, signal, err }));
  });
}

// A copy of the generator in root/tools/catalogue (its catalogue: root/data), with the database
// package copied and its file changed by damage (a function of the bytes), the other packages linked.
function copyOfGenerator(damage = (bytes) => bytes) {
  const root = temporary();
  const copy = path.join(root, "tools/catalogue");
  fs.mkdirSync(path.join(copy, "node_modules/@neaps"), { recursive: true });
  for (const e of fs.readdirSync(generator, { withFileTypes: true })) {
    if (e.name === "node_modules" || e.name === "test") continue;
    fs.cpSync(path.join(generator, e.name), path.join(copy, e.name), { recursive: true });
  }
  for (const name of fs.readdirSync(path.join(generator, "node_modules"))) {
    if (name !== "@neaps") fs.symlinkSync(path.join(generator, "node_modules", name), path.join(copy, "node_modules", name));
  }
  fs.symlinkSync(path.join(generator, "node_modules/@neaps/tide-predictor"), path.join(copy, "node_modules/@neaps/tide-predictor"));
  const database = path.join(copy, "node_modules/@neaps/tide-database");
  fs.cpSync(path.join(generator, "node_modules/@neaps/tide-database"), database, { recursive: true });
  const file = path.join(database, "dist/generated/neaps.tcdb");
  fs.writeFileSync(file, damage(fs.readFileSync(file)));
  return { root, generate: path.join(copy, "generate") };
}

describe("the generator", { concurrency: true }, () => {
  let old;  // a catalogue of the generator's, to start from
  before(async () => {
    old = path.join(temporary(), "data");
    const made = await run(["--out", old]);
    assert.equal(made.status, 0, made.err);
  });
  const copyOfOld = () => {
    const target = path.join(temporary(), "data");
    fs.cpSync(old, target, { recursive: true });
    return target;
  };

  it("refuses an empty or missing --out and a folder it did not make, unless forced", async () => {
    const cwd = temporary();
    fs.writeFileSync(path.join(cwd, "README.md"), "# My project\n");
    for (const args of [["--out", ""], ["--out"], ["--include-noncommercial", ""], ["--out", "."]]) {
      const r = await run(args, { cwd });
      assert.equal(r.status, 2, `${args}: ${r.err}`);
      assert.match(r.err, /^generate: (--out|--include-noncommercial) needs a folder|is not a catalogue made by this generator/);
      assert.deepEqual(snapshot(cwd), { "README.md": "# My project\n" }, `${args}`);
    }
    const forced = await run(["--force", "--out", "."], { cwd });
    assert.equal(forced.status, 0, forced.err);
    assert.match(forced.err, /replaced README\.md, which the generator had not made/);
    assert.ok(fs.existsSync(path.join(cwd, "STATIONS.CSV")));
  });

  it("keeps the user's files and a HISTORY.DAT that names a listed station, and resets one that does not", async () => {
    const target = copyOfOld();
    const boston = fs.readFileSync(path.join(old, "STATIONS.CSV"), "latin1").split("\r\n")
      .find((l) => l.includes(",noaa/8443970,")).split(",");  // list, position, number, name, ...
    const history = `2,"${boston[0].slice(-1)}","${boston[3]}",${boston[1]}\r\n`;
    fs.writeFileSync(path.join(target, "HISTORY.DAT"), history);
    fs.writeFileSync(path.join(target, "SUBSTA/SUBREG.99"), "my list");
    fs.writeFileSync(path.join(target, "REFSTA/MYOWN.xhc"), "my constants");
    fs.mkdirSync(path.join(target, "mine"));
    fs.writeFileSync(path.join(target, "mine/a.txt"), "mine");
    const r = await run(["--out", target]);
    assert.equal(r.status, 0, r.err);
    assert.match(r.err, /kept 3 entries the generator did not make: REFSTA\/MYOWN\.xhc, SUBSTA\/SUBREG\.99, mine\/a\.txt/);
    const after = snapshot(target);
    assert.equal(after["HISTORY.DAT"], history);
    assert.equal(after["SUBSTA/SUBREG.99"], "my list");
    assert.equal(after["REFSTA/MYOWN.xhc"], "my constants");
    assert.equal(after["mine/a.txt"], "mine");
    const generated = snapshot(old);
    for (const f of Object.keys(generated)) if (f !== "HISTORY.DAT") assert.equal(after[f], generated[f], f);

    // Boston is not the 5th station of SUBREG.23: the delivered station is offered instead.
    fs.writeFileSync(path.join(target, "HISTORY.DAT"), '2,"3","Boston",5\r\n');
    const reset = await run(["--out", target]);
    assert.equal(reset.status, 0, reset.err);
    assert.match(reset.err, /^generate: HISTORY\.DAT reset to the delivered station: SUBREG\.23 has no "Boston" at #5$/m);
    assert.equal(fs.readFileSync(path.join(target, "HISTORY.DAT"), "latin1"), generated["HISTORY.DAT"]);
  });

  it("leaves the old catalogue whole when stopped by a signal after some of the files", async () => {
    const target = copyOfOld();
    const before = snapshot(target);
    let during = null;
    const r = await run(["--out", target], {
      env: { ZORVAL_GENERATE_PAUSE_AFTER: "1500" },
      onPause: (proc) => { during = leftovers(target); proc.kill("SIGTERM"); },
    });
    assert.equal(r.status, 143, r.err);
    assert.equal(during.length, 1);
    assert.match(r.err, /stopped by SIGTERM: .* is unchanged/);
    assert.deepEqual(snapshot(target), before);
    assert.deepEqual(leftovers(target), []);
  });

  it("leaves the old catalogue whole when a file exceeds the size limit", async () => {
    const target = copyOfOld();
    const before = snapshot(target);
    // STATIONS.CSV (about 770 kB) is larger than the limit; the constants files written before it are not.
    const r = await run(["--out", target], { prefix: ["prlimit", "--fsize=500000"] });
    assert.equal(r.status, 1, r.err);
    assert.match(r.err, /^generate: EFBIG: file too large.*; .* is unchanged$/m);
    assert.deepEqual(snapshot(target), before);
    assert.deepEqual(leftovers(target), []);
  });

  it("keeps the mode, group and setgid bit of the target and of the folders it carries over", async (t) => {
    const target = copyOfOld();
    const other = process.getuid() === 0 ? 4242 : process.getgroups().find((g) => g !== process.getegid());
    if (other === undefined) { t.skip("the user is in no group but their own"); return; }
    fs.mkdirSync(path.join(target, "mine"));
    fs.writeFileSync(path.join(target, "mine/a.txt"), "mine");
    for (const [rel, mode] of [["", 0o2770], ["mine", 0o700], ["SUBSTA", 0o2750]]) {
      fs.chownSync(path.join(target, rel), -1, other);
      fs.chmodSync(path.join(target, rel), mode);
    }
    const r = await run(["--out", target]);
    assert.equal(r.status, 0, r.err);
    const attributes = (rel) => {
      const st = fs.statSync(path.join(target, rel));
      return `${(st.mode & 0o7777).toString(8)} ${st.gid}`;
    };
    assert.deepEqual(["", "mine", "SUBSTA", "STATIONS.CSV"].map(attributes),
      [`2770 ${other}`, `700 ${other}`, `2750 ${other}`, `${(0o666 & ~process.umask()).toString(8)} ${other}`]);
  });

  it("creates a missing data/ and the folders above an --out", async () => {
    const copy = copyOfGenerator();
    const made = await run([], { program: copy.generate });
    assert.equal(made.status, 0, made.err);
    assert.equal(fs.readFileSync(path.join(copy.root, "data/STATIONS.CSV"), "latin1"), fs.readFileSync(path.join(old, "STATIONS.CSV"), "latin1"));
    const deep = path.join(temporary(), "a/b/data");
    const r = await run(["--out", deep]);
    assert.equal(r.status, 0, r.err);
    assert.ok(fs.existsSync(path.join(deep, "MANIFEST.TXT")));
  });

  it("refuses a damaged tide database in one line, before it is loaded", async () => {
    const cases = [
      ["cut short", (b) => b.subarray(0, 1000), /it is damaged: .* runs past the end of the file/],
      // Every name table and vector length of the root made huge: the package alone allocates until Node stops.
      ["a huge length", (b) => { const c = Buffer.from(b); c.writeUInt32LE(0x7ffffff0, c.readUInt32LE(0) + 64); return c; },
        /it is damaged/],
      ["another file", () => Buffer.from("not a database\n"), /it is damaged: it is not marked TCDB/],
    ];
    for (const [name, damage, expected] of cases) {
      const copy = copyOfGenerator(damage);
      const target = path.join(temporary(), "data");
      const r = await run(["--out", target], { program: copy.generate });
      assert.equal(r.status, 1, `${name}: ${r.err}`);
      assert.equal(r.err.split("\n").filter((l) => l !== "").length, 1, `${name}: ${r.err}`);
      assert.match(r.err, /^generate: the tide database .*neaps\.tcdb cannot be used: /, name);
      assert.match(r.err, expected, name);
      assert.ok(!fs.existsSync(target), name);
    }
  });

  it("refuses a target holding a mount point before writing anything", async (t) => {
    if (process.getuid() !== 0) { t.skip("mounting a tmpfs needs root"); return; }
    const target = copyOfOld();
    const mount = path.join(target, "mine");
    fs.mkdirSync(mount);
    try {
      execFileSync("mount", ["-t", "tmpfs", "-o", "size=1m", "tmpfs", mount], { stdio: ["ignore", "ignore", "pipe"] });
    } catch (e) {
      t.skip(`cannot mount a tmpfs here: ${String(e.stderr ?? e.message).trim()}`);
      return;
    }
    try {
      fs.writeFileSync(path.join(mount, "theirs.txt"), "theirs");
      const before = snapshot(target);
      const r = await run(["--out", target]);
      assert.equal(r.status, 2, r.err);
      assert.match(r.err, /^generate: .* holds a mount point \(.*\/mine\): .*unmount it or move it out first$/m);
      assert.deepEqual(snapshot(target), before);
      assert.deepEqual(leftovers(target), []);
    } finally {
      execFileSync("umount", [mount]);
    }
  });

  it("keeps SIGHUP ignored under nohup", async () => {
    const target = copyOfOld();
    const r = await run(["--out", target], {
      prefix: ["nohup"], env: { ZORVAL_GENERATE_PAUSE_AFTER: "10" },
      onPause: (proc) => { proc.kill("SIGHUP"); proc.kill("SIGTERM"); },
    });
    assert.equal(r.status, 143, r.err);
    assert.match(r.err, /stopped by SIGTERM: .* is unchanged/);
    assert.deepEqual(leftovers(target), []);
  });

  // Needs root, and a system that lets it mount (a container may not): otherwise reported as skipped,
  // with the reason; the size-limit case above fails a write all the same.
  it("leaves the old catalogue whole when the disk fills (a small tmpfs)", async (t) => {
    if (process.getuid() !== 0) { t.skip("mounting a tmpfs needs root"); return; }
    const mount = temporary();
    // Room for the old catalogue (its files in 4 kB pages) and part of the new one.
    const pages = (dir) => fs.readdirSync(dir, { withFileTypes: true }).reduce((sum, e) =>
      sum + (e.isDirectory() ? pages(path.join(dir, e.name)) : Math.ceil(fs.statSync(path.join(dir, e.name)).size / 4096)), 0);
    const room = Math.ceil((pages(old) * 4096 + 8e6) / 1e6);
    try {
      execFileSync("mount", ["-t", "tmpfs", "-o", `size=${room}m`, "tmpfs", mount], { stdio: ["ignore", "ignore", "pipe"] });
    } catch (e) {
      t.skip(`cannot mount a tmpfs here: ${String(e.stderr ?? e.message).trim()}`);
      return;
    }
    try {
      const target = path.join(mount, "data");
      fs.cpSync(old, target, { recursive: true });
      const before = snapshot(target);
      const r = await run(["--out", target]);
      assert.equal(r.status, 1, r.err);
      assert.match(r.err, /^generate: ENOSPC: no space left on device.*; .* is unchanged$/m);
      assert.deepEqual(snapshot(target), before);
      assert.deepEqual(leftovers(target), []);
    } finally {
      execFileSync("umount", [mount]);
    }
  });
});
