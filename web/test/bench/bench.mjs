// The page's benchmark, in headless Chromium against the tool on the same
// machine in the same run: the time to list 20,000 samples, the time to
// zip them against the tool unpacking the same bank, and the module's
// memory on a 2 GiB bank; auditioning, waveforms and decoding against
// ffmpeg; and in WebKit, where a page from disk reads through the page,
// listing and key to sound. Writes its section of bench/results.md.
import { execSync } from "node:child_process";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { makeZip } from "client-zip";
import { clickByName, downloads, fixture, launch, openBank, openPage } from "../browser.mjs";
import { launchWebKit } from "../webkit.mjs";
import { ffmpegCpu, keyToSound, pageDecode, soundBank, waveformsAtTheEnd } from "./audition.mjs";
import {
  benchBanks,
  folderOfBanks,
  gameFolder,
  recordOrders,
  forgetToolRuns,
  toolOnEach,
  zipTime as zipHandedOver,
} from "./banks.mjs";

const PAIRS = Number(process.env.PAIRS ?? 7);
const results = new URL("../../../bench/results.md", import.meta.url);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile95 = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length * 0.95)];
const seconds = (ms) => (ms / 1000).toFixed(3);

// client-zip alone, here in Node, on the tool's files held in memory: a zip
// library that takes every byte's CRC in JavaScript, beside the page's
// zips, which the core makes. Wall time in ms.
async function libraryZipTime(folder) {
  const files = readdirSync(folder)
    .sort()
    .map((name) => ({ name, bytes: readFileSync(path.join(folder, name)) }));
  async function* entries() {
    for (const { name, bytes } of files)
      yield {
        name: `data_many/${name}`,
        size: bytes.length,
        lastModified: new Date(0),
        input: bytes,
      };
  }
  const start = performance.now();
  const reader = makeZip(entries()).getReader();
  while (!(await reader.read()).done);
  return performance.now() - start;
}

async function listTime(page, bank) {
  const start = performance.now();
  await openBank(page, bank);
  return performance.now() - start;
}

async function zipTime(page) {
  const start = performance.now();
  await clickByName(page, "Save all as zip");
  await page.waitForFunction(() => window.__downloads.length >= 1, { timeout: 300_000 });
  const took = performance.now() - start;
  await downloads(page, 1);
  console.log(
    `zip: ${took.toFixed(0)} ms, in the worker ${Number(await page.evaluate(() => document.body.dataset.took)).toFixed(0)} ms`,
  );
  return took;
}

const browser = await launch();
const { page } = await openPage(browser);
const many = fixture("many.sbk");
const lists = [];
const ratios = [];
const zips = [];
const tools = [];
const floors = [];
await listTime(page, many); // a warm-up
await zipTime(page);
toolOnEach([many]);
for (let i = 0; i < PAIRS; i++) {
  lists.push(await listTime(page, many));
  const zip = await zipTime(page);
  const { took: tool, dir } = toolOnEach([many]);
  floors.push(await libraryZipTime(path.join(dir, "data_many")));
  zips.push(zip);
  tools.push(tool);
  ratios.push(zip / tool);
}
await openBank(page, fixture("large.sbk"));
await zipTime(page);
const memory = Number(await page.evaluate(() => document.body.dataset.memory));

// Auditioning and drawing.
const tenSeconds = soundBank("ten-seconds", 40, 10, "pcm_s16le");
const minute16 = soundBank("minute-pcm", 1, 60, "pcm_s16le");
const minuteAdpcm = soundBank("minute-adpcm", 1, 60, "adpcm_ms");
const tenMinutes = soundBank("ten-minutes", 1, 600, "pcm_s16le");
const keysTiny = await keyToSound(page, many, 40);
const keysLong = await keyToSound(page, tenSeconds.bank, 30);
const drawings = [];
for (let i = 0; i < PAIRS; i++) drawings.push(await waveformsAtTheEnd(page, many));
const decode16 = (await pageDecode(page, minute16.bank, 0)) / ffmpegCpu(minute16.wav);
const decodeAdpcm = (await pageDecode(page, minuteAdpcm.bank, 0)) / ffmpegCpu(minuteAdpcm.wav);
await pageDecode(page, tenMinutes.bank, 0);
const playedMemory = Number(await page.evaluate(() => document.body.dataset.memory));
const banks = await folderOfBanks(page, 3);
const orders = await recordOrders(page, 3);
const game = await gameFolder(page, 3);
const version = await browser.version();
await browser.close();

