// Saving: one sample, the chosen samples or every listed one, as a zip or
// into a folder, each bank's files under its `data_<stem>/` where the tool
// would put them; and a row dragged out as its file. The worker makes the
// files; the page hands them over.
import { ask, tell } from "../worker-bridge.js";
import { $, page, say } from "../state.js";
import { bankOf, library, nameOf, sampleOf } from "../banks/banks.js";
import { count } from "../format.js";
import { refreshHeaders } from "../list/list.js";

// Hands a Blob to the user as an ordinary download.
function deliver(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Row `r`'s file, as the tool writes it; `unread`, a large file's data is
// left for the browser to read.
export async function sampleWav(r, unread = false) {
  const answer = await ask({ type: "wav", ...sampleOf(r), unread });
  if (answer.error) throw new Error(answer.error);
  return answer.blob;
}

export async function saveOne(r) {
  try {
    deliver(await sampleWav(r), nameOf(r));
  } catch (error) {
    say(`Error - ${error.message}!`);
  }
}

// What a save is for, bank by bank: the chosen rows, or all listed.
function parts(chosenOnly) {
  const out = [];
  for (const bank of library.banks) {
    if (bank.listed === 0) continue;
    if (!chosenOnly) {
      out.push({ bank: bank.id, indexes: null, directory: bank.directory, root: bank.root });
      continue;
    }
    if (bank.chosen === 0) continue;
    const indexes = new Uint32Array(bank.chosen);
    let n = 0;
    for (let r = bank.base; r < bank.base + bank.listed; r++)
      if (library.chosen[r]) indexes[n++] = r - bank.base;
    out.push({ bank: bank.id, indexes, directory: bank.directory, root: bank.root });
  }
  return out;
}

// A zip of one bank's files is named as its folder; of several, as the
// folder they were opened from.
function zipName(saving) {
  if (saving.length === 1) return `${saving[0].directory}.zip`;
  const roots = new Set(saving.map((part) => part.root));
  const [root] = roots;
  return roots.size === 1 && root ? `${root}.zip` : "samples.zip";
}

function where(saving) {
  return saving.length === 1 ? saving[0].directory : `the folders of ${saving.length} banks`;
}

// The keyboard on a button a save disables goes on to Cancel, and comes
// back to the button once the save is over, where it would otherwise fall
// to the top of the page.
async function save(message, describeDone) {
  const from = document.activeElement;
  $("busy").hidden = false;
  // On a phone the controls are a row that scrolls sideways, led by this.
  $("busy").scrollIntoView({ block: "nearest", inline: "start" });
  showProgress(0, 0);
  page.saving = true;
  updateButtons();
  if (from?.disabled) $("cancel").focus();
  refreshHeaders();
  say("Saving …");
  const answer = await ask(message);
  page.saving = false;
  const lost = [$("cancel"), document.body].includes(document.activeElement);
  $("busy").hidden = true;
  updateButtons();
  if (lost && from?.isConnected && !from.disabled) from.focus();
  refreshHeaders();
  if (answer.stopped) say("Cancelled. No half-written file is left.");
  else if (answer.error) say(`Error - ${answer.error}!`);
  else say(describeDone(answer.result));
  document.body.dataset.memory = answer.memory ?? document.body.dataset.memory;
  document.body.dataset.took = answer.took ?? "";
  return answer;
}

function saveZip(chosenOnly) {
  const saving = parts(chosenOnly);
  const name = zipName(saving);
  return save({ type: "zip", parts: saving }, ({ blob, count: files }) => {
    deliver(blob, name);
    return `Saved ${count(files)} files as ${name}.`;
  });
}

// The folder the user picked, or any directory handle: each bank's
// `data_<stem>/` is made inside it, under the bank's own folders. A test
// may name a file whose writing is to fail, as a full disk would fail it.
export function saveToFolder(handle, failWriting = "", chosenOnly = false) {
  const saving = parts(chosenOnly);
  return save(
    { type: "folder", handle, failWriting, parts: saving },
    ({ count: files }) => `Saved ${count(files)} files into ${where(saving)}.`,
  );
}

async function pickFolder(chosenOnly) {
  let handle;
  try {
    handle = await window.showDirectoryPicker({ mode: "readwrite" });
  } catch {
    return; // the user closed the picker
  }
  await saveToFolder(handle, "", chosenOnly);
}

export function updateButtons() {
  const listed = library.banks.some((bank) => bank.listed > 0) && !page.saving;
  const chosen = library.chosenCount > 0 && !page.saving;
  $("save-zip").disabled = !listed;
  $("save-folder").disabled = !listed;
  $("save-chosen-zip").disabled = !chosen;
  $("save-chosen-folder").disabled = !chosen;
  $("close-all").disabled = library.banks.length === 0 || page.saving;
}

export function showProgress(done, total) {
  $("progress").max = Math.max(1, total);
  $("progress").value = done;
  $("count").textContent = total > 0 ? `${count(done)} of ${count(total)} files` : "";
}

// -- Dragging a row out --------------------------------------------------------

// Chromium takes a file dragged out of the page from a `DownloadURL`: the
// file's type, name and a URL of its bytes. The bytes must be at hand
// when the drag starts, so they are made as the pointer goes down on the
// row. Where the browser has no such drag, a row offers none.
const dragsOut = /Chrom(e|ium)\//.test(navigator.userAgent);
let prepared = { row: -1, url: null };

async function prepareDrag(r) {
  if (prepared.row === r) return;
  const old = prepared.url;
  prepared = { row: r, url: null };
  if (old) setTimeout(() => URL.revokeObjectURL(old), 60_000);
  try {
    const url = URL.createObjectURL(await sampleWav(r, true));
    if (prepared.row === r) prepared.url = url;
    else URL.revokeObjectURL(url);
  } catch {
    // nothing to drag: the row's Save says why
  }
}

export function dragOut(line, r) {
  if (!dragsOut || !bankOf(r)) return;
  line.draggable = true;
  line.addEventListener("pointerdown", () => prepareDrag(r));
  line.addEventListener("dragstart", (event) => {
    if (event.target.tagName === "CANVAS" || prepared.row !== r || !prepared.url) {
      event.preventDefault();
      return;
    }
    event.dataTransfer.effectAllowed = "copy";
    event.dataTransfer.setData("DownloadURL", `audio/wav:${nameOf(r)}:${prepared.url}`);
  });
}

export const dragReady = () => prepared.url !== null;

$("save-zip").addEventListener("click", () => saveZip(false));
$("save-chosen-zip").addEventListener("click", () => saveZip(true));
if ("showDirectoryPicker" in window) {
  for (const [id, chosenOnly] of [
    ["save-folder", false],
    ["save-chosen-folder", true],
  ]) {
    $(id).hidden = false;
    $(id).addEventListener("click", () => pickFolder(chosenOnly));
  }
}
$("cancel").addEventListener("click", () => tell({ type: "cancel" }));
