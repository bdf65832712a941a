// Save all to folder, into a folder of the browser's origin-private file
// system handed to the page's save function in place of the one a user
// would pick: the tool's names and bytes, whole files only. The page comes
// from a web server here: a page from disk has no private file system in
// Chromium.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  clickByName,
  env,
  fixture,
  launch,
  openBank,
  openMany,
  openPage,
  servePage,
  toolOutput,
} from "./browser.mjs";

// Runs in the page: every entry of the folder `name` in the private file
// system, files as base64 and folders as null.
async function readFolder(name) {
  const root = await navigator.storage.getDirectory();
  const folder = await root.getDirectoryHandle(name);
  const entries = {};
  for await (const [entry, handle] of folder.entries()) {
    if (handle.kind !== "file") {
      entries[entry] = null;
      continue;
    }
    const data = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    entries[entry] = btoa(text);
  }
  return entries;
}

async function saved(page, name) {
  const entries = await page.evaluate(readFolder, name);
  return new Map(
    Object.entries(entries).map(([k, v]) => [k, v === null ? null : Buffer.from(v, "base64")]),
  );
}

// Runs in the page: empties the private file system, lays out `files`
// (name -> byte count, or -1 for a folder), and saves the open bank into
// it, the writing of `failing` failing after its first piece.
async function saveInto(files, failing = "", chosenOnly = false) {
  const root = await navigator.storage.getDirectory();
  for await (const name of root.keys()) await root.removeEntry(name, { recursive: true });
  for (const [name, size] of Object.entries(files)) {
    const [folderName, entry] = name.includes("/") ? name.split("/") : ["", name];
    const folder = folderName ? await root.getDirectoryHandle(folderName, { create: true }) : root;
    if (size < 0) {
      await folder.getDirectoryHandle(entry, { create: true });
      continue;
    }
    const writable = await (await folder.getFileHandle(entry, { create: true })).createWritable();
    await writable.write(new Uint8Array(size).fill(0x55));
    await writable.close();
  }
  const answer = await window.vontrale.saveToFolder(root, failing, chosenOnly);
  return { ...answer, status: document.getElementById("status").textContent };
}

