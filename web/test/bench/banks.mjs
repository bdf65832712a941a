// The benchmark of a folder of banks in headless Chromium: 100 banks of
// 2,000 samples listed, a keystroke in Search and a sort over all 200,000
// rows, the zip of every bank against the tool run once per bank and a zip
// library alone, and the zip of a bank of 128 samples of 4 MiB against the
// tool and against the browser reading the bank alone; a game's folder of
// 1,000 banks among 80,000 other files listed.
import { execFileSync } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { makeZip } from "client-zip";
import { clickByName, downloads, env, fixtureAt, openBank } from "../browser.mjs";

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The benchmark's banks, made once by the fixtures' maker beside the tool.
export function benchBanks() {
  const dir = path.join(env.work, "bench-banks");
  const folder = path.join(dir, "folder");
  const large = path.join(dir, "large-samples.sbk");
  const inOrder = path.join(dir, "records-in-order.sbk");
  const randomOrder = path.join(dir, "records-in-random-order.sbk");
  if (![path.join(folder, "bank099.sbk"), large, randomOrder].every((file) => existsSync(file))) {
    mkdirSync(folder, { recursive: true });
    const maker = path.join(path.dirname(env.tool), "make_web_fixtures");
    execFileSync(maker, [dir, "--bench"], { stdio: "inherit" });
  }
  return { folder, large, inOrder, randomOrder };
}

// Each run of the tool writes into a folder of its own, and the folders go
// only once the benchmark is over: on this machine's disk, files written
// within a minute or so of deleting some 200,000 others took 12 to 18
// times as long, which slowed the yardstick and not the page.
const toolRuns = mkdtempSync(path.join(env.work, "bench-tool-runs-"));
let toolRun = 0;

export function forgetToolRuns() {
  for (const name of readdirSync(env.work).filter((n) => n.startsWith("bench-tool")))
    rmSync(path.join(env.work, name), { recursive: true, force: true });
}

// The tool on each bank, one run after another, into a fresh folder:
// wall time in ms, and the folders it wrote.
export function toolOnEach(banks) {
  const dir = path.join(toolRuns, String(toolRun++));
  mkdirSync(dir, { recursive: true });
  for (const bank of banks) symlinkSync(path.resolve(bank), path.join(dir, path.basename(bank)));
  const start = performance.now();
  for (const bank of banks)
    execFileSync(env.tool, [path.basename(bank)], { cwd: dir, stdio: "ignore" });
  return { took: performance.now() - start, dir };
}

// client-zip alone, in Node, on the tool's files read into memory first:
// the library the page zipped with before its zips were made by the core.
export async function libraryZip(dir) {
  const files = [];
  for (const folder of readdirSync(dir)
    .filter((name) => name.startsWith("data_"))
    .sort())
    for (const name of readdirSync(path.join(dir, folder)).sort())
      files.push({ name: `${folder}/${name}`, bytes: readFileSync(path.join(dir, folder, name)) });
  async function* entries() {
    for (const { name, bytes } of files)
      yield { name, size: bytes.length, lastModified: new Date(0), input: bytes };
  }
  const start = performance.now();
  const reader = makeZip(entries()).getReader();
  while (!(await reader.read()).done);
  return performance.now() - start;
}

