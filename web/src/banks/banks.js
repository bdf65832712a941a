// Every bank opened, in the order it was opened, and their samples in one
// set of columns: sample `index` of a bank is row `bank.base + index`, so
// that the list, search, sort and choosing all work over one numbering
// across all banks. A closed bank's rows stay numbered but belong to no one.
import { formatName } from "../format.js";

export const library = {
  banks: [], // { id, path, name, state, message, count, listed, base, … }
  byId: new Map(),
  rows: 0, // rows numbered so far
  names: [],
  lowerNames: [],
  owner: new Int32Array(0), // row -> its bank's id, 0 once closed
  lengths: new Uint32Array(0),
  durations: new Float64Array(0),
  tags: new Uint16Array(0),
  channels: new Uint16Array(0),
  rates: new Uint32Array(0),
  bits: new Uint16Array(0),
  encodings: new Uint8Array(0),
  inferred: new Uint8Array(0),
  chosen: new Uint8Array(0),
  chosenCount: 0,
  failures: new Map(), // row -> why it does not decode
  changes: 0, // counts every change of rows, for what is worked out from them
};

const COLUMNS = ["owner", "lengths", "durations", "tags", "channels", "rates", "bits"];
const BYTES = ["encodings", "inferred", "chosen"];

function makeRoom(rows) {
  if (rows <= library.owner.length) return;
  const capacity = Math.max(rows, 2 * library.owner.length, 1024);
  for (const key of [...COLUMNS, ...BYTES]) {
    const grown = new library[key].constructor(capacity);
    grown.set(library[key]);
    library[key] = grown;
  }
}

// A file handed to the worker: listed at once, its state to come.
export function addBank(id, path, name) {
  const bank = { id, path, name, state: "opening", message: "", count: 0, listed: 0, base: 0 };
  Object.assign(bank, { directory: "", damage: null, collapsed: false, duration: 0, size: 0 });
  bank.chosen = 0; // rows of it chosen
  bank.lowerPath = path.toLowerCase();
  library.banks.push(bank);
  library.byId.set(id, bank);
  library.changes++;
  return bank;
}

// The worker opened bank `id`: its `count` rows are numbered now.
export function bankOpened(id, count, directory) {
  const bank = library.byId.get(id);
  Object.assign(bank, { state: "listing", count, directory, base: library.rows });
  library.rows += count;
  makeRoom(library.rows);
  library.changes++;
}

export function addRows(id, start, batch) {
  const bank = library.byId.get(id);
  const at = bank.base + start;
  const n = batch.names.length;
  for (let i = 0; i < n; i++) {
    library.names[at + i] = batch.names[i];
    library.lowerNames[at + i] = batch.names[i].toLowerCase();
    bank.size += batch.lengths[i] + 44;
    if (batch.durations[i] > 0) bank.duration += batch.durations[i];
  }
  library.owner.fill(id, at, at + n);
  for (const key of ["lengths", "durations", "tags", "channels", "rates", "bits"])
    library[key].set(batch[key], at);
  library.encodings.set(batch.encodings, at);
  library.inferred.set(batch.inferred, at);
  for (const [index, why] of batch.failures) library.failures.set(bank.base + index, why);
  bank.listed = start + n;
  library.changes++;
}

// Closes banks `ids`: thousands at once, as the files skipped in a folder
// may be, in one pass over the banks.
export function closeBanks(ids) {
  const closing = new Set();
  for (const id of ids) {
    const bank = library.byId.get(id);
    if (!bank) continue;
    for (let row = bank.base; row < bank.base + bank.listed; row++) {
      library.owner[row] = 0;
      if (library.chosen[row]) choose(row, false);
    }
    library.byId.delete(id);
    closing.add(bank);
  }
  library.banks = library.banks.filter((bank) => !closing.has(bank));
  library.changes++;
}

export function closeAll() {
  for (const key of [...COLUMNS, ...BYTES]) library[key] = new library[key].constructor(0);
  Object.assign(library, { banks: [], rows: 0, names: [], lowerNames: [], chosenCount: 0 });
  library.byId.clear();
  library.failures.clear();
  library.changes++;
}

export const bankOf = (row) => library.byId.get(library.owner[row]);
// What the worker knows a row by: its bank and its index there.
export const sampleOf = (row) => {
  const bank = bankOf(row);
  return { bank: bank.id, index: row - bank.base };
};
export const nameOf = (row) => library.names[row];

export function choose(row, chosen) {
  if (Boolean(library.chosen[row]) === chosen || !library.owner[row]) return;
  library.chosen[row] = chosen ? 1 : 0;
  library.chosenCount += chosen ? 1 : -1;
  bankOf(row).chosen += chosen ? 1 : -1;
}

export const formatOf = (row) =>
  formatName(library.tags[row], library.encodings[row], library.inferred[row] === 1);

// The banks that list samples, and their totals.
export function totals() {
  const open = library.banks.filter((bank) => bank.count > 0 || bank.state === "listed");
  let samples = 0;
  let size = 0;
  let duration = 0;
  for (const bank of open) {
    samples += bank.listed;
    size += bank.size;
    duration += bank.duration;
  }
  return { banks: open.length, samples, size, duration, chosen: library.chosenCount };
}
