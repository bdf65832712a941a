// The list of every open bank's samples: only the lines in view are built,
// so banks of any size list at once, and a line is built again as it comes
// back into view.
import { $, page } from "../state.js";
import {
  SKIPPED,
  entryBank,
  isHeader,
  mixed,
  foundNothing,
  rebuild,
  skippedFiles,
  view,
} from "../banks/view.js";
import { bankHeader, damageMark, sampleRow, skippedHeader } from "./rows.js";
import { showTotals } from "../choosing/choosing.js";
import { showWaveform } from "../waveform/waveform.js";

const OVERSCAN = 8; // lines built beyond the view on either side
let ROW = 44; // px, as --row in the style, which a narrow screen changes
// Browsers lay out no box taller than some 17.9 million px (Firefox; 33.5
// million in Chromium and WebKit): past that the spacer collapses and the
// list cannot scroll at all. A longer list scrolls through a spacer of this
// height, each px of scrolling passing more than one px of the list.
const MOST_SPACE = 16_000_000;

const list = $("list");
const spacer = $("spacer");
const noMatch = $("no-match");
export const rows = new Map(); // row -> its built line
const built = new Map(); // entry -> its built line, rows and headers
let top = 0; // px of the whole list above the view
let builtMixed = false; // whether the lines built name their bank
let scrolledTo = -1; // the scrollTop that set `top` exactly, if it still holds

// Px of the list passed by one px of scrolling: 1 unless the list is
// taller than MOST_SPACE.
function scale() {
  const whole = view.length * ROW - list.clientHeight;
  const room = Math.min(view.length * ROW, MOST_SPACE) - list.clientHeight;
  return whole > room && room > 0 ? whole / room : 1;
}

// Where the view is, from the scroll bar; a place a row was brought into
// view at stays exact, where the scroll bar can only come near it.
function findTop() {
  if (list.scrollTop !== scrolledTo) {
    top = list.scrollTop * scale();
    scrolledTo = -1;
  }
  top = Math.max(0, Math.min(top, view.length * ROW - list.clientHeight));
}

function scrollListTo(wanted) {
  top = wanted;
  list.scrollTop = wanted / scale();
  scrolledTo = list.scrollTop;
}

export function clearList() {
  for (const [, line] of built) line.remove();
  built.clear();
  rows.clear();
}

let soon = false; // a layout is asked for the next frame

// The entries worked out again (rows came, a search, a sort), and the
// lines in view built anew.
export function layOut() {
  soon = false; // a layout asked for the next frame is done with this one
  rebuild();
  // A row built while the banks were apart does not name its bank.
  if (builtMixed !== mixed()) clearList();
  builtMixed = mixed();
  spacer.style.height = `${Math.min(view.length * ROW, MOST_SPACE)}px`;
  render();
  showTotals();
  // An empty list under a search says so, rather than look broken.
  noMatch.hidden = !foundNothing();
  if (!noMatch.hidden) noMatch.textContent = `No sample matches “${view.query.trim()}”.`;
}

// Rows and banks come faster than frames are drawn: a folder of a
// thousand banks lists each within a frame or two. The list is laid out
// once a frame while they list, not once each, for a layout's work grows
// with all that is open. A layout made at once in between (the last file
// opened settled) leaves the frame nothing to do, so rows a person or a
// driver has just found are not built anew under them.
export function layOutSoon() {
  if (soon) return;
  soon = true;
  requestAnimationFrame(layOutPending);
}

// The layout asked for the next frame, if it is not done yet. Done at
// once, the page says its files are listed only once its list shows them
// so.
export function layOutPending() {
  if (!soon) return;
  layOut();
  refreshHeaders();
}

const headerOf = (entry) =>
  entry === SKIPPED ? skippedHeader(skippedFiles()) : bankHeader(entryBank(entry));

// Only the headers' words changed: they are built again where in view.
// A header's control that had the keyboard (its checkbox, just chosen by
// Space) has it again in the new line.
export function refreshHeaders() {
  for (const [entry, line] of built) {
    if (!isHeader(entry) && entry !== SKIPPED) continue;
    const fresh = headerOf(entry);
    Object.assign(fresh.dataset, line.dataset);
    fresh.style.top = line.style.top;
    const control = line.contains(document.activeElement) && document.activeElement.className;
    line.replaceWith(fresh);
    built.set(entry, fresh);
    if (!control) continue;
    const same = fresh.querySelector(`.${control.split(" ")[0]}:not(:disabled)`);
    (same ?? fresh.querySelector(".toggle")).focus({ preventScroll: true });
  }
  showTotals();
}

function build(entry, position) {
  if (entry >= 0) {
    const line = sampleRow(entry, position, view.length);
    rows.set(entry, line);
    showWaveform(entry, line.querySelector("canvas"));
    return line;
  }
  return isHeader(entry) || entry === SKIPPED ? headerOf(entry) : damageMark(entryBank(entry));
}

