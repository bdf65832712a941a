// Finding samples: the Search box filters the list as one types, and the
// column headings sort it across every bank.
import { $ } from "../state.js";
import { view } from "../banks/view.js";
import { layOut } from "../list/list.js";

$("search").addEventListener("input", () => {
  view.query = $("search").value;
  // Where the search is typed, for the benchmark's measure of a keystroke.
  document.body.dataset.searched = String(performance.now());
  layOut();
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
