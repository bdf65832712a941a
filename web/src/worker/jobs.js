// How the worker's long jobs share it: one read-out at a time, a look at
// the message queue every few milliseconds, and a stop when asked.

export class Stopped extends Error {}

export const jobs = { generation: 0, cancelled: false };
let queue = Promise.resolve(); // the read-outs, one at a time

// Runs `job` once every read-out before it has ended: a read-out holds the
// core's one sample being read out.
export function exclusive(job) {
  const run = queue.then(job);
  queue = run.catch(() => {});
  return run;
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
