// What the browser edition costs: from opening gremsel.html to the program
// compiled and ready, and from a file picked to its listing shown, in
// headless Chromium, the median of several fresh page loads:
//
//   node bench/web_page.mjs [build-web]     default: build-web
//
// Needs the web build (its npm packages) and chromium on PATH.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const RUNS = 21;
const build = resolve(process.argv[2] ?? "build-web");
const require = createRequire(join(build, "web", "npm", "package.json"));
const puppeteer = require("puppeteer-core");
const sample = resolve(new URL("../examples/MORVAX.TOP", import.meta.url).pathname);

const profile = mkdtempSync(join(tmpdir(), "gremsel-bench-"));
const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) {
  args.push("--no-sandbox");
}
const chromium = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const browser = await puppeteer.launch({ executablePath: chromium, args });

const ready = [];
const listed = [];
for (let run = 0; run < RUNS; ++run) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(build, "gremsel.html")).href);
  await page.waitForFunction(() => performance.getEntriesByName("gremsel-ready").length > 0);
  ready.push(await page.evaluate(() => performance.getEntriesByName("gremsel-ready")[0].startTime));
  await (await page.$("input[type=file]")).uploadFile(sample);
  await page.waitForFunction(() => performance.getEntriesByName("gremsel-listed").length > 0);
  listed.push(await page.evaluate(() =>
    performance.getEntriesByName("gremsel-listed")[0].startTime -
    performance.getEntriesByName("gremsel-picked")[0].startTime));
  await page.close();
}
await browser.close();
rmSync(profile, { recursive: true, force: true });

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`| from | to | median of ${RUNS} (ms) |`);
console.log("|---|---|---:|");
console.log(`| opening the page | the program compiled, ready | ${median(ready).toFixed(1)} |`);
console.log(`| a file picked | its listing shown | ${median(listed).toFixed(1)} |`);
