// gremsel.html in headless Chromium, opened from file:// as a player opens
// it: a file picked through its one file input, read off its stable ids.
//
//   GREMSEL_WEB_NPM=DIR GREMSEL_PAGE=gremsel.html GREMSEL_EXAMPLES=examples \
//     node --test page.test.mjs
//
// Chromium is the one on PATH, or GREMSEL_CHROMIUM. Set GREMSEL_SCREENSHOT
// to a .png path to keep a picture of the page with the sample listed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, truncateSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";

const require = createRequire(join(process.env.GREMSEL_WEB_NPM, "package.json"));
const puppeteer = require("puppeteer-core");

const PAGE_URL = pathToFileURL(process.env.GREMSEL_PAGE).href;
const EXAMPLES = process.env.GREMSEL_EXAMPLES;
const LISTING_BUDGET_MS = 1000;

// Score files built field by field, as the program's own tests build them.
function table(entries, length = 682) {
  const bytes = Buffer.alloc(Math.max(length, 682));
  bytes.writeInt16LE(entries.length, 0);
  entries.forEach(([best, average, name], slot) => {
    bytes.writeInt32LE(best, 2 + 4 * slot);
    bytes.writeInt32LE(average, 82 + 4 * slot);
    Buffer.from(name, "latin1").copy(bytes, 242 + 22 * slot);
  });
  return bytes.subarray(0, length);
}

// Names in the PC's code page 437, control bytes among them, and what the
// program writes for them on a UTF-8 terminal.
const PC_NAMES = table([
  [39975, 2884, "Dani\x89l"],
  [27640, 1980, "J\x94rg M\x81ller"],
  [12005, 975, "Fran\x87ois"],
  [950, 95, "\x1b\r\n\x07\x9b"],
  [1, 2, "\x1b]0;owned\x07"],
  [7, 8, "\xb0\xb1\xb2\xdb\xc9\xcd\xbb\x7f"],
]);
const PC_NAMES_SHOWN =
  " Top 39975, gem.  2884 pnt. van Dani\u00ebl\n" +
  " Top 27640, gem.  1980 pnt. van J\u00f6rg M\u00fcller\n" +
  " Top 12005, gem.   975 pnt. van Fran\u00e7ois\n" +
  " Top   950, gem.    95 pnt. van \u2190\u266a\u25d9\u2022\u00a2\n" +
  " Top     1, gem.     2 pnt. van \u2190]0;owned\u2022\n" +
  " Top     7, gem.     8 pnt. van \u2591\u2592\u2593\u2588\u2554\u2550\u2557\u2302\n";

let browser;
let page;
let scratch;
const requests = [];
const consoleErrors = [];

function chromiumPath() {
  if (process.env.GREMSEL_CHROMIUM) {
    return process.env.GREMSEL_CHROMIUM;
  }
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), "gremsel-web-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${join(scratch, "profile")}`,
  ];
  // Chromium's sandbox refuses to start as root; players are not root.
  if (process.getuid?.() === 0) {
    args.push("--no-sandbox");
  }
  browser = await puppeteer.launch({ executablePath: chromiumPath(), args });
  page = await browser.newPage();
  page.on("request", (request) => requests.push(request.url()));
  page.on("console", (message) => {
    if (message.type() === "error") {
      consoleErrors.push(message.text());
    }
  });
  page.on("pageerror", (error) => consoleErrors.push(String(error)));
  await page.goto(PAGE_URL, { waitUntil: "load" });
});

after(async () => {
  await browser?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// Picks `bytes` as a file named `name` and returns what the page shows once
// the run has ended, and how long that took.
async function pick(name, bytes) {
  const path = join(scratch, name);
  if (typeof bytes === "number") {
    writeFileSync(path, "");
    truncateSync(path, bytes);
  } else {
    writeFileSync(path, bytes);
  }
  return pickPath(path);
}

async function pickPath(path) {
  const input = await page.$("input[type=file]");
  const start = performance.now();
  await input.uploadFile(path);
  await page.waitForFunction(() => document.getElementById("status").textContent !== "");
  const elapsed = performance.now() - start;
  const shown = await page.evaluate(() => ({
    listing: document.getElementById("listing").textContent,
    messages: document.getElementById("messages").textContent,
    status: document.getElementById("status").textContent,
    empty: !document.getElementById("empty").hidden,
  }));
  return { ...shown, elapsed };
}

test("before a file is picked, the page says what to do and has run nothing", async () => {
  const intro = await page.$eval("#intro", (e) => e.textContent);
  assert.match(intro, /Pick the game's MORVAX\.TOP/);
  assert.equal(await page.$eval("#status", (e) => e.textContent), "");
  assert.equal(await page.$eval("#listing", (e) => e.textContent), "");
});

test("the sample lists as examples/listing.txt", async () => {
  const shown = await pickPath(join(EXAMPLES, "MORVAX.TOP"));
  assert.equal(shown.listing, readFileSync(join(EXAMPLES, "listing.txt"), "utf8"));
  assert.equal(shown.messages, "");
  assert.equal(shown.status, "0");
  assert.equal(shown.empty, false);
  if (process.env.GREMSEL_SCREENSHOT) {
    await page.screenshot({ path: process.env.GREMSEL_SCREENSHOT, fullPage: true });
  }
});

test("names show as the PC drew them, control bytes as its glyphs", async () => {
  const shown = await pick("scores.dat", PC_NAMES);
  assert.equal(shown.listing, PC_NAMES_SHOWN);
  assert.equal(shown.status, "0");
});

test("a file of 681 bytes lists nothing, with status 0 and a line saying so", async () => {
  const shown = await pick("short.top", table([[1, 1, "x"]], 681));
  assert.deepEqual([shown.listing, shown.messages, shown.status, shown.empty], ["", "", "0", true]);
});

test("a sparse file of 1 GiB lists within a second", async () => {
  const shown = await pick("huge.top", 1024 ** 3);
  assert.equal(shown.status, "0");
  assert.equal(shown.empty, true);
  assert.ok(shown.elapsed < LISTING_BUDGET_MS, `took ${Math.round(shown.elapsed)} ms`);
});

test("nothing is requested but the page, and nothing is logged as an error", () => {
  assert.deepEqual(requests, [PAGE_URL]);
  assert.deepEqual(consoleErrors, []);
});
