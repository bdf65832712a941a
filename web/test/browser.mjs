// Starts the browser a test run is for, headless, and opens the built page
// from disk with every request recorded.
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  linkSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { unzipSync } from "fflate";
import puppeteer from "puppeteer-core";
import { launchWebKit } from "./webkit.mjs";

export const env = {
  browser: process.env.BROWSER ?? "chromium",
  page: process.env.PAGE,
  tool: process.env.DECRUNCH_EXE,
  fixtures: process.env.FIXTURES,
  work: process.env.WORK ?? "/tmp/vontrale-web-tests",
};
for (const key of ["page", "tool", "fixtures"])
  if (!env[key]) throw new Error(`run through CTest, or set ${key.toUpperCase()}`);

export const isChromium = env.browser === "chromium";
export const isWebKit = env.browser === "webkit";

export function launch() {
  if (isWebKit) return launchWebKit();
  if (isChromium) {
    return puppeteer.launch({
      browser: "chrome",
      executablePath: "/usr/bin/chromium",
      headless: true,
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--no-first-run",
        "--disable-sync",
        "--autoplay-policy=no-user-gesture-required",
      ],
    });
  }
  return puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    headless: true,
    // A machine without a sound device: a stand-in that plays in real time.
    extraPrefsFirefox: { "media.autoplay.default": 0, "media.cubeb.force_mock_context": true },
  });
}

// Serves the built page, as any static web server would, on this machine
// alone. Returns its address and a function that stops it.
export async function servePage() {
  const server = createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(readFileSync(env.page));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const url = `http://127.0.0.1:${server.address().port}/vontrale-decrunch.html`;
  return { url, close: () => new Promise((resolve) => server.close(resolve)) };
}

// The page, from disk unless another address is given. Every request it
// makes, but for its own file and the blobs it makes itself, is recorded
// in `requests`.
export async function openPage(browser, address = pathToFileURL(env.page).href) {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith("blob:") && url !== address) requests.push(url);
  });
  // Downloads are caught where the page hands them over: an <a download>.
  await page.evaluateOnNewDocument(() => {
    window.__downloads = [];
    HTMLAnchorElement.prototype.click = function () {
      window.__downloads.push({ url: this.href, name: this.download });
    };
  });
  // A desktop's window, wide enough for every column of the list.
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(address);
  return { page, requests };
}

// Opens `file` alone: what was open before is closed first.
export async function openBank(page, file) {
  await page.evaluate(() => window.vontrale.closeAll());
  // The state of the bank open before must not be taken for this one's.
  await page.evaluate(() => (document.body.dataset.state = "choosing"));
  const input = await page.$("#file");
  await input.uploadFile(file);
  await page.waitForFunction(
    () => ["listed", "damaged", "failed"].includes(document.body.dataset.state),
    { timeout: 60_000 },
  );
  return page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById("status").textContent,
  }));
}

// Clicks, as a person would, the control of this accessible name (its
// label or text), in the row of that index if one is given. The list may
// build a row anew between finding its control and the click (a bank's
// header, as its listing ends): WebDriver then finds the control gone, and
// it is found again.
export async function clickByName(page, name, index) {
  for (let tries = 1; ; tries++) {
    try {
      return await clickOnce(page, name, index);
    } catch (error) {
      if (error.name !== "StaleElementReferenceError" || tries === 3) throw error;
    }
  }
}

async function clickOnce(page, name, index) {
  const found = await page.evaluate(
    (name, index) => {
      // A driver may hand an absent index over as null.
      const scope =
        index == null ? document : document.querySelector(`.row[data-index="${index}"]`);
      for (const marked of document.querySelectorAll("[data-test-click]"))
        delete marked.dataset.testClick;
      const control = [...(scope?.querySelectorAll("button, input") ?? [])].find(
        (b) =>
          (b.getAttribute("aria-label") ??
            b.labels?.[0]?.textContent.trim() ??
            b.textContent.trim()) === name && !b.hidden,
      );
      if (!control) return false;
      control.dataset.testClick = "";
      // As a person brings a control into view before a tap: whole, and
      // clear of what stays in place over a line that scrolls sideways.
      control.scrollIntoView({ block: "nearest", inline: "nearest" });
      return true;
    },
    name,
    index,
  );
  if (!found) throw new Error(`no control named "${name}"`);
  await page.click("[data-test-click]");
}

// What the page fetched besides its own file and its blobs: the network's
// record where the driver has one, else the page's own resource timing.
export async function requestsMade(page, requests) {
  const fetched = await page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .map((entry) => entry.name)
      .filter((name) => !name.startsWith("blob:") && !name.startsWith("data:")),
  );
  return [...requests, ...fetched];
}

// The downloads handed over so far: names and bytes.
export async function downloads(page, count) {
  await page.waitForFunction((n) => window.__downloads.length >= n, { timeout: 120_000 }, count);
  const taken = await page.evaluate(async () => {
    const out = [];
    for (const { url, name } of window.__downloads) {
      const data = new Uint8Array(await (await fetch(url)).arrayBuffer());
      let text = "";
      for (let i = 0; i < data.length; i += 0x8000)
        text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      out.push({ name, base64: btoa(text) });
    }
    window.__downloads = [];
    return out;
  });
  return taken.map(({ name, base64 }) => ({ name, bytes: Buffer.from(base64, "base64") }));
}