// WebKit reads a bank from disk through the page, a message per slice.
const webkit = await launchWebKit();
const { page: webkitPage } = await openPage(webkit);
const webkitLists = [];
for (let i = 0; i < 3; i++) webkitLists.push(await listTime(webkitPage, many));
const webkitKeys = await keyToSound(webkitPage, many, 20);
// The bank of large samples zipped, read on through the page.
const { large } = benchBanks();
await openBank(webkitPage, large);
const webkitZips = [];
for (let i = 0; i < 3; i++) {
  const took = (await zipHandedOver(webkitPage)).took;
  webkitZips.push(took / toolOnEach([large]).took);
}
await webkit.close();

const list = median(lists);
const ratio = median(ratios);
const ms = (x) => `${x.toFixed(0)} ms`;
const keyRow = (what, xs, where = "Chromium") =>
  `| key to sound, ${what}, ${where} | none: from the key's event to the source's start | wall | ${ms(median(xs))} median, ${ms(percentile95(xs))} at the 95th percentile | ${ms(Math.min(...xs))} to ${ms(Math.max(...xs))} | at most 30 ms and 60 ms |`;
const keysMet = [keysTiny, keysLong].every((xs) => median(xs) <= 30 && percentile95(xs) <= 60);
const drawing = median(drawings);
// The 20,000 samples' zip keeps its figure; its target of 3× gave way to
// those of the folder of banks.
const met =
  list <= 1000 &&
  memory <= 64 << 20 &&
  keysMet &&
  drawing <= 100 &&
  decode16 <= 2 &&
  decodeAdpcm <= 2 &&
  playedMemory <= 64 << 20 &&
  banks.list <= 2000 &&
  banks.heap <= 256 << 20 &&
  banks.memory <= 64 << 20 &&
  banks.search <= 50 &&
  banks.sort <= 200 &&
  banks.zip <= 2 &&
  banks.bigZip <= 2;
