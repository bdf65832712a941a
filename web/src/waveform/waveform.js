// Waveforms, drawn lazily as rows come into view, from the browser's own
// decoder: what it cannot decode has none.
import { page } from "../state.js";
import { rowPart, rows } from "../list/list.js";
import { sampleWav } from "../saving/saving.js";

const waveforms = new Map(); // index -> peaks, or null where none can be drawn
let context = null;
let drawing = Promise.resolve();

export function forgetWaveforms() {
  waveforms.clear();
}

// The loudest point in each of `columns` stretches of the sample, 0 to 1.
async function waveformOf(blob, columns) {
  // Decoding resamples to the context's rate: a low one is enough to draw.
  context ??= new OfflineAudioContext(1, 1, 8000);
  const audio = await context.decodeAudioData(await blob.arrayBuffer());
  const peaks = new Float32Array(columns);
  const per = audio.length / columns;
  for (let channel = 0; channel < audio.numberOfChannels; channel++) {
    const data = audio.getChannelData(channel);
    for (let i = 0; i < data.length; i++) {
      const column = Math.min(columns - 1, Math.floor(i / per));
      const value = Math.abs(data[i]);
      if (value > peaks[column]) peaks[column] = value;
    }
  }
  return peaks;
}

function drawWaveform(canvas, peaks) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!peaks) {
    canvas.dataset.waveform = "none";
    canvas.setAttribute("aria-label", "No waveform: the browser cannot decode this format");
    return;
  }
  const middle = canvas.height / 2;
  g.fillStyle = getComputedStyle(canvas).color || "#48f";
  for (let x = 0; x < peaks.length; x++) {
    const half = Math.max(0.5, peaks[x] * middle);
    g.fillRect(x, middle - half, 1, half * 2);
  }
  canvas.dataset.waveform = "drawn";
}

export function showWaveform(i, canvas) {
  if (waveforms.has(i)) {
    drawWaveform(canvas, waveforms.get(i));
    return;
  }
  if (page.bank.lengths[i] === 0) return;
  const generation = page.bank.generation;
  drawing = drawing.then(async () => {
    if (page.bank.generation !== generation || !rows.has(i) || waveforms.has(i)) return;
    let peaks;
    try {
      peaks = await waveformOf(await sampleWav(i), canvas.width);
    } catch {
      peaks = null;
    }
    if (page.bank.generation !== generation) return;
    waveforms.set(i, peaks);
    const shown = rowPart(i, "canvas");
    if (shown) drawWaveform(shown, peaks);
  });
}
