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

export function onWorker(type, handler) {
  handlers.set(type, handler);
}

export function tell(message) {
  worker.postMessage(message);
}

export function ask(message) {
  const request = nextRequest++;
  return new Promise((resolve) => {
    pending.set(request, resolve);
    worker.postMessage({ ...message, request });
  });
}

worker.onmessage = ({ data }) => {
  if (data.request && pending.has(data.request)) {
    pending.get(data.request)(data);
    pending.delete(data.request);
    return;
  }
  handlers.get(data.type)?.(data);
};
worker.onerror = (event) => handlers.get("stopped")?.(event);
