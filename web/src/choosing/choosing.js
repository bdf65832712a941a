// Choosing samples to save: a row's checkbox, Shift+click for the rows
// between it and the one chosen last, Shift with a key that moves between
// rows for the rows passed over, a bank's checkbox for all of it, and
// "Choose all shown" or Ctrl/Cmd+A for every row the search and sort show.
// Choices are kept by row, so a new search or sort keeps them.
import { $ } from "../state.js";
import { choose, library, totals } from "../banks/banks.js";
import { shownRows, view } from "../banks/view.js";
import { count, counted, size, totalDuration } from "../format.js";
import { positionOf, refreshHeaders, rows } from "../list/list.js";
import { updateButtons } from "../saving/saving.js";

let anchor = -1; // the row chosen or let go last, where a range begins

function showChoices() {
  for (const [r, line] of rows) line.querySelector(".choose").checked = library.chosen[r] === 1;
  refreshHeaders();
  updateButtons();
}

// A row's checkbox was clicked: with Shift, every row shown between it
// and the last one clicked takes its state.
export function chooseFrom(r, event) {
  chooseBetween(event.shiftKey ? anchor : r, r, event.target.checked);
}

// Shift and a key that moved the keyboard from row `from` to row `to`:
// both, and every row shown between them, are chosen.
export function chooseOver(from, to) {
  chooseBetween(from, to, true);
}

function chooseBetween(first, last, chosen) {
  const from = first >= 0 ? positionOf(first) : -1;
  const to = positionOf(last);
  if (from >= 0 && to >= 0) {
    for (let i = Math.min(from, to); i <= Math.max(from, to); i++)
      if (view.entries[i] >= 0) choose(view.entries[i], chosen);
  } else {
    choose(last, chosen);
  }
  anchor = last;
  showChoices();
}

export function chooseBank(bank, chosen) {
  for (let r = bank.base; r < bank.base + bank.listed; r++) choose(r, chosen);
  showChoices();
}

export function chooseAllShown(chosen = true) {
  for (const r of shownRows()) choose(r, chosen);
  showChoices();
}

// The totals of what is open, in the page's header line, with how many
// rows show where a search or a collapsed bank leaves some out, and the
// state of "Choose all shown".
export function showTotals() {
  let shown = 0;
  let chosenShown = 0;
  for (let i = 0; i < view.length; i++) {
    const r = view.entries[i];
    if (r < 0) continue;
    shown++;
    chosenShown += library.chosen[r];
  }
  const t = totals();
  // Each total a span of its own, kept whole where the line breaks.
  const parts =
    t.banks === 0
      ? []
      : [
          counted(t.banks, "bank"),
          counted(t.samples, "sample"),
          size(t.size),
          totalDuration(t.duration),
          ...(shown < t.samples ? [`${count(shown)} shown`] : []),
          `${count(t.chosen)} chosen`,
        ];
  $("totals").replaceChildren(
    ...parts.flatMap((text, n) => {
      const part = Object.assign(document.createElement("span"), { textContent: text });
      return n > 0 ? [" · ", part] : [part];
    }),
  );
  const all = $("choose-shown");
  all.checked = shown > 0 && chosenShown === shown;
  all.indeterminate = chosenShown > 0 && chosenShown < shown;
  all.disabled = shown === 0;
}

export function forgetChoices() {
  anchor = -1;
}

$("choose-shown").addEventListener("click", (event) => chooseAllShown(event.target.checked));
document.addEventListener("keydown", (event) => {
  if (event.key.toLowerCase() !== "a" || !(event.ctrlKey || event.metaKey)) return;
  // In the search box, Ctrl+A selects its text as anywhere else.
  if (event.target.matches?.("input[type=search], input[type=text]")) return;
  event.preventDefault();
  chooseAllShown(true);
});
