// Starts `zorval-tides serve` on a free port of 127.0.0.1 for a test, and stops it.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

export const tides = process.env.ZORVAL_TIDES;
export const data = process.env.ZORVAL_DATA;

// The server, once it has said where it listens: { base, stop() }.
export async function startServer() {
  if (!tides || !data) throw new Error("ZORVAL_TIDES and ZORVAL_DATA must name the program and the catalogue");
  const child = spawn(tides, ["serve", "--listen", "127.0.0.1:0", "--data", data], { stdio: ["ignore", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const base = await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`zorval-tides serve ended with status ${code} before listening`)));
    lines.once("line", (line) => {
      const found = /^serving (http:\/\/127\.0\.0\.1:\d+)\/$/.exec(line);
      if (found) resolve(found[1]);
      else reject(new Error(`unexpected first line: ${line}`));
    });
  });
  return {
    base,
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", (code) => resolve(code));
        child.kill("SIGTERM");
      }),
  };
}
