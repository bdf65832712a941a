// The list's two kinds of line: a sample's row and a bank's header.
import { bytes, counted, duration, hertz, size, totalDuration } from "../format.js";
import { bankOf, formatOf, library, nameOf } from "../banks/banks.js";
import { page } from "../state.js";
import { autoPlaying, play, playing, seek, togglePlay } from "../player/player.js";
import { dragOut, saveOne } from "../saving/saving.js";
import { COLUMNS } from "../waveform/waveform.js";
import { chooseFrom, chooseBank } from "../choosing/choosing.js";
import { mixed, view } from "../banks/view.js";
import { closeBank, closeBanks } from "../opening/opening.js";
import { focusRow, layOut } from "./list.js";

export const CELLS = ["name", "bank", "size", "format", "channels", "rate", "bits", "duration"];

function cell(row, text, className) {
  const span = document.createElement("span");
  span.textContent = text;
  if (className) span.className = className;
  row.append(span);
  return span;
}

// A bank's path, which loses its start where its room is too small: the
// bank's own file name is what tells banks apart.
function pathText(path, className = "") {
  const span = document.createElement("span");
  span.className = `path ${className}`.trim();
  const text = document.createElement("span");
  text.textContent = path;
  span.append(text);
  span.title = path;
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

function checkbox(row, label, checked, action) {
  const box = document.createElement("input");
  box.type = "checkbox";
  box.className = "choose";
  box.checked = checked;
  box.setAttribute("aria-label", label);
  box.tabIndex = -1;
  box.addEventListener("click", action);
  row.append(box);
  return box;
}

export function describe(row) {
  return [
    nameOf(row),
    bankOf(row).path,
    bytes(library.lengths[row] + 44),
    formatOf(row),
    `${library.channels[row]} ch`,
    hertz(library.rates[row]),
    `${library.bits[row]}-bit`,
    duration(library.durations[row]),
  ];
}

// A sample's row: whether it is chosen, then file name, bank, size,
// format, channels, rate, bits and duration, then the waveform, Play and
// Save, and a note. On a narrow screen the style puts the name, the
// duration and the buttons on the first line, the waveform on the second
// and the rest, as one line of details, on the third.
export function sampleRow(r, position, setSize) {
  const name = nameOf(r);
  const row = document.createElement("div");
  row.className = "row sample";
  row.setAttribute("role", "listitem");
  row.setAttribute("aria-posinset", position + 1);
  row.setAttribute("aria-setsize", setSize);
  row.dataset.index = r;
  row.tabIndex = r === page.focused ? 0 : -1;
  const shown = describe(r);
  // Where the banks' rows are mixed, a row read out says its bank too.
  const spoken = mixed() ? shown : shown.filter((_, c) => c !== 1);
  row.setAttribute("aria-label", spoken.join(", "));
  checkbox(row, `Choose ${name}`, library.chosen[r] === 1, (event) => chooseFrom(r, event));
  // A cell too narrow for its text still shows it whole on hover.
  shown.forEach((text, column) => {
    if (column === 1) row.append(pathText(text, CELLS[column]));
    else cell(row, text, CELLS[column]).title = text;
  });
  const canvas = document.createElement("canvas");
  canvas.width = COLUMNS;
  canvas.height = 32;
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", `Waveform of ${name}`);
  // A click or a drag of the mouse on the waveform plays from there. A
  // finger or a pen may be starting a swipe that scrolls the list: it
  // plays only once it ends as a tap.
  const seekTo = (e) => {
    const box = canvas.getBoundingClientRect();
    seek(r, (e.clientX - box.left) / box.width);
  };
  let tapOnly = false;
  canvas.addEventListener("pointerdown", (event) => {
    tapOnly = event.pointerType !== "mouse";
    if (tapOnly) return;
    seekTo(event);
    canvas.setPointerCapture?.(event.pointerId);
    canvas.onpointermove = (e) => e.buttons && seekTo(e);
  });
  canvas.addEventListener("click", (event) => tapOnly && seekTo(event));
  row.append(canvas);
  const controls = document.createElement("span");
  controls.className = "controls";
  row.append(controls);
  const word = playing()?.index === r ? "Stop" : "Play";
  button(controls, word, name, () => togglePlay(r)).className = "play";
  button(controls, "Save", name, () => saveOne(r)).className = "save";
  cell(row, "", "note");
  // What a narrow screen shows on a line of its own, in place of the
  // columns it has no room for: where the banks' rows are mixed, led by
  // the bank's path, which loses its start first, as in its column.
  // Each detail stays whole ("16-bit", "44,100 Hz"): the line breaks
  // between them, or between the words of a format's long name.
  const rest = shown.slice(2, 7).join(" · ");
  const details = cell(row, "", "details");
  shown.slice(2, 7).forEach((text, n) => {
    if (n > 0) details.append(" · ");
    cell(details, text, CELLS[n + 2] === "format" ? "format-name" : "");
  });
  details.title = rest;
  if (mixed()) {
    details.prepend(pathText(shown[1]), " · ");
    details.title = `${shown[1]} · ${rest}`;
  }
  // A click on the row itself takes the keyboard there; with Auto-play
  // on, it plays.
  row.addEventListener("click", (event) => {
    if (event.target !== row && event.target.tagName !== "SPAN") return;
    focusRow(r);
    if (autoPlaying()) play(r);
  });
  dragOut(row, r);
  return row;
}

function bankState(bank) {
  if (bank.state === "opening") return "opening …";
  if (bank.state === "failed") return bank.message;
  if (bank.state === "skipped") return `skipped: ${bank.message}`;
  const totals = `${counted(bank.listed, "sample")} · ${size(bank.size)} · ${totalDuration(bank.duration)}`;
  if (bank.state === "listing") return `${totals} · listing …`;
  if (bank.damage) return `${totals} · damaged at sample ${bank.listed}: ${bank.damage}`;
  return `${totals} · listed`;
}

// The line of a header, for its parts to be appended to.
function headerLine(className) {
  const row = document.createElement("div");
  row.className = `row group ${className}`;
  row.setAttribute("role", "listitem");
  return row;
}

// The button that shows or hides what a header stands for: `open()` says
// whether it is shown, `flip()` turns it over.
function toggleButton(row, content, open, flip) {
  const toggle = document.createElement("button");
  toggle.type = "button";
  toggle.className = "toggle";
  toggle.append(content);
  toggle.setAttribute("aria-expanded", String(open()));
  toggle.addEventListener("click", () => {
    flip();
    toggle.setAttribute("aria-expanded", String(open()));
    layOut();
  });
  row.append(toggle);
  return toggle;
}

function closeButton(row, name, action) {
  const close = document.createElement("button");
  close.type = "button";
  close.className = "close";
  close.textContent = "Close";
  close.setAttribute("aria-label", `Close ${name}`);
  close.addEventListener("click", action);
  row.append(close);
  return close;
}

// A bank's header: choose all of it, collapse or expand it, what it holds,
// and close it.
export function bankHeader(bank) {
  const row = headerLine(bank.state);
  row.dataset.bank = bank.id;
  const box = checkbox(row, `Choose all of ${bank.path}`, false, () =>
    chooseBank(bank, box.checked),
  );
  box.checked = bank.listed > 0 && bank.chosen === bank.listed;
  box.indeterminate = bank.chosen > 0 && bank.chosen < bank.listed;
  box.disabled = bank.listed === 0;
  box.tabIndex = 0;
  const open = () => !bank.collapsed;
  const flip = () => (bank.collapsed = !bank.collapsed);
  toggleButton(row, pathText(bank.path), open, flip).disabled = bank.listed === 0;
  cell(row, bankState(bank), "state").title = bankState(bank);
  // A save under way reads the banks it was asked for: none closes
  // before it ends, as "Close all" waits too.
  closeButton(row, bank.path, () => closeBank(bank.id)).disabled = page.saving;
  return row;
}

// The line that stands for two or more files that are no banks: how many
// and why, a button that lists them one by one, and Close for them all.
export function skippedHeader(files) {
  const row = headerLine("others");
  row.append(document.createElement("span"));
  const what = `${counted(files.length, "file")} skipped`;
  const open = () => view.skippedShown;
  const flip = () => (view.skippedShown = !view.skippedShown);
  const label = document.createElement("span");
  label.textContent = what;
  toggleButton(row, label, open, flip);
  const why = [...new Set(files.map((file) => file.message))].join("; ");
  cell(row, `not banks: ${why}`, "state").title = why;
  closeButton(row, `the ${what}`, () => closeBanks(files.map((file) => file.id)));
  return row;
}

// Where a damaged bank's list stopped.
export function damageMark(bank) {
  const row = document.createElement("div");
  row.className = "row damage";
  row.setAttribute("role", "listitem");
  row.textContent = `Stopped here: ${bank.damage}.`;
  return row;
}