describe(`save all to folder in ${env.browser}`, () => {
  let browser, page, server, missing;
  before(async () => {
    server = await servePage();
    browser = await launch();
    ({ page } = await openPage(browser, server.url));
    // WebKit has no writable stream for a file of a folder.
    missing = await page.evaluate(() =>
      navigator.storage?.getDirectory && "createWritable" in FileSystemFileHandle.prototype
        ? ""
        : "this browser cannot write a file into a folder (no createWritable)",
    );
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it("writes the tool's files into data_<stem>, over longer old ones", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("mixed.sbk"));
    assert.equal((await openBank(page, fixture("mixed.sbk"))).state, "listed");
    const answer = await page.evaluate(saveInto, { "data_mixed/sample0001.wav": 100_000 });
    assert.equal(answer.status, "Saved 8 files into data_mixed.");
    assert.deepEqual(await saved(page, "data_mixed"), tool.files);
  });

  it("stops at a name it cannot take, as the tool does, with the files before it whole", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("mixed.sbk"));
    const answer = await page.evaluate(saveInto, { "data_mixed/sample0002.wav": -1 });
    assert.equal(answer.status, `Error - can't create output file "sample0002.wav"!`);
    const files = await saved(page, "data_mixed");
    assert.deepEqual([...files.keys()].sort(), [
      "sample0000.wav",
      "sample0001.wav",
      "sample0002.wav",
    ]);
    assert.equal(files.get("sample0002.wav"), null);
    for (const name of ["sample0000.wav", "sample0001.wav"])
      assert.ok(files.get(name).equals(tool.files.get(name)), name);
  });

  it("says, as the tool does, that it cannot make data_<stem> where a file has its name", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("mixed.sbk"), (dir) =>
      writeFileSync(path.join(dir, "data_mixed"), "in the way\n"),
    );
    assert.equal(tool.message, `can't create output directory "data_mixed"`);
    await openBank(page, fixture("mixed.sbk"));
    const answer = await page.evaluate(saveInto, { data_mixed: 10 });
    assert.equal(answer.status, `Error - ${tool.message}!`);
  });

  it("saves exactly the files the tool writes from a damaged bank", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("data_past_end.sbk"));
    assert.equal((await openBank(page, fixture("data_past_end.sbk"))).state, "damaged");
    await page.evaluate(saveInto, {});
    assert.deepEqual(await saved(page, "data_data_past_end"), tool.files);
  });

  it("saves chosen samples of a bank whose records lie in random order, across its first run's end", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("shuffled.sbk"));
    assert.equal((await openBank(page, fixture("shuffled.sbk"))).state, "damaged");
    // sample1638 and sample16380 to sample16389: the first run ends at 16384.
    await page.type("#search", "sample1638");
    await clickByName(page, "Choose all shown");
    const answer = await page.evaluate(saveInto, {}, "", true);
    assert.equal(answer.status, "Saved 11 files into data_shuffled.");
    const files = await saved(page, "data_shuffled");
    assert.deepEqual(
      [...files.keys()].sort(),
      [1638, ...Array.from({ length: 10 }, (_, i) => 16380 + i)].map((n) => `sample${n}.wav`),
    );
    for (const [name, bytes] of files) assert.ok(bytes.equals(tool.files.get(name)), name);
    await page.evaluate(() => {
      const box = document.getElementById("search");
      box.value = "";
      box.dispatchEvent(new Event("input"));
    });
  });

  it("leaves no entry of a new file whose writing failed, and keeps an old one", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("mixed.sbk"));
    assert.equal((await openBank(page, fixture("mixed.sbk"))).state, "listed");
    // The failing file's first removal is refused too, as Chromium may
    // refuse it while the writer's lock is being given back.
    const fresh = await page.evaluate(saveInto, {}, "sample0002.wav");
    assert.equal(fresh.status, `Error - can't write output file "sample0002.wav"!`);
    const files = await saved(page, "data_mixed");
    assert.deepEqual([...files.keys()].sort(), ["sample0000.wav", "sample0001.wav"]);
    for (const [name, bytes] of files) assert.ok(bytes.equals(tool.files.get(name)), name);
    // Over an old file of that name, the old one stays as it was.
    const over = await page.evaluate(
      saveInto,
      { "data_mixed/sample0002.wav": 10 },
      "sample0002.wav",
    );
    assert.equal(over.status, fresh.status);
    assert.ok(
      (await saved(page, "data_mixed")).get("sample0002.wav").equals(Buffer.alloc(10, 0x55)),
    );
  });

  it("leaves only whole files when cancelled halfway", async (t) => {
    if (missing) return t.skip(missing);
    const tool = toolOutput(fixture("many.sbk"));
    assert.equal((await openBank(page, fixture("many.sbk"))).state, "listed");
    const saving = page.evaluate(saveInto, {});
    await page.waitForFunction(() => document.getElementById("progress").value >= 200, {
      timeout: 120_000,
    });
    await clickByName(page, "Cancel");
    const answer = await saving;
    assert.equal(answer.stopped, true);
    assert.equal(answer.status, "Cancelled. No half-written file is left.");
    const files = await saved(page, "data_many");
    assert.ok(files.size >= 200 && files.size < tool.files.size, `${files.size} files`);
    for (const [name, bytes] of files) {
      assert.ok(tool.files.has(name), `${name} is not the tool's`);
      assert.ok(bytes.equals(tool.files.get(name)), `${name} is not whole`);
    }
  });

  it("saves the chosen samples of two banks, each under its bank's folder; a cancel halfway", async (t) => {
    if (missing) return t.skip(missing);
    const many = toolOutput(fixture("many.sbk"));
    const mixed = toolOutput(fixture("mixed.sbk"));
    await openBank(page, fixture("mixed.sbk"));
    await openMany(page, [fixture("many.sbk")]);
    for (const [name, row] of [
      ["sample0001.wav", 1],
      ["sample0006.wav", 6],
      ["sample0002.wav", 10],
    ])
      await clickByName(page, `Choose ${name}`, row);
    const answer = await page.evaluate(saveInto, {}, "", true);
    assert.equal(answer.status, "Saved 3 files into the folders of 2 banks.");
    const files = { mixed: await saved(page, "data_mixed"), many: await saved(page, "data_many") };
    assert.deepEqual([...files.mixed.keys()].sort(), ["sample0001.wav", "sample0006.wav"]);
    assert.deepEqual([...files.many.keys()], ["sample0002.wav"]);
    for (const name of files.mixed.keys())
      assert.ok(files.mixed.get(name).equals(mixed.files.get(name)), name);
    assert.ok(files.many.get("sample0002.wav").equals(many.files.get("sample0002.wav")));

    await clickByName(page, "Choose all of many.sbk");
    const saving = page.evaluate(saveInto, {}, "", true);
    await page.waitForFunction(() => document.getElementById("progress").value >= 200, {
      timeout: 120_000,
    });
    assert.match(await page.$eval("#count", (c) => c.textContent), /^[\d,]+ of 20,002 files$/);
    await clickByName(page, "Cancel");
    assert.equal((await saving).stopped, true);
    const cut = await saved(page, "data_many");
    assert.ok(cut.size >= 200 && cut.size < 20000, `${cut.size} files`);
    for (const [name, bytes] of cut) assert.ok(bytes.equals(many.files.get(name)), name);
  });
});
