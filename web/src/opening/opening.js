// Opening banks: several files at once, a folder and every bank inside it,
// or whatever is dropped anywhere on the page. Opening adds to what is
// listed; a bank's group closes on its own, and "Close all" empties the
// page.
import { banksAmong, closeFile, openBanks, tell } from "../worker-bridge.js";
import { $, page, say, setState } from "../state.js";
import { addBank, closeAll as forgetAll, closeBanks as forget, library } from "../banks/banks.js";
import { clearList, layOut, layOutPending, layOutSoon, refreshHeaders } from "../list/list.js";
import { forgetSounds, playing, stop } from "../player/player.js";
import { updateButtons } from "../saving/saving.js";
import { forgetWaveforms } from "../waveform/waveform.js";
import { forgetChoices } from "../choosing/choosing.js";
import { count, counted } from "../format.js";

let nextBank = 1;
// The last files opened together: how many are not yet settled (each
// marked `pending` itself) and how many were found to be no banks; when the
// status last counted them.
export const batch = { banks: [], pending: 0, skipped: 0, said: 0 };

// `files`: [{ file, path, root }], `path` where the file sits in the
// folder `root` that was opened ("" for a file opened alone). A file of a
// dropped folder that is no bank, or that the browser would not give, is
// only `{ name }`.
export function openFiles(files) {
  if (files.length === 0) return;
  if (batch.pending === 0) Object.assign(batch, { banks: [], skipped: 0, said: 0 });
  const opening = [];
  for (const { file, path, root } of files) {
    const id = nextBank++;
    const bank = addBank(id, path, file.name);
    bank.root = root;
    bank.pending = true;
    batch.banks.push(bank);
    batch.pending++;
    opening.push({ file, bank: id, path });
  }
  handOver(opening);
  setState("opening");
  say(
    files.length === 1
      ? `Opening ${files[0].file.name} …`
      : `Opening ${counted(files.length, "file")} …`,
  );
  layOut();
  updateButtons();
}

// Only banks' files go to the worker; the others are skipped with the
// tool's words. A bank closed meanwhile is not handed over.
async function handOver(opening) {
  const { banks, refusal } = await banksAmong(opening.map(({ file }) => file.name));
  const open = opening.filter(({ bank }, i) => banks[i] && library.byId.has(bank));
  if (open.length > 0) openBanks(open);
  const listed = new Set(library.banks.filter((b) => b.state === "skipped").map(placeOf));
  opening.forEach(({ bank: id }, i) => {
    const bank = library.byId.get(id);
    if (banks[i] || !bank) return;
    // A folder opened again lists its other files once: a bank there is
    // refused in its own words, and this file is still counted as skipped.
    if (listed.has(placeOf(bank))) dropFromList(bank);
    listed.add(placeOf(bank));
    notOpened(bank, refusal, true);
  });
}

const placeOf = (bank) => `${bank.root}/${bank.path}`;

function dropFromList(bank) {
  forget([bank.id]);
  closeFile(bank.id);
}

// Bank `bank` did not open; `skipped`, it is no bank at all.
export function notOpened(bank, message, skipped) {
  bank.state = skipped ? "skipped" : "failed";
  bank.message = message;
  if (skipped && bank.pending) batch.skipped++;
  // Of many files opened together, the summary says it once they are done.
  if (batch.banks.length <= 1) say(`Error - ${message}! (${bank.name})`);
  // A folder may hold thousands of other files: the list is laid out
  // once a frame, not once each.
  layOutSoon();
  settled(bank);
}

// A file opened alone, as a test or an embedding page hands it over.
export const open = (file) => openFiles([{ file, path: file.name, root: "" }]);

// Bank `id` has its state: once every file opened with it has one, the
// page's state is the worst of theirs.
export function settled(bank) {
  if (!bank.pending) return;
  bank.pending = false;
  batch.pending--;
  if (batch.pending > 0) return;
  layOutPending();
  // A file that is no bank fails the page's state as a bank that failed does.
  const states = batch.banks.map((b) => (b.state === "skipped" ? "failed" : b.state));
  setState(["failed", "damaged"].find((s) => states.includes(s)) ?? "listed");
  if (batch.banks.length > 1) {
    const listed = batch.banks.filter((b) => b.listed > 0);
    const samples = listed.reduce((sum, b) => sum + b.listed, 0);
    const damaged = batch.banks.filter((b) => b.damage).length;
    const failed = batch.banks.filter((b) => b.state === "failed").length;
    const skipped = batch.banks.filter((b) => b.state === "skipped").length;
    const what = listed.length
      ? `${counted(samples, "sample")} of ${counted(listed.length, "bank")}`
      : "no bank";
    say(
      `Listed ${what}` +
        (damaged ? `; ${count(damaged)} damaged` : "") +
        (failed ? `; ${count(failed)} not opened` : "") +
        (skipped
          ? `; ${count(skipped)} skipped, ${skipped === 1 ? "not a bank" : "not banks"}`
          : "") +
        ".",
    );
  }
}

// What bank `bank` has come to, in `words`. Of many banks opened together,
// the status says instead how far they have come, a few times a second at
// most: a thousand banks list in a second or two.
export function sayListing(bank, words) {
  const banks = batch.banks.length - batch.skipped;
  if (banks <= 1 || !bank.pending) return say(words);
  const now = performance.now();
  if (now - batch.said < 250) return;
  batch.said = now;
  const at = banks - batch.pending + 1;
  say(`Listing ${count(at)} of ${counted(banks, "bank")}: ${bank.path} …`);
}

export function closeBank(id) {
  closeBanks([id]);
}

