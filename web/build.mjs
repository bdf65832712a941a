// Bundles the page into one HTML file: its style, its script, and the
// worker's script (the WebAssembly module, which holds the core, and the
// worker's own code) as a string the page starts the worker from.
import { readFile, readdir, writeFile } from "node:fs/promises";
import { parseArgs } from "node:util";
import { build } from "esbuild";

const { values } = parseArgs({
  options: { module: { type: "string" }, out: { type: "string" } },
});
if (!values.module || !values.out) {
  console.error("usage: node build.mjs --module decrunch_module.js --out page.html");
  process.exit(2);
}
const source = (name) => new URL(`src/${name}`, import.meta.url);
const target = ["chrome100", "firefox100", "safari15"];

async function bundle(entry, define = {}) {
  const result = await build({
    entryPoints: [source(entry).pathname],
    bundle: true,
    format: "iife",
    minify: true,
    write: false,
    target,
    define,
  });
  return result.outputFiles[0].text;
}

const core = await readFile(values.module, "utf8");
const worker = `${core}\n${await bundle("worker/worker.js")}`;
let script = await bundle("main.js", { WORKER_SOURCE: JSON.stringify(worker) });
// Inline, the script must not end its own element: "</script" and "<!--"
// occur only in strings here, where "\/" and "\!" read as "/" and "!".
script = script.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
// The page's own style first, then each piece's, which sits beside it.
const pieces = (await readdir(source(""), { recursive: true }))
  .filter((name) => name.endsWith(".css") && name !== "page.css")
  .sort();
let style = "";
for (const name of ["page.css", ...pieces]) style += await readFile(source(name), "utf8");
const html = (await readFile(source("index.html"), "utf8"))
  .replace("/* STYLE */", () => style)
  .replace("/* SCRIPT */", () => script);
await writeFile(values.out, html);
console.log(`${values.out}: ${html.length} bytes`);