// The browser's own floor under any zip of a bank, which must read every
// byte for its CRC-32: a worker reading the file alone in pieces of 32 MiB,
// four under way at once, as the page's worker reads on; then as one
// stream; then in those pieces with each word touched as it comes, by a
// multiply and an exclusive or, far less than a CRC's work (`touch`: that
// work alone on bytes held in memory). Wall time in ms, each.
export async function browserRead(page, file) {
  await page.evaluate(() => {
    const input = Object.assign(document.createElement("input"), { type: "file", id: "read" });
    input.hidden = true;
    document.body.append(input);
  });
  await (await page.$("#read")).uploadFile(file);
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const source = `onmessage = async ({ data: file }) => {
          const PIECE = 32 << 20;
          const inPieces = async (use) => {
            const reads = [];
            let at = 0;
            const ask = () => {
              reads.push(file.slice(at, at + PIECE).arrayBuffer());
              at += PIECE;
            };
            while (reads.length < 4 && at < file.size) ask();
            while (reads.length > 0) {
              use(new Uint8Array(await reads.shift()));
              if (at < file.size) ask();
            }
          };
          let start = performance.now();
          await inPieces(() => {});
          const pieces = performance.now() - start;
          start = performance.now();
          const stream = file.stream().getReader();
          while (!(await stream.read()).done);
          const streamed = performance.now() - start;
          let hash = 0;
          const touch = (bytes) => {
            const words = new Int32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 2);
            let h = hash; // a local: a closure's variable would slow the loop tenfold
            for (let i = 0; i < words.length; i++) h = Math.imul(h ^ words[i], 16777619);
            hash = h;
          };
          start = performance.now();
          await inPieces(touch);
          const touched = performance.now() - start;
          const held = new Uint8Array(32 << 20);
          start = performance.now();
          for (let at = 0; at < file.size; at += held.length) touch(held);
          const alone = performance.now() - start;
          postMessage({ pieces, stream: streamed, touched, touch: alone, hash });
        };`;
        const worker = new Worker(URL.createObjectURL(new Blob([source])));
        const input = document.getElementById("read");
        worker.onmessage = ({ data }) => {
          worker.terminate();
          input.remove();
          resolve(data);
        };
        worker.postMessage(input.files[0]);
      }),
  );
}

// The CPU time of every thread of the browser's processes so far, in ms,
// from Linux's /proc, by thread, and whether it is the page's worker.
const TICK = 1000 / Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const statFields = (at) => readFileSync(`${at}/stat`, "utf8").split(") ")[1].split(" ");
function browserThreads(root) {
  const parents = new Map();
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(Number(pid), Number(statFields(`/proc/${pid}`)[1]));
    } catch {
      // gone since it was listed
    }
  }
  const fromRoot = (pid) => pid === root || (parents.has(pid) && fromRoot(parents.get(pid)));
  const threads = new Map();
  for (const pid of [...parents.keys()].filter(fromRoot)) {
    try {
      for (const thread of readdirSync(`/proc/${pid}/task`)) {
        const at = `/proc/${pid}/task/${thread}`;
        const fields = statFields(at);
        threads.set(thread, {
          ms: (Number(fields[11]) + Number(fields[12])) * TICK,
          worker: readFileSync(`${at}/comm`, "utf8").startsWith("DedicatedWorker"),
        });
      }
    } catch {
      // gone since it was listed
    }
  }
  return threads;
}

// The CPU time the browser's threads spent between two looks: all of
// them, and the page's worker's. A machine of few cores runs them side by
// side only so far. A thread gone by the second look is left out, as a
// worker of an earlier run that ends meanwhile.
function cpuBetween(before, after) {
  let all = 0;
  let worker = 0;
  for (const [thread, { ms, worker: isWorker }] of after) {
    const spent = ms - (before.get(thread)?.ms ?? 0);
    all += spent;
    if (isWorker) worker += spent;
  }
  return { all, worker };
}

// From the click to the zip handed over; the worker's own part; and the
// CPU time the browser spent on it, all its threads and the worker's.
export async function zipTime(page) {
  await page.evaluate(() => (window.__downloads = []));
  const root = page.browser?.().process()?.pid; // none for WebKit's driver
  const threadsBefore = browserThreads(root);
  const start = performance.now();
  await clickByName(page, "Save all as zip");
  await page.waitForFunction(() => window.__downloads.length >= 1, { timeout: 600_000 });
  const took = performance.now() - start;
  const { all: cpu, worker: workerCpu } = cpuBetween(threadsBefore, browserThreads(root));
  const worker = Number(await page.evaluate(() => document.body.dataset.took));
  await page.evaluate(() => (window.__downloads = []));
  return { took, worker, cpu, workerCpu };
}