// The tool's own output for a bank: runs it in a fresh folder, on a link to
// the bank.
// Returns its exit status, its last message, and its files by name.
export function toolOutput(bank, prepare = () => {}) {
  const dir = path.join(env.work, `tool-${path.basename(bank, ".sbk")}`);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  symlinkSync(path.resolve(bank), path.join(dir, path.basename(bank)));
  prepare(dir);
  let stdout;
  let code = 0;
  try {
    stdout = execFileSync(env.tool, [path.basename(bank)], { cwd: dir, encoding: "latin1" });
  } catch (error) {
    stdout = error.stdout;
    code = error.status;
  }
  const out = path.join(dir, `data_${path.basename(bank).replace(/\.sbk$/i, "")}`);
  const files = new Map();
  const names = existsSync(out) && statSync(out).isDirectory() ? readdirSync(out).sort() : [];
  for (const name of names) files.set(name, readFileSync(path.join(out, name)));
  const message = /Error - (.*)!\n/.exec(stdout)?.[1] ?? null;
  return { code, message, files };
}

export const fixture = (name) => path.join(env.fixtures, name);

// Puts the window back to a desktop's once test `t` is over, passed or
// failed, so that a failure at a phone's width does not fail the tests after.
export function desktopAfter(t, page, height = 900) {
  t.after(() => page.setViewport({ width: 1280, height }));
}

// The fixture `name` at `to`: a link to it where the file system has them,
// so that a thousand copies cost no room.
export function fixtureAt(name, to) {
  try {
    linkSync(fixture(name), to);
  } catch {
    copyFileSync(fixture(name), to);
  }
}

// A click at `fraction` of the width of the element `selector` names, at
// its middle height, as a person's pointer makes it.
export async function clickAt(page, selector, fraction) {
  if (isWebKit) return page.clickAt(selector, fraction);
  const box = await page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  }, selector);
  await page.mouse.click(box.x + fraction * box.width, box.y + box.height / 2);
}

// Rows as shown: name, size, format, channels, rate, bits and duration of
// each built row, by index.
export const rowsShown = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".row[data-index]")]
      .sort((a, b) => a.dataset.index - b.dataset.index)
      .map((row) =>
        ["name", "size", "format", "channels", "rate", "bits", "duration"].map(
          (cell) => row.querySelector(`:scope > .${cell}`).textContent,
        ),
      ),
  );

// Waits until `fn` gives a truthy value in the page, and returns it.
export async function waitFor(page, fn, options = {}, ...args) {
  const result = await page.waitForFunction(fn, options, ...args);
  return result?.jsonValue ? result.jsonValue() : result;
}

// Runs a script's source in the page as the driver's own, where the page's
// policy would refuse it (eval, a script from elsewhere).
export function injectScript(page, source) {
  return isWebKit ? page.driver.executeScript(source) : page.evaluate(source);
}

// A click on `selector` with `key` ("Shift", "Control") held, as a person
// makes it.
export async function clickHolding(page, key, selector) {
  if (isWebKit) return page.clickHolding(key, selector);
  await page.keyboard.down(key);
  await page.click(selector);
  await page.keyboard.up(key);
}

// `letter` pressed with `key` held: "Control" and "a" choose all shown.
export async function pressHolding(page, key, letter) {
  if (isWebKit) return page.pressHolding(key, letter);
  await page.keyboard.down(key);
  await page.keyboard.press(letter);
  await page.keyboard.up(key);
}

// Opens `files` as one choice of many, as the Open banks button does.
export async function openMany(page, files) {
  await page.evaluate(() => (document.body.dataset.state = "choosing"));
  await (await page.$("#file")).uploadFile(...files);
  await page.waitForFunction(
    () => ["listed", "damaged", "failed"].includes(document.body.dataset.state),
    { timeout: 60_000 },
  );
}

// Drops files or folders from disk on the page, as a person dragging them
// from a file manager does: Chromium only, through its DevTools protocol.
export async function dropOnPage(page, paths) {
  const client = await page.createCDPSession();
  const data = { items: [], files: paths, dragOperationsMask: 1 };
  for (const type of ["dragEnter", "dragOver", "drop"])
    await client.send("Input.dispatchDragEvent", { type, x: 200, y: 200, data });
  await client.detach();
}

// The files of a zip the page saved, once Info-ZIP's unzip has tested it
// whole (every CRC-32 against its file's bytes): a reader this project did
// not write.
export function unzipChecked(bytes) {
  mkdirSync(env.work, { recursive: true });
  const file = path.join(env.work, "saved.zip");
  writeFileSync(file, bytes);
  execFileSync("unzip", ["-tq", file], { stdio: "pipe" });
  return unzipSync(bytes);
}

// Starts dragging the row `selector` names (Chromium): the drag's
// DownloadURL and the bytes its URL yields.
export async function dragStarted(page, selector) {
  const box = await page.$eval(`${selector} .size`, (c) => {
    c.scrollIntoView({ block: "center" });
    const b = c.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  });
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  await waitFor(page, () => window.vontrale.dragReady());
  const data = await page.evaluate(async (s) => {
    const transfer = new DataTransfer();
    document
      .querySelector(s)
      .dispatchEvent(
        new DragEvent("dragstart", { bubbles: true, cancelable: true, dataTransfer: transfer }),
      );
    const url = transfer.getData("DownloadURL");
    const bytes = new Uint8Array(
      await (await fetch(url.split(":").slice(2).join(":"))).arrayBuffer(),
    );
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { url, base64: btoa(text) };
  }, selector);
  await page.mouse.up();
  return { url: data.url, bytes: Buffer.from(data.base64, "base64") };
}
