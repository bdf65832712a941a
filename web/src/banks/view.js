// What the list shows: the rows that match the search, sorted, as one
// sequence of entries. Unsorted, or sorted by bank, each bank is a group:
// its header, then its rows (none while it is collapsed), then where it was
// damaged, the mark of it. Sorted by any other column, the rows of all
// banks are one sequence. A search or a sort never changes a row's number,
// so never what it saves nor its name.
import { formatOf, library } from "./banks.js";

// An entry is a row's number, or below zero a bank's header or its mark,
// or the line that stands for the files skipped.
export const header = (id) => -2 * id;
export const mark = (id) => -2 * id - 1;
export const SKIPPED = -1;
export const entryBank = (entry) => library.byId.get(Math.floor(-entry / 2));
export const isHeader = (entry) => entry < 0 && entry % 2 === 0;

export const view = {
  entries: new Int32Array(0),
  length: 0,
  query: "",
  sort: null, // { key, descending }
  skippedShown: false, // the files skipped are listed one by one
};

// Files opened that are no banks, in the order opened.
export const skippedFiles = () => library.banks.filter((bank) => bank.state === "skipped");

// Search words: each must be found in the bank's path, the file name or
// the format's name; a word with a leading "-" must be found in none.
function parse(query) {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  return {
    wanted: words.filter((w) => !w.startsWith("-")),
    unwanted: words.filter((w) => w.startsWith("-") && w.length > 1).map((w) => w.slice(1)),
  };
}

function matcher() {
  const { wanted, unwanted } = parse(view.query);
  if (wanted.length === 0 && unwanted.length === 0) return null;
  const formats = new Map(); // format's name -> its lower case
  const formatText = (row) => {
    const name = formatOf(row);
    if (!formats.has(name)) formats.set(name, name.toLowerCase());
    return formats.get(name);
  };
  const found = (word, bank, row) =>
    library.lowerNames[row].includes(word) ||
    bank.lowerPath.includes(word) ||
    formatText(row).includes(word);
  return (bank, row) =>
    wanted.every((w) => found(w, bank, row)) && !unwanted.some((w) => found(w, bank, row));
}

// Whether a search leaves out every row there is.
export const foundNothing = () =>
  view.length === 0 && matcher() !== null && library.banks.some((bank) => bank.listed > 0);

// The order of every listed row by a column: worked out once per sort and
// per change of the rows, so that typing in the search only filters it.
let sorted = { key: null, changes: -1, order: new Uint32Array(0) };

const compareText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

const KEYS = {
  file: (a, b) => compareText(library.lowerNames[a], library.lowerNames[b]),
  size: (a, b) => library.lengths[a] - library.lengths[b],
  channels: (a, b) => library.channels[a] - library.channels[b],
  rate: (a, b) => library.rates[a] - library.rates[b],
  bits: (a, b) => library.bits[a] - library.bits[b],
  duration: (a, b) => library.durations[a] - library.durations[b],
};

function formatRanks() {
  const names = new Map();
  for (let row = 0; row < library.rows; row++) if (library.owner[row]) names.set(formatOf(row), 0);
  const byName = [...names.keys()].sort((a, b) => compareText(a.toLowerCase(), b.toLowerCase()));
  const ranks = new Map(byName.map((name, rank) => [name, rank]));
  const rank = new Uint16Array(library.rows);
  for (let row = 0; row < library.rows; row++)
    if (library.owner[row]) rank[row] = ranks.get(formatOf(row));
  return (a, b) => rank[a] - rank[b];
}

function orderBy(key) {
  if (sorted.key === key && sorted.changes === library.changes) return sorted.order;
  let n = 0;
  const order = new Uint32Array(library.rows);
  for (const bank of library.banks)
    for (let row = bank.base; row < bank.base + bank.listed; row++) order[n++] = row;
  const compare = key === "format" ? formatRanks() : KEYS[key];
  // Ties keep the banks' order and the rows' order within each.
  const position = new Uint32Array(library.rows);
  for (let i = 0; i < n; i++) position[order[i]] = i;
  const ordered = order.subarray(0, n).sort((a, b) => compare(a, b) || position[a] - position[b]);
  sorted = { key, changes: library.changes, order: ordered };
  return ordered;
}

// Whether the rows of all banks are one sequence, so each row must say
// which bank it is from.
export const mixed = () => Boolean(view.sort && view.sort.key !== "bank");

function room(n) {
  if (view.entries.length < n) view.entries = new Int32Array(Math.max(n, 2 * view.entries.length));
}

function someMatch(bank, match) {
  for (let row = bank.base; row < bank.base + bank.listed; row++) if (match(bank, row)) return true;
  return false;
}

// Works the entries out again from the rows, the search and the sort.
export function rebuild() {
  const match = matcher();
  room(library.rows + 2 * library.banks.length + 1);
  const entries = view.entries;
  let n = 0;
  const key = view.sort?.key;
  if (mixed()) {
    const order = orderBy(key);
    const last = order.length - 1;
    for (let i = 0; i <= last; i++) {
      const row = order[view.sort.descending ? last - i : i];
      if (!match || match(library.byId.get(library.owner[row]), row)) entries[n++] = row;
    }
  } else {
    const banks = library.banks.filter((bank) => bank.state !== "skipped");
    if (key === "bank") {
      banks.sort((a, b) => compareText(a.lowerPath, b.lowerPath));
      if (view.sort.descending) banks.reverse();
    }
    for (const bank of banks) {
      entries[n++] = header(bank.id);
      // Searching, a bank shows only where some of its rows match; a
      // collapsed bank, its header alone.
      if (bank.collapsed) {
        if (match && !someMatch(bank, match)) n--;
        continue;
      }
      const first = n;
      for (let row = bank.base; row < bank.base + bank.listed; row++)
        if (!match || match(bank, row)) entries[n++] = row;
      if (match && n === first) {
        n--;
        continue;
      }
      // Where the bank's list stopped is news under a search too.
      if (bank.damage) entries[n++] = mark(bank.id);
    }
    // A folder may hold thousands of other files: they come after the
    // banks, and two or more stand behind one line until it is opened.
    const skipped = match ? [] : skippedFiles();
    if (skipped.length > 1) entries[n++] = SKIPPED;
    if (skipped.length === 1 || view.skippedShown)
      for (const file of skipped) entries[n++] = header(file.id);
  }
  view.length = n;
}

// The rows shown, in the order shown.
export function shownRows() {
  const rows = [];
  for (let i = 0; i < view.length; i++) if (view.entries[i] >= 0) rows.push(view.entries[i]);
  return rows;
}
