// The list by keyboard alone: arrows, Home, End and the page keys move
// between rows, Space plays and stops, Tab reaches a row's own controls.
import { $, page } from "../state.js";
import { focusRow, rows, rowsPerView } from "../list/list.js";
import { togglePlay } from "../player/player.js";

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
  if (event.key in moves) {
    event.preventDefault();
    focusRow(moves[event.key]);
  } else if (event.key === " " && event.target.classList.contains("row")) {
    event.preventDefault();
    togglePlay(Number(event.target.dataset.index));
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