export async function openFolder(page, folder) {
  await page.evaluate(() => window.vontrale.closeAll());
  await page.evaluate(() => (document.body.dataset.state = "choosing"));
  const start = performance.now();
  await (await page.$("#folder")).uploadFile(folder);
  await page.waitForFunction(() => document.body.dataset.state === "listed", {
    timeout: 120_000,
    polling: 10,
  });
  return performance.now() - start;
}

// Runs in the page: one change of the search box or one click of a
// heading, to the next frame drawn.
async function timed(action, argument) {
  const start = performance.now();
  if (action === "search") {
    const box = document.getElementById("search");
    box.value = argument;
    box.dispatchEvent(new Event("input"));
  } else {
    document.querySelector(`[data-sort="${argument}"]`).click();
  }
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  return performance.now() - start;
}

export async function folderOfBanks(page, runs) {
  const { folder, large } = benchBanks();
  const banks = readdirSync(folder).map((name) => path.join(folder, name));
  const lists = [];
  for (let i = 0; i < runs; i++) lists.push(await openFolder(page, folder));
  const rows = await page.evaluate(() => window.vontrale.shown().length);
  const client = await page.target().createCDPSession();
  await client.send("HeapProfiler.collectGarbage");
  const heap = (await page.metrics()).JSHeapUsedSize;
  const memory = Number(await page.evaluate(() => document.body.dataset.memory));

  // Typing "bank04 sample1" and its corrections, a keystroke at a time.
  const typed = "bank04 sample1";
  const searches = [];
  for (let round = 0; round < 3; round++) {
    for (let n = 1; n <= typed.length; n++)
      searches.push(await page.evaluate(timed, "search", typed.slice(0, n)));
    searches.push(await page.evaluate(timed, "search", "-bank0"));
    searches.push(await page.evaluate(timed, "search", ""));
  }
  // A sort by duration, worked out anew each time: a sort by size between.
  const sorts = [];
  for (let round = 0; round < 5; round++) {
    sorts.push(await page.evaluate(timed, "sort", "duration"));
    for (const key of ["duration", "duration", "size", "size", "size"])
      await page.evaluate(timed, "sort", key);
  }

  const zips = [];
  const tools = [];
  const floors = [];
  for (let i = 0; i < runs; i++) {
    zips.push(await zipTime(page));
    const tool = toolOnEach(banks);
    tools.push(tool.took);
    floors.push(await libraryZip(tool.dir));
  }
  await downloads(page, 0);

  await openBank(page, large);
  const bigZips = [];
  const bigTools = [];
  const bigFloors = [];
  const bigReads = [];
  for (let i = 0; i < runs; i++) {
    bigZips.push(await zipTime(page));
    const tool = toolOnEach([large]);
    bigTools.push(tool.took);
    bigFloors.push(await libraryZip(tool.dir));
    bigReads.push(await browserRead(page, large));
  }
  return {
    rows,
    list: median(lists),
    lists,
    heap,
    memory,
    search: median(searches),
    searchWorst: Math.max(...searches),
    sort: median(sorts),
    sortWorst: Math.max(...sorts),
    zip: median(zips.map((z, i) => z.took / tools[i])),
    zipWorker: median(zips.map((z) => z.worker)),
    zipTook: median(zips.map((z) => z.took)),
    zipTool: median(tools),
    zipFloor: median(floors.map((f, i) => f / tools[i])),
    bigZip: median(bigZips.map((z, i) => z.took / bigTools[i])),
    bigZipTook: median(bigZips.map((z) => z.took)),
    bigZipWorker: median(bigZips.map((z) => z.worker)),
    bigZipCpu: median(bigZips.map((z) => z.cpu)),
    bigZipWorkerCpu: median(bigZips.map((z) => z.workerCpu)),
    bigTool: median(bigTools),
    bigFloor: median(bigFloors.map((f, i) => f / bigTools[i])),
    bigFloorTook: median(bigFloors),
    bigRead: median(bigReads.map((r, i) => r.pieces / bigTools[i])),
    bigReadTook: median(bigReads.map((r) => r.pieces)),
    bigStream: median(bigReads.map((r, i) => r.stream / bigTools[i])),
    bigStreamTook: median(bigReads.map((r) => r.stream)),
    bigTouched: median(bigReads.map((r, i) => r.touched / bigTools[i])),
    bigTouchedTook: median(bigReads.map((r) => r.touched)),
    bigTouchTook: median(bigReads.map((r) => r.touch)),
  };
}

