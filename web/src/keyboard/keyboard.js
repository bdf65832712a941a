// The list by keyboard alone: arrows, Home, End and the page keys move
// between rows, and with Auto-play on, the row reached plays at once, so
// that arrowing down a list auditions it. Space plays or stops, Escape
// stops, Enter saves the row's file; Tab reaches a row's own controls.
import { $, page } from "../state.js";
import { focusRow, rows, rowsPerView } from "../list/list.js";
import { autoPlaying, play, stop, togglePlay } from "../player/player.js";
import { saveOne } from "../saving/saving.js";

const list = $("list");

list.addEventListener("keydown", (event) => {
  const bank = page.bank;
  if (!bank?.listed) return;
  const view = rowsPerView();
  const moves = {
    ArrowDown: page.focused + 1,
    ArrowUp: page.focused - 1,
    PageDown: page.focused + view,
    PageUp: page.focused - view,
    Home: 0,
    End: bank.listed - 1,
  };
  const onRow = event.target.classList.contains("row");
  if (event.key in moves) {
    event.preventDefault();
    const from = page.focused;
    focusRow(moves[event.key]);
    if (autoPlaying() && page.focused !== from) {
      document.body.dataset.keyAt = String(event.timeStamp);
      play(page.focused);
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
list.addEventListener("focus", () => focusRow(page.focused));
// A row's buttons are reached by Tab from the row that has the keyboard.
list.addEventListener("focusin", (event) => {
  const row = event.target.closest(".row");
  if (!row) return;
  page.focused = Number(row.dataset.index);
  for (const [, other] of rows)
    for (const control of other.querySelectorAll("button"))
      control.tabIndex = other === row ? 0 : -1;
});
