// The core, as the worker holds it: the bank and WAV code as a WebAssembly
// module, which reads each open bank a slice at a time, so that its reader
// runs as it does in the tool and never holds a bank whole.
//
// A slice is read here, at once, where the browser lets a worker read a
// file (Chromium, Firefox). Where it does not (WebKit, for a page opened
// from disk), the page reads it and posts it back; meanwhile the module
// sleeps (Asyncify), and a call into it gives a Promise of its result.
/* global createDecrunchModule */
import { Reads, onStartingAfresh, runningReads } from "./jobs.js";
import { BankStarts } from "./bank-starts.js";
import { ReadAhead } from "./read-ahead.js";

const slices = new FileReaderSync();
// What the jobs read ahead, and what the listing of a bank does.
const readAhead = new ReadAhead();
const listingAhead = new ReadAhead();
const heldFor = (reads) => (reads === Reads.afresh ? readAhead : listingAhead);
// Where the worker may not read a file itself, the page reads the banks'
// starts as it reads any slice.
export const bankStarts = new BankStarts((id, file) => readLater(id, file, 0, file.size));
onStartingAfresh((reads) => heldFor(reads).forget());

// What is read ahead of bank `id`, let go: by the listing only, once its
// listing is over.
export function forgetRead(id, listingOnly = false) {
  listingAhead.forget(id);
  if (!listingOnly) readAhead.forget(id);
}
export let core = null;
// The open banks by the number the page gave each: its file, which
// readSlice reads, its `data_<stem>` and what has been listed of it.
export const banks = new Map(); // id -> { id, file, directory, listed, names, closed }

let readsHere = true; // false once the worker was refused a read
let asyncify = null;
const waiting = new Map(); // slice request -> what takes its bytes
let nextSlice = 1;

function readHere(file, position, end) {
  const whole = position === 0 && end === file.size;
  return new Uint8Array(slices.readAsArrayBuffer(whole ? file : file.slice(position, end)));
}

// Bytes `start` to `end` of bank `id`'s file, read while the worker goes
// on: here, or by the page. A Promise of them, or of null where the read
// failed.
function readLater(id, file, start, end) {
  if (!readsHere) return new Promise((arrived) => readByPage(id, start, end, arrived));
  return file
    .slice(start, end)
    .arrayBuffer()
    .then(
      (buffer) => new Uint8Array(buffer),
      () => null,
    );
}

// Bank `id`'s file as the read-ahead reads it on, pieces at a time.
const pieces = (id, file) => ({
  size: file.size,
  read: (start, end) => readLater(id, file, start, end),
});

// Asks the page for the bytes; `arrived` gets them, or null.
function readByPage(id, position, end, arrived) {
  const slice = nextSlice++;
  waiting.set(slice, arrived);
  postMessage({ type: "slice", slice, token: id, position, end });
}

// The page's answer to readByPage: the bytes, or null where it failed.
export function sliceRead(slice, bytes) {
  const done = waiting.get(slice);
  waiting.delete(slice);
  done?.(bytes);
}

// Compiled at once: the module is ready when the factory returns.
export const ready = Promise.resolve().then(() => {
  const module = createDecrunchModule();
  module.readSlice = (id, position, pointer, length, done, runtime) => {
    asyncify = runtime;
    const readAhead = heldFor(runningReads());
    const file = banks.get(id)?.file;
    if (!file) return done(-1);
    const end = Math.min(position + length, file.size);
    // The module's memory, looked up each time: it may have grown.
    const target = () => module.HEAPU8.subarray(pointer, pointer + (end - position));
    if (readAhead.copyInto(id, position, end, target())) return done(end - position);
    // A bank's first read, of its header: a small bank was read whole
    // ahead of its turn.
    const start = position === 0 ? bankStarts.take(id) : undefined;
    if (start) {
      const held = (bytes) => {
        if (bytes?.length !== file.size)
          return readFile(readAhead, id, file, position, end, target, done);
        readAhead.keep(id, 0, bytes);
        target().set(bytes.subarray(0, end));
        return done(end);
      };
      if (start.bytes) return held(start.bytes);
      start.arrived.then(held);
      return;
    }
    readFile(readAhead, id, file, position, end, target, done);
  };
  core = module;
});

// Bytes `position` to `end` of bank `id`'s file into `target()`, where
// `readAhead` does not hold them: from its stream (read here or by the
// page), or read from the file (further on than asked), or asked of the
// page.
function readFile(readAhead, id, file, position, end, target, done) {
  if (readAhead.streams(id, position)) {
    readAhead.whenHeld(id, position, end, pieces(id, file)).then((held) => {
      done(held && readAhead.copyInto(id, position, end, target()) ? end - position : -1);
    });
    return;
  }
  const from = readAhead.readFrom(id, position);
  const until = readAhead.extent(id, position, end, file.size);
  // A read that comes back short, as of a file cut short since it was
  // opened, fails as one that errs does.
  const arrived = (bytes) => {
    if (bytes?.length !== until - from) return done(-1);
    readAhead.keep(id, from, bytes);
    target().set(bytes.subarray(position - from, end - from));
    return done(end - position);
  };
  if (readsHere) {
    try {
      return arrived(readHere(file, from, until));
    } catch (error) {
      // Refused for good: every read goes through the page from now on.
      if (error.name !== "NotReadableError") return done(-1);
      readsHere = false;
    }
  }
  readByPage(id, from, until, arrived);
}

// Calls the core's `name`, which may read the bank: its result, or a
// Promise of it where a read waits, for the page or for the stream.
export function call(name, ...args) {
  const result = core[`_${name}`](...args);
  return asyncify?.currData ? asyncify.whenDone() : result;
}

export const memory = () => core.HEAPU8.buffer.byteLength;
export const string = (pointer) => core.UTF8ToString(pointer);

// Calls `fn` with `text` as a C string in the module's memory.
export function withString(text, fn) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  try {
    return fn(at);
  } finally {
    core._free(at);
  }
}
