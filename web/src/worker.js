// The page's worker: it holds the core (the bank and WAV code as a
// WebAssembly module) and does all the bank work, one sample at a time. It
// reads the chosen file a slice at a time, synchronously, so the core's
// reader runs as it does in the tool, and the bank is never read whole.
/* global createDecrunchModule */
import { makeZip } from "client-zip";
import { BankStatus, ExtractStatus } from "./status.js";

const BATCH = 1000; // rows checked between two looks at the message queue
const BLOB_PART = 16 << 20; // a zip's bytes are gathered into parts of this
const SMALL_FILE = 1 << 20; // a file up to this size goes into a zip whole

const slices = new FileReaderSync();
let core = null;
let bank = null; // { file, generation, directory, listed, names }
let generation = 0;
let cancelled = false;
let queue = Promise.resolve(); // the read-outs, one at a time

class Stopped extends Error {}
class ReadFailed extends Error {}

// Lets the messages that wait (a cancel, a new bank) in, every few
// milliseconds of work: a message to itself, queued behind them, which a
// timer would delay by its clamp of some milliseconds.
const yielding = new MessageChannel();
let lastPause = 0;
function pause() {
  if (performance.now() - lastPause < 10) return null;
  return new Promise((resolve) => {
    yielding.port1.onmessage = resolve;
    yielding.port2.postMessage(0);
  }).then(() => {
    lastPause = performance.now();
  });
}
const memory = () => core.HEAPU8.buffer.byteLength;
const string = (pointer) => core.UTF8ToString(pointer);

// Compiled at once: the module is ready when the factory returns.
const ready = Promise.resolve().then(() => {
  const module = createDecrunchModule();
  module.readSlice = (position, pointer, length) => {
    try {
      const end = Math.min(position + length, bank.file.size);
      const slice = slices.readAsArrayBuffer(bank.file.slice(position, end));
      module.HEAPU8.set(new Uint8Array(slice), pointer);
      return slice.byteLength;
    } catch {
      return -1;
    }
  };
  core = module;
});

// Runs `job` once every read-out before it has ended: a read-out holds the
// core's one sample being read out.
function exclusive(job) {
  const run = queue.then(job);
  queue = run.catch(() => {});
  return run;
}

function stopIfAsked(current) {
  if (cancelled || current !== generation) throw new Stopped();
}

function withString(text, fn) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  try {
    return fn(at);
  } finally {
    core._free(at);
  }
}

// The tool's words for why sample `index` stopped at `status`.
function sampleMessage(status, index) {
  return withString(bank.file.name, (at) =>
    string(core._decrunch_sample_message(status, index, at)),
  );
}

async function open(file) {
  const current = ++generation;
  await ready;
  await exclusive(() => {});
  if (current !== generation) return;
  core._decrunch_close();
  bank = { file, generation: current, directory: "", listed: 0, names: [] };
  const directory = withString(file.name, (at) => string(core._decrunch_directory_name(at)));
  if (!directory) {
    const message = string(core._decrunch_bad_extension());
    postMessage({ type: "failed", generation: current, message });
    return;
  }
  const status = core._decrunch_open(file.size);
  if (status !== BankStatus.ok) {
    const message = withString(file.name, (at) => string(core._decrunch_bank_message(status, at)));
    postMessage({ type: "failed", generation: current, message });
    return;
  }
  bank.directory = directory;
  const count = core._decrunch_sample_count();
  postMessage({ type: "opened", generation: current, count, directory });
  await list(current, count);
}

// Checks every record as the tool would before writing its file, and sends
// the rows in batches; the first damaged record ends the list.
async function list(current, count) {
  for (let start = 0; start < count; start += BATCH) {
    const end = Math.min(count, start + BATCH);
    const rows = {
      names: [],
      lengths: new Uint32Array(end - start),
      durations: new Float64Array(end - start),
      tags: new Uint16Array(end - start),
      channels: new Uint16Array(end - start),
      rates: new Uint32Array(end - start),
      bits: new Uint16Array(end - start),
    };
    for (let i = start; i < end; i++) {
      const status = core._decrunch_check(i);
      if (status !== ExtractStatus.done) {
        send(current, start, i, rows);
        const message = sampleMessage(status, i);
        postMessage({ type: "damaged", generation: current, index: i, message });
        return;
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
    }
    send(current, start, end, rows);
    await pause();
    if (current !== generation) return;
  }
  postMessage({ type: "listed", generation: current, memory: memory() });
}

function send(current, start, end, rows) {
  bank.listed = end;
  const n = end - start;
  const cut = {};
  for (const [key, values] of Object.entries(rows)) cut[key] = values.slice(0, n);
  postMessage({ type: "rows", generation: current, start, rows: cut });
}

// Starts reading out sample `index`'s WAV file; its size.
function beginWav(index) {
  const status = core._decrunch_begin_wav(index);
  if (status !== ExtractStatus.done) throw new Error(sampleMessage(status, index));
  return core._decrunch_wav_size();
}

// The next piece of sample `index`'s file, being read out, copied out of
// the module's memory; null after the last.
function nextPiece(index) {
  const length = core._decrunch_next_piece();
  if (length < 0) throw new ReadFailed(sampleMessage(ExtractStatus.readFailed, index));
  if (length === 0) return null;
  const at = core._decrunch_piece();
  return core.HEAPU8.slice(at, at + length);
}

// The rest of sample `index`'s file, being read out, in one array.
function wholeFile(index) {
  const pieces = [];
  let size = 0;
  for (let piece; (piece = nextPiece(index)); size += piece.length) pieces.push(piece);
  if (pieces.length === 1) return pieces[0];
  const file = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    file.set(piece, at);
    at += piece.length;
  }
  return file;
}

