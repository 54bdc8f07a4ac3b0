// ZORVAL tides in the browser: search as you type, a station's graph and table for chosen days,
// units, datum and time switches, the calendar feed. Everything comes from this server's API
// (see /api/openapi.json); nothing is fetched from anywhere else.
"use strict";

const $ = (id) => document.getElementById(id);
const state = { station: null, searchSerial: 0, showSerial: 0 };

// The API's answer as JSON, or an Error carrying the API's own message.
async function api(path) {
  const response = await fetch(path, { headers: { Accept: "application/json" } });
  const body = await response.json().catch(() => ({}));
  if (!response.ok) throw new Error(body.error || `${response.status} ${response.statusText}`);
  return body;
}

function localDate(date) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

function place(s) {
  return [s.region, s.country_name || s.country].filter((p) => p && p !== s.name).join(", ");
}

// ---- Search as you type --------------------------------------------------------------------

function setExpanded(open) {
  $("results").hidden = !open;
  $("q").setAttribute("aria-expanded", String(open));
}

async function search(text) {
  const serial = ++state.searchSerial;
  const list = $("results");
  if (text.trim().length < 2) {
    list.replaceChildren();
    setExpanded(false);
    $("search-status").textContent = "";
    return;
  }
  let stations = [];
  let message = "";
  try {
    stations = (await api(`/api/search?q=${encodeURIComponent(text)}&count=12`)).stations;
  } catch (error) {
    message = error.message;
  }
  if (serial !== state.searchSerial) return;  // a later keystroke has asked again
  list.replaceChildren(
    ...stations.map((s, i) => {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.id = `result-${i}`;
      button.setAttribute("role", "option");
      button.dataset.id = s.source_id;
      const where = place(s);
      button.append(s.name);
      const detail = document.createElement("span");
      detail.className = "where";
      detail.textContent = `${where ? " · " + where : ""} · ${s.kind} ${s.type} · ${s.source_id}`;
      button.append(detail);
      button.addEventListener("click", () => choose(s.source_id));
      item.append(button);
      return item;
    }),
  );
  setExpanded(stations.length > 0);
  $("search-status").textContent = message || `${stations.length} station${stations.length === 1 ? "" : "s"} found`;
}

let searchTimer = 0;
$("q").addEventListener("input", (event) => {
  clearTimeout(searchTimer);
  searchTimer = setTimeout(() => search(event.target.value), 150);
});

// Arrow keys move through the results, Enter opens one, Escape closes the list.
function moveFocus(step) {
  const buttons = [...$("results").querySelectorAll("button")];
  if (buttons.length === 0) return;
  const at = buttons.indexOf(document.activeElement);
  const next = at < 0 ? (step > 0 ? 0 : buttons.length - 1) : Math.min(buttons.length - 1, Math.max(0, at + step));
  buttons.forEach((b, i) => b.setAttribute("aria-selected", String(i === next)));
  buttons[next].focus();
}
$("q").addEventListener("keydown", (event) => {
  if (event.key === "ArrowDown") {
    event.preventDefault();
    moveFocus(1);
  } else if (event.key === "Enter") {
    event.preventDefault();
    const first = $("results").querySelector("button");
    if (first) first.click();
  } else if (event.key === "Escape") {
    setExpanded(false);
  }
});
$("results").addEventListener("keydown", (event) => {
  if (event.key === "ArrowDown" || event.key === "ArrowUp") {
    event.preventDefault();
    moveFocus(event.key === "ArrowDown" ? 1 : -1);
  } else if (event.key === "Escape") {
    setExpanded(false);
    $("q").focus();
  }
});

// ---- A station -----------------------------------------------------------------------------

function options() {
  const units = document.querySelector('input[name="units"]:checked').value;
  const speed = document.querySelector('input[name="speed"]:checked').value;
  return { from: $("from").value, days: $("days").value, units, speed, time: $("time").value, datum: $("datum").value };
}

function query(o) {
  return `from=${o.from}&days=${o.days}&units=${o.units}&time=${o.time}` + (o.datum ? `&datum=${encodeURIComponent(o.datum)}` : "");
}

