// One sample read out of the core as the bytes of the tool's WAV file: its
// header, then pieces of at most 1 MiB.
import { ExtractStatus } from "../status.js";
import { banks, call, core, string, withString } from "./core.js";
import { exclusive } from "./jobs.js";

export class ReadFailed extends Error {}

// The tool's words for why sample `index` of `bank` stopped at `status`.
export function sampleMessage(bank, status, index) {
  return withString(bank.file.name, (at) =>
    string(core._decrunch_sample_message(status, index, at)),
  );
}

// Starts reading out sample `index`'s WAV file; its size.
export async function beginWav(bank, index) {
  const status = await call("decrunch_begin_wav", bank.id, index);
  if (status !== ExtractStatus.done) throw new Error(sampleMessage(bank, status, index));
  return core._decrunch_wav_size();
}

// The rest of the file being read out, a piece at a time: `use(at,
// length)` for each, while its bytes are at `at` in the module's memory.
// It awaits only what must wait: a folder of banks of small samples is a
// million pieces.
export async function eachPiece(bank, index, use) {
  for (;;) {
    let length = call("decrunch_next_piece");
    if (typeof length !== "number") length = await length;
    if (length < 0) throw new ReadFailed(sampleMessage(bank, ExtractStatus.readFailed, index));
    if (length === 0) return;
    const used = use(core._decrunch_piece(), length);
    if (used) await used;
  }
}

// The rest of the file being read out, each piece copied out of the
// module's memory.
export async function copiedPieces(bank, index) {
  const pieces = [];
  await eachPiece(bank, index, (at, length) => {
    pieces.push(core.HEAPU8.slice(at, at + length));
  });
  return pieces;
}

// Sample `index` of bank `id` as its WAV file.
export function wav(id, index) {
  return exclusive(async () => {
    const bank = banks.get(id);
    if (!bank) throw new Error("the bank is closed");
    await beginWav(bank, index);
    return new Blob(await copiedPieces(bank, index), { type: "audio/wav" });
  });
}

// Tells the page how far a save has come, a few times a second at most.
let lastProgress = 0;
export function progress(done, total) {
  const now = performance.now();
  if (done > 0 && done < total && now - lastProgress < 50) return;
  lastProgress = now;
  postMessage({ type: "progress", done, total });
}
