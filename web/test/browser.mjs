// Starts the browser a test run is for, headless, and opens the built page
// from disk with every request recorded.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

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

export function launch() {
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
  await page.goto(address);
  return { page, requests };
}

export async function openBank(page, file) {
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

// Clicks the control of this accessible name (its label or text), in the
// row of that index if one is given.
export async function clickByName(page, name, index) {
  const found = await page.evaluate(
    (name, index) => {
      const scope =
        index === undefined ? document : document.querySelector(`.row[data-index="${index}"]`);
      const control = [...(scope?.querySelectorAll("button") ?? [])].find(
        (b) => (b.getAttribute("aria-label") ?? b.textContent.trim()) === name && !b.hidden,
      );
      if (!control) return false;
      control.click();
      return true;
    },
    name,
    index,
  );
  if (!found) throw new Error(`no control named "${name}"`);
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
export function toolOutput(bank) {
  const dir = path.join(env.work, `tool-${path.basename(bank, ".sbk")}`);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  symlinkSync(path.resolve(bank), path.join(dir, path.basename(bank)));
  let stdout;
  let code = 0;
  try {
    stdout = execFileSync(env.tool, [path.basename(bank)], { cwd: dir, encoding: "latin1" });
  } catch (error) {
    stdout = error.stdout;
    code = error.status;
  }
  const out = path.join(dir, `data_${path.basename(bank, ".sbk")}`);
  const files = new Map();
  const names = existsSync(out) ? readdirSync(out).sort() : [];
  for (const name of names) files.set(name, readFileSync(path.join(out, name)));
  const message = /Error - (.*)!\n/.exec(stdout)?.[1] ?? null;
  return { code, message, files };
}

export const fixture = (name) => path.join(env.fixtures, name);
