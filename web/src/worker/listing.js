// Opening banks and listing their samples: every record checked as the tool
// would before writing its file, the rows sent in batches, and the first
// damaged record the end of its bank's list. Banks list one after another;
// a damaged or unreadable bank stops only its own list.
import { BankStatus, ExtractStatus } from "../status.js";
import { banks, call, core, ready, memory, readAhead, string, withString } from "./core.js";
import { exclusive, pause } from "./jobs.js";
import { sampleMessage } from "./read-out.js";

const BATCH = 1000; // rows checked between two looks at the message queue

// Where a bank's files land, relative to what was opened: its folder and
// its `data_<stem>`. File systems that ignore letter case would put two
// such places in one, so they are compared without it.
const place = (bank) => `${bank.folder}${bank.directory}`.toLowerCase();

// The banks waiting for their turn. Banks open and list one after another:
// a bank's bytes are read in a few large reads while it lists, where banks
// listed side by side would read each other's out of the read-ahead.
const waiting = new Set();
let turns = Promise.resolve();

// Opens `file` as bank `id`, once the banks before it are listed; `path`
// is where it sits in what was opened.
export function open(file, id, path) {
  waiting.add(id);
  // A bank that fails in a way of its own still ends its turn, and says so:
  // the page would otherwise show it listing for ever.
  turns = turns.then(() =>
    waiting.delete(id)
      ? openAndList(file, id, path).catch((error) => failed(id, error.message))
      : null,
  );
  return turns;
}

async function openAndList(file, id, path) {
  await ready;
  // A bank opens only between two jobs: a job that waits for a slice
  // holds the banks it began with.
  const count = await exclusive(() => openNow(file, id, path));
  if (count !== null) await list(banks.get(id), count);
}

function failed(id, message) {
  postMessage({ type: "failed", bank: id, message });
  return null;
}

// Opens the bank in the core: its sample count, or null where it failed.
async function openNow(file, id, path) {
  const directory = withString(file.name, (at) => string(core._decrunch_directory_name(at)));
  if (!directory) return failed(id, string(core._decrunch_bad_extension()));
  const folder = path.slice(0, path.length - file.name.length);
  const bank = { id, file, path, folder, directory, listed: 0, names: [], closed: false };
  const other = [...banks.values()].find((open) => !open.closed && place(open) === place(bank));
  if (other) {
    return failed(id, `not opened: its ${folder}${directory} would be where ${other.path}'s is`);
  }
  banks.set(id, bank);
  const status = await call("decrunch_open", id, file.size);
  if (status !== BankStatus.ok) {
    banks.delete(id);
    const message = withString(file.name, (at) => string(core._decrunch_bank_message(status, at)));
    return failed(id, message);
  }
  const count = core._decrunch_sample_count(id);
  postMessage({ type: "opened", bank: id, count, directory });
  return count;
}

async function list(bank, count) {
  for (let start = 0; start < count; start += BATCH) {
    const end = Math.min(count, start + BATCH);
    // A batch at a time in the core, as every other job: a read that
    // waits for the page must not have another call come between.
    const damaged = await exclusive(() => listBatch(bank, start, end), false, true);
    if (damaged || bank.closed) return;
    await pause();
  }
  postMessage({ type: "listed", bank: bank.id, memory: memory() });
}

// Lists samples `start` to `end`; true where a damaged one ended the list.
async function listBatch(bank, start, end) {
  if (bank.closed) return true;
  const rows = {
    names: [],
    lengths: new Uint32Array(end - start),
    durations: new Float64Array(end - start),
    tags: new Uint16Array(end - start),
    channels: new Uint16Array(end - start),
    rates: new Uint32Array(end - start),
    bits: new Uint16Array(end - start),
    decodes: new Uint8Array(end - start),
    encodings: new Uint8Array(end - start),
    inferred: new Uint8Array(end - start),
    failures: new Map(), // index -> why it does not decode
  };
  for (let i = start; i < end; i++) {
    let status = call("decrunch_check", bank.id, i);
    if (typeof status !== "number") status = await status;
    if (status !== ExtractStatus.done) {
      send(bank, start, i, rows);
      const message = sampleMessage(bank, status, i);
      postMessage({ type: "damaged", bank: bank.id, index: i, message, memory: memory() });
      return true;
    }
    const at = core._decrunch_details();
    const view = new DataView(core.HEAPU8.buffer, at, 32);
    const row = i - start;
    bank.names[i] = string(core._decrunch_sample_name(i));
    rows.names.push(bank.names[i]);
    rows.durations[row] = view.getFloat64(0, true);
    rows.lengths[row] = view.getUint32(8, true);
    rows.rates[row] = view.getUint32(12, true);
    rows.tags[row] = view.getUint16(20, true);
    rows.channels[row] = view.getUint16(22, true);
    rows.bits[row] = view.getUint16(26, true);
    rows.decodes[row] = view.getUint8(28);
    rows.encodings[row] = view.getUint8(29);
    rows.inferred[row] = view.getUint8(30);
    if (rows.decodes[row] !== 0) rows.failures.set(i, string(core._decrunch_details_failure()));
  }
  send(bank, start, end, rows);
  return false;
}

function send(bank, start, end, rows) {
  bank.listed = end;
  const n = end - start;
  const cut = {};
  for (const [key, values] of Object.entries(rows))
    cut[key] = values instanceof Map ? values : values.slice(0, n);
  postMessage({ type: "rows", bank: bank.id, start, rows: cut });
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
    readAhead.forget(id);
    banks.delete(id);
  });
}

export function closeAll() {
  waiting.clear();
  for (const id of [...banks.keys()]) close(id);
}
