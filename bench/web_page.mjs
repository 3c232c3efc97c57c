// What the browser edition costs: from opening gremsel.html to the program
// compiled and ready, from a file picked to its listing shown, and from a
// folder dropped from the disk to its score file's listing or to the first
// sign of its search, in headless Chromium, the median of several fresh
// page loads:
//
//   node bench/web_page.mjs [build-web]     default: build-web
//
// Needs the web build (its tests' npm packages) and chromium on PATH.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";

const RUNS = 21;
const build = resolve(process.argv[2] ?? "build-web");
const require = createRequire(join(build, "tests", "web", "npm", "package.json"));
const puppeteer = require("puppeteer-core");
const sample = resolve(new URL("../examples/MORVAX.TOP", import.meta.url).pathname);

const profile = mkdtempSync(join(tmpdir(), "gremsel-bench-"));
const args = [
  "--headless",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  `--user-data-dir=${profile}`,
];
if (process.getuid?.() === 0) {
  args.push("--no-sandbox");
}
const chromium = execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
const browser = await puppeteer.launch({ executablePath: chromium, args });

// Folders on the disk: the score file alone; the score file beside 30,000
// other files; 60,000 files, the score file two folders down.
const FOLDER_RUNS = 5;
// Not in the browser's profile, from which it gives a page no folder.
const folders = mkdtempSync(join(tmpdir(), "gremsel-bench-folders-"));
const makeFolder = (name, files, at) => {
  const path = join(folders, name);
  mkdirSync(join(path, at), { recursive: true });
  for (let i = 0; i < files; ++i) {
    writeFileSync(join(path, `F${i}.DAT`), "x");
  }
  copyFileSync(sample, join(path, at, "MORVAX.TOP"));
  return path;
};
const alone = makeFolder("alone", 0, ".");
const beside = makeFolder("beside", 30000, ".");
const large = makeFolder("large", 60000, "SUB/DEEPER");

// Resolves once `check`, run in `page` with `arg`, is true. Polled from
// here: the page's policy refuses the checks that waitForFunction builds.
async function until(page, check, arg) {
  while (!(await page.evaluate(check, arg))) {
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}
const marked = (mark) => performance.getEntriesByName(mark).length > 0;

// Drops `path` on a fresh page as a player drags it there, and returns the
// time from the drop to the listing, or to the first sign of the search.
async function dropFolder(path, mark) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(build, "gremsel.html")).href);
  await until(page, () => !document.getElementById("drop").hidden);
  await page.evaluate(() => {
    new MutationObserver(() => {
      if (!document.getElementById("progress").hidden) {
        performance.mark("bench-searching");
      }
    }).observe(document.getElementById("progress"), { attributes: true });
  });
  const { x, y } = await page.evaluate(() => {
    const box = document.getElementById("drop").getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  const client = await page.createCDPSession();
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await client.send("Input.dispatchDragEvent", {
      type,
      x,
      y,
      data: { items: [], files: [path], dragOperationsMask: 1 },
    });
  }
  await until(page, marked, mark);
  const taken = await page.evaluate(
    (name) =>
      performance.getEntriesByName(name)[0].startTime -
      performance.getEntriesByName("gremsel-picked")[0].startTime,
    mark,
  );
  await page.close();
  return taken;
}

const ready = [];
const listed = [];
const dropped = { alone: [], beside: [], large: [] };
for (let run = 0; run < FOLDER_RUNS; ++run) {
  dropped.alone.push(await dropFolder(alone, "gremsel-listed"));
  dropped.beside.push(await dropFolder(beside, "gremsel-listed"));
  dropped.large.push(await dropFolder(large, "bench-searching"));
}
for (let run = 0; run < RUNS; ++run) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(build, "gremsel.html")).href);
  await until(page, marked, "gremsel-ready");
  ready.push(await page.evaluate(() => performance.getEntriesByName("gremsel-ready")[0].startTime));
  await (await page.$("input[type=file]")).uploadFile(sample);
  await until(page, marked, "gremsel-listed");
  listed.push(
    await page.evaluate(
      () =>
        performance.getEntriesByName("gremsel-listed")[0].startTime -
        performance.getEntriesByName("gremsel-picked")[0].startTime,
    ),
  );
  await page.close();
}
await browser.close();
rmSync(profile, { recursive: true, force: true });
rmSync(folders, { recursive: true, force: true });

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log(`| from | to | median of ${RUNS} (ms) |`);
console.log("|---|---|---:|");
console.log(`| opening the page | the program compiled, ready | ${median(ready).toFixed(1)} |`);
console.log(`| a file picked | its listing shown | ${median(listed).toFixed(1)} |`);
console.log(`\n| a folder dropped | until | median of ${FOLDER_RUNS} (ms) |`);
console.log("|---|---|---:|");
console.log(`| the score file alone | its listing shown | ${median(dropped.alone).toFixed(1)} |`);
console.log(
  `| the score file beside 30,000 files | its listing shown | ${median(dropped.beside).toFixed(1)} |`,
);
console.log(
  `| 60,000 files, the score file two folders down | the search shown | ${median(dropped.large).toFixed(1)} |`,
);