async function choose(id) {
  setExpanded(false);
  try {
    const listed = (await api(`/api/station?id=${encodeURIComponent(id)}`)).stations[0];
    state.station = listed;
    $("station").hidden = false;
    $("station-name").textContent = listed.name;
    const where = place(listed);
    // A current station: its velocity graph, its slacks and maxima with arrows, its calendar
    // (and one of slack water only); no datum.
    const current = listed.kind === "current";
    document.querySelectorAll(".tide-only").forEach((e) => { e.hidden = current; });
    document.querySelectorAll(".current-only").forEach((e) => { e.hidden = !current; });
    $("station-place").textContent = [where, `${listed.kind} ${listed.type}`, `id ${listed.source_id}`,
      listed.zone ? `time zone ${listed.zone}` : ""].filter(Boolean).join(" · ");
    // The chart datum first; the others a station's file usually gives (one it lacks is refused
    // by the API with the list of those it has).
    const datum = $("datum");
    const chart = listed.datum || "";
    datum.replaceChildren(new Option(chart ? `${chart} (chart datum)` : "chart datum", ""),
      ...["MLLW", "MLW", "MSL", "MHW", "MHHW", "LAT", "HAT"].filter((d) => d !== chart).map((d) => new Option(d, d)));
    state.licence = listed.licence;
    history.replaceState(null, "", `#id=${encodeURIComponent(id)}`);
    await show();
  } catch (error) {
    $("search-status").textContent = error.message;
  }
}

function eventRow(e, unit) {
  const row = document.createElement("tr");
  row.className = e.type;
  const cells = [e.time.slice(0, 10), e.time.slice(11), e.type === "high" ? "High" : "Low",
    e.height === null ? "—" : `${e.height >= 0 ? "+" : ""}${e.height.toFixed(2)} ${unit}`];
  cells.forEach((text, i) => {
    const cell = document.createElement("td");
    cell.className = ["day", "time", "tide", "height"][i];
    cell.textContent = text;
    row.append(cell);
  });
  return row;
}

// An arrow pointing the way the water sets (degrees true, north up), drawn inline.
function arrow(degrees) {
  const ns = "http://www.w3.org/2000/svg";
  const svg = document.createElementNS(ns, "svg");
  svg.setAttribute("class", "arrow");
  svg.setAttribute("viewBox", "-10 -10 20 20");
  svg.setAttribute("width", "20");
  svg.setAttribute("height", "20");
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", `towards ${degrees}° true`);
  const path = document.createElementNS(ns, "path");
  path.setAttribute("d", "M0 -9 L5 -2 L1.5 -2 L1.5 9 L-1.5 9 L-1.5 -2 L-5 -2 Z");
  path.setAttribute("transform", `rotate(${degrees})`);
  svg.append(path);
  return svg;
}

const currentWords = {
  "slack before flood": "Slack, flood begins",
  "slack before ebb": "Slack, ebb begins",
  "max flood": "Max flood",
  "max ebb": "Max ebb",
  "min flood": "Min flood",
  "min ebb": "Min ebb",
};

function currentRow(e, unit) {
  const row = document.createElement("tr");
  row.className = e.type.replace(/ /g, "-");
  const slack = e.type.startsWith("slack");
  const cells = [e.time.slice(0, 10), e.time.slice(11, 16), currentWords[e.type] || e.type,
    slack ? "" : `${e.speed.toFixed(2)} ${unit}`, slack || e.direction === null ? "" : `${e.direction}°`];
  cells.forEach((text, i) => {
    const cell = document.createElement("td");
    cell.className = ["day", "time", "event", "speed", "direction"][i];
    cell.textContent = text;
    if (i === 4 && text) cell.prepend(arrow(e.direction), " ");
    row.append(cell);
  });
  return row;
}

// The graph's SVG text, or an Error with the API's message.
async function graphSvg(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error((await r.json().catch(() => ({}))).error || r.statusText);
  return r.text();
}

function showGraph(svgText, caption) {
  const svg = new DOMParser().parseFromString(svgText, "image/svg+xml").documentElement;
  $("graph").replaceChildren(document.importNode(svg, true));
  $("graph-caption").textContent = caption;
}

