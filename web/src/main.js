// The page: it shows the bank the worker reads, and hands the user what
// the worker makes. It never touches a bank's bytes itself. Each piece
// lives in a folder of its own; this file only tells them what the worker
// says.
import { onWorker } from "./worker-bridge.js";
import { page, say, setState } from "./state.js";
import { addRows, layOut, newBank } from "./list/list.js";
import { lastBuffer, playing, position } from "./player/player.js";
import { saveToFolder, showProgress, updateButtons } from "./saving/saving.js";
import { open } from "./opening/opening.js";
import "./keyboard/keyboard.js";

// Whatever the worker said, the buttons follow.
const after =
  (handler) =>
  (...args) => {
    handler(...args);
    updateButtons();
  };

onWorker(
  "stopped",
  after((event) => {
    setState("failed");
    say(`Error - the page's worker stopped: ${event.message}`);
  }),
);
onWorker(
  "failed",
  after((data) => {
    setState("failed");
    say(`Error - ${data.message}! (${page.bank.pendingName})`);
  }),
);
onWorker(
  "opened",
  after((data) => {
    newBank(data, page.bank?.pendingName);
    setState("listing");
    say(`${page.bank.name}: ${data.count} samples, listing …`);
  }),
);
onWorker(
  "rows",
  after((data) => {
    if (page.bank?.generation === data.generation) addRows(data.start, data.rows);
  }),
);
onWorker(
  "damaged",
  after((data) => {
    const bank = page.bank;
    if (bank?.generation !== data.generation) return;
    bank.damage = data.message;
    setState("damaged");
    say(`Error - ${data.message}! ${bank.name}: the ${bank.listed} samples before it are listed.`);
    layOut();
  }),
);
onWorker(
  "listed",
  after((data) => {
    const bank = page.bank;
    if (bank?.generation !== data.generation) return;
    setState("listed");
    document.body.dataset.memory = data.memory;
    say(`${bank.name}: ${bank.count} samples, into ${bank.directory}.`);
  }),
);
onWorker("progress", (data) => showProgress(data.done, data.total));

// What a test, or a page that embeds this one, may call.
window.vontrale = {
  open,
  saveToFolder,
  playing: () => (playing() ? { index: playing().index, position: position() } : null),
  lastBuffer,
};
setState("empty");
