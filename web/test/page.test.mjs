// The demo and the mixed bank in the page: what it lists, plays and saves,
// against the tool's own files for the same bank.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";
import {
  clickByName,
  downloads,
  env,
  fixture,
  isChromium,
  launch,
  openBank,
  openPage,
  pressHolding,
  requestsMade,
  rowsShown,
  toolOutput,
  unzipChecked,
  waitFor,
} from "./browser.mjs";

const demo = fileURLToPath(new URL("../../examples/demo.sbk", import.meta.url));

// The mixed bank as its writer made it: what each row must show.
const MIXED = [
  ["sample0000.wav", "8,044 B", "PCM", "1 ch", "8,000 Hz", "8-bit", "1.000 s"],
  ["sample0001.wav", "22,094 B", "PCM", "1 ch", "22,050 Hz", "16-bit", "0.500 s"],
  ["sample0002.wav", "26,504 B", "PCM", "2 ch", "44,100 Hz", "24-bit", "0.100 s"],
  ["sample0003.wav", "96,044 B", "IEEE float", "1 ch", "48,000 Hz", "32-bit", "0.500 s"],
  ["sample0004.wav", "88,244 B", "PCM", "2 ch", "44,100 Hz", "16-bit", "0.500 s"],
  ["sample0005.wav", "44 B", "PCM", "1 ch", "8,000 Hz", "8-bit", "0.000 s"],
  ["sample0006.wav", "845 B", "PCM", "1 ch", "8,000 Hz", "16-bit", "0.050 s"],
  ["sample0007.wav", "844 B", "format 0x1234", "1 ch", "8,000 Hz", "8-bit", "0.100 s"],
];

function assertSameFiles(saved, tool, prefix = "") {
  assert.deepEqual([...saved.keys()].sort(), [...tool.keys()].map((n) => prefix + n).sort());
  for (const [name, bytes] of tool)
    assert.ok(
      Buffer.from(saved.get(prefix + name)).equals(bytes),
      `${name} differs from the tool's`,
    );
}

