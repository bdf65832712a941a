// The open bank as a zip of `data_<stem>/`, streamed through client-zip.
import { makeZip } from "client-zip";
import { bank } from "./core.js";
import { pause, stopIfAsked } from "./jobs.js";
import { beginWav, nextPiece, progress, wholeFile } from "./read-out.js";

const BLOB_PART = 16 << 20; // a zip's bytes are gathered into parts of this
const SMALL_FILE = 1 << 20; // a file up to this size goes into a zip whole

async function* zipEntries(current) {
  const lastModified = new Date(bank.file.lastModified);
  for (let i = 0; i < bank.listed; i++) {
    progress(current, i);
    await pause();
    stopIfAsked(current);
    const size = await beginWav(i);
    const name = `${bank.directory}/${bank.names[i]}`;
    if (size <= SMALL_FILE) {
      // A file of at most a few pieces goes whole: a stream per file costs
      // more than the copy.
      yield { name, size, lastModified, input: await wholeFile(i) };
      continue;
    }
    const input = new ReadableStream(
      {
        async pull(controller) {
          stopIfAsked(current);
          const piece = await nextPiece(i);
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
export async function zip(current) {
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
