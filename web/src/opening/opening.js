// Opening a bank: by the Open button or by dropping it anywhere on the page.
import { openFile } from "../worker-bridge.js";
import { $, page, say, setState } from "../state.js";
import { clearList } from "../list/list.js";
import { forgetSounds, stop } from "../player/player.js";
import { updateButtons } from "../saving/saving.js";
import { forgetWaveforms } from "../waveform/waveform.js";

export function open(file) {
  stop();
  clearList();
  forgetWaveforms();
  forgetSounds();
  page.bank = { pendingName: file.name, listed: 0, count: 0 };
  page.focused = 0;
  setState("opening");
  updateButtons();
  say(`Opening ${file.name} …`);
  openFile(file);
}

$("open").addEventListener("click", () => $("file").click());
$("file").addEventListener("change", () => {
  const file = $("file").files[0];
  if (file) open(file);
  $("file").value = "";
});
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dragging");
  const file = event.dataTransfer.files[0];
  if (file) open(file);
});
