// The page's only door to its worker, which holds the core and does all the
// bank work. A question that has an answer is asked with `ask`; what the
// worker tells unasked goes to the handler given for its type.
/* global WORKER_SOURCE */

const worker = new Worker(
  URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" })),
);
const handlers = new Map();
const pending = new Map();
let nextRequest = 1;
const files = new Map(); // bank -> its File, which the worker may ask slices of

export function onWorker(type, handler) {
  handlers.set(type, handler);
}

export function tell(message) {
  worker.postMessage(message);
}

// Which of these file names the core takes for banks' names, and its words
// for the others. A file handed to the worker costs a browser some half a
// millisecond, and a folder may hold thousands that are no banks.
export const banksAmong = (names) => ask({ type: "banks-among", names });

// Hands the worker banks to open, each `{ file, bank, path }`: bank `bank`,
// at `path` in what was opened. Where the worker may not read a file itself
// (WebKit, for a page opened from disk), it asks for slices, read here.
export function openBanks(opening) {
  for (const { file, bank } of opening) files.set(bank, file);
  worker.postMessage({ type: "open", files: opening });
}

export function closeFile(bank) {
  files.delete(bank);
}

async function readSlice({ slice, token, position, end }) {
  let bytes = null;
  try {
    bytes = new Uint8Array(await files.get(token).slice(position, end).arrayBuffer());
  } catch {
    // null: the worker's read fails as any failed read does
  }
  worker.postMessage({ type: "slice", slice, bytes }, bytes ? [bytes.buffer] : []);
}

export function ask(message) {
  const request = nextRequest++;
  return new Promise((resolve) => {
    pending.set(request, resolve);
    worker.postMessage({ ...message, request });
  });
}

worker.onmessage = ({ data }) => {
  // A slice the worker asks for is numbered apart from the page's own
  // questions.
  if (data.type === "slice") {
    readSlice(data);
    return;
  }
  if (data.request && pending.has(data.request)) {
    pending.get(data.request)(data);
    pending.delete(data.request);
    return;
  }
  handlers.get(data.type)?.(data);
};
worker.onerror = (event) => handlers.get("stopped")?.(event);
