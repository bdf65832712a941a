// Every format the core decodes, in one bank of sounds ffmpeg made: each
// row's name and duration, the frames handed to the AudioContext against
// ffmpeg's decoding of the tool's file, waveforms at the full rate,
// auditioning by keyboard, seeking, the phone layout and axe-core.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { after, before, describe, it } from "node:test";
import {
  clickAt,
  clickByName,
  desktopAfter,
  env,
  fixture,
  injectScript,
  isChromium,
  isWebKit,
  launch,
  openBank,
  openMany,
  openPage,
  rowsShown,
  toolOutput,
  waitFor,
} from "./browser.mjs";
import { FORMATS, everyFormatBank, ffmpegFrames } from "./sounds.mjs";

const require = createRequire(import.meta.url);
const AXE = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const NAMES = [...FORMATS.map((f) => f.name), "PCM", "format 0x1234"];
const BURSTS = NAMES.length - 2;
const UNKNOWN = NAMES.length - 1;
const STEP = 1 / 32768; // one 16-bit step

// Runs in the page: the frames of the buffer last handed to the context,
// interleaved, as base64 of 32-bit floats.
function playedFrames() {
  const buffer = window.vontrale.lastBuffer();
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; c++) channels.push(buffer.getChannelData(c));
  const frames = new Float32Array(buffer.length * channels.length);
  for (let f = 0; f < buffer.length; f++)
    for (let c = 0; c < channels.length; c++) frames[f * channels.length + c] = channels[c][f];
  const bytes = new Uint8Array(frames.buffer);
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return { rate: buffer.sampleRate, channels: channels.length, base64: btoa(text) };
}

