// Saving: one sample, the whole bank as a zip, or the whole bank into a
// folder. The worker makes the files; the page hands them over.
import { ask, tell } from "../worker-bridge.js";
import { $, page, say } from "../state.js";

// Hands a Blob to the user as an ordinary download.
function deliver(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Sample `i`'s file, as the tool writes it.
export async function sampleWav(i) {
  const answer = await ask({ type: "wav", index: i });
  if (answer.error) throw new Error(answer.error);
  return answer.blob;
}

export async function saveOne(i) {
  try {
    deliver(await sampleWav(i), page.bank.names[i]);
  } catch (error) {
    say(`Error - ${error.message}!`);
  }
}

async function saveAll(message, describeDone) {
  $("busy").hidden = false;
  $("progress").value = 0;
  page.saving = true;
  updateButtons();
  say(`Saving ${page.bank.listed} files …`);
  const answer = await ask(message);
  page.saving = false;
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
    return `Saved ${page.bank.listed} files as ${name}.`;
  });
}

// The folder the user picked, or any directory handle: `data_<stem>/` is
// made inside it. A test may name a file whose writing is to fail, as a
// full disk would fail it.
export function saveToFolder(handle, failWriting = "") {
  return saveAll(
    { type: "folder", handle, failWriting },
    () => `Saved ${page.bank.listed} files into ${page.bank.directory}.`,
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

export function updateButtons() {
  const ready = Boolean(page.bank?.listed) && !page.saving;
  $("save-zip").disabled = !ready;
  $("save-folder").disabled = !ready;
}

export function showProgress(done, total) {
  $("progress").max = Math.max(1, total);
  $("progress").value = done;
}

$("save-zip").addEventListener("click", saveZip);
if ("showDirectoryPicker" in window) {
  $("save-folder").hidden = false;
  $("save-folder").addEventListener("click", pickFolder);
}
$("cancel").addEventListener("click", () => tell({ type: "cancel" }));
