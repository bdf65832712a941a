// The page: it shows the bank the worker reads, and hands the user what
// the worker makes. It never touches a bank's bytes itself.
/* global WORKER_SOURCE */
import { bytes, duration, formatName, hertz } from "./format.js";
import { drawWaveform, waveformOf } from "./waveform.js";

const ROW = 44; // px, as --row in the style
const OVERSCAN = 8; // rows built beyond the view on either side

const $ = (id) => document.getElementById(id);
const list = $("list");
const spacer = $("spacer");
const status = $("status");

const worker = new Worker(
  URL.createObjectURL(new Blob([WORKER_SOURCE], { type: "text/javascript" })),
);
worker.onerror = (event) => {
  document.body.dataset.state = "failed";
  say(`Error - the page's worker stopped: ${event.message}`);
};
let nextRequest = 1;
const pending = new Map();

// Asks the worker for something that has an answer.
function ask(message) {
  const request = nextRequest++;
  return new Promise((resolve) => {
    pending.set(request, resolve);
    worker.postMessage({ ...message, request });
  });
}

let bank = null; // what the worker has told of the open bank
let focused = 0; // the row that takes the keyboard
const rows = new Map(); // index -> built row element
const waveforms = new Map(); // index -> peaks, or null where none can be drawn
let player = null; // { index, audio, url }
let saving = null; // { request }

function say(text) {
  status.textContent = text;
}

function newBank(message) {
  const n = message.count;
  bank = {
    generation: message.generation,
    name: bank?.pendingName,
    directory: message.directory,
    count: n,
    listed: 0,
    damage: null,
    names: new Array(n),
    lengths: new Uint32Array(n),
    durations: new Float64Array(n),
    tags: new Uint16Array(n),
    channels: new Uint16Array(n),
    rates: new Uint32Array(n),
    bits: new Uint16Array(n),
  };
}

function open(file) {
  stop();
  spacer.replaceChildren();
  rows.clear();
  waveforms.clear();
  bank = { pendingName: file.name, listed: 0, count: 0 };
  focused = 0;
  spacer.style.height = "0px";
  document.body.dataset.state = "opening";
  updateButtons();
  say(`Opening ${file.name} …`);
  worker.postMessage({ type: "open", file });
}

worker.onmessage = ({ data }) => {
  if (data.request && pending.has(data.request)) {
    pending.get(data.request)(data);
    pending.delete(data.request);
    return;
  }
  switch (data.type) {
    case "failed":
      document.body.dataset.state = "failed";
      say(`Error - ${data.message}! (${bank.pendingName})`);
      break;
    case "opened":
      newBank(data);
      document.body.dataset.state = "listing";
      say(`${bank.name}: ${data.count} samples, listing …`);
      break;
    case "rows":
      if (bank?.generation !== data.generation) return;
      addRows(data.start, data.rows);
      break;
    case "damaged":
      if (bank?.generation !== data.generation) return;
      bank.damage = data.message;
      document.body.dataset.state = "damaged";
      say(
        `Error - ${data.message}! ${bank.name}: the ${bank.listed} samples before it are listed.`,
      );
      layOut();
      break;
    case "listed":
      if (bank?.generation !== data.generation) return;
      document.body.dataset.state = "listed";
      document.body.dataset.memory = data.memory;
      say(`${bank.name}: ${bank.count} samples, into ${bank.directory}.`);
      break;
    case "progress":
      $("progress").max = Math.max(1, data.total);
      $("progress").value = data.done;
      break;
  }
  updateButtons();
};

function addRows(start, batch) {
  const n = batch.names.length;
  for (let i = 0; i < n; i++) bank.names[start + i] = batch.names[i];
  for (const key of ["lengths", "durations", "tags", "channels", "rates", "bits"])
    bank[key].set(batch[key], start);
  bank.listed = start + n;
  layOut();
}

// The list's height, and the rows in view built.
function layOut() {
  const extra = bank?.damage ? 1 : 0;
  spacer.style.height = `${((bank?.listed ?? 0) + extra) * ROW}px`;
  render();
}