function graphSize() {
  const width = Math.max(200, Math.min(1600, Math.round($("graph").clientWidth || 800)));
  return { width, height: Math.max(200, Math.round(width * 0.45)) };
}

async function showCurrent(station, serial, o) {
  const id = encodeURIComponent(station.source_id);
  const speed = encodeURIComponent(o.speed);
  const common = `from=${o.from}&days=${o.days}&time=${o.time}&units=${speed}`;
  const { width, height } = graphSize();
  try {
    const [prediction, svgText] = await Promise.all([
      api(`/api/extremes?id=${id}&${common}`),
      graphSvg(`/graph/${id}.svg?${common}&width=${width}&height=${height}`),
    ]);
    if (serial !== state.showSerial) return;
    showGraph(svgText, "The velocity along the flood axis, flood above the zero line (slack), ebb below, " +
      "the greatest flood and ebb labelled; shaded: the night; dashed: now.");
    $("graph").setAttribute("aria-label", "Current graph");
    $("current-table").tBodies[0].replaceChildren(...prediction.events.map((e) => currentRow(e, prediction.unit)));
    const s = prediction.station;
    const axis = s.flood_direction === null ? "" : `; flood sets ${Math.round(s.flood_direction)}°, ebb ${Math.round(s.ebb_direction)}° true`;
    $("current-caption").textContent = `Slack water and the greatest flood and ebb, ${o.days} day${o.days === "1" ? "" : "s"} ` +
      `from ${o.from}, speeds in ${prediction.unit}${axis}`;
    $("source").textContent = `Data: ${s.source}, licence: ${state.licence}.`;
    $("calendar").href = `/calendar/${id}.ics?days=60&units=${speed}`;
    $("calendar-slack").href = `/calendar/${id}.ics?days=60&only=slack`;
    $("png").href = `/graph/${id}.png?${common}&width=1200&height=540`;
  } catch (error) {
    if (serial === state.showSerial) $("search-status").textContent = error.message;
  }
}

async function show() {
  const station = state.station;
  if (!station) return;
  const serial = ++state.showSerial;
  const o = options();
  if (station.kind === "current") return showCurrent(station, serial, o);
  const id = encodeURIComponent(station.source_id);
  const { width, height } = graphSize();
  try {
    const [prediction, svgText] = await Promise.all([
      api(`/api/extremes?id=${id}&${query(o)}`),
      graphSvg(`/graph/${id}.svg?${query(o)}&width=${width}&height=${height}`),
    ]);
    if (serial !== state.showSerial) return;
    showGraph(svgText, "The curve with its highs and lows; shaded: the night; dashed: now.");
    $("graph").setAttribute("aria-label", "Tide graph");
    const tides = prediction.events.filter((e) => e.type === "high" || e.type === "low");
    const unit = prediction.units;
    const datum = prediction.datum;
    $("table").tBodies[0].replaceChildren(...tides.map((e) => eventRow(e, unit)));
    $("table-caption").textContent = `High and low waters, ${o.days} day${o.days === "1" ? "" : "s"} from ${o.from}, ` +
      `heights in ${unit} above ${datum.name} (mean sea level is ${datum.below_msl} ${unit} above it)`;
    const source = station.source_id.split("/")[0].toUpperCase();
    $("source").textContent = `Data: ${source} (the station's constants as the tide database gives them), licence: ${state.licence}.`;
    $("calendar").href = `/calendar/${id}.ics?days=60&units=${o.units}` + (o.datum ? `&datum=${encodeURIComponent(o.datum)}` : "");
    $("png").href = `/graph/${id}.png?${query(o)}&width=1200&height=540`;
  } catch (error) {
    if (serial === state.showSerial) $("search-status").textContent = error.message;
  }
}

$("controls").addEventListener("change", () => show());
$("controls").addEventListener("submit", (event) => event.preventDefault());
window.addEventListener("resize", () => {
  clearTimeout(state.resizeTimer);
  state.resizeTimer = setTimeout(show, 300);
});

// A station named in the address (#id=noaa%2F8724580) opens at once.
$("from").value = localDate(new Date());
const named = new URLSearchParams(location.hash.slice(1)).get("id");
if (named) choose(named);
