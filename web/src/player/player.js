// Playing one sample at a time, from the tool's own WAV file for it.
import { formatName } from "../format.js";
import { page, say } from "../state.js";
import { rowPart } from "../list/list.js";
import { sampleWav } from "../saving/saving.js";

let player = null; // { index, audio, url }

export function playing() {
  return player;
}

export function stop() {
  if (!player) return;
  player.audio.pause();
  URL.revokeObjectURL(player.url);
  const index = player.index;
  player = null;
  const control = rowPart(index, ".play");
  if (control) control.textContent = "Play";
}

// Why sample `i` did not play: its format, or the browser's own reason (no
// sound device, say).
function cannotPlay(i, error) {
  const unsupported =
    error?.code === MediaError.MEDIA_ERR_SRC_NOT_SUPPORTED || error?.name === "NotSupportedError";
  const text = unsupported
    ? `This browser cannot play ${formatName(page.bank.tags[i])} audio.`
    : `Cannot play: ${error?.message || "the browser gave no reason"}.`;
  stop();
  const note = rowPart(i, ".note");
  if (note) note.textContent = text;
  say(`${page.bank.names[i]}: ${text}`);
}

export async function togglePlay(i) {
  if (player?.index === i) {
    stop();
    return;
  }
  stop();
  const blob = await sampleWav(i);
  const url = URL.createObjectURL(blob);
  const audio = new Audio(url);
  player = { index: i, audio, url };
  audio.addEventListener("ended", () => player?.audio === audio && stop());
  audio.addEventListener("error", () => player?.audio === audio && cannotPlay(i, audio.error));
  const control = rowPart(i, ".play");
  if (control) control.textContent = "Stop";
  try {
    await audio.play();
    document.body.dataset.playing = page.bank.names[i];
  } catch (error) {
    if (player?.audio === audio && error.name !== "AbortError") cannotPlay(i, error);
  }
}
