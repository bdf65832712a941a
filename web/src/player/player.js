// Playing one sample at a time, from the core's frames at the sample's own
// rate, through one AudioContext: every format the core decodes plays the
// same in every browser. The next row's frames are made ready ahead, so
// that arrowing down a list is not held up by decoding.
import { ask } from "../worker-bridge.js";
import { $, remember, remembered, say } from "../state.js";
import { library, nameOf, sampleOf } from "../banks/banks.js";
import { positionOf, rowFrom, rowPart } from "../list/list.js";
import { drawPlayhead } from "../waveform/waveform.js";

const KEPT = 4; // decoded samples kept for playing again

let context = null;
let gain = null;
let player = null; // { index, source, buffer, startedAt, offset }
let lastStarted = null; // the AudioBuffer last handed to a source, for tests
const sounds = new Map(); // index -> Promise of an AudioBuffer, or of why not
let generation = 0;

export function playing() {
  return player;
}

export function forgetSounds() {
  sounds.clear();
  generation++;
}

// Where the sample playing is, in seconds.
export function position() {
  if (!player) return 0;
  return Math.min(player.buffer.duration, player.offset + context.currentTime - player.startedAt);
}

function label(i, text) {
  const control = rowPart(i, ".play");
  if (!control) return;
  control.textContent = text;
  control.setAttribute("aria-label", `${text} ${nameOf(i)}`);
}

export function note(i, text) {
  const cell = rowPart(i, ".note");
  // A long note may not fit its row: it shows whole on hover.
  if (cell) cell.textContent = cell.title = text;
  if (text) say(`${nameOf(i)}: ${text}`);
}

export function stop() {
  if (!player) return;
  const { index, source } = player;
  player = null;
  source.onended = null;
  try {
    source.stop();
  } catch {
    // already ended
  }
  label(index, "Play");
  drawPlayhead(index, null);
  delete document.body.dataset.playing;
}

class CannotPlay extends Error {}

function audioContext() {
  if (!context) {
    context = new AudioContext();
    gain = context.createGain();
    gain.gain.value = Number($("volume").value);
    gain.connect(context.destination);
  }
  return context;
}

// Sample `i`'s frames as an AudioBuffer, decoded once and kept a while.
function sound(i) {
  if (!sounds.has(i)) {
    const made = ask({ type: "decode", ...sampleOf(i) }).then((answer) => {
      if (answer.cannot) throw new CannotPlay(answer.error || library.failures.get(i) || "");
      if (answer.error) throw new Error(answer.error);
      const buffer = audioContext().createBuffer(
        answer.channels.length,
        Math.max(1, answer.channels[0].length),
        answer.rate,
      );
      answer.channels.forEach((frames, c) => buffer.copyToChannel(frames, c));
      document.body.dataset.decoded = answer.took;
      document.body.dataset.memory = answer.memory;
      return buffer;
    });
    made.catch(() => {});
    sounds.set(i, made);
    // The oldest go first.
    for (const key of sounds.keys()) if (sounds.size > KEPT && key !== i) sounds.delete(key);
  }
  return sounds.get(i);
}

// Makes the next row's sound ready while this one plays.
function prepare(i) {
  if (i >= 0 && library.lengths[i] > 0 && !library.failures.has(i)) sound(i);
}

// Why the browser could not play: the words a person reads.
function reason(error) {
  if (error instanceof CannotPlay)
    return `Cannot play: ${error.message || "this format has no decoder"}.`;
  if (error?.name === "NotAllowedError")
    return "The browser did not let the page play sound; click the page and try again.";
  if (error?.name === "NotSupportedError")
    return "This browser cannot play a sample at this rate or with this many channels.";
  return `Error - ${error.message}!`;
}

// Plays sample `i` from `offset` seconds, stopping the one before.
export async function play(i, offset = 0) {
  stop();
  if (library.failures.has(i)) {
    note(i, `Cannot play: ${library.failures.get(i)}.`);
    return;
  }
  const current = generation;
  try {
    const buffer = await sound(i);
    const ctx = audioContext();
    if (current !== generation) return;
    stop();
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    const from = Math.max(0, Math.min(offset, buffer.duration));
    source.start(0, from);
    lastStarted = buffer;
    player = { index: i, source, buffer, startedAt: ctx.currentTime, offset: from };
    source.onended = () => player?.source === source && stop();
    label(i, "Stop");
    note(i, "");
    document.body.dataset.playing = nameOf(i);
    document.body.dataset.started = String(performance.now());
    document.body.dataset.lastStarted = nameOf(i);
    prepare(rowFrom(positionOf(i), 1));
    if (ctx.state !== "running") {
      // A context is made suspended where the browser waits for a gesture
      // or has no sound device; one more try, then the row says so.
      await Promise.race([ctx.resume().catch(() => {}), delay(1000)]);
      if (ctx.state !== "running" && player?.source === source)
        throw new CannotPlay("the browser has no sound device to play on, or keeps it closed");
    }
    followPlayhead(source);
  } catch (error) {
    if (error instanceof CannotPlay) stop();
    note(i, reason(error));
  }
}

export function togglePlay(i) {
  if (player?.index === i) stop();
  else play(i);
}

// Seeks sample `i` to `fraction` of its length: it plays from there.
export function seek(i, fraction) {
  const duration = library.durations[i];
  play(i, Math.max(0, fraction) * (duration > 0 ? duration : 0));
}

function followPlayhead(source) {
  const frame = () => {
    if (player?.source !== source) return;
    drawPlayhead(player.index, position() / player.buffer.duration);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// -- The page's own controls ------------------------------------------------

const volume = $("volume");
volume.value = remembered("volume", "0.8");
volume.addEventListener("input", () => {
  if (gain) gain.gain.value = Number(volume.value);
  remember("volume", volume.value);
});
const autoPlay = $("auto-play");
autoPlay.checked = remembered("autoPlay", "false") === "true";
autoPlay.addEventListener("change", () => remember("autoPlay", autoPlay.checked));

export function autoPlaying() {
  return autoPlay.checked;
}

// For tests: the buffer last handed to the context.
export function lastBuffer() {
  return lastStarted;
}