function render() {
  if (!bank) return;
  const first = Math.max(0, Math.floor(list.scrollTop / ROW) - OVERSCAN);
  const last = Math.min(
    bank.listed,
    Math.ceil((list.scrollTop + list.clientHeight) / ROW) + OVERSCAN,
  );
  for (const [index, row] of rows) {
    if ((index < first || index >= last) && row !== document.activeElement) {
      row.remove();
      rows.delete(index);
    }
  }
  for (let i = first; i < last; i++) if (!rows.has(i)) spacer.append(buildRow(i));
  if (bank.damage && last >= bank.listed && !$("damage")) {
    const mark = document.createElement("div");
    mark.id = "damage";
    mark.className = "damage";
    mark.style.position = "absolute";
    mark.style.top = `${bank.listed * ROW}px`;
    mark.textContent = `Stopped here: ${bank.damage}.`;
    spacer.append(mark);
  }
}

function cell(row, text, className) {
  const span = document.createElement("span");
  span.textContent = text;
  if (className) span.className = className;
  row.append(span);
  return span;
}

function button(row, label, action) {
  const control = document.createElement("button");
  control.type = "button";
  control.textContent = label;
  control.tabIndex = -1;
  control.addEventListener("click", action);
  row.append(control);
  return control;
}

function describe(i) {
  const rate = bank.rates[i];
  return [
    bank.names[i],
    bytes(bank.lengths[i] + 44),
    formatName(bank.tags[i]),
    `${bank.channels[i]} ch`,
    hertz(rate),
    `${bank.bits[i]}-bit`,
    duration(bank.durations[i]),
  ];
}

function buildRow(i) {
  const row = document.createElement("div");
  row.className = "row";
  row.setAttribute("role", "listitem");
  row.setAttribute("aria-posinset", i + 1);
  row.setAttribute("aria-setsize", bank.listed);
  row.dataset.index = i;
  row.tabIndex = i === focused ? 0 : -1;
  row.style.top = `${i * ROW}px`;
  const shown = describe(i);
  row.setAttribute("aria-label", shown.join(", "));
  shown.forEach((text, column) => cell(row, text, column === 0 ? "name" : ""));
  const canvas = document.createElement("canvas");
  canvas.width = 130;
  canvas.height = 32;
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", "Waveform");
  row.append(canvas);
  const controls = document.createElement("span");
  row.append(controls);
  button(controls, player?.index === i ? "Stop" : "Play", () => togglePlay(i)).className = "play";
  button(controls, "Save", () => saveOne(i)).className = "save";
  cell(row, player?.index === i ? (player.note ?? "") : "", "note");
  rows.set(i, row);
  showWaveform(i, canvas);
  return row;
}

function rowPart(i, selector) {
  return rows.get(i)?.querySelector(selector);
}

// Hands a Blob to the user as an ordinary download.
function deliver(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

async function sampleWav(i) {
  const answer = await ask({ type: "wav", index: i });
  if (answer.error) throw new Error(answer.error);
  return answer.blob;
}

async function saveOne(i) {
  try {
    deliver(await sampleWav(i), bank.names[i]);
  } catch (error) {
    say(`Error - ${error.message}!`);
  }
}

// -- Playing ------------------------------------------------------------

function stop() {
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
    ? `This browser cannot play ${formatName(bank.tags[i])} audio.`
    : `Cannot play: ${error?.message || "the browser gave no reason"}.`;
  stop();
  const note = rowPart(i, ".note");
  if (note) note.textContent = text;
  say(`${bank.names[i]}: ${text}`);
}

async function togglePlay(i) {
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
    document.body.dataset.playing = bank.names[i];
  } catch (error) {
    if (player?.audio === audio && error.name !== "AbortError") cannotPlay(i, error);
  }
}

// -- Waveforms, drawn lazily as rows come into view -------------------------

let drawing = Promise.resolve();

