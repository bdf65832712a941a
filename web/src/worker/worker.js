// The page's worker: it holds the core and does all the bank work, one
// sample at a time, as the page asks. Each job is a file beside this one.
import { bank, memory, sliceRead } from "./core.js";
import { CannotPlay, decode, peaks } from "./decoding.js";
import { Stopped, exclusive, jobs } from "./jobs.js";
import { open } from "./listing.js";
import { wav } from "./read-out.js";
import { zip } from "./zip.js";
import { saveToFolder } from "./folder.js";

// A save of the whole bank; its outcome goes back as `saved`.
async function saveAll(request, save) {
  const current = jobs.generation;
  jobs.cancelled = false;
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
      await open(data.file, data.token);
      break;
    case "slice":
      sliceRead(data.slice, data.bytes);
      break;
    case "decode":
      try {
        const start = performance.now();
        const frames = await decode(data.index);
        const took = performance.now() - start;
        postMessage(
          { type: "decode", request: data.request, ...frames, took, memory: memory() },
          frames.channels.map((c) => c.buffer),
        );
      } catch (error) {
        const cannot = error instanceof CannotPlay;
        postMessage({ type: "decode", request: data.request, error: error.message, cannot });
      }
      break;
    case "peaks":
      try {
        const values = await peaks(data.index, data.columns);
        postMessage({ type: "peaks", request: data.request, values });
      } catch (error) {
        postMessage({ type: "peaks", request: data.request, error: error.message });
      }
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
      await saveAll(data.request, (current) =>
        saveToFolder(current, data.handle, data.failWriting),
      );
      break;
    case "cancel":
      jobs.cancelled = true;
      break;
  }
};
