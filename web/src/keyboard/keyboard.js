// The list by keyboard alone: arrows, Home, End and the page keys move
// between rows (a bank's header is passed over), and with Auto-play on,
// the row reached plays at once, so that arrowing down a list auditions
// it. With Shift, the rows passed over are chosen. Space plays or stops,
// Escape stops, Enter saves the row's file; Tab reaches a row's own
// controls.
import { $, page } from "../state.js";
import { view } from "../banks/view.js";
import { focusRow, positionOf, rowFrom, rows, rowsPerView } from "../list/list.js";
import { autoPlaying, play, stop, togglePlay } from "../player/player.js";
import { saveOne } from "../saving/saving.js";
import { chooseOver } from "../choosing/choosing.js";

const list = $("list");

// Where a key takes the keyboard: a row, or -1.
function target(key) {
  const at = positionOf(page.focused);
  const inView = rowsPerView();
  switch (key) {
    case "ArrowDown":
      return rowFrom(at, 1);
    case "ArrowUp":
      return rowFrom(at, -1);
    case "PageDown":
      return rowFrom(at, inView);
    case "PageUp":
      return rowFrom(at, -inView);
    case "Home":
      return rowFrom(-1, 1);
    case "End":
      return rowFrom(view.length, -1);
    default:
      return null;
  }
}

list.addEventListener("keydown", (event) => {
  const onRow = event.target.classList.contains("sample");
  const to = target(event.key);
  if (to !== null) {
    event.preventDefault();
    if (to < 0 || to === page.focused) return;
    if (event.shiftKey) chooseOver(page.focused, to);
    focusRow(to);
    if (autoPlaying()) {
      document.body.dataset.keyAt = String(event.timeStamp);
      play(to);
    }
  } else if (event.key === " " && onRow) {
    event.preventDefault();
    togglePlay(page.focused);
  } else if (event.key === "Escape") {
    stop();
  } else if (event.key === "Enter" && onRow) {
    event.preventDefault();
    saveOne(page.focused);
  }
});
// The list itself takes the keyboard to the row that had it, or the first.
// Shift+Tab from the list's first control comes to the list itself, as it
// stands before them: that goes on to the control before the list, where
// taking the row again would keep the keyboard in the list for good.
let tabbingBack = false;
list.addEventListener("focus", () => {
  if (tabbingBack) {
    tabbingBack = false;
    controlBefore(list)?.focus();
    return;
  }
  focusRow(positionOf(page.focused) >= 0 ? page.focused : rowFrom(-1, 1));
});
// WebKit on Linux names Shift+Tab's key "Unidentified": its code is Tab.
list.addEventListener("keydown", (event) => {
  if (event.key === "Tab" || event.code === "Tab") tabbingBack = event.shiftKey;
});
list.addEventListener("focusout", (event) => {
  if (!list.contains(event.relatedTarget)) tabbingBack = false;
});

// The last control that Tab reaches before `element`.
function controlBefore(element) {
  const controls = document.querySelectorAll("button, input, select, [tabindex]");
  return [...controls]
    .filter((c) => c.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING)
    .filter((c) => c.tabIndex >= 0 && !c.disabled && c.getClientRects().length > 0)
    .at(-1);
}

// A row's controls are reached by Tab from the row that has the keyboard.
list.addEventListener("focusin", (event) => {
  if (event.target !== list) tabbingBack = false;
  const row = event.target.closest(".sample");
  if (!row) return;
  page.focused = Number(row.dataset.index);
  for (const [, other] of rows)
    for (const control of other.querySelectorAll("button, input"))
      control.tabIndex = other === row ? 0 : -1;
});
