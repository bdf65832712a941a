// Opening a bank and listing its samples: every record checked as the tool
// would before writing its file, the rows sent in batches, and the first
// damaged record the end of the list.
import { BankStatus, ExtractStatus } from "../status.js";
import { bank, call, core, ready, memory, string, withString } from "./core.js";
import { exclusive, jobs, pause } from "./jobs.js";
import { sampleMessage } from "./read-out.js";

const BATCH = 1000; // rows checked between two looks at the message queue

export async function open(file, token) {
  const current = ++jobs.generation;
  await ready;
  // The bank changes only between two jobs: a job that waits for a slice
  // holds the bank it began with.
  const count = await exclusive(() => openNow(file, token, current));
  if (count !== null) await list(current, count);
}

// Opens `file` in the core: its sample count, or null where it failed or
// a newer bank came.
async function openNow(file, token, current) {
  if (current !== jobs.generation) return null;
  core._decrunch_close();
  Object.assign(bank, { file, token, generation: current, directory: "", listed: 0, names: [] });
  const directory = withString(file.name, (at) => string(core._decrunch_directory_name(at)));
  if (!directory) {
    const message = string(core._decrunch_bad_extension());
    postMessage({ type: "failed", generation: current, message });
    return null;
  }
  const status = await call("decrunch_open", file.size);
  if (status !== BankStatus.ok) {
    const message = withString(file.name, (at) => string(core._decrunch_bank_message(status, at)));
    postMessage({ type: "failed", generation: current, message });
    return null;
  }
  bank.directory = directory;
  const count = core._decrunch_sample_count();
  postMessage({ type: "opened", generation: current, count, directory });
  return count;
}

async function list(current, count) {
  for (let start = 0; start < count; start += BATCH) {
    const end = Math.min(count, start + BATCH);
    // A batch at a time in the core, as every other job: a read that
    // waits for the page must not have another call come between.
    const damaged = await exclusive(() => listBatch(current, start, end));
    if (damaged) return;
    await pause();
    if (current !== jobs.generation) return;
  }
  postMessage({ type: "listed", generation: current, memory: memory() });
}

// Lists samples `start` to `end`; true where a damaged one ended the list.
async function listBatch(current, start, end) {
  if (current !== jobs.generation) return true;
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
    let status = call("decrunch_check", i);
    if (typeof status !== "number") status = await status;
    if (status !== ExtractStatus.done) {
      send(current, start, i, rows);
      const message = sampleMessage(status, i);
      postMessage({ type: "damaged", generation: current, index: i, message });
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
  send(current, start, end, rows);
  return false;
}

function send(current, start, end, rows) {
  bank.listed = end;
  const n = end - start;
  const cut = {};
  for (const [key, values] of Object.entries(rows))
    cut[key] = values instanceof Map ? values : values.slice(0, n);
  postMessage({ type: "rows", generation: current, start, rows: cut });
}
