// The API's OpenAPI description validated by swagger-parser, and every route of it asked over
// HTTP: the documented status and content type, JSON bodies valid against the documented schema
// (Ajv), and each route's refusals as the documented Error.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, test } from "node:test";

import SwaggerParser from "@apidevtools/swagger-parser";
import Ajv from "ajv";

import { startServer } from "./server.mjs";

const source = new URL("../../tools/tides/web/openapi.json", import.meta.url);
let server;
let api;  // the description, dereferenced

before(async () => {
  server = await startServer();
});
after(async () => {
  assert.equal(await server.stop(), 0);
});

const ajv = new Ajv({ strict: false, validateFormats: false, allErrors: true });

function checkSchema(schema, body, where) {
  const validate = ajv.compile(schema);
  assert.ok(validate(body), `${where}: ${ajv.errorsText(validate.errors)}`);
}

// A URL of an operation from its parameters' examples (required ones only, unless all).
function urlOf(path, operation, extra = {}) {
  let filled = path;
  const query = new URLSearchParams();
  for (const p of operation.parameters ?? []) {
    if (p.in === "path") filled = filled.replace(`{${p.name}}`, encodeURIComponent(p.example));
    else if (p.required) query.set(p.name, String(p.example));
  }
  for (const [name, value] of Object.entries(extra)) query.set(name, value);
  const text = query.toString();
  return server.base + filled + (text ? `?${text}` : "");
}

test("the description is valid OpenAPI 3 and is the one the server serves", async () => {
  const written = JSON.parse(await readFile(source, "utf8"));
  await SwaggerParser.validate(structuredClone(written));
  const served = await (await fetch(`${server.base}/api/openapi.json`)).json();
  assert.deepEqual(served, written);
  api = await SwaggerParser.dereference(structuredClone(written));
  assert.match(api.openapi, /^3\./);
});

test("every route answers as the description says", async () => {
  assert.ok(api, "the description was read");
  for (const [path, item] of Object.entries(api.paths)) {
    const operation = item.get;
    const response = await fetch(urlOf(path, operation));
    const where = `GET ${path}`;
    assert.equal(response.status, 200, `${where}: ${response.status}`);
    const documented = operation.responses["200"].content;
    const type = response.headers.get("content-type").split(";")[0];
    assert.ok(type in documented, `${where}: ${type} is not among ${Object.keys(documented)}`);
    if (response.headers.get("cache-control") !== "no-store") assert.ok(response.headers.get("etag"), `${where}: no ETag`);
    assert.match(response.headers.get("content-security-policy"), /default-src 'none'/);
    const body = Buffer.from(await response.arrayBuffer());
    assert.ok(body.length > 0, `${where}: empty`);
    if (type === "application/json") checkSchema(documented[type].schema, JSON.parse(body), where);
    if (type === "image/png") assert.equal(body.subarray(1, 4).toString(), "PNG");
    if (type === "text/calendar") assert.match(body.toString(), /^BEGIN:VCALENDAR\r\n/);

    // Its refusals: an unknown parameter (400), an unknown station (404), another method (405),
    // each answered where documented, with the documented Error.
    const refusals = [[400, urlOf(path, operation, { frobnicate: "1" }), "GET"]];
    if ((operation.parameters ?? []).some((p) => p.name === "id")) {
      const unknown = path.includes("{id}") ? urlOf(path.replace("{id}", "nobody%2F0"), operation) : urlOf(path, operation, { id: "nobody/0" });
      refusals.push([404, unknown, "GET"]);
    }
    refusals.push([405, urlOf(path, operation), "DELETE"]);
    for (const [status, url, method] of refusals) {
      if (!(String(status) in operation.responses)) continue;
      const refused = await fetch(url, { method });
      assert.equal(refused.status, status, `${method} ${url}`);
      checkSchema(operation.responses[String(status)].content["application/json"].schema, await refused.json(), `${status} of ${path}`);
    }
  }
});

test("a conditional request that still holds is answered 304 without a body", async () => {
  const url = `${server.base}/calendar/noaa%2F8724580.ics?days=3`;
  const first = await fetch(url);
  assert.equal(first.status, 200);
  await first.arrayBuffer();
  for (const headers of [{ "If-None-Match": first.headers.get("etag") }, { "If-Modified-Since": first.headers.get("last-modified") }]) {
    const again = await fetch(url, { headers });
    assert.equal(again.status, 304);
    assert.equal((await again.arrayBuffer()).byteLength, 0);
  }
});

test("a current station answers as described: its events, its velocity at steps, the current now, its graphs and calendars", async () => {
  assert.ok(api, "the description was read");
  const schemas = api.components.schemas;
  const id = "noaa%2FACT0091";
  const answers = [
    [`/api/extremes?id=${id}&from=2027-01-01&days=2`, "/api/extremes", schemas.CurrentPrediction],
    [`/api/extremes?id=${id}&from=2027-01-01&days=1&interval=60&units=m%2Fs`, "/api/extremes", schemas.CurrentPrediction],
    [`/api/at?id=${id}&at=2027-01-01T12:00`, "/api/at", schemas.CurrentAt],
  ];
  for (const [url, path, schema] of answers) {
    const response = await fetch(server.base + url);
    assert.equal(response.status, 200, url);
    const body = await response.json();
    checkSchema(schema, body, url);
    checkSchema(api.paths[path].get.responses["200"].content["application/json"].schema, body, url);
  }
  const events = (await (await fetch(`${server.base}${answers[0][0]}`)).json()).events;
  assert.ok(events.some((e) => e.type === "max flood" && e.direction !== null) && events.some((e) => e.type.startsWith("slack")));
  for (const [url, type] of [[`/graph/${id}.svg?units=m%2Fs`, "image/svg+xml"], [`/graph/${id}.png`, "image/png"],
    [`/calendar/${id}.ics?only=slack`, "text/calendar"]]) {
    const response = await fetch(server.base + url);
    assert.equal(response.status, 200, url);
    assert.ok(response.headers.get("content-type").startsWith(type), url);
  }
  for (const url of [`/graph/${id}.svg?datum=MSL`, `/calendar/${id}.ics?only=high`, `/api/at?id=${id}&datum=MSL`]) {
    const refused = await fetch(server.base + url);
    assert.equal(refused.status, 400, url);
    checkSchema(schemas.Error, await refused.json(), url);
  }
});
