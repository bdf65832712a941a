// A sample decoded by the core, for hearing and seeing it: its frames at
// their own rate, one array per channel, or its waveform's peaks.
import { ExtractStatus } from "../status.js";
import { call, core } from "./core.js";
import { exclusive } from "./jobs.js";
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

// Sample `index`'s frames: { rate, channels: [Float32Array, …] }.
export function decode(index) {
  return exclusive(async () => {
    const status = await call("decrunch_begin_decode", index);
    if (status !== ExtractStatus.done) throw new Error(sampleMessage(status, index));
    if (core._decrunch_decode_status() !== 0) throw new CannotPlay("");
    const { frames, rate, channels } = plan();
    if (channels > MOST_CHANNELS)
      throw new CannotPlay(`A browser plays at most ${MOST_CHANNELS} channels.`);
    if (frames * channels * 4 > MOST_BYTES)
      throw new CannotPlay("It is too long to play in a browser.");
    const out = Array.from({ length: channels }, () => new Float32Array(frames));
    let at = 0;
    for (;;) {
      const count = await call("decrunch_next_frames");
      if (count < 0) throw new ReadFailed(sampleMessage(ExtractStatus.readFailed, index));
      if (count === 0) break;
      const piece = new Float32Array(core.HEAPU8.buffer, core._decrunch_frames(), count * channels);
      for (let c = 0; c < channels; c++) {
        const channel = out[c];
        for (let f = 0, i = c; f < count; f++, i += channels) channel[at + f] = piece[i];
      }
      at += count;
    }
    return { rate, channels: out };
  });
}

// The lowest and highest value in each of `columns` stretches of sample
// `index`, from its frames at their full rate; null where it does not
// decode.
export function peaks(index, columns) {
  return exclusive(async () => {
    const result = await call("decrunch_peaks", index, columns);
    if (result < 0) throw new ReadFailed(sampleMessage(ExtractStatus.readFailed, index));
    if (result > 0) return null;
    const at = core._decrunch_peak_values();
    return new Float32Array(core.HEAPU8.buffer, at, 2 * columns).slice();
  });
}