export function render() {
  findTop();
  // Lines go at their place in the list, less what the spacer leaves out.
  const shift = Math.round(top - list.scrollTop);
  const first = Math.max(0, Math.floor(top / ROW) - OVERSCAN);
  const last = Math.min(view.length, Math.ceil((top + list.clientHeight) / ROW) + OVERSCAN);
  const wanted = new Set();
  for (let i = first; i < last; i++) wanted.add(view.entries[i]);
  let keyboardLost = -1; // where the line with the keyboard was, if it is gone
  for (const [entry, line] of built) {
    if (wanted.has(entry)) continue;
    // The line with the keyboard stays, out of view, at its place; the
    // line of a bank just closed by its own button has none.
    if (line.contains(document.activeElement)) {
      const at = positionOfEntry(entry, Number(line.dataset.position));
      if (at >= 0) {
        setPosition(line, entry, at);
        place(line, at, shift);
        continue;
      }
      keyboardLost = Number(line.dataset.position);
    }
    line.remove();
    built.delete(entry);
    rows.delete(entry);
  }
  for (let i = first; i < last; i++) {
    const entry = view.entries[i];
    let line = built.get(entry);
    if (!line) {
      line = build(entry, i);
      built.set(entry, line);
      spacer.append(line);
    }
    setPosition(line, entry, i);
    place(line, i, shift);
    if (entry >= 0) line.setAttribute("aria-setsize", view.length);
  }
  putInOrder(first, last);
  if (keyboardLost >= 0) keyboardTo(keyboardLost);
}

// The line with the keyboard is gone (its bank closed by its own button):
// the line now in its place takes the keyboard, a header by its path (or,
// a file that did not open, by its Close), so that the view stays where
// it is.
function keyboardTo(position) {
  const at = Math.min(position, view.length - 1);
  const entry = view.entries[at];
  if (at >= 0 && entry >= 0) return focusRow(entry);
  const line = at >= 0 ? built.get(entry) : null;
  const control =
    line?.querySelector(".toggle:not(:disabled)") ?? line?.querySelector(".close:not(:disabled)");
  (control ?? list).focus({ preventScroll: true });
}

// Where `entry` is shown now, `guess` first, or -1.
function positionOfEntry(entry, guess) {
  if (guess < view.length && view.entries[guess] === entry) return guess;
  return view.entries.subarray(0, view.length).indexOf(entry);
}

// A search or a sort moves the lines that stay.
function setPosition(line, entry, i) {
  if (line.dataset.position === String(i)) return;
  line.dataset.position = i;
  if (entry >= 0) line.setAttribute("aria-posinset", i + 1);
}

// The lines in view stand in the document in the order they are shown, so
// that a screen reader reads them, and Tab reaches their controls, in that
// order: a line built as the list scrolls up, or moved by a sort, goes to
// its place. A line kept out of view for the keyboard is passed over.
function putInOrder(first, last) {
  const inView = (line) => {
    const i = Number(line.dataset.position);
    return i >= first && i < last && built.get(view.entries[i]) === line;
  };
  let at = spacer.firstElementChild;
  for (let i = first; i < last; i++) {
    const line = built.get(view.entries[i]);
    while (at && at !== line && !inView(at)) at = at.nextElementSibling;
    if (at === line) {
      at = at.nextElementSibling;
      continue;
    }
    const focused = line.contains(document.activeElement) ? document.activeElement : null;
    spacer.insertBefore(line, at);
    focused?.focus({ preventScroll: true });
  }
}

// Lays the line of position `i` at its place in the list, less `shift`.
function place(line, i, shift) {
  const at = `${i * ROW - shift}px`;
  if (line.dataset.top !== at) line.dataset.top = line.style.top = at;
}

export function rowPart(r, selector) {
  return rows.get(r)?.querySelector(selector);
}

// Where row `r` is shown, or -1.
export function positionOf(r) {
  return view.entries.subarray(0, view.length).indexOf(r);
}

// The row `steps` rows on from the row that has the keyboard (headers
// and marks are passed over), to the first or last where it runs out.
export function rowFrom(position, steps) {
  const direction = steps < 0 ? -1 : 1;
  let found = -1;
  let left = Math.abs(steps);
  for (let i = position + direction; i >= 0 && i < view.length; i += direction) {
    if (view.entries[i] < 0) continue;
    found = view.entries[i];
    if (--left <= 0) break;
  }
  return found;
}

// Moves the keyboard to row `r`, scrolling it into view.
export function focusRow(r) {
  const position = positionOf(r);
  if (position < 0) return;
  page.focused = r;
  findTop();
  const at = position * ROW;
  if (at < top) scrollListTo(at);
  else if (at + ROW > top + list.clientHeight) scrollListTo(at + ROW - list.clientHeight);
  render();
  for (const [index, line] of rows) line.tabIndex = index === r ? 0 : -1;
  rows.get(r)?.focus();
}

// Rows in one page of the view, for PageUp and PageDown.
export function rowsPerView() {
  return Math.max(1, Math.floor(list.clientHeight / ROW) - 1);
}

// A narrow screen gives rows another height (--row): measured when the
// window's size changes, not on every scroll. Whether it changed.
function measureRows() {
  const row = parseFloat(getComputedStyle(list).getPropertyValue("--row"));
  if (!(row > 0) || row === ROW) return false;
  ROW = row;
  clearList();
  return true;
}

measureRows();
list.addEventListener("scroll", render, { passive: true });
// Rows of another height (a tablet turned, a window narrowed past the
// columns): the view keeps the lines it showed, and the row that had the
// keyboard has it again, where its line was built anew.
window.addEventListener("resize", () => {
  findTop();
  const lines = top / ROW;
  const keyboard = list.contains(document.activeElement);
  if (!measureRows()) return layOut();
  layOut();
  scrollListTo(lines * ROW);
  render();
  if (keyboard) focusRow(page.focused);
});
