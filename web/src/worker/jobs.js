// How the worker's long jobs share it: one read-out at a time, a look at
// the message queue every few milliseconds, and a stop when asked.

export class Stopped extends Error {}

export const jobs = { generation: 0, cancelled: false };

// The jobs waiting for the core, which runs one at a time: a job holds the
// one sample being read out or decoded. A sound about to be played goes
// before the waveforms and saves that wait, so that arrowing down a list
// is never held up by drawing it.
const waiting = { urgent: [], later: [] };
let running = false;

// How a job reads the banks. Each job reads them as they are when it
// starts (`afresh`): what was read ahead for an earlier one is let go, so
// that a bank changed on disk since is found out rather than read as it
// was. A bank's listing reads through a read-ahead of its own, which its
// open starts afresh (`opensListing`) and each of its batches goes on with
// (`listing`): the bank's bytes, read whole as it opens, serve its whole
// listing, however many waveforms are drawn between two batches.
export const Reads = { afresh: 0, opensListing: 1, listing: 2 };
let reads = Reads.afresh; // the running job's
export const runningReads = () => reads;
let startingAfresh = () => {};
export const onStartingAfresh = (fn) => (startingAfresh = fn);

export function exclusive(job, urgent = false, how = Reads.afresh) {
  return new Promise((resolve, reject) => {
    (urgent ? waiting.urgent : waiting.later).push({ job, resolve, reject, reads: how });
    if (!running) runNext();
  });
}

// Whether a sound waits to be played: a long waveform gives way to it.
export const urgentWaiting = () => waiting.urgent.length > 0;

async function runNext() {
  const next = waiting.urgent.shift() ?? waiting.later.shift();
  running = Boolean(next);
  if (!next) return;
  try {
    reads = next.reads;
    if (reads !== Reads.listing) startingAfresh(reads);
    next.resolve(await next.job());
  } catch (error) {
    next.reject(error);
  }
  runNext();
}

export function stopIfAsked(current) {
  if (jobs.cancelled || current !== jobs.generation) throw new Stopped();
}

// Lets the messages that wait (a cancel, a new bank) in, every few
// milliseconds of work: a message to itself, queued behind them, which a
// timer would delay by its clamp of some milliseconds.
// Each pause waits for a message of its own: two jobs may pause at once (a
// listing between its batches, a save between its files).
const yielding = new MessageChannel();
const pausing = [];
yielding.port1.onmessage = () => pausing.shift()?.();
let lastPause = 0;
export function pause() {
  if (performance.now() - lastPause < 10) return null;
  return new Promise((resolve) => {
    pausing.push(resolve);
    yielding.port2.postMessage(0);
  }).then(() => {
    lastPause = performance.now();
  });
}
