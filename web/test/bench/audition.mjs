// The page's playing and drawing, measured: key to sound while arrowing
// down with Auto-play, waveforms after a jump to the end, decoding against
// ffmpeg, and the module's memory after a long sample has played.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { clickByName, env, openBank } from "../browser.mjs";
import { bankOf, splitWav } from "../sounds.mjs";

function ffmpeg(args) {
  execFileSync("ffmpeg", ["-y", "-v", "error", ...args], { stdio: "pipe" });
}

// A bank of `count` samples of one sound ffmpeg makes: `seconds` long,
// stereo, in `codec`. Returns its path and the sound's own WAV file.
export function soundBank(name, count, seconds, codec) {
  const dir = path.join(env.work, "bench-sounds");
  mkdirSync(dir, { recursive: true });
  const wav = path.join(dir, `${name}.wav`);
  ffmpeg([
    "-f",
    "lavfi",
    "-i",
    `aevalsrc='0.5*sin(2*PI*(100+200*t)*t)+0.1*(random(0)-0.5)|0.4*sin(2*PI*220*t)':s=44100:d=${seconds}`,
    "-c:a",
    codec,
    wav,
  ]);
  const sample = splitWav(readFileSync(wav));
  const bank = path.join(dir, `${name}.sbk`);
  writeFileSync(bank, bankOf(Array.from({ length: count }, () => sample)));
  return { bank, wav };
}

// ffmpeg decoding `wav` to 32-bit floats: its CPU time, user and system,
// in ms, the best of three.
export function ffmpegCpu(wav) {
  const report = path.join(env.work, "bench-sounds", "time.txt");
  const times = [];
  for (let i = 0; i < 3; i++) {
    execFileSync("/usr/bin/time", [
      "-f",
      "%U %S",
      "-o",
      report,
      "ffmpeg",
      "-v",
      "error",
      "-y",
      "-i",
      wav,
      "-f",
      "f32le",
      "/dev/null",
    ]);
    const [user, system] = readFileSync(report, "utf8").trim().split(" ").map(Number);
    times.push((user + system) * 1000);
  }
  return Math.min(...times);
}

// The worker's time to decode sample `index` for playing, in ms: the best
// of three, each from a fresh open of the bank so that none is kept.
export async function pageDecode(page, bank, index) {
  const times = [];
  for (let i = 0; i < 3; i++) {
    await openBank(page, bank);
    const name = `sample${String(index).padStart(4, "0")}.wav`;
    await clickByName(page, `Play ${name}`, index);
    await page.waitForFunction(
      (n) => document.body.dataset.lastStarted === n,
      { timeout: 60_000 },
      name,
    );
    times.push(await page.evaluate(() => Number(document.body.dataset.decoded)));
    await page.keyboard.press("Escape");
  }
  return Math.min(...times);
}

// Presses ArrowDown `presses` times, after a first, with Auto-play on, waiting for each
// row's sound to start: the times from each key's event to its source's
// start, in ms.
export async function keyToSound(page, bank, presses) {
  await openBank(page, bank);
  await clickByName(page, "Auto-play");
  await page.focus("#list");
  await page.keyboard.press("Home");
  const latencies = [];
  // The first sound makes the AudioContext: a warm-up, not counted.
  for (let i = 1; i <= presses + 1; i++) {
    await page.keyboard.press("ArrowDown");
    const name = `sample${String(i).padStart(4, "0")}.wav`;
    await page.waitForFunction(
      (n) => document.body.dataset.lastStarted === n,
      { timeout: 30_000 },
      name,
    );
    if (i === 1) continue;
    latencies.push(
      await page.evaluate(
        () => Number(document.body.dataset.started) - Number(document.body.dataset.keyAt),
      ),
    );
  }
  await page.keyboard.press("Escape");
  await clickByName(page, "Auto-play");
  return latencies;
}

// From the End key to every row in view drawn, in ms.
export async function waveformsAtTheEnd(page, bank) {
  await openBank(page, bank);
  await page.focus("#list");
  await page.keyboard.press("Home");
  await new Promise((resolve) => setTimeout(resolve, 300));
  const start = await page.evaluate(() => {
    delete window.__drawnAt;
    return performance.now();
  });
  await page.keyboard.press("End");
  await page.waitForFunction(
    () => {
      const rows = [...document.querySelectorAll(".row[data-index]")].filter((row) => {
        const box = row.getBoundingClientRect();
        const list = document.getElementById("list").getBoundingClientRect();
        return box.bottom > list.top && box.top < list.bottom;
      });
      const drawn =
        rows.length > 0 && rows.every((row) => row.querySelector("canvas").dataset.waveform);
      if (drawn) window.__drawnAt ??= performance.now();
      return drawn;
    },
    { timeout: 30_000, polling: "mutation" },
  );
  return (await page.evaluate(() => window.__drawnAt)) - start;
}