describe(`the page in ${env.browser}`, () => {
  let browser, page, requests;
  before(async () => {
    browser = await launch();
    ({ page, requests } = await openPage(browser));
    await page.setViewport({ width: 1280, height: 560 });
  });
  after(() => browser?.close());

  it("lists the demo bank and saves each file and the zip as the tool writes them", async () => {
    const tool = toolOutput(demo);
    assert.equal((await openBank(page, demo)).state, "listed");
    const shown = await rowsShown(page);
    assert.deepEqual(
      shown.map((r) => r[0]),
      [...tool.files.keys()],
    );
    for (let i = 0; i < shown.length; i++) await clickByName(page, `Save ${shown[i][0]}`, i);
    const saved = new Map((await downloads(page, shown.length)).map((d) => [d.name, d.bytes]));
    assertSameFiles(saved, tool.files);
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    assert.equal(zip.name, "data_demo.zip");
    assertSameFiles(new Map(Object.entries(unzipChecked(zip.bytes))), tool.files, "data_demo/");
  });

  it("shows every kind of sample of the mixed bank with its format and duration", async () => {
    assert.equal((await openBank(page, fixture("mixed.sbk"))).state, "listed");
    assert.deepEqual(await rowsShown(page), MIXED);
    const tool = toolOutput(fixture("mixed.sbk"));
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    assertSameFiles(new Map(Object.entries(unzipChecked(zip.bytes))), tool.files, "data_mixed/");
    for (const i of [2, 5, 6, 7]) await clickByName(page, `Save sample000${i}.wav`, i);
    for (const { name, bytes } of await downloads(page, 4))
      assert.ok(bytes.equals(tool.files.get(name)), name);
  });

  it("draws a waveform where the core decodes the format, and none where not", async () => {
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll(".row canvas")].filter((c) => c.dataset.waveform).length >= 8,
      { timeout: 30_000 },
    );
    const drawn = await page.evaluate(() =>
      [...document.querySelectorAll(".row[data-index]")].map((row) => {
        const canvas = row.querySelector("canvas");
        const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let inked = 0;
        for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) inked++;
        return [Number(row.dataset.index), canvas.dataset.waveform ?? "", inked];
      }),
    );
    for (const [index, waveform, inked] of drawn) {
      if (index === 5) assert.equal(waveform, "empty", "no data, no waveform");
      else if (index === 7) assert.equal(waveform, "none");
      else {
        assert.equal(waveform, "drawn", `row ${index}`);
        // More than the flat line a silent sample would draw.
        assert.ok(inked > 130 * 6, `row ${index}: ${inked} pixels inked`);
      }
    }
  });

  it("plays a PCM sample to its end, and says why where it cannot", async () => {
    await clickByName(page, "Play sample0000.wav", 0);
    await page.waitForFunction(() => document.body.dataset.playing === "sample0000.wav");
    const started = Date.now();
    const label = () =>
      page.$eval('.row[data-index="0"] .play', (b) => b.getAttribute("aria-label"));
    assert.equal(await label(), "Stop sample0000.wav");
    await page.waitForFunction(() => !document.body.dataset.playing, { timeout: 10_000 });
    const took = (Date.now() - started) / 1000;
    assert.ok(took > 0.5, `played in ${took} s`);
    assert.equal(await label(), "Play sample0000.wav");
    assert.equal(await page.evaluate(() => window.vontrale.lastBuffer().duration), 1);

    await clickByName(page, "Play sample0007.wav", 7);
    const note = await waitFor(
      page,
      () => document.querySelector('.row[data-index="7"] .note').textContent,
      { timeout: 10_000 },
    );
    assert.equal(note, "Cannot play: no decoder for format 0x1234.");
  });

  it("is used by keyboard alone: arrows move between rows, Space plays and stops", async () => {
    await page.focus("#list");
    for (const key of ["Home", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp"])
      await page.keyboard.press(key);
    const focused = () => page.evaluate(() => document.activeElement.dataset.index);
    assert.equal(await focused(), "3");
    const label = () => page.$eval('.row[data-index="3"] .play', (b) => b.textContent);
    await page.keyboard.press(" ");
    await page.waitForFunction(() => window.vontrale.playing() !== null);
    assert.equal(await label(), "Stop");
    await page.keyboard.press(" ");
    await page.waitForFunction(() => window.vontrale.playing() === null);
    assert.equal(await label(), "Play");
    // Tab leaves the row for its own controls, named for what they do.
    await page.keyboard.press("Tab");
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
      "Choose sample0003.wav",
    );
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Play");
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Save");
    // Shift+Tab goes back through the row and its bank's header, and out of
    // the list to the sort headings.
    const passed = [];
    for (let n = 0; n < 10 && !passed.includes("Duration"); n++) {
      await pressHolding(page, "Shift", "Tab");
      passed.push(
        await page.evaluate(() => {
          const at = document.activeElement;
          return at.classList.contains("row")
            ? `row ${at.dataset.index}`
            : (at.getAttribute("aria-label") ?? at.textContent);
        }),
      );
    }
    assert.deepEqual(passed, [
      "Play sample0003.wav",
      "Choose sample0003.wav",
      "row 3",
      "Close mixed.sbk",
      "mixed.sbk",
      "Choose all of mixed.sbk",
      "Duration",
    ]);
    // Tab comes back to the row that had the keyboard.
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.dataset.index), "3");
    // The folder save is offered where the browser lets a page write to a
    // folder the user picks.
    const names = await page.evaluate(() =>
      [...document.querySelectorAll("header button")]
        .filter((b) => !b.hidden)
        .map((b) => b.textContent.trim()),
    );
    const chosen = isChromium ? ["Save chosen to folder"] : [];
    const all = isChromium ? ["Save all to folder"] : [];
    assert.deepEqual(names, [
      "Open banks",
      "Open folder",
      "Close all",
      ...chosen,
      "Save chosen as zip",
      ...all,
      "Save all as zip",
      "Cancel",
    ]);
    // A save started by keyboard disables its button: the keyboard goes on
    // to Cancel, and back to the button once the save is over.
    await page.focus("#save-zip");
    await page.evaluate(() => {
      window.focusedIn = [];
      document.addEventListener("focusin", (event) => window.focusedIn.push(event.target.id));
    });
    await page.keyboard.press("Enter");
    const [zip] = await downloads(page, 1);
    assert.equal(zip.name, "data_mixed.zip");
    assert.deepEqual(await page.evaluate(() => window.focusedIn), ["cancel", "save-zip"]);
    assert.equal(await page.evaluate(() => document.activeElement.id), "save-zip");
  });

  it("made no request but for its own file, and can be shown", async () => {
    assert.deepEqual(await requestsMade(page, requests), []);
    if (isChromium) {
      mkdirSync(env.work, { recursive: true });
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: path.join(env.work, "mixed-bank.png") });
    }
  });
});