function showWaveform(i, canvas) {
  if (waveforms.has(i)) {
    drawWaveform(canvas, waveforms.get(i));
    return;
  }
  if (bank.lengths[i] === 0) return;
  const generation = bank.generation;
  drawing = drawing.then(async () => {
    if (bank.generation !== generation || !rows.has(i) || waveforms.has(i)) return;
    let peaks;
    try {
      peaks = await waveformOf(await sampleWav(i), canvas.width);
    } catch {
      peaks = null;
    }
    if (bank.generation !== generation) return;
    waveforms.set(i, peaks);
    const shown = rowPart(i, "canvas");
    if (shown) drawWaveform(shown, peaks);
  });
}

// -- Saving the whole bank ------------------------------------------------

async function saveAll(message, describeDone) {
  $("busy").hidden = false;
  $("progress").value = 0;
  saving = true;
  updateButtons();
  say(`Saving ${bank.listed} files …`);
  const answer = await ask(message);
  saving = false;
  $("busy").hidden = true;
  updateButtons();
  if (answer.stopped) say("Cancelled. No half-written file is left.");
  else if (answer.error) say(`Error - ${answer.error}!`);
  else say(describeDone(answer.result));
  document.body.dataset.memory = answer.memory ?? document.body.dataset.memory;
  document.body.dataset.took = answer.took ?? "";
  return answer;
}

function saveZip() {
  return saveAll({ type: "zip" }, ({ blob, name }) => {
    deliver(blob, name);
    return `Saved ${bank.listed} files as ${name}.`;
  });
}

// The folder the user picked, or any directory handle: `data_<stem>/` is
// made inside it.
function saveToFolder(handle) {
  return saveAll(
    { type: "folder", handle },
    () => `Saved ${bank.listed} files into ${bank.directory}.`,
  );
}

async function pickFolder() {
  let handle;
  try {
    handle = await window.showDirectoryPicker({ mode: "readwrite" });
  } catch {
    return; // the user closed the picker
  }
  await saveToFolder(handle);
}

function updateButtons() {
  const ready = Boolean(bank?.listed) && !saving;
  $("save-zip").disabled = !ready;
  $("save-folder").disabled = !ready;
}

// -- Keyboard ----------------------------------------------------------------

function focusRow(i) {
  if (!bank?.listed) return;
  focused = Math.max(0, Math.min(bank.listed - 1, i));
  const top = focused * ROW;
  if (top < list.scrollTop) list.scrollTop = top;
  else if (top + ROW > list.scrollTop + list.clientHeight)
    list.scrollTop = top + ROW - list.clientHeight;
  render();
  for (const [index, row] of rows) row.tabIndex = index === focused ? 0 : -1;
  rows.get(focused).focus();
}

list.addEventListener("keydown", (event) => {
  if (!bank?.listed) return;
  const page = Math.max(1, Math.floor(list.clientHeight / ROW) - 1);
  const moves = {
    ArrowDown: focused + 1,
    ArrowUp: focused - 1,
    PageDown: focused + page,
    PageUp: focused - page,
    Home: 0,
    End: bank.listed - 1,
  };
  if (event.key in moves) {
    event.preventDefault();
    focusRow(moves[event.key]);
  } else if (event.key === " " && event.target.classList.contains("row")) {
    event.preventDefault();
    togglePlay(Number(event.target.dataset.index));
  }
});
list.addEventListener("focus", () => focusRow(focused));
// A row's buttons are reached by Tab from the row that has the keyboard.
list.addEventListener("focusin", (event) => {
  const row = event.target.closest(".row");
  if (!row) return;
  focused = Number(row.dataset.index);
  for (const [, other] of rows)
    for (const control of other.querySelectorAll("button"))
      control.tabIndex = other === row ? 0 : -1;
});
list.addEventListener("scroll", render, { passive: true });
window.addEventListener("resize", render);

// -- Opening -------------------------------------------------------------------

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

$("save-zip").addEventListener("click", saveZip);
if ("showDirectoryPicker" in window) {
  $("save-folder").hidden = false;
  $("save-folder").addEventListener("click", pickFolder);
}
$("cancel").addEventListener("click", () => worker.postMessage({ type: "cancel" }));

// What a test, or a page that embeds this one, may call.
window.vontrale = { open, saveToFolder, player: () => player?.audio ?? null };
document.body.dataset.state = "empty";
