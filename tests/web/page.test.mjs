// The web page in Debian's Chromium, headless, driven by playwright-core: search "key west" as a
// person types it, open the station by keyboard, check that the graph marks the same highs and
// lows as the API for those days, switch units, and see no console error; readable at 320 px
// wide. A screenshot is kept beside the test's build files (ZORVAL_ARTIFACTS) and, when
// ZORVAL_DOCS_SCREENSHOT names a file, written there too (docs/web-page.png for the README).
// Skipped with a message, not failed, only where Chromium cannot start.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { chromium } from "playwright-core";

import { startServer } from "./server.mjs";

const executable = process.env.ZORVAL_CHROMIUM || "/usr/bin/chromium";
const artifacts = process.env.ZORVAL_ARTIFACTS || ".";
let browser = null;
let why = "";
let server;

before(async () => {
  if (!existsSync(executable)) {
    why = `no Chromium at ${executable}`;
  } else {
    try {
      browser = await chromium.launch({ executablePath: executable, headless: true, args: ["--no-sandbox"] });
    } catch (error) {
      why = `Chromium cannot start: ${error.message.split("\n")[0]}`;
    }
  }
  if (browser) server = await startServer();
});
after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0);
});

// "High 11:22 +1.0 ft" for each high and low of the API's answer.
function markerTitles(prediction) {
  return prediction.events
    .filter((e) => e.type === "high" || e.type === "low")
    .map((e) => `${e.type === "high" ? "High" : "Low"} ${e.time.slice(11, 16)} ${e.height >= 0 ? "+" : ""}${e.height.toFixed(2)} ${prediction.units}`);
}

// The titles of the graph's markers of extremes as the page shows them.
const graphTitles = (page) =>
  page.$$eval("#graph svg circle > title", (titles) => titles.map((t) => t.textContent).filter((t) => /^(High|Low) /.test(t)));

test("search, open by keyboard, the graph's highs and lows are the API's, switch units", async (t) => {
  if (!browser) {
    t.skip(why);
    return;
  }
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));

  await page.goto(`${server.base}/`);
  await page.focus("#q");
  await page.keyboard.type("key west", { delay: 30 });
  const first = page.locator('#results button[data-id="noaa/8724580"]');
  await first.waitFor();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await page.locator("#station-name", { hasText: "Key West" }).waitFor();
  await page.locator("#graph svg").waitFor();

  const from = await page.inputValue("#from");
  const days = await page.inputValue("#days");
  for (const units of ["ft", "m"]) {
    if (units === "m") {
      await page.check('input[name="units"][value="m"]');
      await page.locator("#table-caption", { hasText: "heights in m" }).waitFor();
      await page.waitForFunction(() => [...document.querySelectorAll("#graph svg circle > title")].some((t) => t.textContent.endsWith(" m")));
    }
    const prediction = await (await fetch(`${server.base}/api/extremes?id=noaa%2F8724580&from=${from}&days=${days}&units=${units}`)).json();
    const expected = markerTitles(prediction);
    assert.ok(expected.length >= 4, `${days} days of tides`);
    assert.deepEqual(await graphTitles(page), expected, `the graph's highs and lows in ${units}`);
    assert.equal(await page.locator("#table tbody tr").count(), expected.length);
  }
  const calendar = await page.getAttribute("#calendar", "href");
  assert.equal(calendar, "/calendar/noaa%2F8724580.ics?days=60&units=m");
  assert.match(await page.textContent("#source"), /NOAA.*public domain/);
  // Another datum: the same times, the heights above LAT.
  await page.selectOption("#datum", "LAT");
  await page.locator("#table-caption", { hasText: "above LAT" }).waitFor();
  const lat = await (await fetch(`${server.base}/api/extremes?id=noaa%2F8724580&from=${from}&days=${days}&units=m&datum=LAT`)).json();
  await page.waitForFunction((first) => document.querySelector("#graph svg circle > title")?.textContent === first, markerTitles(lat)[0]);
  assert.deepEqual(await graphTitles(page), markerTitles(lat));
  assert.match(await page.textContent("body"), /not for navigation/);

  await mkdir(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, "web-page.png"), fullPage: true });
  if (process.env.ZORVAL_DOCS_SCREENSHOT) await page.screenshot({ path: process.env.ZORVAL_DOCS_SCREENSHOT, fullPage: true });

  // 320 px wide: nothing wider than the screen.
  await page.setViewportSize({ width: 320, height: 800 });
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 400)));  // the page redraws the graph after a resize
  await page.locator("#graph svg").waitFor();
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= 320, `the page is ${wide} px wide at 320`);
  await page.screenshot({ path: join(artifacts, "web-page-320.png"), fullPage: true });

  assert.deepEqual(problems, []);
});

