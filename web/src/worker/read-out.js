// One sample read out of the core as the bytes of the tool's WAV file: its
// header, then pieces of at most 1 MiB.
import { ExtractStatus } from "../status.js";
import { banks, call, core, string, withString } from "./core.js";
import { exclusive, pause } from "./jobs.js";

const LARGE = 1 << 20; // a file's data past this is handed on as a slice of its bank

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

// The rest of a file of `size` bytes read out, `each(at, length)` seeing
// every piece in the module's memory, and its bytes as Blob parts. A small
// file's pieces are copied out; a large one keeps only its WAV header, and
// its data is a slice of the bank: the data unchanged, read here once, so
// that a read that fails says so, and never held. Between a large file's
// pieces, `between()` lets other work in.
export async function readOut(bank, index, size, each = () => {}, between = pause) {
  const large = size > LARGE;
  const parts = [];
  await eachPiece(bank, index, (at, length) => {
    each(at, length);
    if (!large || parts.length === 0) parts.push(core.HEAPU8.slice(at, at + length));
    return large ? between() : null;
  });
  if (large) parts.push(dataAfter(bank, size, parts[0]));
  return parts;
}

// The data of a file of `size` bytes whose WAV header is `header`, as a
// slice of its bank.
function dataAfter(bank, size, header) {
  const data = core._decrunch_data_position();
  return bank.file.slice(data, data + size - header.length);
}

// A large file's header, which the core holds, and its data unread.
async function unreadParts(bank, size) {
  let length = call("decrunch_next_piece");
  if (typeof length !== "number") length = await length;
  const at = core._decrunch_piece();
  const header = core.HEAPU8.slice(at, at + length);
  return [header, dataAfter(bank, size, header)];
}

// Sample `index` of bank `id` as its WAV file. `unread`, a large file's
// data is not read first but left for the browser to read as it takes the
// file: a row about to be dragged out is made ready at every press on it,
// and a sample of a gigabyte need not be read for a press on its Play.
export function wav(id, index, unread = false) {
  return exclusive(async () => {
    const bank = banks.get(id);
    if (!bank) throw new Error("the bank is closed");
    const size = await beginWav(bank, index);
    const parts =
      unread && size > LARGE ? await unreadParts(bank, size) : await readOut(bank, index, size);
    return new Blob(parts, { type: "audio/wav" });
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
