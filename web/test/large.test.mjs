// Banks of many samples and of gigabytes: the list builds only the rows in
// view, and a 2 GiB bank opens and zips within the module's 64 MiB.
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { after, before, describe, it } from "node:test";
import {
  clickByName,
  desktopAfter,
  downloads,
  dragStarted,
  env,
  fixture,
  isChromium,
  launch,
  openBank,
  openPage,
  toolOutput,
  unzipChecked,
  waitFor,
} from "./browser.mjs";

const MAX_MEMORY = 64 << 20;

const shownNames = (page) =>
  page.$$eval(".row[data-index] .name", (cells) => cells.map((c) => c.textContent));

function assertZipIsTheTools(zip, tool, folder) {
  const entries = unzipChecked(zip);
  assert.equal(Object.keys(entries).length, tool.size);
  for (const [name, bytes] of tool)
    assert.ok(Buffer.from(entries[`${folder}/${name}`]).equals(bytes), name);
}

describe(`large banks in ${env.browser}`, () => {
  let browser, page;
  before(async () => {
    browser = await launch();
    ({ page } = await openPage(browser));
    await page.setViewport({ width: 1280, height: 720 });
  });
  after(() => browser?.close());

  it("lists 20,000 samples, building only the rows in view as it scrolls", async () => {
    const opened = await openBank(page, fixture("many.sbk"));
    assert.equal(opened.status, "many.sbk: 20,000 samples, into data_many.");
    const first = await shownNames(page);
    assert.ok(first.length > 10 && first.length < 60, `${first.length} rows built`);
    assert.equal(first[0], "sample0000.wav");
    await page.$eval("#list", (list) => {
      list.scrollTop = list.scrollHeight / 2;
    });
    await page.waitForFunction(() => document.querySelector('.row[data-index="10000"]'));
    await page.focus("#list");
    await page.keyboard.press("End");
    await page.waitForFunction(() => document.activeElement.dataset.index === "19999");
    const last = await shownNames(page);
    assert.ok(last.includes("sample19999.wav"));
    assert.ok(last.length < 80, `${last.length} rows built`);
    // The lines stand in the document in the order shown, for a screen
    // reader and for Tab: after a scroll back up, which builds lines above
    // those built, and after a sort, which moves them. The line with the
    // keyboard, kept out of view, is left out.
    const inOrder = () =>
      page.$$eval("#spacer > .row", (lines) => {
        const at = lines
          .filter((line) => !line.contains(document.activeElement))
          .map((line) => Number(line.dataset.position));
        return at.every((p, i) => i === 0 || p > at[i - 1]) || at.join(" ");
      });
    for (let step = 1; step <= 3; step++) {
      const top = await page.$eval("#list", (list) => (list.scrollTop -= 5 * 44));
      const lowest = Math.floor(top / 44) - 8; // the first line built, with the overscan
      await page.waitForFunction(
        (r) => document.querySelector(`.row[data-index="${r}"]`),
        {},
        lowest,
      );
      assert.equal(await inOrder(), true, `scrolled up, step ${step}`);
    }
    // Sorted by file name backwards, the last rows stay in view, moved.
    await clickByName(page, "File");
    await clickByName(page, "File");
    assert.equal(await inOrder(), true, "sorted");
    await clickByName(page, "File");
  });

  it("keeps its place and the keyboard when a width changes the rows' height", async (t) => {
    desktopAfter(t, page, 720);
    // sample12000.wav at the top of the view (its bank's header is the
    // list's first line), with the keyboard.
    await page.$eval("#list", (list) => (list.scrollTop = 12_001 * 44));
    await page.waitForFunction(() => document.querySelector('.row[data-index="12000"]'));
    await page.focus('.row[data-index="12000"]');
    for (const width of [1000, 1280]) {
      await page.setViewport({ width, height: 720 });
      const seen = await waitFor(
        page,
        (wide) => {
          const row = document.querySelector('.row[data-index="12000"]');
          if (!row || row.offsetHeight < 60 !== wide) return null;
          // The style takes the new height at once; the lines are placed
          // for it once the page has seen the window change.
          const lines = [...document.querySelectorAll("#list .row")];
          if (
            lines.some(
              (line) => parseFloat(line.style.top) !== line.dataset.position * row.offsetHeight,
            )
          )
            return null;
          const top = document.getElementById("list").getBoundingClientRect().top;
          const first = [...document.querySelectorAll("#list .row[data-index]")]
            .filter((line) => line.getBoundingClientRect().bottom > top + 1)
            .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)[0];
          return {
            first: Number(first.dataset.index),
            keyboard: Number(document.activeElement.dataset.index ?? -1),
          };
        },
        {},
        width === 1280,
      );
      assert.deepEqual(seen, { first: 12000, keyboard: 12000 }, `at ${width} px`);
    }
    await page.keyboard.press("ArrowDown");
    assert.equal(await page.evaluate(() => document.activeElement.dataset.index), "12001");
  });

  it("zips the 20,000 samples as the tool writes them; no bank closes meanwhile", async (t) => {
    desktopAfter(t, page, 720);
    const tool = toolOutput(fixture("many.sbk"));
    const closing = () =>
      page.evaluate(() =>
        [...document.querySelectorAll(".row.group .close, #close-all")].map((b) => b.disabled),
      );
    // On a phone, where the controls scroll sideways, the save's progress
    // and its Cancel come into view.
    await page.setViewport({ width: 390, height: 844 });
    await page.evaluate(() => document.getElementById("list").scrollTo(0, 0));
    await page.waitForFunction(() => document.querySelector(".row.group .close"));
    await clickByName(page, "Save all as zip");
    // WebKit from disk reads a bank through the page, which lets the
    // bank's file go as it closes.
    assert.deepEqual(await closing(), [true, true]);
    const inView = await page.evaluate(() =>
      ["progress", "cancel"].map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return box.width > 0 && box.left >= 0 && box.right <= innerWidth;
      }),
    );
    assert.deepEqual(inView, [true, true], "the progress and Cancel in view");
    const [zip] = await downloads(page, 1);
    await page.waitForFunction(() => document.getElementById("busy").hidden);
    await page.setViewport({ width: 1280, height: 720 });
    assert.deepEqual(await closing(), [false, false]);
    assert.equal(zip.name, "data_many.zip");
    assertZipIsTheTools(zip.bytes, tool.files, "data_many");
  });

  it("zips a bank of long samples, which it reads on as a stream, as the tool writes them", async () => {
    const tool = toolOutput(fixture("long.sbk"));
    assert.equal((await openBank(page, fixture("long.sbk"))).state, "listed");
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    assertZipIsTheTools(zip.bytes, tool.files, "data_long");
  });

  it("saves one long sample alone as the tool's file, its data read through and not held", async () => {
    const tool = toolOutput(fixture("long.sbk"));
    const rows = await page.evaluate(() => window.vontrale.shown());
    const { row } = rows.find((r) => r.file === "sample0005.wav");
    await clickByName(page, "Save sample0005.wav", row);
    const [saved] = await downloads(page, 1);
    assert.equal(saved.name, "sample0005.wav");
    assert.ok(saved.bytes.equals(tool.files.get("sample0005.wav")), `${saved.bytes.length} bytes`);
  });

  it("drags a long sample out as the tool's file, its data left for the browser to read", async (t) => {
    if (!isChromium) return t.skip("only Chromium drags a file out");
    const tool = toolOutput(fixture("long.sbk"));
    const rows = await page.evaluate(() => window.vontrale.shown());
    const { row } = rows.find((r) => r.file === "sample0003.wav");
    const { url, bytes } = await dragStarted(page, `.row[data-index="${row}"]`);
    assert.match(url, /^audio\/wav:sample0003\.wav:blob:/);
    assert.ok(bytes.equals(tool.files.get("sample0003.wav")), `${bytes.length} bytes`);
  });

  it("opens and zips a bank of 2 GiB without reading it whole", async () => {
    assert.ok(statSync(fixture("large.sbk")).size > 2 ** 31);
    const tool = toolOutput(fixture("large.sbk"));
    assert.equal((await openBank(page, fixture("large.sbk"))).state, "listed");
    assert.deepEqual(await shownNames(page), [...tool.files.keys()]);
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    assertZipIsTheTools(zip.bytes, tool.files, "data_large");
    const memory = Number(await page.evaluate(() => document.body.dataset.memory));
    assert.ok(memory > 0 && memory <= MAX_MEMORY, `${memory} bytes of module memory`);
  });
});