const commit = execSync("git rev-parse --short HEAD", { encoding: "utf8" }).trim();
const cores = os.cpus().length;
const section = `## The page in a browser

Benchmark of ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC, commit ${commit}, ${cores} cores, ${version}, headless, ${PAIRS} runs after a warm-up (\`cmake --build --preset web --target bench\`).

| Case | Yardstick | Measure | Result | Range | Target |
|---|---|---|---|---|---|
| list 20,000 samples, from the file chosen to the last row | none | wall | ${seconds(list)} s | ${seconds(Math.min(...lists))} to ${seconds(Math.max(...lists))} s | at most 1 s |
| zip the 20,000 samples, from the click to the download | the tool unpacking the bank (median ${seconds(median(tools))} s) | wall | ${ratio.toFixed(2)}× | ${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)}× | none (3×, retired) |
| client-zip alone, in Node, on the same files in memory | the tool unpacking the bank | wall | ${median(floors.map((f, i) => f / tools[i])).toFixed(2)}× | ${seconds(median(floors))} s | none |
| the module's memory after opening and zipping a 2 GiB bank | none | WebAssembly memory | ${(memory / 2 ** 20).toFixed(0)} MiB | | at most 64 MiB |
${keyRow("arrowing down the 20,000 tiny samples", keysTiny)}
${keyRow("arrowing down 10-second stereo samples", keysLong)}
| waveforms of the rows in view after End on the 20,000 samples | none: from the key to the last drawn | wall | ${ms(drawing)} | ${ms(Math.min(...drawings))} to ${ms(Math.max(...drawings))} | at most 100 ms |
| decode a 60-second stereo 16-bit sample for playing | \`ffmpeg -f f32le\` on the same file, CPU | worker's time over ffmpeg's CPU | ${decode16.toFixed(2)}× | | at most 2× |
| decode a 60-second stereo MS ADPCM sample for playing | \`ffmpeg -f f32le\` on the same file, CPU | worker's time over ffmpeg's CPU | ${decodeAdpcm.toFixed(2)}× | | at most 2× |
| the module's memory after a 10-minute stereo sample was decoded and played | none | WebAssembly memory | ${(playedMemory / 2 ** 20).toFixed(0)} MiB | | at most 64 MiB |
| list 20,000 samples in WebKit from disk, every slice read by the page | the same in Chromium, read in the worker | wall | ${seconds(median(webkitLists))} s, ${(median(webkitLists) / list).toFixed(2)}× | ${seconds(Math.min(...webkitLists))} to ${seconds(Math.max(...webkitLists))} s | none: the cost of the page's reads |
${keyRow("arrowing down the 20,000 tiny samples", webkitKeys, "WebKit from disk")}
| zip the bank of 128 samples of 4 MiB in WebKit from disk, read on through the page | the tool on the bank | wall | ${median(webkitZips).toFixed(2)}× | ${Math.min(...webkitZips).toFixed(2)} to ${Math.max(...webkitZips).toFixed(2)}× | none |
| list a folder of 100 banks, ${banks.rows} samples in all, from the folder chosen to the last row | none | wall | ${seconds(banks.list)} s | ${seconds(Math.min(...banks.lists))} to ${seconds(Math.max(...banks.lists))} s | at most 2 s |
| the page's JavaScript heap after listing them | none | used heap, after a collection | ${(banks.heap / 2 ** 20).toFixed(0)} MiB | | at most 256 MiB |
| the module's memory after listing them | none | WebAssembly memory | ${(banks.memory / 2 ** 20).toFixed(0)} MiB | | at most 64 MiB |
| a keystroke in Search over those rows, to the list redrawn | none | wall, in the page | ${ms(banks.search)} median | at most ${ms(banks.searchWorst)} | at most 50 ms |
| a sort of those rows by duration, to the list redrawn | none | wall, in the page | ${ms(banks.sort)} median | at most ${ms(banks.sortWorst)} | at most 200 ms |
| zip all 100 banks, from the click to the download | the tool run once per bank (${seconds(banks.zipTool)} s) | wall | ${banks.zip.toFixed(2)}× (${seconds(banks.zipTook)} s; the worker ${seconds(banks.zipWorker)} s) | | at most 2× |
| client-zip alone, in Node, on the same files in memory: a library's floor | the tool run once per bank | wall | ${banks.zipFloor.toFixed(2)}× | | none |
| zip a bank of 128 samples of 4 MiB | the tool on the bank (${seconds(banks.bigTool)} s) | wall | ${banks.bigZip.toFixed(2)}× (${seconds(banks.bigZipTook)} s; the worker ${seconds(banks.bigZipWorker)} s) | | at most 2× |
| client-zip alone on those 512 MiB in memory: a library's floor | the tool on the bank | wall | ${banks.bigFloor.toFixed(2)}× (${seconds(banks.bigFloorTook)} s) | | none |
| Chromium's CPU time during that zip, every thread of its processes (the worker's alone: ${seconds(banks.bigZipWorkerCpu)} s), which ${cores} cores run side by side at best | the tool on the bank | CPU time / cores | ${(banks.bigZipCpu / cores / banks.bigTool).toFixed(2)}× (${seconds(banks.bigZipCpu)} s of CPU) | | none |
| Chromium's worker reading the bank alone in pieces of 32 MiB, four under way at once | the tool on the bank | wall | ${banks.bigRead.toFixed(2)}× (${seconds(banks.bigReadTook)} s) | | none |
| the same, the bank read as one stream | the tool on the bank | wall | ${banks.bigStream.toFixed(2)}× (${seconds(banks.bigStreamTook)} s) | | none |
| the same pieces, each word touched as it comes (a multiply and an exclusive or, ${seconds(banks.bigTouchTook)} s on bytes held in memory): the floor under any zip, whose CRC does more | the tool on the bank | wall | ${banks.bigTouched.toFixed(2)}× (${seconds(banks.bigTouchedTook)} s) | | none |
| list 20,000 samples of up to 64 KiB (237 MB) whose records lie in random order | the same samples with their records in order (${seconds(orders.orderedTook)} s) | wall | ${orders.list.toFixed(2)}× (${seconds(orders.listTook)} s) | | none |
| zip them | the tool on the bank (${seconds(orders.zipTool)} s) | wall | ${orders.zip.toFixed(2)}× (${seconds(orders.zipTook)} s) | | none |
| list a game's folder, 1,000 banks of 8 samples among 80,000 other files, from the files handed over to the last bank listed | the browser's own walk of the folder, before it hands the files over (${seconds(game.walkTook)} s) | wall | ${game.list.toFixed(2)}× (${seconds(game.listTook)} s) | | none |
`;
const text = readFileSync(results, "utf8");
const start = text.indexOf("## The page in a browser");
writeFileSync(results, (start < 0 ? `${text.trimEnd()}\n\n` : text.slice(0, start)) + section);
console.log(section);
console.log(`targets: ${met ? "met" : "MISSED"}`);
forgetToolRuns();
process.exit(met ? 0 : 1);
