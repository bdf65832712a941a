// Opening banks and listing their samples: every record checked as the tool
// would before writing its file, the rows sent in batches, and the first
// damaged record the end of its bank's list. Banks list one after another;
// a damaged or unreadable bank stops only its own list.
import { BankStatus, ExtractStatus } from "../status.js";
import {
  bankStarts,
  banks,
  call,
  core,
  ready,
  memory,
  forgetRead,
  string,
  withString,
} from "./core.js";
import { Reads, exclusive, pause } from "./jobs.js";
import { sampleMessage } from "./read-out.js";

const BATCH = 1000; // rows checked between two looks at the message queue

// Where a bank's files land, relative to what was opened: its folder and
// its `data_<stem>`. File systems that ignore letter case would put two
// such places in one, so they are compared without it.
const place = (bank) => `${bank.folder}${bank.directory}`.toLowerCase();
// The open banks by their place: a thousand banks open, each opening
// looks its place up here rather than in every other.
const places = new Map();

function leavePlace(bank) {
  if (places.get(place(bank)) === bank) places.delete(place(bank));
}

// The banks waiting for their turn. Banks open and list one after another:
// a bank's bytes are read in a few large reads while it lists, where banks
// listed side by side would read each other's out of the read-ahead.
const waiting = new Set();
let turns = Promise.resolve();

// Opens `file` as bank `id`, once the banks before it are listed; `path`
// is where it sits in what was opened.
export function open(file, id, path) {
  waiting.add(id);
  bankStarts.wait(id, file);
  // A bank that fails in a way of its own still ends its turn, and says so:
  // the page would otherwise show it listing for ever.
  turns = turns
    .then(() =>
      waiting.delete(id)
        ? openAndList(file, id, path).catch((error) => failed(id, error.message))
        : null,
    )
    // Its bytes read ahead, whether it read them or not, go with its turn.
    .then(() => {
      bankStarts.forget(id);
      forgetRead(id, true);
    });
  return turns;
}

async function openAndList(file, id, path) {
  await ready;
  // A bank opens only between two jobs: a job that waits for a slice
  // holds the banks it began with.
  const count = await exclusive(() => openNow(file, id, path), false, Reads.opensListing);
  if (count !== null) await list(banks.get(id), count);
}

// A bank that did not open; `skipped`, a file that is no bank at all.
function failed(id, message, skipped = false) {
  postMessage({ type: "failed", bank: id, message, skipped });
  return null;
}

// "data_<stem>" for a bank of this file name; "" for a name the tool
// refuses.
const directoryOf = (name) => withString(name, (at) => string(core._decrunch_directory_name(at)));

// The tool's words for a bank that failed to open with `status`.
const bankFailure = (status, name) =>
  withString(name, (at) => string(core._decrunch_bank_message(status, at)));

// Which of these file names are banks' names, and the tool's words for
// the others: the page hands over only the files of banks.
export async function banksAmong(names) {
  await ready;
  return {
    banks: names.map((name) => directoryOf(name) !== ""),
    refusal: string(core._decrunch_bad_extension()),
  };
}

// Opens the bank in the core: its sample count, or null where it failed.
async function openNow(file, id, path) {
  const directory = directoryOf(file.name);
  if (!directory) return failed(id, string(core._decrunch_bad_extension()), true);
  const folder = path.slice(0, path.length - file.name.length);
  const bank = { id, file, path, folder, directory, listed: 0, names: [], closed: false };
  const other = places.get(place(bank));
  if (other && !other.closed) {
    return failed(id, `not opened: its ${folder}${directory} would be where ${other.path}'s is`);
  }
  // A bank's file the browser would not give the page (in a dropped
  // folder) comes as its name alone.
  if (!(file instanceof Blob)) return failed(id, bankFailure(BankStatus.readFailed, file.name));
  banks.set(id, bank);
  places.set(place(bank), bank);
  const status = await call("decrunch_open", id, file.size);
  if (status !== BankStatus.ok) {
    banks.delete(id);
    leavePlace(bank);
    return failed(id, bankFailure(status, file.name));
  }
  const count = core._decrunch_sample_count(id);
  postMessage({ type: "opened", bank: id, count, directory });
  return count;
}

// Lists the bank a run of samples at a time, as many as the core's table
// window holds. A run's samples are checked in the order their records lie
// in the bank, so that the bank is read from start to end, whatever order
// the table gives them in: a bank of 20,000 records in random order listed
// in 17 s in the table's order, a read of the file for each. Rows go to
// the page in the table's order as soon as all before them are checked, so
// a bank whose records lie in order lists batch by batch.
async function list(bank, count) {
  const run = core._decrunch_listing_run();
  bank.positions = new Uint32Array(count);
  bank.inOrder = true;
  for (let first = 0; first < count; first += run) {
    const rows = new Rows(first, Math.min(count, first + run));
    const order = await exclusive(() => recordOrder(bank, rows), false, Reads.listing);
    for (let at = 0; at < order.length; at += BATCH) {
      // A batch at a time in the core, as every other job: a read that
      // waits for the page must not have another call come between.
      const batch = order.subarray(at, at + BATCH);
      await exclusive(() => checkBatch(bank, batch, rows), false, Reads.listing);
      if (bank.closed || rows.sendChecked(bank)) return;
      await pause();
    }
  }
  postMessage({ type: "listed", bank: bank.id, memory: memory() });
}