test("a current station: the results say current, its velocity graph, its slacks and maxima in a table, an arrow for each maximum, its calendars", async (t) => {
  if (!browser) {
    t.skip(why);
    return;
  }
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  const problems = [];
  page.on("console", (message) => {
    if (message.type() === "error" || message.type() === "warning") problems.push(`${message.type()}: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));

  await page.goto(`${server.base}/`);
  await page.focus("#q");
  await page.keyboard.type("pollock rip", { delay: 30 });
  const result = page.locator('#results button[data-id="noaa/ACT1616"]');
  await result.waitFor();
  assert.match(await result.textContent(), /current reference/);
  await result.click();
  await page.locator("#station-name", { hasText: "Butler Hole" }).waitFor();
  await page.locator("#current-table tbody tr").first().waitFor();
  assert.equal(await page.isVisible("#table"), false, "no table of high and low waters for a current");
  await page.locator("#graph svg").waitFor();

  const from = await page.inputValue("#from");
  const days = await page.inputValue("#days");
  const prediction = await (await fetch(`${server.base}/api/extremes?id=noaa%2FACT1616&from=${from}&days=${days}`)).json();
  const rows = await page.$$eval("#current-table tbody tr", (trs) =>
    trs.map((tr) => ({
      time: tr.querySelector(".time").textContent,
      speed: tr.querySelector(".speed").textContent,
      rotate: tr.querySelector(".direction svg.arrow path")?.getAttribute("transform") ?? null,
    })));
  assert.equal(rows.length, prediction.events.length);
  assert.ok(prediction.events.some((e) => e.type === "max flood") && prediction.events.some((e) => e.type === "max ebb"));
  // The graph marks each greatest flood and ebb of the table, with its time and signed speed.
  const marked = await page.$$eval("#graph svg title", (titles) => titles.map((title) => title.textContent));
  const maxima = prediction.events.filter((e) => e.type === "max flood" || e.type === "max ebb");
  assert.deepEqual(marked.filter((m) => /^Max (flood|ebb) /.test(m)),
    maxima.map((e) => `${e.type === "max flood" ? "Max flood" : "Max ebb"} ${e.time.slice(11, 16)} ` +
      `${e.velocity >= 0 ? "+" : ""}${e.velocity.toFixed(2)} kn`));
  // Its calendars: every event, and slack water only.
  assert.equal(await page.getAttribute("#calendar", "href"), "/calendar/noaa%2FACT1616.ics?days=60&units=kn");
  assert.equal(await page.getAttribute("#calendar-slack", "href"), "/calendar/noaa%2FACT1616.ics?days=60&only=slack");
  assert.equal(await page.isVisible("#calendar-slack"), true);
  prediction.events.forEach((e, i) => {
    assert.equal(rows[i].time, e.time.slice(11, 16));
    if (e.type.startsWith("slack")) {
      assert.equal(rows[i].rotate, null, `no arrow at slack ${e.time}`);
    } else {
      assert.equal(rows[i].speed, `${e.speed.toFixed(2)} kn`);
      assert.equal(rows[i].rotate, `rotate(${e.direction})`, `the arrow of ${e.type} ${e.time}`);
    }
  });
  // Speeds in m/s on the switch.
  await page.check('input[name="speed"][value="m/s"]');
  await page.locator("#current-caption", { hasText: "speeds in m/s" }).waitFor();
  await page.locator("#graph svg text", { hasText: /^m\/s$/ }).waitFor();
  await page.screenshot({ path: join(artifacts, "web-page-current.png"), fullPage: true });
  assert.deepEqual(problems, []);
});
