// The list of samples: only the rows in view are built, so a bank of any
// size lists at once, and a row is built again as it comes back into view.
import { bytes, duration, formatName, hertz } from "../format.js";
import { $, page } from "../state.js";
import { autoPlaying, play, playing, seek, togglePlay } from "../player/player.js";
import { saveOne } from "../saving/saving.js";
import { COLUMNS, showWaveform } from "../waveform/waveform.js";

const OVERSCAN = 8; // rows built beyond the view on either side
let ROW = 44; // px, as --row in the style, which a narrow screen changes

const list = $("list");
const spacer = $("spacer");
export const rows = new Map(); // index -> built row element

export function clearList() {
  spacer.replaceChildren();
  rows.clear();
  spacer.style.height = "0px";
}

export function newBank(message, name) {
  const n = message.count;
  page.bank = {
    generation: message.generation,
    name,
    directory: message.directory,
    count: n,
    listed: 0,
    damage: null,
    names: new Array(n),
    lengths: new Uint32Array(n),
    durations: new Float64Array(n),
    tags: new Uint16Array(n),
    channels: new Uint16Array(n),
    rates: new Uint32Array(n),
    bits: new Uint16Array(n),
    encodings: new Uint8Array(n),
    inferred: new Uint8Array(n),
    failures: new Map(), // index -> why it does not decode
  };
}

export function addRows(start, batch) {
  const bank = page.bank;
  const n = batch.names.length;
  for (let i = 0; i < n; i++) bank.names[start + i] = batch.names[i];
  for (const key of ["lengths", "durations", "tags", "channels", "rates", "bits"])
    bank[key].set(batch[key], start);
  bank.encodings.set(batch.encodings, start);
  bank.inferred.set(batch.inferred, start);
  for (const [index, why] of batch.failures) bank.failures.set(index, why);
  bank.listed = start + n;
  layOut();
}

// The list's height, and the rows in view built.
export function layOut() {
  const bank = page.bank;
  const extra = bank?.damage ? 1 : 0;
  spacer.style.height = `${((bank?.listed ?? 0) + extra) * ROW}px`;
  render();
}

export function render() {
  const bank = page.bank;
  if (!bank) return;
  const first = Math.max(0, Math.floor(list.scrollTop / ROW) - OVERSCAN);
  const last = Math.min(
    bank.listed,
    Math.ceil((list.scrollTop + list.clientHeight) / ROW) + OVERSCAN,
  );
  for (const [index, row] of rows) {
    if ((index < first || index >= last) && row !== document.activeElement) {
      row.remove();
      rows.delete(index);
    }
  }
  for (let i = first; i < last; i++) if (!rows.has(i)) spacer.append(buildRow(i));
  if (bank.damage && last >= bank.listed && !$("damage")) {
    const mark = document.createElement("div");
    mark.id = "damage";
    mark.className = "damage";
    mark.style.position = "absolute";
    mark.style.top = `${bank.listed * ROW}px`;
    mark.textContent = `Stopped here: ${bank.damage}.`;
    spacer.append(mark);
  }
}

function cell(row, text, className) {
  const span = document.createElement("span");
  span.textContent = text;
  if (className) span.className = className;
  row.append(span);
  return span;
}

function button(row, label, name, action) {
  const control = document.createElement("button");
  control.type = "button";
  control.textContent = label;
  control.setAttribute("aria-label", `${label} ${name}`);
  control.tabIndex = -1;
  control.addEventListener("click", action);
  row.append(control);
  return control;
}

function describe(i) {
  const bank = page.bank;
  return [
    bank.names[i],
    bytes(bank.lengths[i] + 44),
    formatName(bank.tags[i], bank.encodings[i], bank.inferred[i] === 1),
    `${bank.channels[i]} ch`,
    hertz(bank.rates[i]),
    `${bank.bits[i]}-bit`,
    duration(bank.durations[i]),
  ];
}

// A row: file name, size, format, channels, rate, bits and duration, then
// the waveform, Play and Save, and a note. On a narrow screen the style
// puts the waveform and the buttons on the first line, the rest below.
function buildRow(i) {
  const bank = page.bank;
  const row = document.createElement("div");
  row.className = "row";
  row.setAttribute("role", "listitem");
  row.setAttribute("aria-posinset", i + 1);
  row.setAttribute("aria-setsize", bank.listed);
  row.dataset.index = i;
  row.tabIndex = i === page.focused ? 0 : -1;
  row.style.top = `${i * ROW}px`;
  const shown = describe(i);
  row.setAttribute("aria-label", shown.join(", "));
  const classes = ["name", "size", "format", "channels", "rate", "bits", "duration"];
  // A cell too narrow for its text still shows it whole on hover.
  shown.forEach((text, column) => (cell(row, text, classes[column]).title = text));
  const canvas = document.createElement("canvas");
  canvas.width = COLUMNS;
  canvas.height = 32;
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", `Waveform of ${bank.names[i]}`);
  // A click or a drag on the waveform plays from there.
  canvas.addEventListener("pointerdown", (event) => {
    const seekTo = (e) => {
      const box = canvas.getBoundingClientRect();
      seek(i, (e.clientX - box.left) / box.width);
    };
    seekTo(event);
    canvas.setPointerCapture?.(event.pointerId);
    canvas.onpointermove = (e) => e.buttons && seekTo(e);
  });
  row.append(canvas);
  const controls = document.createElement("span");
  controls.className = "controls";
  row.append(controls);
  const player = playing();
  const word = player?.index === i ? "Stop" : "Play";
  button(controls, word, bank.names[i], () => togglePlay(i)).className = "play";
  button(controls, "Save", bank.names[i], () => saveOne(i)).className = "save";
  cell(row, "", "note");
  // What a narrow screen shows on a line of its own, in place of the
  // columns it has no room for.
  cell(row, shown.slice(1, 6).join(" · "), "details");
  // A click on the row itself chooses it; with Auto-play on, it plays.
  row.addEventListener("click", (event) => {
    if (event.target !== row && event.target.tagName !== "SPAN") return;
    focusRow(i);
    if (autoPlaying()) play(i);
  });
  rows.set(i, row);
  showWaveform(i, canvas);
  return row;
}

export function rowPart(i, selector) {
  return rows.get(i)?.querySelector(selector);
}

// Moves the keyboard to row `i`, scrolling it into view.
export function focusRow(i) {
  const bank = page.bank;
  if (!bank?.listed) return;
  page.focused = Math.max(0, Math.min(bank.listed - 1, i));
  const top = page.focused * ROW;
  if (top < list.scrollTop) list.scrollTop = top;
  else if (top + ROW > list.scrollTop + list.clientHeight)
    list.scrollTop = top + ROW - list.clientHeight;
  render();
  for (const [index, row] of rows) row.tabIndex = index === page.focused ? 0 : -1;
  rows.get(page.focused).focus();
}

// Rows in one page of the view, for PageUp and PageDown.
export function rowsPerView() {
  return Math.max(1, Math.floor(list.clientHeight / ROW) - 1);
}

// A narrow screen gives rows another height (--row): measured when the
// window's size changes, not on every scroll.
function measureRows() {
  const row = parseFloat(getComputedStyle(list).getPropertyValue("--row"));
  if (!(row > 0) || row === ROW) return;
  ROW = row;
  for (const [, built] of rows) built.remove();
  rows.clear();
  $("damage")?.remove();
}

measureRows();
list.addEventListener("scroll", render, { passive: true });
window.addEventListener("resize", () => {
  measureRows();
  layOut();
});
