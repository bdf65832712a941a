// Damaged banks, and files that are no bank: the page says what the tool
// says of each, lists the samples the tool would unpack before it stops,
// and then opens the next bank.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, truncateSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  clickByName,
  downloads,
  env,
  fixture,
  isWebKit,
  launch,
  openBank,
  openPage,
  toolOutput,
  unzipChecked,
} from "./browser.mjs";

const DAMAGED = [
  "record_past_end.sbk",
  "data_past_end.sbk",
  "too_large.sbk",
  "wrong_id.sbk",
  "random.sbk",
  "empty.sbk",
  "short_table.sbk",
];

describe(`damaged banks in ${env.browser}`, () => {
  let browser, page;
  before(async () => {
    browser = await launch();
    ({ page } = await openPage(browser));
  });
  after(() => browser?.close());

  for (const name of DAMAGED) {
    it(`${name}: the tool's message, the rows before the damage, then the next bank`, async () => {
      const tool = toolOutput(fixture(name));
      assert.notEqual(tool.code, 0);
      const opened = await openBank(page, fixture(name));
      assert.ok(opened.status.startsWith(`Error - ${tool.message}!`), opened.status);
      const names = await page.$$eval(".row[data-index] .name", (cells) =>
        cells.map((c) => c.textContent),
      );
      assert.deepEqual(names, [...tool.files.keys()]);
      if (tool.files.size > 0) {
        assert.equal(opened.state, "damaged");
        const mark = await page.$eval(".row.damage", (m) => m.textContent);
        assert.equal(mark, `Stopped here: ${tool.message}.`);
        // Its zip holds exactly the files the tool writes before it stops.
        await clickByName(page, "Save all as zip");
        const [zip] = await downloads(page, 1);
        const saved = unzipChecked(zip.bytes);
        const stem = path.basename(name, ".sbk");
        assert.deepEqual(
          Object.keys(saved).sort(),
          [...tool.files.keys()].map((file) => `data_${stem}/${file}`),
        );
        for (const [file, bytes] of tool.files)
          assert.ok(Buffer.from(saved[`data_${stem}/${file}`]).equals(bytes), file);
      } else {
        assert.equal(opened.state, "failed");
      }
      assert.equal((await openBank(page, fixture("mixed.sbk"))).state, "listed");
      assert.equal(await page.$$eval(".row[data-index]", (rows) => rows.length), 8);
    });
  }

  it("a bank whose records lie in random order: the rows in the table's order up to the damage, its zip the tool's files", async () => {
    const tool = toolOutput(fixture("shuffled.sbk"));
    assert.equal(tool.files.size, 17000);
    const opened = await openBank(page, fixture("shuffled.sbk"));
    assert.equal(opened.state, "damaged");
    assert.ok(opened.status.startsWith(`Error - ${tool.message}!`), opened.status);
    const rows = await page.evaluate(() => window.vontrale.shown());
    assert.deepEqual(
      rows.map((r) => [r.file, r.size, r.channels, r.rate, r.bits]),
      [...tool.files]
        .sort(([a], [b]) => parseInt(a.slice(6), 10) - parseInt(b.slice(6), 10))
        .map(([file, wav]) => [
          file,
          wav.readUInt32LE(40),
          wav.readUInt16LE(22),
          wav.readUInt32LE(24),
          wav.readUInt16LE(34),
        ]),
    );
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    const saved = unzipChecked(zip.bytes);
    assert.equal(Object.keys(saved).length, tool.files.size);
    for (const [file, bytes] of tool.files)
      assert.ok(Buffer.from(saved[`data_shuffled/${file}`]).equals(bytes), file);
  });

  it("a few samples chosen on both sides of its first run: their zip holds just those, the tool's bytes", async () => {
    const tool = toolOutput(fixture("shuffled.sbk"));
    // sample1638 and sample16380 to sample16389: the first run ends at 16384.
    await page.type("#search", "sample1638");
    await clickByName(page, "Choose all shown");
    const wanted = [1638, ...Array.from({ length: 10 }, (_, i) => 16380 + i)].map(
      (n) => `sample${String(n).padStart(4, "0")}.wav`,
    );
    assert.deepEqual(
      (await page.evaluate(() => window.vontrale.shown()))
        .filter((r) => r.chosen)
        .map((r) => r.file),
      wanted,
    );
    await clickByName(page, "Save chosen as zip");
    const [zip] = await downloads(page, 1);
    const saved = unzipChecked(zip.bytes);
    assert.deepEqual(
      Object.keys(saved).sort(),
      wanted.map((file) => `data_shuffled/${file}`),
    );
    for (const file of wanted)
      assert.ok(Buffer.from(saved[`data_shuffled/${file}`]).equals(tool.files.get(file)), file);
    await clickByName(page, "Choose all shown");
    await page.evaluate(() => {
      const box = document.getElementById("search");
      box.value = "";
      box.dispatchEvent(new Event("input"));
    });
  });

  it("refuses a file that is not a .sbk bank, as the tool does", async () => {
    mkdirSync(env.work, { recursive: true });
    const renamed = path.join(env.work, "mixed.wav");
    copyFileSync(fixture("mixed.sbk"), renamed);
    const opened = await openBank(page, renamed);
    assert.equal(opened.state, "failed");
    assert.ok(
      opened.status.startsWith("Error - bad file extension, only *.sbk supported!"),
      opened.status,
    );
  });

  // A file cut short after it was opened: a sample saved alone, read a
  // slice at a time; and a zip, which reads the bank on ahead of the core,
  // where a read that comes back short must stop the zip rather than leave
  // the bytes after it out of place (Firefox gives what is left).
  const CUT = [
    { bank: "mixed.sbk", cutAt: 100, button: "Save sample0004.wav", row: 4 },
    { bank: "long.sbk", cutAt: 16 << 20, button: "Save all as zip", readsOn: true },
  ];
  for (const { bank, cutAt, button, row, readsOn } of CUT) {
    it(`says it can't read ${bank} when the file is cut short after it was opened`, async (t) => {
      // WebKit reads on without an error, as it was or with zeros, and then
      // hands over the zip's slices of the bank as the file is now.
      if (readsOn && isWebKit) return t.skip("WebKit reads a file cut short without an error");
      mkdirSync(env.work, { recursive: true });
      const changing = path.join(env.work, "changing.sbk");
      copyFileSync(fixture(bank), changing);
      assert.equal((await openBank(page, changing)).state, "listed");
      const before = toolOutput(changing).files.get("sample0004.wav");
      truncateSync(changing, cutAt);
      await clickByName(page, button, row);
      await page.waitForFunction(
        () =>
          document.getElementById("status").textContent.startsWith("Error") ||
          window.__downloads.length > 0,
        { timeout: 60_000 },
      );
      const status = await page.$eval("#status", (s) => s.textContent);
      // WebKit reads a file changed after it was chosen without an error:
      // as it was, or with zeros where it was cut. The page then saves what
      // the bank reads as, a whole file whose header tells its length.
      if (isWebKit && !status.startsWith("Error")) {
        const [saved] = await downloads(page, 1);
        const whole = saved.bytes.readUInt32LE(40) === saved.bytes.length - 44;
        assert.ok(saved.bytes.equals(before) || whole, `${saved.bytes.length} bytes, not whole`);
        return;
      }
      assert.equal(status, `Error - can't read sample file "changing.sbk"!`);
      await page.waitForFunction(() => document.getElementById("busy").hidden);
      assert.equal(await page.evaluate(() => window.__downloads.length), 0, "nothing saved");
    });
  }
});