async function runAxe(page) {
  await injectScript(page, AXE);
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`);
  });
}

describe(`every format in ${env.browser}`, () => {
  let browser, page, bank, oracleFormats, tool;
  const work = path.join(env.work, "formats");
  before(async () => {
    ({ bank, oracleFormats } = everyFormatBank(work));
    tool = toolOutput(bank);
    browser = await launch();
    ({ page } = await openPage(browser));
    await page.setViewport({ width: 1280, height: 900 });
  });
  after(() => browser?.close());

  it("has no accessibility violation with no bank open", async () => {
    assert.deepEqual(await runAxe(page), []);
  });

  it("names each format and its duration from the frames decoded", async () => {
    assert.equal((await openBank(page, bank)).state, "listed");
    const shown = await rowsShown(page);
    assert.deepEqual(
      shown.map((row) => row[2]),
      NAMES,
    );
    for (let i = 0; i < UNKNOWN; i++) {
      const wav = tool.files.get(`sample${String(i).padStart(4, "0")}.wav`);
      const frames = ffmpegFrames(wav, oracleFormats[i], work);
      const channels = wav.readUInt16LE(22);
      const rate = wav.readUInt32LE(24);
      const seconds = frames.length / channels / rate;
      assert.equal(shown[i][6], `${seconds.toFixed(3)} s`, `row ${i}`);
    }
  });

  it("plays every decodable row with ffmpeg's frames, within one 16-bit step", async () => {
    for (let i = 0; i < UNKNOWN; i++) {
      const name = `sample${String(i).padStart(4, "0")}.wav`;
      await clickByName(page, `Play ${name}`, i);
      await page.waitForFunction((n) => document.body.dataset.playing === n, {}, name);
      const played = await page.evaluate(playedFrames);
      const ours = new Float32Array(Buffer.from(played.base64, "base64").buffer);
      const theirs = ffmpegFrames(tool.files.get(name), oracleFormats[i], work);
      assert.equal(ours.length, theirs.length, name);
      let off = 0;
      for (let k = 0; k < ours.length; k++) if (!(Math.abs(ours[k] - theirs[k]) <= STEP)) off++;
      assert.equal(off, 0, `${name} (${NAMES[i]}): ${off} of ${ours.length} samples off`);
      assert.equal(played.rate, tool.files.get(name).readUInt32LE(24), name);
    }
    await page.keyboard.press("Escape");
    await clickByName(page, "Play sample0016.wav", UNKNOWN);
    const note = await waitFor(
      page,
      (i) => document.querySelector(`.row[data-index="${i}"] .note`).textContent,
      {},
      UNKNOWN,
    );
    assert.equal(note, "Cannot play: no decoder for format 0x1234.");
    // Read whole on the row, in its waveform's place.
    const box = await page.$eval(`.row[data-index="${UNKNOWN}"] .note`, (n) => ({
      width: n.clientWidth,
      // Firefox rounds two lines of 14.3 px up to 30 px, down to 29.
      cut: n.scrollHeight > n.clientHeight + 1 || n.scrollWidth > n.clientWidth,
    }));
    assert.ok(box.width >= 150 && !box.cut, JSON.stringify(box));
  });

  it("draws 8 kHz bursts at half of full scale at their height", async () => {
    await page.waitForFunction(
      (i) => document.querySelector(`.row[data-index="${i}"] canvas`).dataset.waveform,
      { timeout: 30_000 },
      BURSTS,
    );
    const heights = await page.evaluate((i) => {
      const canvas = document.querySelector(`.row[data-index="${i}"] canvas`);
      const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
      const columns = [];
      for (let x = 0; x < canvas.width; x++) {
        let inked = 0;
        for (let y = 0; y < canvas.height; y++)
          if (data[(y * canvas.width + x) * 4 + 3] > 0) inked++;
        columns.push(inked);
      }
      return { columns, height: canvas.height };
    }, BURSTS);
    // Half of full scale each way is half the canvas: most of that height.
    const tall = heights.columns.filter((h) => h >= 0.4 * heights.height).length;
    assert.ok(tall >= 10, `${tall} columns reach the bursts' height`);
    const flat = heights.columns.filter((h) => h <= 2).length;
    assert.ok(flat >= 60, `${flat} columns of silence between the bursts`);
  });

  it("auditions by arrow keys with Auto-play; Space, Escape and Enter", async () => {
    await clickByName(page, "Auto-play");
    await page.focus("#list");
    await page.keyboard.press("Home");
    for (const [key, name] of [
      ["ArrowDown", "sample0001.wav"],
      ["ArrowDown", "sample0002.wav"],
      ["ArrowUp", "sample0001.wav"],
    ]) {
      await page.keyboard.press(key);
      await page.waitForFunction((n) => document.body.dataset.playing === n, {}, name);
    }
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !document.body.dataset.playing);
    await page.keyboard.press(" ");
    await page.waitForFunction(() => document.body.dataset.playing === "sample0001.wav");
    await page.keyboard.press(" ");
    await page.waitForFunction(() => !document.body.dataset.playing);
    await page.evaluate(() => (window.__downloads = []));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__downloads.length === 1);
    assert.equal(await page.evaluate(() => window.__downloads[0].name), "sample0001.wav");
    await clickByName(page, "Auto-play");
  });

  it("seeks where the waveform is clicked", async () => {
    const selector = `.row[data-index="${BURSTS}"] canvas`;
    await clickAt(page, selector, 0.75);
    await page.waitForFunction(() => document.body.dataset.playing === "sample0015.wav");
    const at = await page.evaluate(() => window.vontrale.playing()?.position ?? -1);
    assert.ok(at >= 0.7 && at <= 1, `playing from ${at} s of 1 s`);
    await page.keyboard.press("Escape");
  });

  it("on a touch screen, scrolls where a swipe starts on a waveform and plays only at a tap", async (t) => {
    if (!isChromium) return t.skip("only Chromium's driver touches a page");
    desktopAfter(t, page);
    // From the top, no row keeping the keyboard in view; then a phone's
    // width (a page that says it has a touch screen reloads), once the
    // rows are laid out again for it: where they stand follows their new
    // height, 112 px.
    await page.evaluate(() => {
      document.activeElement.blur();
      document.getElementById("list").scrollTo(0, 0);
    });
    await page.setViewport({ width: 390, height: 844 });
    const at = await waitFor(page, () => {
      const canvas = document.querySelector('.row[data-index="1"] canvas');
      const lines = [...document.querySelectorAll("#list .row")];
      const box = canvas?.getBoundingClientRect();
      if (!box || lines.some((line) => parseFloat(line.style.top) !== line.dataset.position * 112))
        return null;
      return { x: box.left + box.width * 0.75, y: box.top + box.height / 2 };
    });
    const client = await page.createCDPSession();
    const touch = (type, y) =>
      client.send("Input.dispatchTouchEvent", {
        type,
        touchPoints: type === "touchEnd" ? [] : [{ x: at.x, y }],
      });
    await touch("touchStart", at.y);
    for (let step = 1; step <= 15; step++) await touch("touchMove", at.y - 15 * step);
    await touch("touchEnd");
    await client.detach();
    // Once the swipe's fling is over: a tap on a list still moving stops
    // it, and is no tap.
    const scrolled = await waitFor(
      page,
      () =>
        new Promise((resolve) => {
          const list = document.getElementById("list");
          const before = list.scrollTop;
          setTimeout(() => resolve(list.scrollTop === before && before), 150);
        }),
    );
    assert.ok(scrolled > 100, `scrolled ${scrolled} px`);
    assert.equal(await page.evaluate(() => window.vontrale.playing()), null);
    await page.evaluate(() => document.getElementById("list").scrollTo(0, 0));
    await page.touchscreen.tap(at.x, at.y);
    await page.waitForFunction(() => document.body.dataset.playing === "sample0001.wav");
    await page.keyboard.press("Escape");
  });

  it("has no accessibility violation with a bank open", async () => {
    assert.deepEqual(await runAxe(page), []);
  });

  it("has none in the dark scheme either, on a desktop and a phone sorted", async (t) => {
    if (!isChromium) return t.skip("only Chromium's driver sets the colour scheme");
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    try {
      assert.deepEqual(await runAxe(page), [], "desktop");
      await page.setViewport({ width: 390, height: 844 });
      await clickByName(page, "Duration");
      assert.deepEqual(await runAxe(page), [], "phone");
      await clickByName(page, "Duration");
      await clickByName(page, "Duration");
    } finally {
      await page.emulateMediaFeatures([]);
      await page.setViewport({ width: 1280, height: 900 });
    }
  });

  it("fits a phone, upright and on its side, a tablet and a desktop: no sideways scroll, Play and Save of the first row in view, within their row", async (t) => {
    desktopAfter(t, page);
    for (const [width, height] of [
      [390, 844],
      [844, 390],
      [800, 600],
      [1100, 800],
      [1280, 900],
    ]) {
      await page.setViewport({ width, height });
      await page.evaluate(() => document.getElementById("list").scrollTo(0, 0));
      const shown = await waitFor(
        page,
        (wide) => {
          const row = document.querySelector('.row[data-index="0"]');
          // The row laid out for this width: one line only where all columns fit.
          if (!row || row.getBoundingClientRect().height < 60 !== wide) return null;
          const box = (selector) => {
            const r = row.querySelector(selector).getBoundingClientRect();
            return {
              left: r.left,
              right: r.right,
              top: r.top,
              bottom: r.bottom,
              width: r.width,
              height: r.height,
            };
          };
          const list = document.getElementById("list");
          // What spills out of its row's box, over the next row.
          const line = row.getBoundingClientRect();
          const spilt = [...row.querySelectorAll(":scope > *, .controls > *")]
            .filter((e) => e.offsetParent && getComputedStyle(e).visibility !== "hidden")
            .map((e) => [e.className || e.tagName, e.getBoundingClientRect()])
            .filter(([, r]) => r.top < line.top || r.bottom > line.bottom + 0.5)
            .map(([name]) => name);
          const small = [...document.querySelectorAll("button:not([hidden]), input:not([hidden])")]
            .filter((e) => e.offsetParent && e.type !== "file")
            .map((e) => e.getBoundingClientRect())
            .filter((r) => r.width < 24 || r.height < 24).length;
          return {
            width: innerWidth,
            height: innerHeight,
            listTop: list.getBoundingClientRect().top,
            page: document.documentElement.scrollWidth,
            list: list.scrollWidth - list.clientWidth,
            play: box(".play"),
            save: box(".save"),
            name: box(".name"),
            duration: box(".duration"),
            canvas: box("canvas"),
            spilt,
            small,
          };
        },
        {},
        width >= 1280,
      );
      // WebKit's window is no narrower than its toolbar, nor always as narrow as asked.
      if (width < 450) assert.ok(shown.width <= (isWebKit ? 450 : width), `${shown.width} px wide`);
      assert.ok(shown.page <= shown.width, `the page is ${shown.page} px wide`);
      assert.equal(shown.list, 0, "the list scrolls sideways");
      // A phone gives the list most of its screen: upright, seven tenths;
      // on its side, where each line of the header costs more, near two thirds.
      const header = width < 450 ? 0.3 : height < 450 ? 0.35 : 1;
      assert.ok(
        shown.listTop <= header * shown.height,
        `the list starts ${shown.listTop} px down at ${width} px`,
      );
      for (const part of ["play", "save", "name", "duration", "canvas"]) {
        const r = shown[part];
        assert.ok(
          r.width > 0 && r.left >= 0 && r.right <= shown.width,
          `${part} is out of view at ${width} px`,
        );
        assert.ok(r.top >= 0 && r.bottom <= shown.height, `${part} is out of view at ${width} px`);
      }
      assert.deepEqual(shown.spilt, [], `out of their row at ${width} px`);
      assert.equal(shown.small, 0, "a control is smaller than 24 by 24 px");
      // The search's hint is read whole, and always says how to leave out.
      const hint = await page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = document.getElementById("search");
        const style = getComputedStyle(box, "::placeholder");
        const text = Object.assign(document.createElement("span"), {
          textContent: box.placeholder,
        });
        text.style.cssText = `position: absolute; white-space: pre; font-size: ${style.fontSize}; font-family: ${style.fontFamily}`;
        document.body.append(text);
        const need = text.getBoundingClientRect().width;
        text.remove();
        const own = getComputedStyle(box);
        const room = box.clientWidth - parseFloat(own.paddingLeft) - parseFloat(own.paddingRight);
        return { text: box.placeholder, need, room };
      });
      assert.ok(
        hint.need <= hint.room,
        `"${hint.text}" needs ${hint.need} px of ${hint.room} at ${width} px`,
      );
      assert.match(hint.text, /-word leaves out$/);
    }
  });

  it("shows five-digit names, sizes in MB, every format's name and the sort marks whole at every width; a phone's sorted row names its bank", async (t) => {
    desktopAfter(t, page);
    await page.evaluate(() => window.vontrale.closeAll());
    await openMany(page, [bank, fixture("long.sbk"), fixture("many.sbk")]);
    // Runs in the page: the texts cut short in the rows and headings in view.
    const cutShort = () =>
      [...document.querySelectorAll("#list .row.sample > span, .head [role=columnheader]")]
        .filter((e) => e.offsetParent)
        .filter((e) => !e.classList.contains("bank") && !e.classList.contains("note"))
        // A name on two lines is whole; Firefox counts a pixel more.
        .filter((e) => e.scrollWidth > e.clientWidth || e.scrollHeight > e.clientHeight + 1)
        .map((e) => `${e.className}: ${e.textContent}`);
    for (const [width, height] of [
      [390, 844],
      [1000, 800],
      [1280, 900],
    ]) {
      await page.setViewport({ width, height });
      // Largest first: the 3 MB samples of long.sbk, then sample19999.wav
      // and on of many.sbk; then each heading that takes a sort mark.
      for (const [heading, clicks] of [
        ["Size", 2],
        ["File", 2],
        ["Channels", 2],
        ["Duration", 2],
      ]) {
        for (let i = 0; i < clicks; i++) await clickByName(page, heading);
        await page.evaluate(() => document.getElementById("list").scrollTo(0, 0));
        const details = await waitFor(page, () => {
          const shown = document.querySelector(".row.sample .details");
          return shown && { text: shown.textContent, shown: shown.offsetParent !== null };
        });
        // The columns have no room for the bank: the line below names it.
        assert.equal(details.shown, width < 1272, `details at ${width} px`);
        assert.match(
          details.text,
          /^(formats|long|many)\.sbk · /,
          `sorted by ${heading} at ${width} px`,
        );
        assert.deepEqual(await page.evaluate(cutShort), [], `sorted by ${heading} at ${width} px`);
        // "Choose all shown" stays in reach, however far the headings scrolled.
        const onTop = await page.evaluate(() => {
          const box = document.getElementById("choose-shown").getBoundingClientRect();
          return document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2)?.id;
        });
        assert.equal(onTop, "choose-shown", `sorted by ${heading} at ${width} px`);
        // Back to the banks' own order.
        await clickByName(page, heading);
      }
      assert.deepEqual(await page.evaluate(cutShort), [], `by bank at ${width} px`);
    }
  });

  it("remembers Auto-play and Volume between visits", async () => {
    await clickByName(page, "Auto-play");
    await page.evaluate(() => {
      const volume = document.getElementById("volume");
      volume.value = "0.3";
      volume.dispatchEvent(new Event("input"));
    });
    await page.goto(await page.evaluate(() => location.href));
    const kept = await page.evaluate(() => [
      document.getElementById("auto-play").checked,
      document.getElementById("volume").value,
    ]);
    assert.deepEqual(kept, [true, "0.3"]);
    await clickByName(page, "Auto-play");
  });
});
