// WebKit, the engine of Safari, through Debian's WebKitWebDriver and the
// MiniBrowser of WebKitGTK, in a virtual display: it has no headless mode.
// A page of it answers the calls the tests make of a puppeteer page, so
// that the same tests run in all three engines.
import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { Builder, By, Key } from "selenium-webdriver";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

const KEYS = {
  ArrowDown: Key.ARROW_DOWN,
  ArrowUp: Key.ARROW_UP,
  PageDown: Key.PAGE_DOWN,
  PageUp: Key.PAGE_UP,
  Home: Key.HOME,
  End: Key.END,
  Enter: Key.ENTER,
  Escape: Key.ESCAPE,
  Tab: Key.TAB,
  " ": Key.SPACE,
};

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(port, deadline) {
  while (Date.now() < deadline) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("WebKitWebDriver did not start");
}

// Runs `fn` (a function or its source) in the page with `args`, awaiting
// what it returns; its result comes back as JSON.
function script(fn) {
  return `const done = arguments[arguments.length - 1];
    Promise.resolve()
      .then(() => (${fn}).apply(null, arguments[0]))
      .then((value) => done({ value: value === undefined ? null : value }),
            (error) => done({ error: String((error && error.stack) || error) }));`;
}

class WebKitPage {
  constructor(driver) {
    this.driver = driver;
    this.keyboard = {
      press: (key) =>
        driver
          .actions({ async: true })
          .sendKeys(KEYS[key] ?? key)
          .perform(),
    };
  }

  on() {
    // No network events over WebDriver: the tests read what the page
    // fetched from its own resource timing instead.
  }

  async evaluateOnNewDocument(fn) {
    this.onLoad = fn;
  }

  async goto(address) {
    await this.driver.get(address);
    if (this.onLoad) await this.evaluate(this.onLoad);
  }

  async evaluate(fn, ...args) {
    const answer = await this.driver.executeAsyncScript(script(fn), args);
    if (answer?.error) throw new Error(answer.error);
    return answer?.value;
  }

  async waitForFunction(fn, options = {}, ...args) {
    const deadline = Date.now() + (options.timeout ?? 30_000);
    for (;;) {
      const value = await this.evaluate(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`Waiting failed: ${fn}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  // WebKit's driver scrolls a control into the window but not into a row
  // that scrolls sideways, then finds it cut off there and out of reach:
  // it is brought into view first, as a person would swipe to it.
  async click(selector) {
    const element = await this.driver.findElement(By.css(selector));
    await this.driver.executeScript(
      "arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })",
      element,
    );
    return element.click();
  }

  // A click with `key` ("Shift", "Control") held down.
  async clickHolding(key, selector) {
    const element = await this.driver.findElement(By.css(selector));
    const held = Key[key.toUpperCase()];
    // In one sequence, the driver lets the key go before the click; the
    // input state lasts from one sequence to the next.
    await this.driver.actions({ async: true }).keyDown(held).perform();
    await this.driver.actions({ async: true }).click(element).perform();
    await this.driver.actions({ async: true }).keyUp(held).perform();
  }

  async pressHolding(key, letter) {
    const held = Key[key.toUpperCase()];
    await this.driver
      .actions({ async: true })
      .keyDown(held)
      .sendKeys(KEYS[letter] ?? letter)
      .keyUp(held)
      .perform();
  }

  async type(selector, text) {
    await this.driver.findElement(By.css(selector)).sendKeys(text);
  }

  async clickAt(selector, fraction) {
    const element = await this.driver.findElement(By.css(selector));
    const { width } = await element.getRect();
    // From the element's centre, as WebDriver places the pointer.
    const x = Math.round((fraction - 0.5) * width);
    await this.driver.actions({ async: true }).move({ origin: element, x, y: 0 }).click().perform();
  }

  $eval(selector, fn) {
    return this.evaluate(`(s) => (${fn})(document.querySelector(s))`, selector);
  }

  $$eval(selector, fn) {
    return this.evaluate(`(s) => (${fn})([...document.querySelectorAll(s)])`, selector);
  }

  focus(selector) {
    return this.evaluate((s) => document.querySelector(s).focus(), selector);
  }

  async $(selector) {
    const page = this;
    return {
      // A file input takes the path as typed keys; a hidden one is shown
      // for that moment only.
      async uploadFile(...paths) {
        const shown = await page.evaluate((s) => {
          const input = document.querySelector(s);
          const was = input.hidden;
          input.hidden = false;
          return was;
        }, selector);
        await page.driver.findElement(By.css(selector)).sendKeys(paths.join("\n"));
        if (shown) await page.evaluate((s) => (document.querySelector(s).hidden = true), selector);
      },
    };
  }

  // The view's inner size, as a phone's or a desktop's: the window is
  // sized so that the page gets exactly that.
  async setViewport({ width, height }) {
    const window = this.driver.manage().window();
    await window.setRect({ width, height });
    const inner = await this.settledSize();
    await window.setRect({ width: 2 * width - inner[0], height: 2 * height - inner[1] });
    await this.settledSize();
  }

  // The view's size once a resize has come through, and the page has laid
  // itself out for it (the list's rows change at some widths): the same
  // two frames running.
  async settledSize() {
    let last = [];
    for (let tries = 0; tries < 50; tries++) {
      const now = await this.evaluate(
        () =>
          new Promise((resolve) =>
            requestAnimationFrame(() =>
              requestAnimationFrame(() => resolve([innerWidth, innerHeight])),
            ),
          ),
      );
      if (now[0] === last[0] && now[1] === last[1]) return now;
      last = now;
    }
    return last;
  }

  async screenshot({ path }) {
    writeFileSync(path, Buffer.from(await this.driver.takeScreenshot(), "base64"));
  }
}

export async function launchWebKit() {
  const port = await freePort();
  const driver = spawn("xvfb-run", ["-a", "WebKitWebDriver", `--port=${port}`], {
    detached: true,
    stdio: "ignore",
  });
  const stopDriver = () => {
    try {
      process.kill(-driver.pid, "SIGTERM");
    } catch {
      // already gone
    }
  };
  try {
    await waitForDriver(port, Date.now() + 20_000);
    const session = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
      })
      .build();
    await session.manage().setTimeouts({ script: 600_000 });
    return {
      newPage: async () => new WebKitPage(session),
      close: async () => {
        await session.quit().catch(() => {});
        stopDriver();
      },
    };
  } catch (error) {
    stopDriver();
    throw error;
  }
}
