// A folder of banks in one list: banks at three depths, a damaged bank, an
// unreadable one, a file that is not a bank and two banks of one name in
// different folders; then finding, sorting, choosing and saving across
// them, each file checked against the tool run on its bank.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import {
  clickByName,
  clickHolding,
  desktopAfter,
  downloads,
  dragStarted,
  dropOnPage,
  env,
  fixture,
  fixtureAt,
  isChromium,
  launch,
  openMany,
  openPage,
  pressHolding,
  toolOutput,
  unzipChecked,
  waitFor,
} from "./browser.mjs";

const TREE = {
  "menu.sbk": "mixed.sbk",
  "notes.txt": null,
  "sfx/menu.sbk": "data_past_end.sbk",
  "sfx/wrong.sbk": "wrong_id.sbk",
  "sfx/ui/broken.sbk": "record_past_end.sbk",
  "sfx/ui/click.SBK": "mixed.sbk",
};
const root = path.join(env.work, "tree", "banks");

// Lays the folder out on disk, and runs the tool on each of its banks:
// the files it writes, at the place it writes them, relative to the folder.
function layOutTree() {
  rmSync(root, { recursive: true, force: true });
  const expected = { groups: {}, files: new Map() };
  for (const [relative, from] of Object.entries(TREE)) {
    const at = path.join(root, relative);
    mkdirSync(path.dirname(at), { recursive: true });
    if (!from) {
      writeFileSync(at, "not a bank\n");
      continue;
    }
    copyFileSync(fixture(from), at);
    const tool = toolOutput(at);
    const folder = relative.slice(0, relative.length - path.basename(relative).length);
    const stem = path.basename(relative).replace(/\.sbk$/i, "");
    for (const [name, bytes] of tool.files)
      expected.files.set(`${folder}data_${stem}/${name}`, bytes);
    expected.groups[relative] = { listed: tool.files.size, message: tool.message };
  }
  return expected;
}

function filesUnder(dir, prefix = "") {
  return readdirSync(dir, { withFileTypes: true })
    .flatMap((entry) =>
      entry.isDirectory()
        ? filesUnder(path.join(dir, entry.name), `${prefix}${entry.name}/`)
        : [`${prefix}${entry.name}`],
    )
    .sort();
}

// `count` banks named `stem0000.sbk` on, each the fixture `name`.
function copiesOf(name, count, stem) {
  const dir = path.join(env.work, `copies-${stem}`);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return Array.from({ length: count }, (_, i) => {
    const bank = path.join(dir, `${stem}${String(i).padStart(4, "0")}.sbk`);
    fixtureAt(name, bank);
    return bank;
  });
}

// Opens the folder as "Open folder" does. A driver that cannot hand a
// folder to a folder input (Firefox's, WebKit's) hands over its files, and
// the page is told where each sits, as the folder input would tell it.
async function openFolder(page) {
  await page.evaluate(() => (document.body.dataset.state = "choosing"));
  if (isChromium) {
    await (await page.$("#folder")).uploadFile(root);
  } else {
    const files = filesUnder(root);
    await page.evaluate(() => {
      document.getElementById("test-files")?.remove();
      const input = Object.assign(document.createElement("input"), { type: "file" });
      Object.assign(input, { multiple: true, hidden: true, id: "test-files" });
      document.body.append(input);
    });
    await (await page.$("#test-files")).uploadFile(...files.map((f) => path.join(root, f)));
    await page.evaluate(
      (paths) =>
        window.vontrale.openFiles(
          [...document.getElementById("test-files").files].map((file, i) => ({
            file,
            path: paths[i],
            root: "banks",
          })),
        ),
      files,
    );
  }
  await page.waitForFunction(
    () => ["listed", "damaged", "failed"].includes(document.body.dataset.state),
    { timeout: 60_000 },
  );
}

const shown = (page) => page.evaluate(() => window.vontrale.shown());
const groups = (page) => page.evaluate(() => window.vontrale.groups());

// The groups opened since `before`, as [path, state], once the groups of
// `before` are found kept as they were.
async function groupsAfter(page, before) {
  const now = await groups(page);
  assert.deepEqual(now.slice(0, before.length), before);
  return now.slice(before.length).map((g) => [g.path, g.state]);
}

async function search(page, text) {
  await page.evaluate(() => {
    const box = document.getElementById("search");
    box.value = "";
    box.dispatchEvent(new Event("input"));
  });
  if (text) await page.type("#search", text);
}

function zipFiles(zip) {
  return new Map(Object.entries(unzipChecked(zip.bytes)).map(([k, v]) => [k, Buffer.from(v)]));
}

function assertSameFiles(got, expected) {
  assert.deepEqual([...got.keys()].sort(), [...expected.keys()].sort());
  for (const [name, bytes] of expected) assert.ok(got.get(name).equals(bytes), name);
}

