// A sample decoded by the core, for hearing and seeing it: its frames at
// their own rate, one array per channel, or its waveform's peaks.
import { ExtractStatus } from "../status.js";
import { banks, call, core } from "./core.js";
import { Stopped, exclusive, pause, urgentWaiting } from "./jobs.js";
import { ReadFailed, sampleMessage } from "./read-out.js";

const MOST_CHANNELS = 32; // what an AudioBuffer may hold
const MOST_BYTES = 1 << 30; // the frames of one sample, as floats

export class CannotPlay extends Error {}

function plan() {
  const view = new DataView(core.HEAPU8.buffer, core._decrunch_plan(), 16);
  return {
    frames: view.getFloat64(0, true),
    rate: view.getUint32(8, true),
    channels: view.getUint16(12, true),
  };
}

// Sample `index` of bank `id` decoded: { rate, channels: [Float32Array, …] }.
export function decode(id, index) {
  return exclusive(async () => {
    const bank = banks.get(id);
    if (!bank) throw new Stopped();
    const status = await call("decrunch_begin_decode", id, index);
    if (status !== ExtractStatus.done) throw new Error(sampleMessage(bank, status, index));
    if (core._decrunch_decode_status() !== 0) throw new CannotPlay("");
    const { frames, rate, channels } = plan();
    if (channels > MOST_CHANNELS)
      throw new CannotPlay(`a browser plays at most ${MOST_CHANNELS} channels`);
    if (frames * channels * 4 > MOST_BYTES)
      throw new CannotPlay("it is too long to play in a browser");
    const out = Array.from({ length: channels }, () => new Float32Array(frames));
    let at = 0;
    for (;;) {
      const count = await call("decrunch_next_frames");
      if (count < 0) throw new ReadFailed(sampleMessage(bank, ExtractStatus.readFailed, index));
      if (count === 0) break;
      const piece = new Float32Array(core.HEAPU8.buffer, core._decrunch_frames(), count * channels);
      for (let c = 0; c < channels; c++) out[c].set(piece.subarray(c * count, (c + 1) * count), at);
      at += count;
    }
    return { rate, channels: out };
  }, true);
}

// The lowest and highest value in each of `columns` stretches of sample
// `index`, from its frames at their full rate; null where it does not
// decode. A long sample is decoded a piece at a time, with a look at the
// message queue between pieces: closing its bank stops it, and a sound to
// play goes first, the waveform beginning again after it.
export async function peaks(id, index, columns) {
  for (;;) {
    try {
      return await exclusive(() => peaksNow(id, index, columns));
    } catch (error) {
      if (!(error instanceof GaveWay)) throw error;
    }
  }
}

class GaveWay extends Error {}

async function peaksNow(id, index, columns) {
  const bank = banks.get(id);
  if (!bank || bank.closed) throw new Stopped();
  if ((await call("decrunch_peaks_begin", id, index, columns)) !== 0) return null;
  for (;;) {
    const step = await call("decrunch_peaks_step");
    if (step < 0) throw new ReadFailed(sampleMessage(bank, ExtractStatus.readFailed, index));
    if (step === 0) break;
    await pause();
    if (bank.closed) throw new Stopped();
    if (urgentWaiting()) throw new GaveWay();
  }
  const at = core._decrunch_peak_values();
  return new Float32Array(core.HEAPU8.buffer, at, 2 * columns).slice();
}
