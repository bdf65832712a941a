// Each row's waveform: the lowest and highest value of every pixel column,
// which the core finds in one pass over the sample's frames at their full
// rate, for the rows in view. While a sample plays, a line shows where.
import { ask } from "../worker-bridge.js";
import { library, sampleOf } from "../banks/banks.js";
import { rowPart, rows } from "../list/list.js";

export const COLUMNS = 160; // a waveform's width in pixels
const KEPT = 4000; // waveforms kept for rows that come back into view

const waveforms = new Map(); // row -> peaks, or null where none can be drawn
let queue = []; // rows in view still to draw, in order
let drawing = false;
let generation = 0; // a new numbering of the rows makes the old peaks wrong

export function forgetWaveforms() {
  waveforms.clear();
  queue = [];
  generation++;
}

function draw(canvas, peaks, playhead = null) {
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, canvas.width, canvas.height);
  if (!peaks) {
    canvas.dataset.waveform = "none";
    canvas.setAttribute("aria-label", "No waveform: this format does not decode");
    return;
  }
  const middle = canvas.height / 2;
  const style = getComputedStyle(canvas);
  g.fillStyle = style.color || "#48f";
  for (let x = 0; x < peaks.length / 2; x++) {
    const low = Math.max(-1, peaks[2 * x]);
    const high = Math.min(1, peaks[2 * x + 1]);
    const top = middle - high * middle;
    g.fillRect(x, top, 1, Math.max(1, (high - low) * middle));
  }
  if (playhead !== null) {
    g.fillStyle = style.getPropertyValue("--playhead") || "#e33";
    g.fillRect(Math.round(playhead * (canvas.width - 1)), 0, 2, canvas.height);
  }
  canvas.dataset.waveform = "drawn";
}

// The line where sample `i` is playing, at `fraction` of it; null takes
// it away.
export function drawPlayhead(i, fraction) {
  const canvas = rowPart(i, "canvas");
  if (canvas && waveforms.get(i)) draw(canvas, waveforms.get(i), fraction);
}

// Draws row `i`'s waveform now if it is known, else once the core has
// found it; rows that leave the view before their turn are skipped.
export function showWaveform(i, canvas) {
  if (waveforms.has(i)) {
    draw(canvas, waveforms.get(i));
    return;
  }
  if (library.lengths[i] === 0) {
    canvas.dataset.waveform = "empty";
    return;
  }
  if (library.failures.has(i)) {
    waveforms.set(i, null);
    draw(canvas, null);
    return;
  }
  queue.push(i);
  if (!drawing) drawQueued(generation);
}

async function drawQueued(current) {
  drawing = true;
  while (queue.length > 0 && generation === current) {
    const i = queue.shift();
    if (!rows.has(i) || waveforms.has(i) || !library.owner[i]) continue;
    const answer = await ask({ type: "peaks", ...sampleOf(i), columns: COLUMNS });
    if (generation !== current) break;
    const peaks = answer.error ? null : answer.values;
    waveforms.set(i, peaks);
    if (waveforms.size > KEPT) waveforms.delete(waveforms.keys().next().value);
    const canvas = rowPart(i, "canvas");
    if (canvas) draw(canvas, peaks);
  }
  drawing = false;
  if (queue.length > 0) drawQueued(generation);
}