function wav(index) {
  return exclusive(() => {
    beginWav(index);
    return new Blob([wholeFile(index)], { type: "audio/wav" });
  });
}

// Tells the page how far a save has come, a few times a second at most.
let lastProgress = 0;
function progress(current, done) {
  const now = performance.now();
  if (done > 0 && done < bank.listed && now - lastProgress < 50) return;
  lastProgress = now;
  postMessage({ type: "progress", generation: current, done, total: bank.listed });
}

async function* zipEntries(current) {
  const lastModified = new Date(bank.file.lastModified);
  for (let i = 0; i < bank.listed; i++) {
    progress(current, i);
    await pause();
    stopIfAsked(current);
    const size = beginWav(i);
    const name = `${bank.directory}/${bank.names[i]}`;
    if (size <= SMALL_FILE) {
      // A file of at most a few pieces goes whole: a stream per file costs
      // more than the copy.
      yield { name, size, lastModified, input: wholeFile(i) };
      continue;
    }
    const input = new ReadableStream(
      {
        pull(controller) {
          stopIfAsked(current);
          const piece = nextPiece(i);
          if (piece) controller.enqueue(piece);
          else controller.close();
        },
      },
      { highWaterMark: 0 },
    );
    yield { name, size, lastModified, input };
  }
  progress(current, bank.listed);
}

// The zip as a stream, gathered into Blob parts, which a browser may keep
// on disk: the worker never holds the bank's samples in its own memory.
async function zip(current) {
  const parts = [];
  let pending = [];
  let pendingBytes = 0;
  const reader = makeZip(zipEntries(current)).getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pending.push(value);
    pendingBytes += value.byteLength;
    if (pendingBytes >= BLOB_PART) {
      parts.push(new Blob(pending));
      pending = [];
      pendingBytes = 0;
      await pause();
      stopIfAsked(current);
    }
  }
  parts.push(new Blob(pending));
  return new Blob(parts, { type: "application/zip" });
}

async function exists(folder, name) {
  try {
    await folder.getFileHandle(name);
    return true;
  } catch {
    return false;
  }
}

// Writes `data_<stem>/` into the chosen folder, each file whole before the
// next is begun. A file is written to the side and takes its name when it
// is closed, so a cancel or a failure leaves no half-written file.
async function saveToFolder(current, handle) {
  const folder = await handle.getDirectoryHandle(bank.directory, { create: true });
  for (let i = 0; i < bank.listed; i++) {
    progress(current, i);
    await pause();
    stopIfAsked(current);
    const name = bank.names[i];
    beginWav(i);
    const existed = await exists(folder, name);
    let writable;
    try {
      writable = await (await folder.getFileHandle(name, { create: true })).createWritable();
    } catch {
      throw new Error(sampleMessage(ExtractStatus.cannotCreate, i));
    }
    try {
      for (let piece; (piece = nextPiece(i));) {
        stopIfAsked(current);
        await writable.write(piece);
      }
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      if (!existed) await folder.removeEntry(name).catch(() => {});
      if (error instanceof Stopped || error instanceof ReadFailed) throw error;
      throw new Error(sampleMessage(ExtractStatus.writeFailed, i), { cause: error });
    }
  }
  progress(current, bank.listed);
}

// A save of the whole bank; its outcome goes back as `saved`.
async function saveAll(request, save) {
  const current = generation;
  cancelled = false;
  try {
    const start = performance.now();
    const result = await exclusive(() => save(current));
    const took = performance.now() - start;
    postMessage({ type: "saved", request, result, memory: memory(), took });
  } catch (error) {
    const stopped = error instanceof Stopped;
    postMessage({ type: "saved", request, stopped, error: stopped ? "" : error.message });
  }
}

onmessage = async ({ data }) => {
  switch (data.type) {
    case "open":
      await open(data.file);
      break;
    case "wav":
      try {
        postMessage({ type: "wav", request: data.request, blob: await wav(data.index) });
      } catch (error) {
        postMessage({ type: "wav", request: data.request, error: error.message });
      }
      break;
    case "zip":
      await saveAll(data.request, async (current) => ({
        blob: await zip(current),
        name: `${bank.directory}.zip`,
      }));
      break;
    case "folder":
      await saveAll(data.request, (current) => saveToFolder(current, data.handle));
      break;
    case "cancel":
      cancelled = true;
      break;
  }
};
