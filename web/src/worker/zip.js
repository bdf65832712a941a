// Samples as a zip, each at its place under its bank's `data_<stem>/`,
// streamed through client-zip.
import { makeZip } from "client-zip";
import { pause, stopIfAsked } from "./jobs.js";
import { beginWav, nextPiece, progress, wholeFile } from "./read-out.js";

const BLOB_PART = 16 << 20; // a zip's bytes are gathered into parts of this
const SMALL_FILE = 1 << 20; // a file up to this size goes into a zip whole

async function* zipEntries(files, current) {
  for (let n = 0; n < files.length; n++) {
    const { bank, index, path: name } = files[n];
    progress(n, files.length);
    await pause();
    stopIfAsked(current);
    const size = await beginWav(bank, index);
    const lastModified = new Date(bank.file.lastModified);
    if (size <= SMALL_FILE) {
      // A file of at most a few pieces goes whole: a stream per file costs
      // more than the copy.
      yield { name, size, lastModified, input: await wholeFile(bank, index) };
      continue;
    }
    const input = new ReadableStream(
      {
        async pull(controller) {
          stopIfAsked(current);
          const piece = await nextPiece(bank, index);
          if (piece) controller.enqueue(piece);
          else controller.close();
        },
      },
      { highWaterMark: 0 },
    );
    yield { name, size, lastModified, input };
  }
  progress(files.length, files.length);
}

// The zip as a stream, gathered into Blob parts, which a browser may keep
// on disk: the worker never holds the samples in its own memory.
export async function zip(files, current) {
  const parts = [];
  let pending = [];
  let pendingBytes = 0;
  const reader = makeZip(zipEntries(files, current)).getReader();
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
