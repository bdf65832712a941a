// The page: it shows the banks the worker reads, and hands the user what
// the worker makes. It never touches a bank's bytes itself. Each piece
// lives in a folder of its own; this file only tells them what the worker
// says.
import { onWorker } from "./worker-bridge.js";
import { page, say, setState } from "./state.js";
import { addRows, bankOf, bankOpened, formatOf, library, nameOf } from "./banks/banks.js";
import { shownRows } from "./banks/view.js";
import { counted } from "./format.js";
import { layOut, layOutSoon } from "./list/list.js";
import { lastBuffer, playing, position } from "./player/player.js";
import { dragReady, saveToFolder, showProgress, updateButtons } from "./saving/saving.js";
import {
  closeAll,
  closeBank,
  notOpened,
  open,
  openFiles,
  sayListing,
  settled,
} from "./opening/opening.js";
import { chooseAllShown } from "./choosing/choosing.js";
import "./keyboard/keyboard.js";
import "./search/search.js";

// What the worker says of a bank still open; nothing of one closed since.
const aboutBank = (handler) => (data) => {
  const bank = library.byId.get(data.bank);
  if (!bank) return;
  handler(bank, data);
  updateButtons();
};

onWorker("stopped", (event) => {
  setState("failed");
  say(`Error - the page's worker stopped: ${event.message}`);
});
onWorker(
  "failed",
  aboutBank((bank, data) => {
    notOpened(bank, data.message, data.skipped);
  }),
);
onWorker(
  "opened",
  aboutBank((bank, data) => {
    bankOpened(bank.id, data.count, data.directory);
    sayListing(bank, `${bank.name}: ${counted(data.count, "sample")}, listing …`);
    layOutSoon();
  }),
);
onWorker(
  "rows",
  aboutBank((bank, data) => {
    addRows(bank.id, data.start, data.rows);
    layOutSoon();
  }),
);
onWorker(
  "damaged",
  aboutBank((bank, data) => {
    bank.damage = data.message;
    bank.state = "damaged";
    document.body.dataset.memory = data.memory;
    say(
      `Error - ${data.message}! ${bank.name}: the ${counted(bank.listed, "sample")} before it ${bank.listed === 1 ? "is" : "are"} listed.`,
    );
    layOutSoon();
    settled(bank);
  }),
);
onWorker(
  "listed",
  aboutBank((bank, data) => {
    bank.state = "listed";
    document.body.dataset.memory = data.memory;
    sayListing(bank, `${bank.name}: ${counted(bank.count, "sample")}, into ${bank.directory}.`);
    layOutSoon();
    settled(bank);
  }),
);
onWorker("progress", (data) => showProgress(data.done, data.total));

// What a test, or a page that embeds this one, may call.
window.vontrale = {
  open,
  openFiles,
  close: (path) => closeBank(library.banks.find((bank) => bank.path === path)?.id),
  closeAll,
  chooseAllShown,
  saveToFolder,
  dragReady,
  playing: () => (playing() ? { index: playing().index, position: position() } : null),
  lastBuffer,
  page,
  // The rows the search and sort show, in order, and the groups.
  shown: () =>
    shownRows().map((r) => ({
      row: r,
      bank: bankOf(r).path,
      file: nameOf(r),
      size: library.lengths[r],
      format: formatOf(r),
      channels: library.channels[r],
      rate: library.rates[r],
      bits: library.bits[r],
      duration: library.durations[r],
      chosen: library.chosen[r] === 1,
    })),
  groups: () =>
    library.banks.map(({ path, state, message, listed, damage }) => ({
      path,
      state,
      message,
      listed,
      damage,
    })),
};
setState("empty");
layOut();