// The samples of `rows`, in the order their records lie in the bank
// (kept in `bank.positions` for its saves). A table entry that cannot be
// read puts its sample last: its check says why.
async function recordOrder(bank, rows) {
  const n = rows.end - rows.start;
  let at = call("decrunch_record_positions", bank.id, rows.start, n);
  if (typeof at !== "number") at = await at;
  const { positions } = bank;
  positions.set(new Uint32Array(core.HEAPU8.buffer, at, n), rows.start);
  let inOrder = true;
  for (let i = rows.start + 1; i < rows.end && inOrder; i++)
    inOrder = positions[i] >= positions[i - 1];
  const order = new Uint32Array(n).map((_, k) => rows.start + k);
  if (inOrder) return order;
  bank.inOrder = false;
  return order.sort(inRecordOrder(bank));
}

// Compares two samples of a bank by where their records lie, within a run
// of samples as the listing checks them.
export function inRecordOrder(bank) {
  const run = core._decrunch_listing_run();
  const { positions } = bank;
  return (a, b) =>
    Math.floor(a / run) - Math.floor(b / run) || positions[a] - positions[b] || a - b;
}

// The rows of samples `start` to `end`, as they are checked in any order,
// and how far they have gone to the page.
class Rows {
  constructor(start, end) {
    const n = end - start;
    Object.assign(this, { start, end, sent: start });
    this.statuses = new Int16Array(n).fill(-1); // an ExtractStatus once checked
    this.values = {
      names: new Array(n),
      lengths: new Uint32Array(n),
      durations: new Float64Array(n),
      tags: new Uint16Array(n),
      channels: new Uint16Array(n),
      rates: new Uint32Array(n),
      bits: new Uint16Array(n),
      decodes: new Uint8Array(n),
      encodings: new Uint8Array(n),
      inferred: new Uint8Array(n),
    };
    this.failures = new Map(); // index -> why it does not decode
  }

  // Sends the rows checked since the last, up to the first not yet
  // checked; true where a damaged sample ended the list there.
  sendChecked(bank) {
    let end = this.sent;
    while (end < this.end && this.statuses[end - this.start] === ExtractStatus.done) end++;
    if (end > this.sent) this.send(bank, end);
    const status = end < this.end ? this.statuses[end - this.start] : -1;
    if (status === -1) return false;
    const message = sampleMessage(bank, status, end);
    postMessage({ type: "damaged", bank: bank.id, index: end, message, memory: memory() });
    return true;
  }

  send(bank, end) {
    const [from, to] = [this.sent - this.start, end - this.start];
    const cut = {};
    for (const [key, values] of Object.entries(this.values)) cut[key] = values.slice(from, to);
    cut.failures = new Map([...this.failures].filter(([i]) => i >= this.sent && i < end));
    postMessage({ type: "rows", bank: bank.id, start: this.sent, rows: cut });
    bank.listed = this.sent = end;
  }
}

// Checks the samples of `batch`, as the tool would before writing each,
// into `rows`.
async function checkBatch(bank, batch, rows) {
  if (bank.closed) return;
  for (const i of batch) {
    let status = call("decrunch_check", bank.id, i);
    if (typeof status !== "number") status = await status;
    const row = i - rows.start;
    rows.statuses[row] = status;
    if (status !== ExtractStatus.done) continue;
    const at = core._decrunch_details();
    const view = new DataView(core.HEAPU8.buffer, at, 32);
    const { values } = rows;
    bank.names[i] = string(core._decrunch_sample_name(i));
    values.names[row] = bank.names[i];
    values.durations[row] = view.getFloat64(0, true);
    values.lengths[row] = view.getUint32(8, true);
    values.rates[row] = view.getUint32(12, true);
    values.tags[row] = view.getUint16(20, true);
    values.channels[row] = view.getUint16(22, true);
    values.bits[row] = view.getUint16(26, true);
    values.decodes[row] = view.getUint8(28);
    values.encodings[row] = view.getUint8(29);
    values.inferred[row] = view.getUint8(30);
    if (values.decodes[row] !== 0) rows.failures.set(i, string(core._decrunch_details_failure()));
  }
}

// Closes bank `id`: its listing stops, and the core lets it go once the
// job under way is done. A bank still waiting never opens.
export function close(id) {
  if (waiting.delete(id)) return;
  const bank = banks.get(id);
  if (!bank) return;
  bank.closed = true;
  exclusive(() => {
    core._decrunch_close(id);
    forgetRead(id);
    banks.delete(id);
    leavePlace(bank);
  });
}

export function closeAll() {
  waiting.clear();
  bankStarts.forgetAll();
  for (const id of [...banks.keys()]) close(id);
}