describe(`a folder of banks in ${env.browser}`, () => {
  let browser;
  let page;
  let expected;
  before(async () => {
    expected = layOutTree();
    browser = await launch();
    ({ page } = await openPage(browser));
    await openFolder(page);
  });
  after(() => browser?.close());

  it("lists every bank as a group: the damage, the unreadable bank and the skipped file", async () => {
    const byPath = Object.fromEntries((await groups(page)).map((g) => [g.path, g]));
    assert.deepEqual(Object.keys(byPath).sort(), Object.keys(TREE).sort());
    assert.equal(byPath["notes.txt"].state, "skipped");
    assert.equal(byPath["notes.txt"].message, "bad file extension, only *.sbk supported");
    assert.match(
      await page.$eval("#status", (s) => s.textContent),
      /^Listed [\d,]+ samples of 4 banks; 2 damaged; 1 not opened; 1 skipped, not a bank\.$/,
    );
    for (const [relative, tool] of Object.entries(expected.groups)) {
      const group = byPath[relative];
      assert.equal(group.listed, tool.listed, relative);
      if (!tool.message) assert.equal(group.state, "listed", relative);
      else if (tool.listed === 0) assert.equal(group.message, tool.message, relative);
      else assert.equal(group.damage, tool.message, relative);
    }
    // The headers say it in words.
    const header = await page.$eval(".row.group", (h) => h.textContent);
    assert.match(header, /^menu\.sbk.*8 samples.*listed/);
    const totals = await page.$eval("#totals", (t) => t.textContent);
    const samples = Object.values(expected.groups).reduce((n, g) => n + g.listed, 0);
    assert.match(
      totals,
      new RegExp(`^4 banks · ${samples.toLocaleString("en")} samples · .* · 0 chosen$`),
    );
    // The README's picture of the page.
    if (isChromium) await page.screenshot({ path: path.join(env.work, "folder-of-banks.png") });
  });

  it("collapses a bank's group, also while searching, and expands it again", async () => {
    const all = await shown(page);
    const menu = all.filter((row) => row.bank === "menu.sbk");
    const header = () =>
      page.$eval("#list .row.group .toggle", (t) => ({
        path: t.textContent,
        expanded: t.getAttribute("aria-expanded"),
      }));
    await clickByName(page, "menu.sbk");
    assert.equal((await shown(page)).length, all.length - menu.length);
    assert.deepEqual(await header(), { path: "menu.sbk", expanded: "false" });
    // A search leaves it collapsed: its header stands for what it finds there.
    await search(page, "sample0001");
    const found = await shown(page);
    assert.ok(found.length > 0 && found.every((row) => row.bank !== "menu.sbk"));
    assert.deepEqual(await header(), { path: "menu.sbk", expanded: "false" });
    await search(page, "");
    await clickByName(page, "menu.sbk");
    assert.equal((await shown(page)).length, all.length);
    assert.deepEqual(await header(), { path: "menu.sbk", expanded: "true" });
  });

  it("saves all as a zip: each bank's files at their places, the tool's bytes", async () => {
    await clickByName(page, "Save all as zip");
    const [zip] = await downloads(page, 1);
    assert.equal(zip.name, "banks.zip");
    assertSameFiles(zipFiles(zip), expected.files);
  });

  it("refuses a bank whose files would land where an open bank's do, and keeps the list", async () => {
    const before = await groups(page);
    await openMany(page, [path.join(root, "menu.sbk")]);
    const status = await page.$eval("#status", (s) => s.textContent);
    assert.match(status, /^Error - not opened: its data_menu would be where menu\.sbk's is!/);
    await openMany(page, [fixture("mixed.sbk")]);
    assert.deepEqual(await groupsAfter(page, before), [
      ["menu.sbk", "failed"],
      ["mixed.sbk", "listed"],
    ]);
    // The groups at the end of the list come into view, and close.
    await page.evaluate(() => {
      const list = document.getElementById("list");
      list.scrollTop = list.scrollHeight;
      list.dispatchEvent(new Event("scroll"));
    });
    await clickByName(page, "Close mixed.sbk");
    await page.evaluate(() => {
      const refused = document.querySelector('.row.group.failed [aria-label="Close menu.sbk"]');
      refused.dataset.testClick = "";
    });
    await page.click("[data-test-click]");
    assert.deepEqual(await groups(page), before);
    // A bank that failed to open leaves its place free for the next.
    const valid = path.join(env.work, "tree", "valid", "wrong_id.sbk");
    rmSync(path.dirname(valid), { recursive: true, force: true });
    mkdirSync(path.dirname(valid), { recursive: true });
    fixtureAt("mixed.sbk", valid);
    await openMany(page, [fixture("wrong_id.sbk")]);
    await openMany(page, [valid]);
    assert.deepEqual(await groupsAfter(page, before), [
      ["wrong_id.sbk", "failed"],
      ["wrong_id.sbk", "listed"],
    ]);
    await page.evaluate(() => ["wrong_id.sbk", "wrong_id.sbk"].forEach(window.vontrale.close));
    assert.deepEqual(await groups(page), before);
  });

  it("lists banks opened together in the order of their paths, letter case aside", async () => {
    const before = await groups(page);
    const names = ["zeta.sbk", "Beta.sbk", "alpha.sbk"];
    const dir = path.join(env.work, "cases");
    rmSync(dir, { recursive: true, force: true });
    mkdirSync(dir, { recursive: true });
    for (const name of names) fixtureAt("mixed.sbk", path.join(dir, name));
    await openMany(
      page,
      names.map((name) => path.join(dir, name)),
    );
    assert.deepEqual(await groupsAfter(page, before), [
      ["alpha.sbk", "listed"],
      ["Beta.sbk", "listed"],
      ["zeta.sbk", "listed"],
    ]);
    await page.evaluate((all) => all.forEach(window.vontrale.close), names);
    assert.deepEqual(await groups(page), before);
  });

  it("finds by file, bank and format, and leaves out words with a leading -", async () => {
    const all = await shown(page);
    // The totals say how many rows show; an empty list says why it is.
    const told = () =>
      page.evaluate(() => {
        const noMatch = document.getElementById("no-match");
        return {
          shown: document.getElementById("totals").textContent.match(/([\d,]+) shown/)?.[1] ?? null,
          noMatch: noMatch.hidden ? null : noMatch.textContent,
        };
      });
    assert.deepEqual(await told(), { shown: null, noMatch: null });
    for (const [query, count] of [
      ["float", 2],
      ["float -sfx", 1],
      ["ui/", 11],
      ["-sample0000", all.length - 4],
      ["SFX/UI sample0007", 1],
      ["nothing-like-this", 0],
    ]) {
      await search(page, query);
      const found = await shown(page);
      assert.equal(found.length, count, query);
      assert.deepEqual(
        await told(),
        { shown: String(count), noMatch: count ? null : `No sample matches “${query}”.` },
        query,
      );
      // Every row matches every word and no left-out word.
      for (const row of found) {
        const text = `${row.bank} ${row.file} ${row.format}`.toLowerCase();
        for (const word of query.toLowerCase().split(" "))
          assert.equal(text.includes(word.replace(/^-/, "")), !word.startsWith("-"), query);
      }
    }
    // A damaged bank found still says where its list stopped; one whose rows
    // are all left out shows neither its header nor its mark.
    const marks = () => page.$$eval("#list .row.damage", (m) => m.map((e) => e.textContent));
    const stopped = `Stopped here: ${expected.groups["sfx/ui/broken.sbk"].message}.`;
    await search(page, "broken");
    assert.deepEqual(await marks(), [stopped]);
    await search(page, "broken -sample");
    assert.deepEqual(await marks(), []);
    // Down or Enter takes the keyboard from the box to the first row found.
    for (const key of ["ArrowDown", "Enter"]) {
      await search(page, "float -sfx");
      await page.keyboard.press(key);
      const [found] = await shown(page);
      const focused = await page.evaluate(() => document.activeElement.dataset.index);
      assert.equal(Number(focused), found.row, key);
      // "/" takes it back to the box, its words to be typed over.
      await page.keyboard.press("/");
      assert.deepEqual(
        await page.evaluate(() => {
          const box = document.activeElement;
          return [box.id, box.value.slice(box.selectionStart, box.selectionEnd)];
        }),
        ["search", "float -sfx"],
      );
    }
    await search(page, "");
    assert.equal((await shown(page)).length, all.length);
    assert.deepEqual(await told(), { shown: null, noMatch: null });
  });

  it("shows the end of a bank's path where its room is too narrow, in its column and in the line below a row: the bank's own name", async (t) => {
    desktopAfter(t, page);
    await search(page, "ui/ sample0007");
    const [found] = await shown(page);
    assert.equal(found.bank, "sfx/ui/click.SBK");
    const seen = await waitFor(page, () => {
      const cell = document.querySelector("#list .row.sample .bank");
      const text = cell?.querySelector("span")?.firstChild;
      if (!text) return null;
      const span = (from, to) => {
        const range = document.createRange();
        range.setStart(text, from);
        range.setEnd(text, to);
        return range.getBoundingClientRect();
      };
      const box = cell.getBoundingClientRect();
      const length = text.length;
      return {
        room: box.width,
        whole: span(0, length).width,
        firstCut: span(0, 1).left < box.left,
        lastShown: span(length - 1, length).right <= box.right + 1,
      };
    });
    assert.ok(seen.whole > seen.room, `the path fits its ${seen.room} px`);
    assert.deepEqual([seen.firstCut, seen.lastShown], [true, true]);
    await search(page, "");

    // On a tablet, the line below a row names the bank once a sort mixes
    // the banks: there too the path loses its start, and the rest stays.
    const name = `${"a_bank_with_a_name_longer_than_its_line_".repeat(2)}has_room_for.sbk`;
    const long = path.join(env.work, "tree", "long", name);
    rmSync(path.dirname(long), { recursive: true, force: true });
    mkdirSync(path.dirname(long), { recursive: true });
    fixtureAt("mixed.sbk", long);
    await openMany(page, [long]);
    await clickByName(page, "Duration");
    await search(page, "room_for sample0002");
    // On a phone the line may take two: the path's end on the first, the
    // rest on the second.
    for (const [width, height, lines] of [
      [700, 800, 1],
      [390, 844, 2],
    ]) {
      await page.setViewport({ width, height });
      const line = await waitFor(
        page,
        (lines) => {
          const details = document.querySelector("#list .row.sample .details");
          const tall = details?.getBoundingClientRect().height;
          if (!tall || tall > 30 * lines || (lines > 1 && tall < 30)) return null;
          const restWhole =
            details.scrollWidth <= details.clientWidth + 1 &&
            details.scrollHeight <= details.clientHeight + 1;
          const text = details.querySelector(".path > span")?.firstChild;
          if (!text) return { text: details.textContent, restWhole };
          const range = document.createRange();
          range.setStart(text, text.length - 1);
          range.setEnd(text, text.length);
          const room = details.querySelector(".path").getBoundingClientRect();
          return {
            text: details.textContent,
            lastShown: range.getBoundingClientRect().right <= room.right + 1,
            firstCut: text.parentNode.getBoundingClientRect().left < room.left,
            restWhole,
          };
        },
        {},
        lines,
      );
      assert.match(line.text, / · 26,504 B · PCM · 2 ch · 44,100 Hz · 24-bit$/);
      assert.deepEqual(
        [line.firstCut, line.lastShown, line.restWhole],
        [true, true, true],
        `${line.text} at ${width} px`,
      );
    }
    // Still on the phone, every bank's rows mixed: where a line of details
    // takes two, it breaks between details, never inside one ("16-bit",
    // "44,100 Hz"), but for a format's long name; the totals above the
    // list likewise ("0 chosen").
    await search(page, "");
    const split = await page.evaluate(() => {
      const split = [];
      for (const details of document.querySelectorAll("#list .row.sample .details, #totals")) {
        const texts = [];
        const walk = document.createTreeWalker(details, NodeFilter.SHOW_TEXT);
        for (let node = walk.nextNode(); node; node = walk.nextNode())
          if (!node.parentNode.closest(".path, .format-name")) texts.push(node);
        for (const node of texts) {
          let at = 0;
          for (const part of node.data.split(" · ")) {
            const range = document.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + part.length);
            const lines = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
            if (part && lines.size > 1) split.push(part);
            at += part.length + 3;
          }
        }
      }
      return split;
    });
    assert.deepEqual(split, [], "details split across lines");
    await clickByName(page, "Duration");
    await clickByName(page, "Duration");
    await page.evaluate((name) => window.vontrale.close(name), name);
  });

  it("says a damaged bank's whole message at every width, in its header and where its list stopped", async (t) => {
    desktopAfter(t, page);
    const message = expected.groups["sfx/ui/broken.sbk"].message;
    for (const [width, height] of [
      [390, 844],
      [600, 800],
      [844, 390],
      [1280, 900],
    ]) {
      await page.setViewport({ width, height });
      await page.evaluate(() => (window.seen = {}));
      // Runs in the page: the list scrolled on, half a view at a time, until
      // the bank's header and the mark where it stopped have been seen.
      const seen = await waitFor(
        page,
        (width, message) => {
          if (innerWidth > width + 60) return null;
          const list = document.getElementById("list");
          // Firefox counts a pixel more.
          const cut = (e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight + 1;
          for (const e of list.querySelectorAll(".row.group .state, .row.damage")) {
            if (!e.textContent.includes(message)) continue;
            const what = e.classList.contains("damage") ? "mark" : "header";
            window.seen[what] = { text: e.textContent, cut: cut(e) };
          }
          if (window.seen.mark && window.seen.header) return window.seen;
          const next = list.scrollTop + list.clientHeight / 2;
          list.scrollTop = next >= list.scrollHeight - list.clientHeight / 2 ? 0 : next;
          return null;
        },
        {},
        width,
        message,
      );
      for (const { text, cut } of Object.values(seen))
        assert.equal(cut, false, `cut short at ${width} px: ${text}`);
    }
    await page.evaluate(() => document.getElementById("list").scrollTo(0, 0));
  });

  it("sorts by each column, ascending then descending, across all banks", async () => {
    const natural = await shown(page);
    const columns = ["File", "Bank", "Size", "Format", "Channels", "Rate", "Bits", "Duration"];
    for (const column of columns) {
      const key = column === "File" ? "file" : column.toLowerCase();
      const compare = (a, b) =>
        typeof a[key] === "number"
          ? a[key] - b[key]
          : a[key].toLowerCase() < b[key].toLowerCase()
            ? -1
            : a[key].toLowerCase() > b[key].toLowerCase()
              ? 1
              : 0;
      for (const order of ["ascending", "descending"]) {
        await clickByName(page, column);
        const rows = await shown(page);
        assert.equal(rows.length, natural.length, column);
        for (let i = 1; i < rows.length; i++) {
          const c = compare(rows[i - 1], rows[i]);
          assert.ok(order === "ascending" ? c <= 0 : c >= 0, `${column} ${order} at ${i}`);
        }
        const sort = await page.evaluate(
          (name) =>
            [...document.querySelectorAll("[role=columnheader]")]
              .find((h) => h.textContent.trim() === name)
              .getAttribute("aria-sort"),
          column,
        );
        assert.equal(sort, order, column);
        // Sorted by any column but the bank, the banks' rows are mixed: a
        // row read out names its bank.
        const [index, label] = await page.$eval("#list .row.sample", (r) => [
          Number(r.dataset.index),
          r.getAttribute("aria-label"),
        ]);
        const { file, bank } = rows.find((r) => r.row === index);
        assert.equal(label.startsWith(`${file}, ${bank}, `), column !== "Bank", label);
      }
      await clickByName(page, column);
      assert.deepEqual(await shown(page), natural, `${column}: the banks' own order again`);
    }
  });

  it("chooses by Ctrl+A in a search, a checkbox and Shift+click, and saves just those", async () => {
    await search(page, "click");
    await page.focus("#list");
    await pressHolding(page, "Control", "a");
    await search(page, "");
    const rows = await shown(page);
    const menu = (name) => rows.find((r) => r.bank === "menu.sbk" && r.file === name).row;
    await clickByName(page, "Choose sample0001.wav", menu("sample0001.wav"));
    await clickHolding(page, "Shift", `.row[data-index="${menu("sample0003.wav")}"] .choose`);
    const chosen = (await shown(page)).filter((r) => r.chosen).map((r) => `${r.bank}/${r.file}`);
    assert.deepEqual(chosen, [
      "menu.sbk/sample0001.wav",
      "menu.sbk/sample0002.wav",
      "menu.sbk/sample0003.wav",
      ...[...Array(8).keys()].map((i) => `sfx/ui/click.SBK/sample000${i}.wav`),
    ]);
    assert.match(await page.$eval("#totals", (t) => t.textContent), / 11 chosen$/);
    await clickByName(page, "Save chosen as zip");
    const [zip] = await downloads(page, 1);
    const wanted = new Map(
      [...expected.files].filter(
        ([name]) =>
          name.startsWith("sfx/ui/data_click/") || /^data_menu\/sample000[123]/.test(name),
      ),
    );
    assertSameFiles(zipFiles(zip), wanted);
    // A bank's own checkbox chooses all of it, and lets it go: by Space
    // too, for the keyboard stays on it as its header is built anew.
    await clickByName(page, "Choose all of sfx/menu.sbk");
    const sfxMenu = expected.groups["sfx/menu.sbk"].listed;
    assert.match(
      await page.$eval("#totals", (t) => t.textContent),
      new RegExp(` ${11 + sfxMenu} chosen$`),
    );
    await page.keyboard.press(" ");
    assert.match(await page.$eval("#totals", (t) => t.textContent), / 11 chosen$/);
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
      "Choose all of sfx/menu.sbk",
    );
    await clickByName(page, "Choose all shown");
    await clickByName(page, "Choose all shown");
    assert.match(await page.$eval("#totals", (t) => t.textContent), / 0 chosen$/);
    // By keyboard: Shift with the keys that move between rows chooses the
    // rows passed over, the one left and the one reached.
    await page.focus(`.row[data-index="${menu("sample0004.wav")}"]`);
    await pressHolding(page, "Shift", "ArrowDown");
    await pressHolding(page, "Shift", "ArrowDown");
    const byKeys = (await shown(page)).filter((r) => r.chosen).map((r) => `${r.bank}/${r.file}`);
    assert.deepEqual(byKeys, [
      "menu.sbk/sample0004.wav",
      "menu.sbk/sample0005.wav",
      "menu.sbk/sample0006.wav",
    ]);
    await pressHolding(page, "Shift", "End");
    const after = rows.slice(rows.findIndex((r) => r.row === menu("sample0006.wav")));
    assert.equal((await shown(page)).filter((r) => r.chosen).length, 2 + after.length);
    assert.ok((await shown(page)).at(-1).chosen, "the last row");
    await page.keyboard.press("Home");
    await clickByName(page, "Choose all shown");
    await clickByName(page, "Choose all shown");
  });

  it("drags a row out as its file where the browser can, and offers no drag elsewhere", async () => {
    const rows = await shown(page);
    const r = rows.find((x) => x.bank === "menu.sbk" && x.file === "sample0002.wav").row;
    const selector = `.row[data-index="${r}"]`;
    if (!isChromium) {
      assert.equal(await page.$eval(selector, (row) => row.draggable), false);
      return;
    }
    const data = await dragStarted(page, selector);
    assert.match(data.url, /^audio\/wav:sample0002\.wav:blob:/);
    assert.ok(data.bytes.equals(expected.files.get("data_menu/sample0002.wav")));
  });

  it("never opens a bank closed while it waits its turn: its place stays free", async () => {
    const again = (folder) => path.join(env.work, "waiting", folder, "again.sbk");
    for (const folder of ["first", "second"]) {
      mkdirSync(path.dirname(again(folder)), { recursive: true });
      copyFileSync(fixture("mixed.sbk"), again(folder));
    }
    const before = await groups(page);
    await page.evaluate(() => {
      const input = Object.assign(document.createElement("input"), { type: "file" });
      Object.assign(input, { multiple: true, hidden: true, id: "test-waiting" });
      document.body.append(input);
      document.body.dataset.state = "choosing";
    });
    await (await page.$("#test-waiting")).uploadFile(fixture("many.sbk"), again("first"));
    // Closed in the same turn as it was opened: it waits behind the 20,000
    // samples of many.sbk, which list between looks at the queue.
    await page.evaluate(() => {
      const [many, first] = document.getElementById("test-waiting").files;
      window.vontrale.openFiles([
        { file: many, path: "many.sbk" },
        { file: first, path: "again.sbk" },
      ]);
      window.vontrale.close("again.sbk");
      document.getElementById("test-waiting").remove();
    });
    await waitFor(page, () => document.body.dataset.state === "listed");
    await openMany(page, [again("second")]);
    assert.deepEqual(await groupsAfter(page, before), [
      ["many.sbk", "listed"],
      ["again.sbk", "listed"],
    ]);
    await page.evaluate(() => ["many.sbk", "again.sbk"].forEach(window.vontrale.close));
    assert.deepEqual(await groups(page), before);
  });

  it("says it is done only once its list shows every file it opened", async () => {
    await page.evaluate(() => window.vontrale.closeAll());
    // A file too short to be a bank is the last to settle: the worker
    // fails it after mixed.sbk lists.
    const short = path.join(env.work, "short", "short.sbk");
    mkdirSync(path.dirname(short), { recursive: true });
    writeFileSync(short, "SBK");
    // The headers built when the page's state says it is done, before
    // another frame is drawn.
    await page.evaluate(() => {
      const observer = new MutationObserver(() => {
        if (!["listed", "damaged", "failed"].includes(document.body.dataset.state)) return;
        const lines = document.querySelectorAll("#list .row.group");
        window.headersWhenDone = [...lines].map((line) => line.textContent);
        observer.disconnect();
      });
      observer.observe(document.body, { attributeFilter: ["data-state"] });
    });
    await openMany(page, [fixture("mixed.sbk"), short]);
    const shown = await page.$$eval("#list .row.group", (lines) => lines.map((l) => l.textContent));
    assert.match(shown[1], /^short\.sbk.*invalid file format/);
    assert.deepEqual(await page.evaluate(() => window.headersWhenDone), shown);
    await page.evaluate(() => window.vontrale.closeAll());
  });

  it("lists files that are no banks after the banks, behind one line that opens and closes them", async () => {
    await page.evaluate(() => window.vontrale.closeAll());
    const others = ["a.txt", "b.png", "c.ogg"].map((name) => path.join(env.work, "others", name));
    mkdirSync(path.dirname(others[0]), { recursive: true });
    for (const file of others) writeFileSync(file, "not a bank\n");
    await openMany(page, [others[0], fixture("mixed.sbk"), ...others.slice(1)]);
    // The headers in the document's order, which is the order shown.
    const headers = () =>
      page.$$eval("#list .row.group", (lines) =>
        lines.map((line) => ({
          text: line.querySelector(".toggle").textContent,
          state: line.querySelector(".state").textContent,
          open: line.querySelector(".toggle").getAttribute("aria-expanded"),
        })),
      );
    const why = "bad file extension, only *.sbk supported";
    const shownFirst = [
      { text: "mixed.sbk", state: "8 samples · 243 kB · 2.750 s · listed", open: "true" },
      { text: "3 files skipped", state: `not banks: ${why}`, open: "false" },
    ];
    assert.deepEqual(await headers(), shownFirst);
    // The same files opened again are said to be skipped, and listed once.
    await openMany(page, others.slice(1));
    assert.equal(
      await page.$eval("#status", (s) => s.textContent),
      "Listed no bank; 2 skipped, not banks.",
    );
    assert.deepEqual(await headers(), shownFirst);
    await clickByName(page, "3 files skipped");
    const listed = await headers();
    assert.equal(listed[1].open, "true");
    assert.deepEqual(
      listed.slice(2).map(({ text, state }) => [text, state]),
      ["a.txt", "b.png", "c.ogg"].map((name) => [name, `skipped: ${why}`]),
    );
    // One closed by its own Close hands the keyboard on to the next one's.
    await clickByName(page, "Close a.txt");
    assert.equal(
      await page.evaluate(() => document.activeElement.getAttribute("aria-label")),
      "Close b.png",
    );
    await clickByName(page, "Close the 2 files skipped");
    assert.deepEqual(
      (await groups(page)).map((g) => [g.path, g.state]),
      [["mixed.sbk", "listed"]],
    );
    // A line closed by its own button is gone, though it had the keyboard.
    assert.equal((await headers()).length, 1);
    await clickByName(page, "Close mixed.sbk");
    assert.deepEqual(await headers(), []);
    assert.equal(await page.evaluate(() => document.activeElement.id), "list");
  });

  it("lists a thousand banks opened at once, saying how far it has come, and reads from the last of them", async () => {
    await page.evaluate(() => {
      window.vontrale.closeAll();
      const status = document.getElementById("status");
      window.said = [];
      new MutationObserver(() => window.said.push(status.textContent)).observe(status, {
        childList: true,
        characterData: true,
        subtree: true,
      });
    });
    await openMany(page, copiesOf("mixed.sbk", 1000, "bank"));
    const states = (await groups(page)).map((g) => `${g.state} ${g.listed}`);
    assert.deepEqual(states, Array(1000).fill("listed 8"));
    // The status counts the banks as they list, not a line for each bank.
    const said = await page.evaluate(() => window.said);
    assert.equal(said[0], "Opening 1,000 files …");
    assert.equal(said.at(-1), "Listed 8,000 samples of 1,000 banks.");
    const counts = said.slice(1, -1).map((text) => {
      const [, at, bank] =
        text.match(/^Listing ([\d,]+) of 1,000 banks: (bank\d{4}\.sbk) …$/) ?? [];
      assert.ok(at, text);
      assert.equal(bank, `bank${String(at.replace(",", "") - 1).padStart(4, "0")}.sbk`);
      return Number(at.replace(",", ""));
    });
    assert.ok(counts.length > 0 && counts.length < 100, `${counts.length} lines said`);
    assert.deepEqual(
      counts,
      [...counts].sort((a, b) => a - b),
    );
    assert.match(await page.$eval("#totals", (t) => t.textContent), /^1,000 banks · 8,000 samples/);
    await search(page, "bank0999 sample0004");
    const [row] = await shown(page);
    await clickByName(page, "Save sample0004.wav", row.row);
    const [saved] = await downloads(page, 1);
    assert.ok(saved.bytes.equals(toolOutput(fixture("mixed.sbk")).files.get("sample0004.wav")));
    // "Close all" disables itself: the keyboard goes on to "Open banks".
    // The search stays, and with nothing open it has no "no sample" to say.
    await clickByName(page, "Close all");
    assert.deepEqual(await groups(page), []);
    assert.equal(await page.evaluate(() => document.activeElement.id), "open");
    assert.equal(await page.$eval("#no-match", (line) => line.hidden), true);
    await search(page, "");
  });

  it("scrolls and keys through 800,000 rows, taller than a browser lays out, to the last", async () => {
    await page.evaluate(() => window.vontrale.closeAll());
    await openMany(page, copiesOf("many.sbk", 40, "tall"));
    const lines = 40 * 20001;
    // The lines in view, in order, one row's height apart, filling it.
    const inView = () =>
      page.evaluate(() => {
        const box = document.getElementById("list").getBoundingClientRect();
        const seen = [...document.querySelectorAll("#list .row[data-position]")]
          .map((line) => ({ at: Number(line.dataset.position), box: line.getBoundingClientRect() }))
          .filter(({ box: b }) => b.bottom > box.top + 1 && b.top < box.bottom - 1)
          .sort((a, b) => a.at - b.at);
        return {
          positions: seen.map((s) => s.at),
          steps: seen.slice(1).map((s, i) => s.box.top - seen[i].box.top),
          first: seen[0].box.top - box.top,
          last: box.bottom - seen.at(-1).box.bottom,
          focused: Number(document.activeElement?.dataset?.position ?? -1),
        };
      });
    const looksRight = (view, what) => {
      const { positions, steps } = view;
      assert.ok(positions.length >= 3, `${what}: ${positions.length} lines`);
      positions.forEach((p, i) => assert.equal(p, positions[0] + i, `${what}: lines in order`));
      const row = steps[0];
      assert.ok(row > 0 && steps.every((step) => Math.abs(step - row) < 2), `${what}: ${steps}`);
    };
    for (const [where, fraction] of [
      ["the end", 1],
      ["the middle", 0.5],
    ]) {
      await page.evaluate((f) => {
        const list = document.getElementById("list");
        list.scrollTop = (list.scrollHeight - list.clientHeight) * f;
        list.dispatchEvent(new Event("scroll"));
      }, fraction);
      const view = await inView();
      looksRight(view, where);
      if (fraction === 1) assert.equal(view.positions.at(-1), lines - 1);
      else assert.ok(Math.abs(view.positions[0] - lines / 2) < lines / 100, `${view.positions[0]}`);
    }
    await page.focus("#list");
    for (const [key, position] of [
      ["End", lines - 1],
      ["Home", 1],
    ]) {
      await page.keyboard.press(key);
      const view = await inView();
      looksRight(view, key);
      assert.equal(view.focused, position, key);
      const edge = key === "End" ? view.last : view.first;
      assert.ok(view.positions.includes(position) && edge > -1, `${key}: ${edge}`);
    }
    // The row with the keyboard at the foot of the view, then the list
    // scrolled on by more than the view, the scroll bar by less: the row
    // is out of view, not left where it was over the rows now there.
    await page.keyboard.press("PageDown");
    await page.evaluate(() => {
      const list = document.getElementById("list");
      list.scrollTop += list.clientHeight * 0.8;
      list.dispatchEvent(new Event("scroll"));
    });
    const on = await inView();
    looksRight(on, "scrolled on");
    assert.ok(!on.positions.includes(on.focused), `${on.focused} in ${on.positions}`);
    await page.evaluate(() => window.vontrale.closeAll());
  });

  it("walks a folder dropped on the page to its end: every bank at its place, as Open folder gives; a file the browser refuses fails alone", async () => {
    const byPath = (list) => list.map((g) => [g.path, g.state, g.listed]).sort();
    await page.evaluate(() => window.vontrale.closeAll());
    await openFolder(page);
    const opened = byPath(await groups(page));
    await page.evaluate(() => window.vontrale.closeAll());
    // The same folder, and in it a folder of 150 banks: more than a
    // browser gives at one read of a folder.
    const more = copiesOf("mixed.sbk", 150, "dropped");
    const places = [...filesUnder(root), ...more.map((bank) => `more/${path.basename(bank)}`)];
    await page.evaluate(() => {
      const input = Object.assign(document.createElement("input"), { type: "file" });
      Object.assign(input, { multiple: true, hidden: true, id: "test-drop" });
      document.body.append(input);
    });
    await (
      await page.$("#test-drop")
    ).uploadFile(...filesUnder(root).map((f) => path.join(root, f)), ...more);
    // The folder as a browser's drop hands it over: each folder's entries
    // read a hundred at a time, each file's File given back later.
    await page.evaluate((places) => {
      const files = [...document.getElementById("test-drop").files];
      const folder = (name, fullPath) => {
        const children = [];
        const createReader = () => {
          let at = 0;
          const readEntries = (done) => setTimeout(() => done(children.slice(at, (at += 100))));
          return { readEntries };
        };
        return { isFile: false, isDirectory: true, name, fullPath, children, createReader };
      };
      const top = folder("banks", "/banks");
      const folders = new Map([["", top]]);
      const folderAt = (dir) => {
        if (!folders.has(dir)) {
          const slash = dir.lastIndexOf("/");
          const made = folder(dir.slice(slash + 1), `/banks/${dir}`);
          folderAt(slash < 0 ? "" : dir.slice(0, slash)).children.push(made);
          folders.set(dir, made);
        }
        return folders.get(dir);
      };
      // A file the browser will not give: the page has no need of those
      // that are no banks, and a bank of them fails alone.
      const refused = (done, fail) => setTimeout(() => fail(new DOMException("", "NotFoundError")));
      const entry = (place, name, file) => {
        const slash = place.lastIndexOf("/");
        folderAt(slash < 0 ? "" : place.slice(0, slash)).children.push({
          isFile: true,
          isDirectory: false,
          name,
          fullPath: `/banks/${place}`,
          file,
        });
      };
      places.forEach((place, i) => {
        const bank = /\.sbk$/i.test(place);
        entry(place, files[i].name, bank ? (done) => setTimeout(() => done(files[i])) : refused);
      });
      entry("more/locked.sbk", "locked.sbk", refused);
      window.said = [];
      const status = document.getElementById("status");
      new MutationObserver(() => window.said.push(status.textContent)).observe(status, {
        childList: true,
        characterData: true,
        subtree: true,
      });
      const item = { kind: "file", webkitGetAsEntry: () => top, getAsFile: () => null };
      const drop = new Event("drop", { cancelable: true });
      Object.defineProperty(drop, "dataTransfer", { value: { types: ["Files"], items: [item] } });
      document.getElementById("test-drop").remove();
      document.body.dataset.state = "choosing";
      document.dispatchEvent(drop);
    }, places);
    await page.waitForFunction(
      () => ["listed", "damaged", "failed"].includes(document.body.dataset.state),
      { timeout: 60_000 },
    );
    const dropped = more.map((bank) => [`more/${path.basename(bank)}`, "listed", 8]);
    const locked = ["more/locked.sbk", "failed", 0];
    assert.deepEqual(byPath(await groups(page)), [...opened, ...dropped, locked].sort());
    const message = (await groups(page)).find((g) => g.path === "more/locked.sbk").message;
    assert.equal(message, 'can\'t read sample file "locked.sbk"');
    // The status counts the files found while the folder is read.
    const said = await page.evaluate(() => window.said);
    assert.match(said[0], /^Reading banks: [\d,]+ files? …$/);
    // A folder with nothing in it is said to be so, and what is listed stays.
    const status = await page.evaluate(async () => {
      const empty = { isFile: false, isDirectory: true, name: "empty", fullPath: "/empty" };
      empty.createReader = () => ({ readEntries: (done) => setTimeout(() => done([])) });
      const item = { kind: "file", webkitGetAsEntry: () => empty, getAsFile: () => null };
      const drop = new Event("drop", { cancelable: true });
      Object.defineProperty(drop, "dataTransfer", { value: { types: ["Files"], items: [item] } });
      const status = document.getElementById("status");
      const said = new Promise((resolve) =>
        new MutationObserver(() => resolve(status.textContent)).observe(status, {
          childList: true,
          characterData: true,
          subtree: true,
        }),
      );
      document.dispatchEvent(drop);
      return said;
    });
    assert.equal(status, "Error - there is no file in what was dropped!");
    assert.equal((await groups(page)).length, opened.length + dropped.length + 1);
    await page.evaluate(() => window.vontrale.closeAll());
  });

  it("takes files dropped on the page, and says which dropped folder it could not read", async (t) => {
    if (!isChromium) return t.skip("only Chromium's driver drops files from disk");
    await page.evaluate(() => window.vontrale.closeAll());
    await page.evaluate(() => (document.body.dataset.state = "choosing"));
    const files = ["menu.sbk", "sfx/ui/click.SBK", "notes.txt", "sfx/ui/broken.sbk"];
    await dropOnPage(
      page,
      files.map((file) => path.join(root, file)),
    );
    await waitFor(page, () => ["listed", "failed"].includes(document.body.dataset.state));
    const now = await groups(page);
    assert.deepEqual(
      now.map((g) => [g.path, g.state, g.listed]),
      [
        ["broken.sbk", "damaged", expected.groups["sfx/ui/broken.sbk"].listed],
        ["click.SBK", "listed", expected.groups["sfx/ui/click.SBK"].listed],
        ["menu.sbk", "listed", expected.groups["menu.sbk"].listed],
        ["notes.txt", "skipped", 0],
      ],
    );
    // A folder dropped through the driver comes without leave to read what
    // is in it, as a folder may from any source: the page says so, and what
    // is listed stays.
    await dropOnPage(page, [root]);
    await waitFor(page, () => document.getElementById("status").textContent.includes("banks"));
    const status = await page.$eval("#status", (s) => s.textContent);
    assert.equal(
      status,
      'Error - the browser did not let the page read banks: use "Open folder" instead!',
    );
    assert.deepEqual(await groups(page), now);
  });
});
