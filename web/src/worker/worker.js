// The page's worker: it holds the core and does all the bank work, one
// sample at a time, as the page asks. Each job is a file beside this one.
import { memory, sliceRead } from "./core.js";
import { CannotPlay, decode, peaks } from "./decoding.js";
import { Stopped, exclusive, jobs } from "./jobs.js";
import { banksAmong, close, closeAll, open } from "./listing.js";
import { wav } from "./read-out.js";
import { chosenFiles } from "./chosen.js";
import { zip } from "./zip.js";
import { saveToFolder } from "./folder.js";

// A save of the samples `parts` names; its outcome goes back as `saved`.
async function save(request, parts, write) {
  const current = jobs.generation;
  jobs.cancelled = false;
  try {
    const start = performance.now();
    const result = await exclusive(async () => {
      const files = chosenFiles(parts);
      return { count: files.length, ...(await write(files, current)) };
    });
    const took = performance.now() - start;
    postMessage({ type: "saved", request, result, memory: memory(), took });
  } catch (error) {
    const stopped = error instanceof Stopped;
    postMessage({ type: "saved", request, stopped, error: stopped ? "" : error.message });
  }
}

// Answers the page's question `data.request` with what `job` gives.
async function answer(data, job, transfer = () => []) {
  try {
    const result = await job();
    postMessage({ type: data.type, request: data.request, ...result }, transfer(result));
  } catch (error) {
    const cannot = error instanceof CannotPlay;
    postMessage({ type: data.type, request: data.request, error: error.message, cannot });
  }
}

onmessage = async ({ data }) => {
  switch (data.type) {
    case "open":
      for (const { file, bank, path } of data.files) open(file, bank, path);
      break;
    case "banks-among":
      await answer(data, () => banksAmong(data.names));
      break;
    case "close":
      close(data.bank);
      break;
    case "close-all":
      // A save under way stops with them.
      jobs.generation++;
      closeAll();
      break;
    case "slice":
      sliceRead(data.slice, data.bytes);
      break;
    case "decode":
      await answer(
        data,
        async () => {
          const start = performance.now();
          const frames = await decode(data.bank, data.index);
          return { ...frames, took: performance.now() - start, memory: memory() };
        },
        (frames) => frames.channels.map((c) => c.buffer),
      );
      break;
    case "peaks":
      await answer(data, async () => ({
        values: await peaks(data.bank, data.index, data.columns),
      }));
      break;
    case "wav":
      await answer(data, async () => ({ blob: await wav(data.bank, data.index, data.unread) }));
      break;
    case "zip":
      await save(data.request, data.parts, async (files, current) => ({
        blob: await zip(files, current),
      }));
      break;
    case "folder":
      await save(data.request, data.parts, (files, current) =>
        saveToFolder(files, current, data.handle, data.failWriting),
      );
      break;
    case "cancel":
      jobs.cancelled = true;
      break;
  }
};
