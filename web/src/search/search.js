// Finding samples: the Search box filters the list as one types, Down or
// Enter takes the keyboard to the first row found, and the column headings
// sort the list across every bank.
import { $, page } from "../state.js";
import { view } from "../banks/view.js";
import { focusRow, layOut, rowFrom } from "../list/list.js";
import { autoPlaying, play } from "../player/player.js";

$("search").addEventListener("input", () => {
  view.query = $("search").value;
  // Where the search is typed, for the benchmark's measure of a keystroke.
  document.body.dataset.searched = String(performance.now());
  layOut();
});

// The hint whole where the box has room for it, else its short form: on a
// phone on its side the box is too narrow for every word, and a hint cut
// short hides how to leave words out.
const box = $("search");
const hints = [box.placeholder, box.dataset.shortHint];
const measure = Object.assign(document.createElement("span"), { ariaHidden: "true" });
measure.style.cssText = "position: absolute; visibility: hidden; white-space: pre";
new ResizeObserver(() => {
  const style = getComputedStyle(box, "::placeholder");
  const own = getComputedStyle(box);
  measure.style.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  box.after(measure);
  const room = box.clientWidth - parseFloat(own.paddingLeft) - parseFloat(own.paddingRight);
  const fits = (hint) => {
    measure.textContent = hint;
    return measure.getBoundingClientRect().width <= room;
  };
  box.placeholder = hints.find(fits) ?? hints.at(-1);
  measure.remove();
}).observe(box);

// "/" takes the keyboard to Search from anywhere but a text box, as on
// many sites, its words selected so that what is typed next replaces them.
document.addEventListener("keydown", (event) => {
  if (event.key !== "/" || event.ctrlKey || event.metaKey || event.altKey) return;
  if (event.target.matches?.("input[type=search], input[type=text], textarea")) return;
  event.preventDefault();
  box.focus();
  box.select();
});

$("search").addEventListener("keydown", (event) => {
  if (event.key !== "ArrowDown" && event.key !== "Enter") return;
  const first = rowFrom(-1, 1);
  if (first < 0) return;
  event.preventDefault();
  focusRow(first);
  if (autoPlaying()) play(page.focused);
});

// A heading's first click sorts by its column ascending, the next one
// descending, the third gives the banks' own order back.
function sortBy(key) {
  const now = view.sort?.key === key ? view.sort : null;
  view.sort = !now ? { key, descending: false } : now.descending ? null : { key, descending: true };
  for (const heading of document.querySelectorAll("[data-sort]")) {
    const sorted = view.sort?.key === heading.dataset.sort;
    const order = sorted ? (view.sort.descending ? "descending" : "ascending") : "none";
    heading.closest("[role=columnheader]").setAttribute("aria-sort", order);
  }
  layOut();
}

for (const heading of document.querySelectorAll("[data-sort]"))
  heading.addEventListener("click", () => sortBy(heading.dataset.sort));