// A game's folder: 1,000 small banks, ten in a folder, among 80,000 other
// files, eighty beside each bank. Listed from the moment the browser hands
// the files over to the last bank listed, against the browser's own walk
// of the folder before it: what the page adds to the wait.
export async function gameFolder(page, runs) {
  const folder = path.join(env.work, "bench-game");
  const banks = [];
  for (let n = 0; n < 1000; n++) {
    const dir = path.join(folder, `area${Math.floor(n / 100)}`, `set${Math.floor(n / 10) % 10}`);
    banks.push(path.join(dir, `bank${String(n).padStart(4, "0")}.sbk`));
  }
  if (!existsSync(banks.at(-1))) {
    for (const bank of banks) {
      mkdirSync(path.dirname(bank), { recursive: true });
      fixtureAt("mixed.sbk", bank);
      for (let i = 0; i < 80; i++) writeFileSync(`${bank.slice(0, -4)}-texture${i}.dds`, "");
    }
  }
  const runsMade = [];
  for (let i = 0; i < runs; i++) {
    await page.evaluate(() => {
      window.vontrale.closeAll();
      document.body.dataset.state = "choosing";
      window.__handed = window.__listed = 0;
      addEventListener("change", () => (window.__handed = performance.now()), {
        capture: true,
        once: true,
      });
      // Files that are no banks fail the page's state, once all are settled.
      new MutationObserver((_, watch) => {
        if (document.body.dataset.state !== "failed") return;
        window.__listed = performance.now();
        watch.disconnect();
      }).observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
      window.__chosen = performance.now();
    });
    await (await page.$("#folder")).uploadFile(folder);
    await page.waitForFunction(() => window.__listed > 0, { timeout: 300_000, polling: 50 });
    const { walk, list, status } = await page.evaluate(() => ({
      walk: window.__handed - window.__chosen,
      list: window.__listed - window.__handed,
      status: document.getElementById("status").textContent,
    }));
    if (status !== "Listed 8,000 samples of 1,000 banks; 80,000 skipped, not banks.")
      throw new Error(`a game's folder: ${status}`);
    runsMade.push({ walk, list });
  }
  await page.evaluate(() => window.vontrale.closeAll());
  return {
    list: median(runsMade.map((r) => r.list / r.walk)),
    listTook: median(runsMade.map((r) => r.list)),
    walkTook: median(runsMade.map((r) => r.walk)),
  };
}

// A bank of 20,000 samples of up to 64 KiB whose records lie in random
// order, which the page reads from start to end as it does the same bank
// in order: listed against that bank, and zipped against the tool.
export async function recordOrders(page, runs) {
  const { inOrder, randomOrder } = benchBanks();
  const lists = [];
  const zips = [];
  for (let i = 0; i < runs; i++) {
    const ordered = performance.now();
    await openBank(page, inOrder);
    const random = performance.now();
    await openBank(page, randomOrder);
    lists.push({ ordered: random - ordered, random: performance.now() - random });
    const zip = await zipTime(page);
    zips.push({ took: zip.took, tool: toolOnEach([randomOrder]).took });
  }
  await downloads(page, 0);
  return {
    list: median(lists.map((l) => l.random / l.ordered)),
    listTook: median(lists.map((l) => l.random)),
    orderedTook: median(lists.map((l) => l.ordered)),
    zip: median(zips.map((z) => z.took / z.tool)),
    zipTook: median(zips.map((z) => z.took)),
    zipTool: median(zips.map((z) => z.tool)),
  };
}
