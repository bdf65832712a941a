// One sample read out of the core as the bytes of the tool's WAV file: its
// header, then pieces of at most 1 MiB.
import { ExtractStatus } from "../status.js";
import { bank, call, core, string, withString } from "./core.js";
import { exclusive } from "./jobs.js";

export class ReadFailed extends Error {}

// The tool's words for why sample `index` stopped at `status`.
export function sampleMessage(status, index) {
  return withString(bank.file.name, (at) =>
    string(core._decrunch_sample_message(status, index, at)),
  );
}

// Starts reading out sample `index`'s WAV file; its size.
export async function beginWav(index) {
  const status = await call("decrunch_begin_wav", index);
  if (status !== ExtractStatus.done) throw new Error(sampleMessage(status, index));
  return core._decrunch_wav_size();
}

// The next piece of sample `index`'s file, being read out, copied out of
// the module's memory; null after the last.
export async function nextPiece(index) {
  const length = await call("decrunch_next_piece");
  if (length < 0) throw new ReadFailed(sampleMessage(ExtractStatus.readFailed, index));
  if (length === 0) return null;
  const at = core._decrunch_piece();
  return core.HEAPU8.slice(at, at + length);
}

// The rest of sample `index`'s file, being read out, in one array.
export async function wholeFile(index) {
  const pieces = [];
  let size = 0;
  for (let piece; (piece = await nextPiece(index)); size += piece.length) pieces.push(piece);
  if (pieces.length === 1) return pieces[0];
  const file = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    file.set(piece, at);
    at += piece.length;
  }
  return file;
}

export function wav(index) {
  return exclusive(async () => {
    await beginWav(index);
    return new Blob([await wholeFile(index)], { type: "audio/wav" });
  });
}

// Tells the page how far a save has come, a few times a second at most.
let lastProgress = 0;
export function progress(current, done) {
  const now = performance.now();
  if (done > 0 && done < bank.listed && now - lastProgress < 50) return;
  lastProgress = now;
  postMessage({ type: "progress", generation: current, done, total: bank.listed });
}
