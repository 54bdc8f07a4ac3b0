// Writes a small catalogue with lib/output.mjs, for the tests of interrupted and failed runs:
// node write-child.mjs TARGET COUNT BYTES [PAUSE_AFTER]
// writes a README.md and COUNT files REFSTA/F<i>.xhc, the i-th of BYTES + i bytes.
import { examineTarget, writeCatalogue } from "../lib/output.mjs";

const [target, count, bytes, pause] = process.argv.slice(2);
const files = new Map([["README.md", Buffer.from("# Station catalogue\n")]]);
for (let i = 0; i < Number(count); i += 1) files.set(`REFSTA/F${i}.xhc`, Buffer.alloc(Number(bytes) + i, 48 + (i % 10)));
try {
  await writeCatalogue(target, files, examineTarget(target, []).generated, {
    pauseAfter: pause === undefined ? null : Number(pause), say: (line) => console.error(line),
  });
} catch (e) {
  console.error(`failed: ${e.code ?? e.message}`);
  process.exit(1);
}