export function closeBanks(ids) {
  for (const id of ids) {
    const bank = library.byId.get(id);
    if (!bank) continue;
    if (playing() && library.owner[playing().index] === id) stop();
    if (bank.state === "opening" || bank.state === "listing") settled(bank);
    // A file skipped was never the worker's.
    if (bank.state !== "skipped") tell({ type: "close", bank: id });
    closeFile(id);
  }
  forget(ids);
  layOut();
  // The skipped files' line counts those left.
  refreshHeaders();
  updateButtons();
}

export function closeAll() {
  stop();
  tell({ type: "close-all" });
  for (const bank of library.banks) closeFile(bank.id);
  forgetAll();
  forgetWaveforms();
  forgetSounds();
  forgetChoices();
  Object.assign(batch, { banks: [], pending: 0, skipped: 0, said: 0 });
  page.focused = 0;
  clearList();
  layOut();
  updateButtons();
  setState("empty");
  say("Closed.");
}

// Files opened together, in the order of their paths letter case aside, as
// a sort by bank gives them and as a file manager lists a folder.
function inPathOrder(files) {
  const keyed = files.map((file) => ({ file, key: `${file.root}/${file.path}`.toLowerCase() }));
  keyed.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));
  return keyed.map(({ file }) => file);
}

// A file from a folder input knows its place in the folder: the folder's
// own name first, then the folders within it.
function placed(file) {
  const relative = file.webkitRelativePath || file.name;
  const slash = relative.indexOf("/");
  if (slash < 0) return { file, path: relative, root: "" };
  return { file, path: relative.slice(slash + 1), root: relative.slice(0, slash) };
}

// -- Dropping -----------------------------------------------------------------

function readEntries(reader) {
  return new Promise((resolve, reject) => reader.readEntries(resolve, reject));
}

// Every file inside a dropped folder, at any depth, as its entry and its
// place in the folder; `found` hears of each.
async function walk(entry, root, out, found) {
  if (entry.isFile) {
    const path = entry.fullPath.replace(/^\//, "");
    out.push({ entry, path: root ? path.slice(root.length + 1) : path, root });
    found();
    return;
  }
  const reader = entry.createReader();
  // A folder's entries come a hundred or so at a time.
  for (let entries; (entries = await readEntries(reader)).length > 0;)
    for (const child of entries) await walk(child, root, out, found);
}

const FILES_AT_ONCE = 16;

// The File of each bank walked to. Every other file is known by its name
// alone: a game's folder holds tens of thousands of files that are no
// banks, and each File is a request to the browser, which may also refuse
// one. A bank's file it refuses stays a name, and fails as a read would.
async function withFiles(walked) {
  const { banks } = await banksAmong(walked.map(({ entry }) => entry.name));
  const wanted = walked.filter((_, i) => banks[i]);
  for (const one of walked) one.file = { name: one.entry.name };
  const fileOf = (one) =>
    new Promise((resolve, reject) => one.entry.file(resolve, reject)).then(
      (file) => (one.file = file),
      () => {},
    );
  for (let at = 0; at < wanted.length; at += FILES_AT_ONCE)
    await Promise.all(wanted.slice(at, at + FILES_AT_ONCE).map(fileOf));
  return walked.map(({ file, path, root }) => ({ file, path, root }));
}

// The files dropped, and the names of folders dropped that could not be
// read (a browser may refuse a folder's contents). A file dropped by itself
// is taken as the drop hands it over; only a folder needs walking, and the
// status counts the files found as it goes.
async function dropped(transfer) {
  // Taken at once: a drop's items are gone once its event is over.
  const items = [...transfer.items]
    .filter((item) => item.kind === "file")
    .map((item) => ({ entry: item.webkitGetAsEntry?.(), file: item.getAsFile() }));
  const folders = items.filter(({ entry }) => entry?.isDirectory);
  // One folder dropped is what was opened; of several, each keeps its name.
  const one = items.length === 1 && folders.length === 1;
  const files = [];
  const walked = [];
  const unreadable = [];
  let said = 0;
  for (const { entry, file } of items) {
    if (!entry?.isDirectory) {
      if (file) files.push(placed(file));
      continue;
    }
    const found = () => {
      if (performance.now() - said < 250) return;
      said = performance.now();
      say(`Reading ${entry.name}: ${counted(walked.length, "file")} …`);
    };
    try {
      await walk(entry, one ? entry.name : "", walked, found);
    } catch {
      unreadable.push(entry.name);
    }
  }
  if (walked.length > 0) files.push(...(await withFiles(walked)));
  return { files, unreadable };
}

$("open").addEventListener("click", () => $("file").click());
$("open-folder").addEventListener("click", () => $("folder").click());
// The button disables itself: the keyboard goes on to "Open banks", where
// it would otherwise fall to the page.
$("close-all").addEventListener("click", () => {
  closeAll();
  const at = document.activeElement;
  if (at === $("close-all") || at === document.body || !at?.isConnected) $("open").focus();
});
for (const input of [$("file"), $("folder")]) {
  input.addEventListener("change", () => {
    openFiles(inPathOrder([...input.files].map(placed)));
    input.value = "";
  });
}
document.addEventListener("dragover", (event) => {
  // A row dragged out of the page is not a drop into it.
  if (!event.dataTransfer.types.includes("Files")) return;
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
document.addEventListener("drop", async (event) => {
  if (!event.dataTransfer.types.includes("Files")) return;
  event.preventDefault();
  document.body.classList.remove("dragging");
  const { files, unreadable } = await dropped(event.dataTransfer);
  if (files.length > 0) openFiles(inPathOrder(files));
  else if (unreadable.length > 0)
    say(
      `Error - the browser did not let the page read ${unreadable.join(", ")}: use "Open folder" instead!`,
    );
  else say("Error - there is no file in what was dropped!");
});
