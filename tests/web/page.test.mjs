// gremsel.html in Chromium, Firefox and WebKit, opened from file:// as a
// player opens it: a file picked through its one file input, which the
// page's own button stands for, read off its stable ids.
//
//   GREMSEL_WEB_NPM=DIR GREMSEL_PAGE=gremsel.html GREMSEL_EXAMPLES=examples GREMSEL_VERSION=1.2.3 \
//     xvfb-run -a node --test page.test.mjs
//
// Chromium and Firefox ESR are driven by puppeteer-core (Firefox over
// WebDriver BiDi), WebKitGTK by its WebKitWebDriver through
// selenium-webdriver; its MiniBrowser needs an X server, hence xvfb-run.
// GREMSEL_WEB_ENGINES names the engines to test (default: all three).
// Set GREMSEL_SCREENSHOT to a .png path to keep a picture of the page with
// the sample listed in Chromium.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { createRequire } from "node:module";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, afterEach, before, describe, test } from "node:test";

const require = createRequire(join(process.env.GREMSEL_WEB_NPM, "package.json"));
const puppeteer = require("puppeteer-core");

const PAGE_PATH = process.env.GREMSEL_PAGE;
const PAGE_URL = pathToFileURL(PAGE_PATH).href;
const EXAMPLES = process.env.GREMSEL_EXAMPLES;
const ENGINES = (process.env.GREMSEL_WEB_ENGINES || "chromium,firefox,webkit").split(",");
const RECORD_BYTES = 682;
const PREFIX_BYTES = 4096;
const PHONE_WIDTH = 390;
const DESKTOP_WIDTH = 1280;
const DESKTOP_HEIGHT = 800;

// Score files built field by field, as the program's own tests build them.
function table(entries, length = RECORD_BYTES) {
  const bytes = Buffer.alloc(Math.max(length, RECORD_BYTES));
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

// The start of every PNG file: its first two bytes read as a count of 20,617.
const PNG = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  Buffer.alloc(1031, 0x41),
]);

const scratch = mkdtempSync(join(tmpdir(), "gremsel-web-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Writes `bytes` (or a sparse file of that many bytes) as `name` and
// returns its path.
function scoreFile(name, bytes) {
  const path = join(scratch, name);
  if (typeof bytes === "number") {
    writeFileSync(path, "");
    truncateSync(path, bytes);
  } else {
    writeFileSync(path, bytes);
  }
  return path;
}

// A folder to pick as a file, as a test can and a player's chooser cannot:
// Chromium gives it the size the file system gives a folder, 4 KiB on
// ext4, and cannot find it to read, as it cannot find a removed file.
const PICKED_FOLDER = join(scratch, "Morvax");
mkdirSync(PICKED_FOLDER);

// A port on the loopback that no one listens on now.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Resolves once something accepts connections on `port`, within 10 s.
async function listening(port) {
  for (let tries = 0; tries < 100; tries += 1) {
    const up = await new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1", () => {
        socket.end();
        resolve(true);
      });
      socket.on("error", () => resolve(false));
    });
    if (up) {
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`nothing listens on port ${port}`);
}

// Resolves once `check` resolves to true, asking every 50 ms for 10 s;
// `what` names it when it does not.
async function poll(check, what) {
  const deadline = Date.now() + 10000;
  while (!(await check())) {
    if (Date.now() > deadline) {
      throw new Error(`still not so after 10 s: ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function onPath(command) {
  return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim();
}

// What the page shows, read off its ids, and the run's status, which it
// keeps unshown.
function readPage() {
  const id = (name) => document.getElementById(name);
  const shown = (name) => (id(name).hidden ? null : id(name).textContent);
  return {
    // The outcome's words, on a screen that takes a drop.
    note: shown("note"),
    // Whether the outcome stands out as a warning, by its bar.
    warning: id("note").hidden ? null : id("note").classList.contains("warning"),
    picked: shown("picked"),
    others: shown("others"),
    // Whether the listing is folded away, and the fold open.
    folded: id("fold").hidden ? null : id("fold").contains(id("listing")) && id("fold").open,
    listing: id("listing").textContent,
    messages: id("messages").textContent,
    status: id("status").textContent === "" ? null : id("status").textContent,
    // Whether the key shows: not while its rows are folded away.
    legend: !id("legend").hidden && !(id("fold").contains(id("legend")) && !id("fold").open),
    // The status line, the page's one live region, as a screen reader
    // hears it: what it renders, the unseen sentence of a listing among it.
    outcome: id("outcome").innerText.replace(/\s+/g, " ").trim(),
  };
}

// Writes a row's first-bytes over `bytes`: pieces joined by "+", each
// bytes in hex, then "xN" for N times over, then "@AT" for where it starts,
// else where the piece before it ended.
function writePieces(field, bytes) {
  let at = 0;
  for (const piece of field.split("+")) {
    const [, hex, times = "1", start] = piece.match(/^([0-9a-f]+)(?:x(\d+))?(?:@(\d+))?$/);
    at = start === undefined ? at : Number(start);
    const written = Buffer.from(hex.repeat(Number(times)), "hex");
    assert.ok(at + written.length <= bytes.length, `first bytes past the file's end: ${field}`);
    at += written.copy(bytes, at);
  }
}

// The rows of tests/fixture/outcomes.txt, each with its file's bytes.
function outcomeRows() {
  const source = join(EXAMPLES, "..");
  return readFileSync(join(source, "tests/fixture/outcomes.txt"), "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => {
      // A name with blanks stands in double quotes.
      const [id, name, size, first, state, rows, outcome] = line
        .match(/"[^"]*"|\S+/g)
        .map((field) => field.replace(/^"(.*)"$/, "$1"));
      const bytes = /^\d+$/.test(size)
        ? Buffer.alloc(Number(size))
        : readFileSync(join(source, size));
      if (first !== "-") {
        writePieces(first, bytes);
      }
      return { id, name, bytes, state, rows: Number(rows), outcome };
    });
}
const OUTCOME_ROWS = outcomeRows();

// Whether the element that `selector` names takes up any room on screen.
function isShown(selector) {
  return [...document.querySelectorAll(selector)].some(
    (shown) => shown.getClientRects().length > 0,
  );
}

// Counts the times the file input is asked to open its chooser, and keeps
// the chooser shut.
function watchChooser() {
  window.gremselChooser = 0;
  document.getElementById("file").addEventListener("click", (event) => {
    window.gremselChooser += 1;
    event.preventDefault();
  });
}

// In the page, before its own script: records the errors the page meets and
// the bytes it asks of the picked file.
function watchPage() {
  window.gremselErrors = [];
  window.addEventListener("error", (event) => window.gremselErrors.push(String(event.message)));
  window.addEventListener("unhandledrejection", (event) =>
    window.gremselErrors.push(String(event.reason)),
  );
  window.gremselAsked = [];
  const slice = Blob.prototype.slice;
  Blob.prototype.slice = function (start = 0, end = this.size) {
    window.gremselAsked.push(Math.min(end, this.size) - start);
    return slice.call(this, start, end);
  };
}

// The page has shown its button, or said why it cannot run.
const isReady = () =>
  !document.getElementById("drop").hidden || !document.getElementById("note").hidden;

// The puppeteer engines: each test opens the page anew, with scripts of its
// own run before the page's (to take WebAssembly away, say).
class PuppeteerEngine {
  // `languages`: the browser's preferred languages, as a player sets them;
  // `scheme`: its colour scheme, light or dark.
  constructor(name, { languages = ["en-US", "en"], scheme = "light" } = {}) {
    this.name = name;
    this.languages = languages;
    this.scheme = scheme;
  }

  async start() {
    if (this.browser) {
      return;
    }
    this.profile = mkdtempSync(join(scratch, `${this.name}-`));
    if (this.name === "chromium") {
      const args = [
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        `--user-data-dir=${this.profile}`,
        `--lang=${this.languages[0]}`,
        `--accept-lang=${this.languages.join(",")}`,
      ];
      // Chromium's sandbox refuses to start as root; players are not root.
      if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
      }
      this.browser = await puppeteer.launch({
        executablePath: process.env.GREMSEL_CHROMIUM || onPath("chromium"),
        args,
      });
    } else {
      this.browser = await puppeteer.launch({
        browser: "firefox",
        executablePath: process.env.GREMSEL_FIREFOX || onPath("firefox-esr"),
        headless: true,
        userDataDir: this.profile,
        // A desktop's window, which the page fills: the WebDriver BiDi of
        // Firefox 140, Debian 12's, cannot change it (see resize).
        defaultViewport: null,
        env: {
          ...process.env,
          MOZ_HEADLESS_WIDTH: String(DESKTOP_WIDTH),
          MOZ_HEADLESS_HEIGHT: String(DESKTOP_HEIGHT),
        },
        extraPrefsFirefox: {
          "intl.accept_languages": this.languages.join(","),
          "layout.css.prefers-color-scheme.content-override": this.scheme === "dark" ? 0 : 1,
        },
      });
    }
  }

  async stop() {
    await this.browser?.close();
    this.browser = undefined;
  }

  // Opens the page and waits until it is ready for a pick, or says it
  // cannot be.
  async open(...before) {
    await this.openUnready(...before);
    await this.waitFor(isReady);
  }

  async openUnready(...before) {
    this.opened = true;
    await this.page?.close();
    this.page = await this.browser.newPage();
    this.requests = [];
    this.errors = [];
    this.page.on("request", (request) => this.requests.push(request.url()));
    this.page.on("console", (message) => {
      if (message.type() === "error") {
        this.errors.push(message.text());
      }
    });
    // While the page loads, its own errors are caught by its own listener
    // (watchPage), which runs before its script; what Firefox's driver logs
    // then is its own as well: Firefox 140 ESR at times logs "Permission
    // denied to access property "length"" in the page's log as it loads
    // any page, this one's earlier versions too, with none in the page.
    this.page.on("pageerror", (error) => {
      if (!(this.loading && this.name === "firefox")) {
        this.errors.push(String(error));
      }
    });
    for (const script of [watchPage, ...before]) {
      await this.page.evaluateOnNewDocument(script);
    }
    // Firefox takes its scheme from a setting at its start.
    if (this.name === "chromium") {
      await this.page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: this.scheme }]);
    }
    this.loading = true;
    try {
      await this.page.goto(PAGE_URL, { waitUntil: "load" });
    } finally {
      this.loading = false;
    }
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  // Firefox's window is a desktop's from its start, which its WebDriver
  // BiDi cannot change; Chromium's page is set to any size.
  async resize(width, height) {
    if (this.name === "firefox") {
      assert.equal(width, DESKTOP_WIDTH, "Firefox's window has a desktop's width alone");
    } else {
      await this.page.setViewport({ width, height });
    }
    assert.equal(await this.evaluate(() => window.innerWidth), width);
  }

  async upload(path) {
    const input = await this.page.$("#file");
    await input.uploadFile(path);
  }

  press(key) {
    return this.page.keyboard.press(key === "Space" ? " " : key);
  }

  clickOn(selector) {
    return this.page.click(selector);
  }

  // Polled from here rather than with waitForFunction, which builds its
  // check with Function() in the page, and the page's policy forbids that.
  waitFor(fn, ...args) {
    return poll(() => this.evaluate(fn, ...args), fn);
  }

  async pageErrors() {
    return [...this.errors, ...(await this.evaluate(() => window.gremselErrors))];
  }

  resources() {
    return this.requests.filter((url) => url !== PAGE_URL);
  }
}

// The environment in which a GTK program takes `tag` as its language: the
// locale, made here from Debian's locales, since a system need not have it.
function localeOf(tag) {
  const name = `${tag.replace("-", "_")}.UTF-8`;
  const folder = join(scratch, "locales");
  mkdirSync(folder, { recursive: true });
  execFileSync("localedef", ["-c", "-i", tag.replace("-", "_"), "-f", "UTF-8", join(folder, name)]);
  return { LOCPATH: folder, LANG: name, LANGUAGE: tag.replace("-", "_") };
}

// WebKitGTK through its WebDriver: no scripts before the page's, so the
// watch starts once the page has loaded, and requests are read from the
// page's own resource timing.
class WebKitEngine {
  name = "webkit";

  // WebKitGTK takes its language from the locale and its colour scheme
  // from the GTK theme, as GTK programs do.
  constructor({ languages = ["en-US", "en"], scheme = "light" } = {}) {
    this.languages = languages;
    this.scheme = scheme;
  }

  async start() {
    const { Builder, Capabilities } = require("selenium-webdriver");
    const capabilities = new Capabilities();
    capabilities.setBrowserName("MiniBrowser");
    capabilities.set("webkitgtk:browserOptions", {
      binary:
        process.env.GREMSEL_MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
      args: ["--automation"],
    });
    const port = await freePort();
    this.service = spawn(
      process.env.GREMSEL_WEBKITDRIVER || onPath("WebKitWebDriver"),
      [`--port=${port}`, "--host=127.0.0.1"],
      {
        stdio: "ignore",
        env: {
          ...process.env,
          ...localeOf(this.languages[0]),
          GTK_THEME: this.scheme === "dark" ? "Adwaita:dark" : "Adwaita",
        },
      },
    );
    await listening(port);
    this.driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities(capabilities)
      .build();
  }

  async stop() {
    await this.driver?.quit();
    this.service?.kill();
  }

  async open(...before) {
    if (before.length > 0) {
      return false;
    }
    this.opened = true;
    await this.driver.get(PAGE_URL);
    await this.evaluate(watchPage);
    await this.waitFor(isReady);
    return true;
  }

  evaluate(fn, ...args) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments)`, ...args);
  }

  // The window, so that the page's viewport is at least this wide.
  async resize(width, height) {
    await this.driver
      .manage()
      .window()
      .setRect({ width: width + 16, height: height + 100 });
  }

  async upload(path) {
    const { By } = require("selenium-webdriver");
    await this.driver.findElement(By.id("file")).sendKeys(path);
  }

  press(key) {
    const { Key } = require("selenium-webdriver");
    const keys = { Tab: Key.TAB, Enter: Key.ENTER, Space: Key.SPACE };
    return this.driver.actions().sendKeys(keys[key]).perform();
  }

  async clickOn(selector) {
    const { By } = require("selenium-webdriver");
    await this.driver.findElement(By.css(selector)).click();
  }

  waitFor(fn, ...args) {
    return poll(() => this.evaluate(fn, ...args), fn);
  }

  pageErrors() {
    return this.evaluate(() => window.gremselErrors);
  }

  resources() {
    return this.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  }
}

// After every test of a suite: the page asked for nothing but itself, and
// met no error.
function checkEveryPage(engine) {
  afterEach(async () => {
    // Only after a test that opened a page: Node.js 18 runs the hooks of
    // the tests a name pattern leaves out too.
    if (!engine.opened) {
      return;
    }
    engine.opened = false;
    assert.deepEqual(await engine.resources(), [], "requests");
    assert.deepEqual(await engine.pageErrors(), [], "page errors");
  });
}

// Picks the file at `path` and returns what the page shows once the pick
// has ended: the page marks the end of each pick it shows, and the marks
// are counted before, so that only this pick's end counts and nothing of
// the page is touched.
async function pick(engine, path) {
  const ends = await engine.evaluate(countEnds);
  await engine.upload(path);
  await engine.waitFor(pickEnded, ends);
  return engine.evaluate(readPage);
}
const countEnds = () => performance.getEntriesByName("gremsel-ended").length;
const pickEnded = (ends) => performance.getEntriesByName("gremsel-ended").length > ends;

// In the page: holds each read of a picked file until
// window.gremselRelease() is called; window.gremselHeld counts them.
function holdReads() {
  const read = Blob.prototype.arrayBuffer;
  window.gremselHeld = 0;
  Blob.prototype.arrayBuffer = function () {
    window.gremselHeld += 1;
    return new Promise((resolve) => {
      window.gremselRelease = resolve;
    }).then(() => read.call(this));
  };
}

// Picks the file of a row of tests/fixture/outcomes.txt, made in a folder
// of its own, in the state the row says, and returns what the page shows.
async function pickRow(engine, row, folder) {
  const made = join(scratch, engine.name, folder, row.id);
  mkdirSync(made, { recursive: true });
  const path = join(made, row.name);
  writeFileSync(path, row.bytes);
  if (row.state === "locked") {
    chmodSync(path, 0);
  }
  if (row.state !== "removed") {
    return pick(engine, path);
  }
  await engine.evaluate(holdReads);
  const ends = await engine.evaluate(countEnds);
  await engine.upload(path);
  await engine.waitFor(() => window.gremselHeld === 1);
  rmSync(path);
  await engine.evaluate(() => window.gremselRelease());
  await engine.waitFor(pickEnded, ends);
  return engine.evaluate(readPage);
}

const SAMPLE_LISTING = () => readFileSync(join(EXAMPLES, "listing.txt"), "utf8");

// Drops what stands at `paths` on the page as a player drags it there
// from a file manager: Chromium gives the page the real files and
// folders. Returns what the page shows once the drop has ended.
async function dropFromDisk(engine, paths) {
  const client = await engine.page.createCDPSession();
  const ends = await engine.evaluate(countEnds);
  const { x, y } = await engine.evaluate(() => {
    const box = document.getElementById("drop").getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  for (const type of ["dragEnter", "dragOver", "drop"]) {
    await client.send("Input.dispatchDragEvent", {
      type,
      x,
      y,
      data: { items: [], files: paths, dragOperationsMask: 1 },
    });
  }
  await client.detach();
  await engine.waitFor(pickEnded, ends);
  return engine.evaluate(readPage);
}

// Makes `tree` on disk in a folder of its own and returns its path: a
// node with children is a folder, one with bytes a file; a locked folder
// is one its owner may not read (mode 000), and is made readable again
// after the test so that it can be removed.
const lockedFolders = [];
afterEach(() => lockedFolders.splice(0).forEach((path) => chmodSync(path, 0o755)));
function onDisk(where, tree) {
  const path = join(where, tree.name);
  if (!tree.children) {
    writeFileSync(path, Buffer.from(tree.bytes));
    return path;
  }
  mkdirSync(path, { recursive: true });
  tree.children.forEach((child) => onDisk(path, child));
  if (tree.locked) {
    chmodSync(path, 0);
    lockedFolders.push(path);
  }
  return path;
}

// One Chromium, in the default language and scheme, for every suite that
// drives it so: started by the first suite that needs it, closed after the
// last. Each test still opens a page of its own.
const chromium = new PuppeteerEngine("chromium");
after(() => chromium.stop());

// A suite of tests in that Chromium, each held to checkEveryPage; `body`
// gets the engine.
function chromiumSuite(title, body) {
  describe(title, { skip: !ENGINES.includes("chromium") }, () => {
    before(() => chromium.start());
    checkEveryPage(chromium);
    body(chromium);
  });
}

// What every engine must do.
for (const name of ENGINES) {
  const engine =
    name === "chromium"
      ? chromium
      : name === "webkit"
        ? new WebKitEngine()
        : new PuppeteerEngine(name);
  describe(name, () => {
    before(() => engine.start());
    after(() => engine === chromium || engine.stop());
    checkEveryPage(engine);

    test("the page's button opens the file chooser, by keyboard and by mouse", async () => {
      await engine.open();
      assert.equal(
        await engine.evaluate(() => document.getElementById("choose").textContent),
        "Choose the score file",
      );
      // The browser's own control, and its "No file chosen", stay out of sight,
      // but the input is not taken out of the page.
      const input = await engine.evaluate(() => {
        const file = document.getElementById("file");
        const box = file.getBoundingClientRect();
        return { display: getComputedStyle(file).display, big: box.width > 1 || box.height > 1 };
      });
      assert.notEqual(input.display, "none");
      assert.equal(input.big, false);
      await engine.evaluate(watchChooser);
      await focusByTab(engine, "choose");
      await engine.press("Enter");
      await engine.waitFor(() => window.gremselChooser === 1);
      await engine.press("Space");
      await engine.waitFor(() => window.gremselChooser === 2);
      await engine.clickOn("#choose");
      await engine.waitFor(() => window.gremselChooser === 3);
    });

    test("the sample lists as examples/listing.txt", async () => {
      await engine.open();
      const shown = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
      assert.equal(shown.listing, SAMPLE_LISTING());
      assert.deepEqual([shown.messages, shown.status], ["", "0"]);
      assert.equal(shown.picked, "Chosen file: MORVAX.TOP");
      assert.deepEqual([shown.note, shown.folded], [null, null]);
      // The status is for scripts; a player reads the listing.
      assert.equal(await engine.evaluate(isShown, "#status"), false);
      assert.doesNotMatch(await engine.evaluate(() => document.body.innerText), /status/i);
      if (name === "chromium" && process.env.GREMSEL_SCREENSHOT) {
        await engine.page.screenshot({ path: process.env.GREMSEL_SCREENSHOT, fullPage: true });
      }
    });

    test("names show as the PC drew them, control bytes as its glyphs", async () => {
      await engine.open();
      const shown = await pick(engine, scoreFile("pc-names.top", PC_NAMES));
      assert.equal(shown.listing, PC_NAMES_SHOWN);
      assert.equal(shown.status, "0");
    });

    test("picking the same file again after a new game shows the new table", async () => {
      await engine.open();
      const path = scoreFile("MORVAX.TOP", table([[100, 10, "eerst"]]));
      assert.equal((await pick(engine, path)).listing, " Top   100, gem.    10 pnt. van eerst\n");
      // The same name and size, as after the game rewrote its table.
      writeFileSync(path, table([[200, 20, "later"]]));
      assert.equal((await pick(engine, path)).listing, " Top   200, gem.    20 pnt. van later\n");
    });
  });
}

// Tabs until the element `id` has the focus, as a keyboard reaches it.
async function focusByTab(engine, id) {
  for (let tabs = 0; tabs < 5; tabs += 1) {
    if (await engine.evaluate((wanted) => document.activeElement.id === wanted, id)) {
      return;
    }
    await engine.press("Tab");
  }
  assert.equal(await engine.evaluate(() => document.activeElement.id), id);
}

// The focus ring of the element `id` as the engine draws it, what stands
// behind it, and the element's box.
function ringOf(id) {
  const shown = document.getElementById(id);
  const style = getComputedStyle(shown);
  const box = shown.getBoundingClientRect();
  return {
    scheme: matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light",
    style: style.outlineStyle,
    width: parseFloat(style.outlineWidth),
    color: style.outlineColor,
    behind: getComputedStyle(document.body).backgroundColor,
    box: { width: box.width, height: box.height },
  };
}

// The contrast ratio of two CSS colours given as rgb(...), as WCAG defines it.
function contrast(one, other) {
  const luminance = (color) => {
    const [r, g, b] = color
      .match(/[\d.]+/g)
      .slice(0, 3)
      .map((channel) => {
        const c = Number(channel) / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(one), luminance(other)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

// The page in the browser's language: Dutch where the browser prefers it
// to English, English otherwise; numbers as that language writes them.
const SPOKEN = {
  en: {
    preferred: ["en-GB", "nl"],
    scheme: "light",
    title: "The game's high scores – gremsel",
    heading: "The game's high scores",
    intro:
      "Choose the game's score file, MORVAX.TOP, to see its high scores (or drop it, or " +
      "the game's folder, on this page). The file stays in your browser: it is never uploaded.",
    button: "Choose the score file",
    picked: "Chosen file: ",
    found: "Found in the folder: ",
    fold: "Show what it holds anyway",
    key: [
      "Key",
      "best score",
      "average score (gemiddeld)",
      "points (punten)",
      "of, followed by the player's name",
    ],
    // What the page says of each outcome of tests/fixture/outcomes.txt; of
    // a listing, the unseen sentence of the sample's.
    outcomes: {
      scores: "7 scores listed.",
      empty:
        "The score file has no scores yet. Play the game to set a score, then choose the " +
        "file again.",
      damaged:
        "This score file is incomplete or damaged. The game does not write a file like " +
        "this. If you have an earlier copy of it, choose that one.",
      not_score_file:
        "This is not the game's score file. Choose the file MORVAX.TOP in the " + "game's folder.",
      not_allowed:
        "The browser was not allowed to read this file. Copy it to a folder you can " +
        "open, such as Documents, and choose the copy.",
      gone:
        "This file is no longer there. It was moved or deleted after you chose it. Choose " +
        "it again where it is now.",
      not_read:
        "The browser could not read this file. It was moved or deleted after you chose " +
        "it, or the browser may not read it. Choose it again where it is now, or copy it to a " +
        "folder you can open, such as Documents, and choose the copy.",
      unreadable: "The file could not be read. Choose it again.",
      folder: "This is a folder, not a file. Choose the file MORVAX.TOP inside it.",
      no_score_file_in_folder:
        "This folder holds no file MORVAX.TOP. Drop the game's folder, " +
        "or choose the file MORVAX.TOP itself.",
      no_score_file_in_drop:
        "What you dropped holds no file MORVAX.TOP. Drop the game's " +
        "folder, or choose the file MORVAX.TOP itself.",
      folders_not_read:
        "No file MORVAX.TOP was found in the folders the browser could read. " +
        "Some folders could not be read. Drop the game's folder itself, or choose the file " +
        "MORVAX.TOP.",
      searching: "Searching for MORVAX.TOP… In a large folder this can take a while.",
      cannot_run:
        "This browser cannot show the high scores. Open this page in a current " +
        "Chrome, Edge, Firefox or Safari.",
    },
    one_score: "1 score listed.",
    others: "The folder holds 2 other files of that name too.",
    found_dropped: "Found in what you dropped: ",
    others_dropped: "What you dropped holds 1 other file of that name too.",
  },
  nl: {
    preferred: ["nl-BE", "en-US"],
    scheme: "dark",
    title: "De topscores van het spel – gremsel",
    heading: "De topscores van het spel",
    intro:
      "Kies het scorebestand van het spel, MORVAX.TOP, om de topscores te zien (of sleep " +
      "het, of de map van het spel, naar deze pagina). Het bestand blijft in je browser: het " +
      "wordt nooit geüpload.",
    button: "Kies het scorebestand",
    picked: "Gekozen bestand: ",
    found: "Gevonden in de map: ",
    fold: "Toch tonen wat erin staat",
    key: [
      "Legenda",
      "beste score",
      "gemiddelde score",
      "punten",
      "gevolgd door de naam van de speler",
    ],
    outcomes: {
      scores: "7 scores getoond.",
      empty:
        "Het scorebestand bevat nog geen scores. Speel het spel om een score te halen en " +
        "kies het bestand daarna opnieuw.",
      damaged:
        "Dit scorebestand is onvolledig of beschadigd. Zo'n bestand schrijft het spel " +
        "niet. Heb je er een eerdere kopie van, kies die dan.",
      not_score_file:
        "Dit is niet het scorebestand van het spel. Kies MORVAX.TOP in de map " +
        "waarin het spel staat.",
      not_allowed:
        "De browser mocht dit bestand niet lezen. Kopieer het naar een map die je " +
        "kunt openen, zoals Documenten, en kies de kopie.",
      gone:
        "Dit bestand is er niet meer. Het is verplaatst of verwijderd nadat je het koos. " +
        "Kies het opnieuw op de plek waar het nu staat.",
      not_read:
        "De browser kon dit bestand niet lezen. Het is verplaatst of verwijderd nadat " +
        "je het koos, of de browser mag het niet lezen. Kies het opnieuw op de plek waar het nu " +
        "staat, of kopieer het naar een map die je kunt openen, zoals Documenten, en kies de " +
        "kopie.",
      unreadable: "Het bestand kon niet worden gelezen. Kies het opnieuw.",
      folder: "Dit is een map, geen bestand. Kies daarin het bestand MORVAX.TOP.",
      no_score_file_in_folder:
        "In deze map staat geen bestand MORVAX.TOP. Sleep de map van " +
        "het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
      no_score_file_in_drop:
        "Wat je hierheen sleepte bevat geen bestand MORVAX.TOP. Sleep de " +
        "map van het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
      folders_not_read:
        "In de mappen die de browser kon lezen staat geen bestand MORVAX.TOP. " +
        "Sommige mappen konden niet worden gelezen. Sleep de map van het spel zelf hierheen, " +
        "of kies het bestand MORVAX.TOP.",
      searching: "Bezig met zoeken naar MORVAX.TOP… In een grote map kan dat even duren.",
      cannot_run:
        "Deze browser kan de topscores niet tonen. Open deze pagina in een recente " +
        "Chrome, Edge, Firefox of Safari.",
    },
    one_score: "1 score getoond.",
    others: "De map bevat nog 2 andere bestanden met die naam.",
    found_dropped: "Gevonden in wat je hierheen sleepte: ",
    others_dropped: "Wat je hierheen sleepte bevat nog 1 ander bestand met die naam.",
  },
};
// Where an engine tells a page less than the table's outcome needs, by the
// state of the file: Firefox aborts the read of a removed file and of a
// locked one alike.
const ENGINE_OUTCOMES = { firefox: { removed: "not_read", locked: "not_read" } };

// The page's words that a reader sees, the program's listing and the
// Dutch labels it uses left out.
function pageWords() {
  const seen = [document.title];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const inside = node.parentElement;
    if (!inside.closest("#listing, script, dt") && inside.getClientRects().length > 0) {
      seen.push(node.textContent);
    }
  }
  return seen.join(" ");
}

const wordsOf = (text) => new Set(text.toLowerCase().match(/\p{L}+/gu));
// Of the files picked, which the page names as they are.
const FILE_NAMES = wordsOf("MORVAX.TOP screenshot.png one.top none.top");
// Every text of a language's table, however deep.
const textsOf = (value) =>
  typeof value === "string" ? [value] : Object.values(value).flatMap(textsOf);
const DUTCH_WORDS = wordsOf(textsOf(SPOKEN.nl).join(" "));
const ENGLISH_ONLY = [...wordsOf(textsOf(SPOKEN.en).join(" "))].filter(
  (word) => !DUTCH_WORDS.has(word) && !FILE_NAMES.has(word),
);

for (const name of ENGINES) {
  for (const [language, spoken] of Object.entries(SPOKEN)) {
    const settings = { languages: spoken.preferred, scheme: spoken.scheme };
    const engine =
      name === "webkit" ? new WebKitEngine(settings) : new PuppeteerEngine(name, settings);
    describe(`${name}, the browser set to ${spoken.preferred.join(", ")}, ${spoken.scheme}`, () => {
      before(() => engine.start());
      after(() => engine.stop());
      checkEveryPage(engine);

      test(`the page speaks ${language}`, async () => {
        await engine.open();
        const page = await engine.evaluate(() => ({
          lang: document.documentElement.lang,
          title: document.title,
          heading: document.querySelector("h1").textContent,
          intro: document.getElementById("intro").textContent,
          button: document.getElementById("choose").textContent,
        }));
        assert.deepEqual(page, {
          lang: language,
          title: spoken.title,
          heading: spoken.heading,
          intro: spoken.intro,
          button: spoken.button,
        });
      });

      test(`the focus ring stands out on the ${spoken.scheme} page, and the button fits a thumb`, async () => {
        await engine.open();
        await focusByTab(engine, "choose");
        const ring = await engine.evaluate(ringOf, "choose");
        assert.equal(ring.scheme, spoken.scheme);
        assert.equal(ring.style, "solid");
        assert.ok(ring.width >= 2, `a ring of ${ring.width} px`);
        assert.ok(
          contrast(ring.color, ring.behind) >= 3,
          `${ring.color} on ${ring.behind}: ${contrast(ring.color, ring.behind).toFixed(2)}:1`,
        );
        assert.ok(ring.box.width >= 44 && ring.box.height >= 44, JSON.stringify(ring.box));
      });

      for (const row of OUTCOME_ROWS) {
        const skip =
          row.state === "locked" && process.getuid?.() === 0
            ? "root reads any file: run as another account to see this one refused"
            : false;
        test(
          `${row.id}: ${row.name} is said to be ${row.outcome}, once, and true of it`,
          { skip },
          async () => {
            await engine.open();
            const shown = await pickRow(engine, row, language);
            const outcome = ENGINE_OUTCOMES[engine.name]?.[row.state] ?? row.outcome;
            const said =
              outcome !== "scores"
                ? spoken.outcomes[outcome]
                : row.rows === 1
                  ? spoken.one_score
                  : spoken.outcomes.scores.replace("7", row.rows);
            const name = `${spoken.picked}${row.name}`;
            assert.equal(shown.note, row.outcome === "scores" ? null : said);
            // Every outcome but a table stands out as a warning; an empty one
            // is said plainly.
            assert.equal(shown.warning, row.outcome === "scores" ? null : row.outcome !== "empty");
            assert.equal(shown.picked, name);
            assert.equal(
              shown.outcome,
              row.outcome === "scores" ? `${name} ${said}` : `${said} ${name}`,
            );
            assert.equal(shown.listing.split("\n").length - 1, row.rows);
            assert.equal(shown.folded, row.rows > 0 && row.outcome !== "scores" ? false : null);
            assert.equal(shown.legend, row.outcome === "scores");
            // The program ran on every file the browser could read.
            assert.equal(shown.status, row.state === "-" ? "0" : null);
            // Nothing of the result stands above what the page says of it.
            assert.equal(
              await engine.evaluate(() => {
                const note = document.getElementById("note");
                return [
                  ...document.querySelectorAll("#picked, #listing, #legend, #messages"),
                ].every(
                  (other) => note.compareDocumentPosition(other) & Node.DOCUMENT_POSITION_FOLLOWING,
                );
              }),
              true,
            );
            // The file's name stands out wherever the words name it, and
            // nothing else does.
            const marked = await engine.evaluate(() => {
              const note = document.getElementById("note");
              return {
                codes: [...note.querySelectorAll("code")].map((code) => code.textContent),
                names: note.textContent.match(/MORVAX\.TOP/g) || [],
              };
            });
            assert.deepEqual(marked.codes, marked.names);
            assert.equal(
              await engine.evaluate(() => document.title),
              `${row.name} – ${spoken.title}`,
            );
            assert.deepEqual((await engine.evaluate(pageWords)).match(/\bbytes?\b/gi), null);
          },
        );
      }

      test("the rows of a file that is not a score table fold away under a line of their own", async () => {
        await engine.open();
        const shown = await pick(engine, scoreFile("screenshot.png", PNG));
        assert.equal(shown.note, spoken.outcomes.not_score_file);
        assert.equal(shown.folded, false);
        assert.equal(
          await engine.evaluate(() => document.querySelector("#fold summary").textContent),
          spoken.fold,
        );
        const fold = await engine.evaluate(() => {
          const box = document.querySelector("#fold summary").getBoundingClientRect();
          return { width: box.width, height: box.height };
        });
        assert.ok(fold.width >= 44 && fold.height >= 44, JSON.stringify(fold));
      });

      test("the key names each label on a line of its own", async () => {
        await engine.open();
        await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
        const key = await engine.evaluate(() => [
          document.querySelector("#legend h2").textContent,
          ...[...document.querySelectorAll("#legend dd")].map((meaning) => meaning.textContent),
        ]);
        assert.deepEqual(key, spoken.key);
      });

      test("a table of one entry says so in the singular", async () => {
        await engine.open();
        const shown = await pick(engine, scoreFile("single.top", table([[5, 5, "een"]])));
        assert.equal(shown.outcome, `${spoken.picked}single.top ${spoken.one_score}`);
      });

      test("at a desktop's width the key stands beside the listing", async () => {
        await engine.open();
        await engine.resize(1280, 800);
        await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
        const place = await engine.evaluate(() => {
          const listing = document.getElementById("listing").getBoundingClientRect();
          const key = document.getElementById("legend").getBoundingClientRect();
          return { beside: key.left >= listing.right, top: Math.abs(key.top - listing.top) < 24 };
        });
        assert.deepEqual(place, { beside: true, top: true });
      });

      if (language === "nl") {
        test("no English word of the page's own shows in Dutch", async () => {
          await engine.open();
          const seen = [await engine.evaluate(pageWords)];
          for (const [file, bytes] of [
            ["screenshot.png", PNG],
            ["one.top", Buffer.from([1])],
            ["none.top", table([])],
            ["MORVAX.TOP", readFileSync(join(EXAMPLES, "MORVAX.TOP"))],
            ["MORVAX.TOP", Buffer.alloc(100)],
          ]) {
            await pick(engine, scoreFile(file, bytes));
            seen.push(await engine.evaluate(pageWords));
          }
          const english = [...wordsOf(seen.join(" "))].filter((word) =>
            ENGLISH_ONLY.includes(word),
          );
          assert.deepEqual(english, []);
        });
      }
    });
  }
}

// The browser's languages in its order of preference: the first that the
// page speaks wins, not the browser's first.
describe("chromium set to French, then Dutch", { skip: !ENGINES.includes("chromium") }, () => {
  const engine = new PuppeteerEngine("chromium", { languages: ["fr-FR", "nl"] });
  before(() => engine.start());
  after(() => engine.stop());
  checkEveryPage(engine);

  test("the page speaks Dutch", async () => {
    await engine.open();
    assert.deepEqual(await engine.evaluate(() => [document.documentElement.lang, document.title]), [
      "nl",
      SPOKEN.nl.title,
    ]);
  });

  // [how many other files of the name the folder holds, the line on them]
  const counted = [
    [1, "De map bevat nog 1 ander bestand met die naam."],
    [2, "De map bevat nog 2 andere bestanden met die naam."],
  ];
  for (const [more, line] of counted) {
    test(`a folder with ${more} other file${more === 1 ? "" : "s"} of the name says so in Dutch`, async () => {
      await engine.open();
      const copies = Array.from({ length: more }, (_, i) => ({
        name: `Kopie ${i + 1}`,
        children: [{ name: "MORVAX.TOP", bytes: table([[i, i, "ander"]]) }],
      }));
      const where = join(scratch, "dutch", String(more));
      mkdirSync(where, { recursive: true });
      const shown = await dropFromDisk(engine, [
        onDisk(where, {
          name: "Spel",
          children: [
            { name: "MORVAX.TOP", bytes: readFileSync(join(EXAMPLES, "MORVAX.TOP")) },
            ...copies,
          ],
        }),
      ]);
      assert.deepEqual(
        [shown.picked, shown.others, shown.listing],
        [`${SPOKEN.nl.found}MORVAX.TOP`, line, SAMPLE_LISTING()],
      );
    });
  }
});

// What the page does for a player beyond the listing, where the driver can
// set the page up: Chromium's.
chromiumSuite("the page in chromium", (engine) => {
  test("before a pick the page says what to do and shows no exit status", async () => {
    await engine.open();
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(shown, {
      note: null,
      warning: null,
      picked: null,
      others: null,
      folded: null,
      listing: "",
      messages: "",
      status: null,
      legend: false,
      outcome: "",
    });
    assert.equal(
      await engine.evaluate(() => document.getElementById("intro").textContent),
      SPOKEN.en.intro,
    );
  });

  test(
    "the page names its version at its foot",
    { skip: process.env.GREMSEL_VERSION ? false : "GREMSEL_VERSION is not set" },
    async () => {
      await engine.open();
      const foot = await engine.evaluate(() => {
        const version = document.getElementById("version");
        const [main, footer] = [document.querySelector("main"), version.closest("footer")];
        return {
          text: version.textContent,
          shown: version.getClientRects().length > 0,
          belowMain:
            footer !== null &&
            !main.contains(footer) &&
            (main.compareDocumentPosition(footer) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0,
        };
      });
      assert.deepEqual(foot, {
        text: `gremsel ${process.env.GREMSEL_VERSION}`,
        shown: true,
        belowMain: true,
      });
    },
  );

  test("without JavaScript the page says so in both languages, and offers nothing that cannot work", async () => {
    await engine.open();
    const page = await engine.browser.newPage();
    try {
      await page.setJavaScriptEnabled(false);
      await page.goto(PAGE_URL, { waitUntil: "load" });
      const seen = await page.evaluate(() => ({
        notice: [...document.querySelectorAll("noscript p")].map((said) => [
          said.lang,
          said.textContent,
        ]),
        shown: [...document.querySelectorAll("#intro, #drop, #choose, .drop-words")]
          .filter((shown) => shown.getClientRects().length > 0)
          .map((shown) => shown.id || shown.className),
      }));
      assert.deepEqual(seen, {
        notice: [
          [
            "en",
            "This page needs JavaScript to show the high scores. Turn it on for this page, " +
              "or open the page in another browser.",
          ],
          [
            "nl",
            "Deze pagina heeft JavaScript nodig om de topscores te tonen. Zet het aan voor " +
              "deze pagina, of open de pagina in een andere browser.",
          ],
        ],
        shown: [],
      });
      // With JavaScript, the notice is nowhere.
      assert.equal(
        await engine.evaluate(() => document.body.innerText.includes("JavaScript")),
        false,
      );
    } finally {
      await page.close();
    }
  });

  // A screen reader hears each outcome once: the status line is the one
  // live region the page has, before a pick and after one of each kind.
  test("the status line is the page's one live region", async () => {
    await engine.open();
    const regions = async () => {
      const tree = await engine.page.accessibility.snapshot({ interestingOnly: false });
      const live = [];
      const walk = (node) => {
        if (["status", "alert", "log", "marquee", "timer"].includes(node.role)) {
          live.push(node.role);
        }
        (node.children || []).forEach(walk);
      };
      walk(tree);
      return live;
    };
    const seen = [await regions()];
    for (const row of OUTCOME_ROWS.filter((each) => each.state === "-")) {
      await pickRow(engine, row, "live");
      seen.push(await regions());
    }
    assert.deepEqual(
      seen,
      seen.map(() => ["status"]),
    );
    assert.equal(
      await engine.evaluate(() => document.querySelectorAll("[aria-live], [role=alert]").length),
      0,
    );
  });

  test("opened, the folded rows have their key beside them, and the line no marker in its name", async () => {
    await engine.open();
    await engine.resize(1280, 800);
    await pick(engine, scoreFile("screenshot.png", PNG));
    const summary = await engine.page.accessibility.snapshot({ interestingOnly: false });
    const names = [];
    const walk = (node) => {
      names.push(node.name);
      (node.children || []).forEach(walk);
    };
    walk(summary);
    assert.ok(names.includes("Show what it holds anyway"), JSON.stringify(names));
    assert.ok(!names.some((name) => /[\u25b6-\u25bf]/.test(name || "")), JSON.stringify(names));
    await engine.clickOn("#fold summary");
    const place = await engine.evaluate(() => {
      const listing = document.getElementById("listing").getBoundingClientRect();
      const key = document.getElementById("legend").getBoundingClientRect();
      return { shown: key.height > 0, beside: key.left >= listing.right };
    });
    assert.deepEqual(place, { shown: true, beside: true });
  });

  // [what comes after a picture, whose rows are folded away, and how]
  const afterPicture = [
    ["a table", async () => pick(engine, join(EXAMPLES, "MORVAX.TOP"))],
    [
      "a failing read",
      async () => {
        await engine.evaluate(() => {
          Blob.prototype.arrayBuffer = () => Promise.reject(new Error("the file went away"));
        });
        return pick(engine, scoreFile("gone.top", table([[1, 1, "x"]])));
      },
    ],
  ];
  for (const [what, next] of afterPicture) {
    test(`after a picture, ${what} shows nothing folded away`, async () => {
      await engine.open();
      assert.equal((await pick(engine, scoreFile("screenshot.png", PNG))).folded, false);
      const shown = await next();
      const place = await engine.evaluate(() => ({
        fold: document.getElementById("fold").hidden,
        inFold: document.getElementById("fold").contains(document.getElementById("listing")),
      }));
      assert.deepEqual([shown.folded, place.fold, place.inFold], [null, true, false]);
      assert.equal(shown.listing, what === "a table" ? SAMPLE_LISTING() : "");
      // Nor anything the page said of the picture.
      assert.equal(shown.note, what === "a table" ? null : SPOKEN.en.outcomes.unreadable);
    });
  }

  test('exactly one button is heard, and no "No file chosen"', async () => {
    await engine.open();
    const tree = await engine.page.accessibility.snapshot({ interestingOnly: false });
    const buttons = [];
    const walk = (node) => {
      if (node.role === "button") {
        buttons.push(node.name);
      }
      (node.children || []).forEach(walk);
    };
    walk(tree);
    assert.deepEqual(buttons, ["Choose the score file"]);
    assert.doesNotMatch(JSON.stringify(tree), /No file chosen/);
  });

  test("a folder given as a picked file is no longer there, whatever its size, in the page's words", async () => {
    await engine.open();
    const ends = await engine.evaluate(countEnds);
    await engine.upload(PICKED_FOLDER);
    await engine.waitFor(pickEnded, ends);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(
      [shown.note, shown.outcome, shown.picked, shown.messages, shown.status],
      [
        SPOKEN.en.outcomes.gone,
        `${SPOKEN.en.outcomes.gone} Chosen file: Morvax`,
        "Chosen file: Morvax",
        "",
        null,
      ],
    );
    assert.equal(await engine.evaluate(() => document.title), `Morvax – ${SPOKEN.en.title}`);
  });

  // In the page: a dropped folder, as the browser's older entries give it
  // (Firefox's and Safari's way in), `tree` its files and folders: a folder
  // reads its entries in batches of 100, as Chromium's does; one marked
  // unreadable refuses, as a folder the player may not read does; one
  // marked held gives its first batch only once window.gremselRelease[its
  // name]() is called. window.gremselOpened counts the files opened,
  // window.gremselRead names the folders begun, window.gremselReadDone
  // those read to their end, a task after the page was given their end.
  function dropEntries(tree) {
    window.gremselOpened = 0;
    window.gremselRead = [];
    window.gremselReadDone = [];
    window.gremselRelease = {};
    const entry = (node) =>
      node.children || node.unreadable
        ? {
            name: node.name,
            isDirectory: true,
            isFile: false,
            createReader() {
              window.gremselRead.push(node.name);
              const all = (node.children || []).map(entry);
              let at = 0;
              let held = node.held
                ? new Promise((resolve) => {
                    window.gremselRelease[node.name] = resolve;
                  })
                : null;
              return {
                readEntries(done, failed) {
                  if (node.unreadable) {
                    setTimeout(() => failed(new DOMException("refused", "NotReadableError")), 0);
                    return;
                  }
                  const batch = all.slice(at, at + 100);
                  at += batch.length;
                  const give = () =>
                    setTimeout(() => {
                      done(batch);
                      if (batch.length === 0) {
                        setTimeout(() => window.gremselReadDone.push(node.name), 0);
                      }
                    }, 0);
                  if (held) {
                    held.then(give);
                    held = null;
                  } else {
                    give();
                  }
                },
              };
            },
          }
        : {
            name: node.name,
            isDirectory: false,
            isFile: true,
            file(done) {
              window.gremselOpened += 1;
              setTimeout(() => done(new File([new Uint8Array(node.bytes)], node.name)), 0);
            },
          };
    DataTransferItem.prototype.webkitGetAsEntry = () => entry(tree);
    DataTransferItem.prototype.getAsFileSystemHandle = undefined;
  }
  const SAMPLE_BYTES = [...readFileSync(join(EXAMPLES, "MORVAX.TOP"))];
  const OTHER_BYTES = [...table([[1, 1, "ander"]])];
  // [what is dropped, its tree, the line above the listing, the line on
  //  other files of its name, the listing, the note]
  const folders = [
    [
      "the game's folder, its score file in lower case",
      {
        name: "Morvax",
        children: [
          { name: "MORVAX.EXE", bytes: [0x4d, 0x5a] },
          { name: "morvax.top", bytes: SAMPLE_BYTES },
        ],
      },
      "Found in the folder: morvax.top",
      null,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a DOSBox drive, the nearest to the top listed",
      {
        name: "C",
        children: [
          { name: "AUTOEXEC.BAT", bytes: [0x40] },
          {
            name: "GAMES",
            children: [
              { name: "OLD", children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }] },
              {
                name: "MORVAX",
                children: [
                  { name: "BACKUP", children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }] },
                  { name: "MORVAX.TOP", bytes: SAMPLE_BYTES },
                ],
              },
            ],
          },
        ],
      },
      "Found in the folder: GAMES/MORVAX/MORVAX.TOP",
      SPOKEN.en.others,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "the game's folder with one copy in a folder of its own",
      {
        name: "Morvax",
        children: [
          { name: "Backup", children: [{ name: "Morvax.Top", bytes: OTHER_BYTES }] },
          { name: "MORVAX.TOP", bytes: SAMPLE_BYTES },
        ],
      },
      "Found in the folder: MORVAX.TOP",
      "The folder holds 1 other file of that name too.",
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a folder with no score file",
      {
        name: "Docs",
        children: [{ name: "notes", children: [{ name: "MORVAX.TXT", bytes: [0x41] }] }],
      },
      null,
      null,
      "",
      SPOKEN.en.outcomes.no_score_file_in_folder,
    ],
    [
      "a drive with a folder it may not read beside the game's",
      {
        name: "D",
        children: [
          { name: "lost+found", unreadable: true },
          { name: "GAMES", children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }] },
        ],
      },
      "Found in the folder: GAMES/MORVAX.TOP",
      null,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a folder whose one folder it may not read",
      {
        name: "Docs",
        children: [
          { name: "notes.txt", bytes: [0x41] },
          { name: "Private", unreadable: true },
        ],
      },
      null,
      null,
      "",
      SPOKEN.en.outcomes.folders_not_read,
    ],
    [
      "a folder whose score files at one depth come in reverse name order",
      {
        name: "Spel",
        children: [
          { name: "Z", children: [{ name: "Morvax.Top", bytes: OTHER_BYTES }] },
          { name: "b", children: [{ name: "morvax.top", bytes: SAMPLE_BYTES }] },
          { name: "A", children: [{ name: "readme.txt", bytes: [0x41] }] },
        ],
      },
      "Found in the folder: b/morvax.top",
      "The folder holds 1 other file of that name too.",
      SAMPLE_LISTING(),
      null,
    ],
  ];
  const AS_ROOT =
    process.getuid?.() === 0
      ? "root reads any folder: run as another account to see this one refused"
      : false;
  // Each folder through the entries of a stand-in, and from the disk, as
  // Chromium gives it: its real handles. A folder it may not read is one
  // locked on the disk, which only an account that is not root cannot read.
  const onDiskOf = (node) =>
    node.unreadable
      ? { name: node.name, locked: true, children: [] }
      : node.children
        ? { ...node, children: node.children.map(onDiskOf) }
        : node;
  const hasLock = (node) => Boolean(node.unreadable || node.children?.some(hasLock));
  for (const [what, tree, picked, others, listing, note] of folders) {
    test(`${what} dropped is searched through its entries`, async () => {
      await engine.open();
      await engine.evaluate(dropEntries, tree);
      const ends = await engine.evaluate(countEnds);
      assert.equal(await dropOn("main", table([[9, 9, "niet dit"]])), true);
      await engine.waitFor(pickEnded, ends);
      const shown = await engine.evaluate(readPage);
      assert.deepEqual(
        [shown.picked, shown.others, shown.listing, shown.note],
        [picked, others, listing, note],
      );
      // Only the score file listed is opened; a folder's other files never are.
      assert.equal(await engine.evaluate(() => window.gremselOpened), picked ? 1 : 0);
    });
    const locks = hasLock(tree);
    test(
      `${what} dropped is searched from the disk${locks ? " (locked)" : ""}`,
      { skip: locks && AS_ROOT },
      async () => {
        await engine.open();
        await engine.evaluate(() => {
          window.gremselOpened = 0;
          const getFile = FileSystemFileHandle.prototype.getFile;
          FileSystemFileHandle.prototype.getFile = function () {
            window.gremselOpened += 1;
            return getFile.call(this);
          };
        });
        const where = join(scratch, "disk", "folders", what.replace(/\W+/g, "-"));
        mkdirSync(where, { recursive: true });
        const shown = await dropFromDisk(engine, [onDisk(where, onDiskOf(tree))]);
        assert.deepEqual(
          [shown.picked, shown.others, shown.listing, shown.note],
          [picked, others, listing, note],
        );
        assert.equal(await engine.evaluate(() => window.gremselOpened), picked ? 1 : 0);
      },
    );
  }

  test("a folder the browser will not read is said to be a folder", async () => {
    await engine.open();
    await engine.evaluate(() => {
      DataTransferItem.prototype.getAsFileSystemHandle = undefined;
      DataTransferItem.prototype.webkitGetAsEntry = () => ({
        isDirectory: true,
        createReader: () => ({
          readEntries: (done, failed) => failed(new DOMException("refused", "EncodingError")),
        }),
      });
    });
    const ends = await engine.evaluate(countEnds);
    assert.equal(await dropOn("main", table([[1, 1, "x"]])), true);
    await engine.waitFor(pickEnded, ends);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(
      [shown.note, shown.picked, shown.listing],
      ["This is a folder, not a file. Choose the file MORVAX.TOP inside it.", null, ""],
    );
  });

  test("a folder dropped after a listing leaves nothing of that listing", async () => {
    await engine.open();
    assert.equal((await pick(engine, join(EXAMPLES, "MORVAX.TOP"))).legend, true);
    await engine.evaluate(() => {
      DataTransferItem.prototype.getAsFileSystemHandle = undefined;
      DataTransferItem.prototype.webkitGetAsEntry = () => ({
        isDirectory: true,
        createReader: () => ({
          readEntries: (done) => done([]),
        }),
      });
    });
    const ends = await engine.evaluate(countEnds);
    assert.equal(await dropOn("main", table([[1, 1, "x"]])), true);
    await engine.waitFor(pickEnded, ends);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(
      [shown.note, shown.picked, shown.listing, shown.legend, shown.status],
      [SPOKEN.en.outcomes.no_score_file_in_folder, null, "", false, null],
    );
  });

  test("a folder's search that a pick overtook shows nothing of its own", async () => {
    await engine.open();
    await engine.evaluate(() => {
      DataTransferItem.prototype.getAsFileSystemHandle = undefined;
      let answer;
      const answered = new Promise((resolve) => {
        answer = resolve;
      });
      window.gremselAnswerFolder = answer;
      DataTransferItem.prototype.webkitGetAsEntry = () => ({
        isDirectory: true,
        createReader: () => ({
          readEntries: (done) => {
            window.gremselFolderAsked = true;
            answered.then(() => {
              done([]);
              // After the page's own handling, which takes only microtasks.
              setTimeout(() => {
                window.gremselFolderDone = true;
              }, 0);
            });
          },
        }),
      });
    });
    assert.equal(await dropOn("main", table([[1, 1, "x"]])), true);
    await engine.waitFor(() => window.gremselFolderAsked === true);
    assert.equal((await pick(engine, join(EXAMPLES, "MORVAX.TOP"))).listing, SAMPLE_LISTING());
    await engine.evaluate(() => window.gremselAnswerFolder());
    await engine.waitFor(() => window.gremselFolderDone === true);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual([shown.note, shown.listing], [null, SAMPLE_LISTING()]);
  });

  // [what is dropped, its items, whether the test needs a folder that may
  //  not be read, the line above the listing, the line on other files of
  //  its name, the listing, the note]
  const fromDisk = [
    [
      "the game's folder, a locked save folder in it",
      [
        {
          name: "GAMES",
          children: [
            {
              name: "MORVAX",
              children: [
                { name: "MORVAX.TOP", bytes: SAMPLE_BYTES },
                {
                  name: "SAVE",
                  children: [
                    {
                      name: "OLD",
                      locked: true,
                      children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }],
                    },
                  ],
                },
              ],
            },
          ],
        },
      ],
      true,
      "Found in the folder: MORVAX/MORVAX.TOP",
      null,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a drive whose lost+found is locked",
      [
        {
          name: "drive",
          children: [
            { name: "lost+found", locked: true, children: [{ name: "x", bytes: [0] }] },
            {
              name: "GAMES",
              children: [
                { name: "MORVAX", children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }] },
              ],
            },
          ],
        },
      ],
      true,
      "Found in the folder: GAMES/MORVAX/MORVAX.TOP",
      null,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a folder whose one folder is locked",
      [
        {
          name: "Docs",
          children: [
            { name: "notes.txt", bytes: [0x41] },
            {
              name: "Private",
              locked: true,
              children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }],
            },
          ],
        },
      ],
      true,
      null,
      null,
      "",
      SPOKEN.en.outcomes.folders_not_read,
    ],
    [
      "an icon and the score file at once",
      [
        { name: "GAME.ICO", bytes: [0, 0, 1, 0] },
        { name: "MORVAX.TOP", bytes: SAMPLE_BYTES },
      ],
      false,
      "Found in what you dropped: MORVAX.TOP",
      null,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "a note and the game's folder at once",
      [
        { name: "notes.txt", bytes: [0x41] },
        {
          name: "GAMES",
          children: [
            { name: "OLD", children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }] },
            { name: "MORVAX", children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }] },
          ],
        },
      ],
      false,
      "Found in what you dropped: GAMES/MORVAX/MORVAX.TOP",
      SPOKEN.en.others_dropped,
      SAMPLE_LISTING(),
      null,
    ],
    [
      "two files, neither the score file",
      [
        { name: "notes.txt", bytes: [0x41] },
        { name: "MORVAX (1).TOP", bytes: SAMPLE_BYTES },
      ],
      false,
      null,
      null,
      "",
      SPOKEN.en.outcomes.no_score_file_in_drop,
    ],
    [
      "score files at one depth in either letter case",
      [
        {
          name: "Spel",
          children: [
            { name: "Z", children: [{ name: "Morvax.Top", bytes: OTHER_BYTES }] },
            { name: "b", children: [{ name: "morvax.top", bytes: SAMPLE_BYTES }] },
          ],
        },
      ],
      false,
      "Found in the folder: b/morvax.top",
      "The folder holds 1 other file of that name too.",
      SAMPLE_LISTING(),
      null,
    ],
  ];
  fromDisk.forEach(([what, items, locks, picked, others, listing, note], at) => {
    test(
      `${what}, dropped from the disk, is searched${locks ? " (locked)" : ""}`,
      { skip: locks && AS_ROOT },
      async () => {
        await engine.open();
        const where = join(scratch, "disk", String(at));
        mkdirSync(where, { recursive: true });
        const shown = await dropFromDisk(
          engine,
          items.map((item) => onDisk(where, item)),
        );
        assert.deepEqual(
          [shown.picked, shown.others, shown.listing, shown.note],
          [picked, others, listing, note],
        );
      },
    );
  });

  // A drop through the entries, whose folder `name` gives its first batch
  // only when the test says; returns once the drop is handled.
  async function dropHeld(tree) {
    await engine.evaluate(dropEntries, tree);
    assert.equal(await dropOn("main", table([[9, 9, "niet dit"]])), true);
  }
  const released = (name) => engine.evaluate((folder) => window.gremselRelease[folder](), name);
  const isHeld = (name) => typeof window.gremselRelease[name] === "function";

  test("the nearest score file is listed while the rest is still read, and the others' line follows", async () => {
    await engine.open();
    await dropHeld({
      name: "Morvax",
      children: [
        { name: "MORVAX.TOP", bytes: SAMPLE_BYTES },
        {
          name: "Deep",
          held: true,
          children: [{ name: "Backup", children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }] }],
        },
      ],
    });
    await engine.waitFor(() => performance.getEntriesByName("gremsel-listed").length === 1);
    const listed = await engine.evaluate(readPage);
    assert.deepEqual(
      [listed.picked, listed.others, listed.listing],
      ["Found in the folder: MORVAX.TOP", null, SAMPLE_LISTING()],
    );
    assert.equal(await engine.evaluate(isHeld, "Deep"), true);
    const ends = await engine.evaluate(countEnds);
    await released("Deep");
    await engine.waitFor(pickEnded, ends);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(
      [shown.others, shown.listing],
      ["The folder holds 1 other file of that name too.", SAMPLE_LISTING()],
    );
  });

  test("a long search says once that it is searching, and shows how far it has got", async () => {
    await engine.open();
    await engine.evaluate(() => {
      window.gremselHeard = [];
      new MutationObserver(() => {
        const heard = document.getElementById("outcome").innerText.replace(/\s+/g, " ").trim();
        if (heard !== "" && heard !== window.gremselHeard.at(-1)) {
          window.gremselHeard.push(heard);
        }
      }).observe(document.getElementById("outcome"), {
        subtree: true,
        childList: true,
        characterData: true,
        attributes: true,
      });
    });
    const files = Array.from({ length: 150 }, (_, i) => ({ name: `F${i}.DAT`, bytes: [i] }));
    await dropHeld({
      name: "C",
      children: [
        ...files,
        {
          name: "Slow",
          held: true,
          children: [
            ...files.slice(0, 9),
            { name: "Slower", held: true, children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }] },
          ],
        },
      ],
    });
    const progress = () => {
      const line = document.getElementById("progress");
      return line.getClientRects().length > 0 ? line.textContent : null;
    };
    await engine.waitFor(() => document.getElementById("progress").getClientRects().length > 0);
    assert.equal(await engine.evaluate(progress), "151 files and folders looked at so far.");
    await released("Slow");
    await engine.waitFor(
      (was) => document.getElementById("progress").textContent !== was,
      "151 files and folders looked at so far.",
    );
    assert.equal(await engine.evaluate(progress), "161 files and folders looked at so far.");
    const shownWhileSearching = await engine.evaluate(readPage);
    await released("Slower");
    await engine.waitFor(() => performance.getEntriesByName("gremsel-listed").length === 1);
    assert.equal(shownWhileSearching.note, SPOKEN.en.outcomes.searching);
    assert.equal(await engine.evaluate(progress), null);
    // The live region heard the search once, and no count of it.
    assert.deepEqual(await engine.evaluate(() => window.gremselHeard), [
      SPOKEN.en.outcomes.searching,
      "Found in the folder: Slow/Slower/MORVAX.TOP 7 scores listed.",
    ]);
    assert.equal(
      await engine.evaluate(() =>
        document.getElementById("outcome").contains(document.getElementById("progress")),
      ),
      false,
    );
  });

  test("a pick ends the search of a folder dropped before it", async () => {
    await engine.open();
    await dropHeld({
      name: "Big",
      children: [
        {
          name: "Held",
          held: true,
          children: [{ name: "Inner", children: [{ name: "MORVAX.TOP", bytes: OTHER_BYTES }] }],
        },
      ],
    });
    await engine.waitFor(isHeld, "Held");
    assert.equal((await pick(engine, join(EXAMPLES, "MORVAX.TOP"))).listing, SAMPLE_LISTING());
    await released("Held");
    // The search would have begun the next folder by then.
    await engine.waitFor(() => window.gremselReadDone.includes("Held"));
    assert.deepEqual(await engine.evaluate(() => window.gremselRead), ["Big", "Held"]);
    const shown = await engine.evaluate(readPage);
    assert.deepEqual(
      [shown.picked, shown.listing, shown.note],
      ["Chosen file: MORVAX.TOP", SAMPLE_LISTING(), null],
    );
  });

  test("the introduction, which asks for a drop, waits for the page to be ready, as its button does", async () => {
    await engine.openUnready(() => {
      const compile = WebAssembly.compile;
      WebAssembly.compile = (bytes) =>
        new Promise((resolve) => {
          window.gremselCompile = () => resolve(compile(bytes));
        });
    });
    await engine.waitFor(() => typeof window.gremselCompile === "function");
    const shown = () =>
      ["intro", "drop"].map((id) => document.getElementById(id).getClientRects().length > 0);
    assert.deepEqual(await engine.evaluate(shown), [false, false]);
    await engine.evaluate(() => window.gremselCompile());
    await engine.waitFor(() => !document.getElementById("drop").hidden);
    assert.deepEqual(await engine.evaluate(shown), [true, true]);
  });

  test("a warning does not stay over the listing of the next pick", async () => {
    await engine.open();
    const damaged = await pick(engine, scoreFile("MORVAX.TOP", Buffer.alloc(100)));
    assert.equal(damaged.note, SPOKEN.en.outcomes.damaged);
    const shown = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    assert.deepEqual([shown.note, shown.listing], [null, SAMPLE_LISTING()]);
  });

  test("the legend explains the Dutch labels under a listing", async () => {
    await engine.open();
    const shown = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    assert.equal(shown.legend, true);
    const key = await engine.evaluate(() => ({
      heading: document.querySelector("#legend h2").textContent,
      terms: [...document.querySelectorAll("#legend dt")].map((term) => [
        term.textContent,
        term.nextElementSibling.textContent,
      ]),
    }));
    assert.deepEqual(key, {
      heading: "Key",
      terms: [
        ["Top", "best score"],
        ["gem.", "average score (gemiddeld)"],
        ["pnt.", "points (punten)"],
        ["van", "of, followed by the player's name"],
      ],
    });
  });

  test("a sparse file of 1 GiB is read no further than its first 4 KiB", async () => {
    await engine.open();
    await engine.evaluate(() => {
      window.gremselAsked = [];
    });
    const shown = await pick(engine, scoreFile("huge.top", 1024 ** 3));
    assert.equal(shown.status, "0");
    const asked = await engine.evaluate(() => window.gremselAsked);
    assert.deepEqual(asked, [PREFIX_BYTES]);
  });

  // Drags a file made in the page onto the element that `selector` names
  // and drops it there.
  function dropOn(selector, bytes) {
    return engine.evaluate(
      (where, data) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(data)], "dropped.top"));
        const target = document.querySelector(where);
        target.dispatchEvent(
          new DragEvent("dragenter", { dataTransfer: transfer, bubbles: true, cancelable: true }),
        );
        const event = new DragEvent("drop", {
          dataTransfer: transfer,
          bubbles: true,
          cancelable: true,
        });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      },
      selector,
      [...bytes],
    );
  }

  test("a file dropped beside the drop zone is listed, and the page stays", async () => {
    await engine.open();
    assert.equal(await dropOn("h1", table([[5, 6, "naast"]])), true);
    await engine.waitFor(() => document.getElementById("status").textContent !== "");
    const shown = await engine.evaluate(readPage);
    assert.equal(shown.listing, " Top     5, gem.     6 pnt. van naast\n");
    assert.equal(shown.picked, "Chosen file: dropped.top");
    // The drop ended every drag: the next one that passes leaves no border.
    const highlighted = await engine.evaluate(() => {
      const zone = document.getElementById("drop");
      const after = [zone.classList.contains("over")];
      for (const type of ["dragenter", "dragleave"]) {
        zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true }));
        after.push(zone.classList.contains("over"));
      }
      return after;
    });
    assert.deepEqual(highlighted, [false, true, false]);
  });

  test("the page takes a drag, wherever it enters and passes", async () => {
    await engine.open();
    const taken = await engine.evaluate(() =>
      ["dragenter", "dragover"].map((type) => {
        const event = new DragEvent(type, { bubbles: true, cancelable: true });
        document.querySelector("h1").dispatchEvent(event);
        return event.defaultPrevented;
      }),
    );
    assert.deepEqual(taken, [true, true]);
  });

  test("the drop zone's border holds while a drag passes over its own text", async () => {
    // A page just opened, with no drag or drop before.
    await engine.open();
    const over = await engine.evaluate(() => {
      const zone = document.getElementById("drop");
      const text = zone.querySelector("span");
      const drag = (target, type) =>
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true }));
      const seen = [];
      drag(zone, "dragenter");
      drag(zone, "dragleave");
      seen.push(zone.classList.contains("over"));
      drag(zone, "dragenter");
      seen.push(zone.classList.contains("over"));
      drag(text, "dragenter");
      drag(zone, "dragleave");
      seen.push(zone.classList.contains("over"));
      drag(text, "dragleave");
      seen.push(zone.classList.contains("over"));
      return seen;
    });
    assert.deepEqual(over, [false, true, true, false]);
  });

  // Makes the page's first read of a file end, as `outcome` says, only
  // after its second has; window.gremselFirstDone is set once the page has
  // taken the first read's outcome.
  function slowFirstRead(outcome) {
    const failing =
      outcome === "fails"
        ? () => {
            window.gremselFirstFails = true;
          }
        : () => {};
    return engine.open(failing, () => {
      const read = Blob.prototype.arrayBuffer;
      let reads = 0;
      let releaseFirst;
      const firstMayEnd = new Promise((resolve) => {
        releaseFirst = resolve;
      });
      Blob.prototype.arrayBuffer = function () {
        reads += 1;
        if (reads > 1) {
          return read.call(this).finally(() => setTimeout(releaseFirst, 0));
        }
        const ended = firstMayEnd.then(() =>
          window.gremselFirstFails
            ? Promise.reject(new Error("the file went away"))
            : read.call(this),
        );
        // After the page's own handling, which takes only microtasks.
        ended
          .finally(() =>
            setTimeout(() => {
              window.gremselFirstDone = true;
            }, 0),
          )
          .catch(() => {});
        return ended;
      };
    });
  }

  // [how the overtaken first read ends]
  for (const outcome of ["lists", "fails"]) {
    test(`of two quick picks the last one is shown, the first one ${outcome}`, async () => {
      await slowFirstRead(outcome);
      await engine.upload(scoreFile("first.top", table([[1, 1, "eerste"]])));
      await engine.upload(scoreFile("second.top", table([[2, 2, "tweede"]])));
      await engine.waitFor(() => window.gremselFirstDone === true);
      const shown = await engine.evaluate(readPage);
      assert.equal(shown.listing, " Top     2, gem.     2 pnt. van tweede\n");
      assert.equal(shown.messages, "");
      assert.match(shown.picked, /second\.top/);
    });
  }

  test("a pick that fails after a listing leaves nothing of that listing", async () => {
    await engine.open(() => {
      const read = Blob.prototype.arrayBuffer;
      let reads = 0;
      Blob.prototype.arrayBuffer = function () {
        reads += 1;
        return reads === 1 ? read.call(this) : Promise.reject(new Error("the file went away"));
      };
    });
    assert.equal((await pick(engine, join(EXAMPLES, "MORVAX.TOP"))).legend, true);
    const shown = await pick(engine, scoreFile("gone.top", table([[1, 1, "x"]])));
    assert.deepEqual([shown.listing, shown.legend, shown.status], ["", false, null]);
    assert.match(shown.picked, /gone\.top/);
  });

  test("a file that cannot be read says so in the page's words, not the browser's", async () => {
    await engine.open(() => {
      Blob.prototype.arrayBuffer = () => Promise.reject(new Error("the file went away"));
    });
    const shown = await pick(engine, scoreFile("gone.top", table([[1, 1, "x"]])));
    assert.equal(shown.note, SPOKEN.en.outcomes.unreadable);
    assert.equal(shown.outcome, `${SPOKEN.en.outcomes.unreadable} Chosen file: gone.top`);
    assert.equal(shown.messages, "");
    assert.equal(shown.status, null);
    assert.deepEqual(await engine.pageErrors(), []);
  });

  // Chromium may read nothing, and say nothing, of a file removed once it
  // was picked: fewer bytes than the file had then.
  test("a read that gives less than the file had when picked says the file is no longer there", async () => {
    await engine.open(() => {
      Blob.prototype.arrayBuffer = () => Promise.resolve(new ArrayBuffer(0));
    });
    const shown = await pick(engine, scoreFile("MORVAX.TOP", table([[1, 1, "x"]])));
    assert.deepEqual(
      [shown.note, shown.listing, shown.status],
      [SPOKEN.en.outcomes.gone, "", null],
    );
  });

  test("the chooser that the button opens lists the file chosen", async () => {
    await engine.open();
    const ends = await engine.evaluate(countEnds);
    const [chooser] = await Promise.all([
      engine.page.waitForFileChooser(),
      engine.clickOn("#choose"),
    ]);
    await chooser.accept([join(EXAMPLES, "MORVAX.TOP")]);
    await engine.waitFor(pickEnded, ends);
    const shown = await engine.evaluate(readPage);
    assert.equal(shown.listing, SAMPLE_LISTING());
    assert.equal(shown.picked, "Chosen file: MORVAX.TOP");
  });

  test("a refused compile's message stands over a pick made before it", async () => {
    await engine.openUnready(() => {
      // Refused only once the page has begun to read the picked file.
      let refuse;
      const refused = new Promise((resolve) => {
        refuse = resolve;
      });
      WebAssembly.compile = () =>
        refused.then(() => {
          throw new Error("refused by the policy");
        });
      const read = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = function () {
        setTimeout(refuse, 0);
        return read.call(this);
      };
    });
    await engine.upload(scoreFile("early.top", table([[1, 1, "vroeg"]])));
    await engine.waitFor(() => document.getElementById("file").disabled);
    const shown = await engine.evaluate(readPage);
    assert.equal(shown.note, SPOKEN.en.outcomes.cannot_run);
    assert.deepEqual(
      [shown.picked, shown.listing, shown.status, shown.messages],
      [null, "", null, ""],
    );
    assert.deepEqual(await engine.pageErrors(), []);
  });

  // [what the browser lacks, the script that takes it away]
  const lacks = [
    [
      "WebAssembly",
      () => {
        delete window.WebAssembly;
      },
    ],
    [
      "a compile its policy allows",
      () => {
        WebAssembly.compile = () => Promise.reject(new Error("refused by the policy"));
      },
    ],
  ];
  for (const [what, takeAway] of lacks) {
    test(`without ${what} the page says so, and neither a pick nor a drop runs`, async () => {
      await engine.open(takeAway);
      await engine.waitFor(() => document.getElementById("file").disabled);
      // No button that cannot work, no introduction that asks for a pick,
      // and nothing asks for a drop.
      const looks = await engine.evaluate(() => ({
        button: document.getElementById("choose").getClientRects().length > 0,
        intro: document.getElementById("intro").getClientRects().length > 0,
        dropWords: [...document.querySelectorAll(".drop-words")].some(
          (words) => words.getClientRects().length > 0,
        ),
      }));
      assert.deepEqual(looks, { button: false, intro: false, dropWords: false });
      await engine.evaluate(() => {
        window.gremselAsked = [];
      });
      assert.equal(await dropOn("main", table([[1, 1, "x"]])), true);
      // A run would have asked for the file's bytes as the drop returned.
      assert.deepEqual(await engine.evaluate(() => window.gremselAsked), []);
      const shown = await engine.evaluate(readPage);
      assert.equal(shown.note, SPOKEN.en.outcomes.cannot_run);
      assert.equal(shown.outcome, SPOKEN.en.outcomes.cannot_run);
      assert.deepEqual([shown.listing, shown.status, shown.picked], ["", null, null]);
      assert.deepEqual(await engine.pageErrors(), []);
    });
  }
});

// The page on a phone: 390 px wide, a touch screen with no mouse.
chromiumSuite("the page on a phone", (engine) => {
  test("a touch screen is not asked to drop a file; a mouse is", async () => {
    await engine.open();
    const looks = () =>
      engine.evaluate(() => ({
        touch: matchMedia("(hover: none) and (pointer: coarse)").matches,
        words: [...document.querySelectorAll(".drop-words")].map(
          (words) => words.getClientRects().length > 0,
        ),
        border: getComputedStyle(document.getElementById("drop")).borderTopStyle,
      }));
    await engine.page.setViewport({ width: PHONE_WIDTH, height: 844 });
    assert.deepEqual(await looks(), { touch: false, words: [true, true], border: "dashed" });
    await engine.page.setViewport({
      width: PHONE_WIDTH,
      height: 844,
      isMobile: true,
      hasTouch: true,
    });
    assert.deepEqual(await looks(), { touch: true, words: [false, false], border: "none" });
  });

  test("a touch screen is not told, of a folder given as a picked file, that it could drop one", async () => {
    await engine.open();
    await engine.page.setViewport({
      width: PHONE_WIDTH,
      height: 844,
      isMobile: true,
      hasTouch: true,
    });
    const ends = await engine.evaluate(countEnds);
    await engine.upload(PICKED_FOLDER);
    await engine.waitFor(pickEnded, ends);
    assert.equal(
      (await engine.evaluate(readPage)).outcome,
      `${SPOKEN.en.outcomes.gone} Chosen file: Morvax`,
    );
  });

  test("the listing is legible, and a long line scrolls clear of the last row", async () => {
    await engine.open();
    await engine.page.setViewport({
      width: PHONE_WIDTH,
      height: 844,
      isMobile: true,
      hasTouch: true,
    });
    await pick(
      engine,
      scoreFile(
        "wide.top",
        table([
          [1234567890, -1234567890, "Tien cijfers breed"],
          [5, 5, "kort"],
        ]),
      ),
    );
    const listing = await engine.evaluate(() => {
      const box = document.getElementById("listing");
      const style = getComputedStyle(box);
      const rows = document.createRange();
      rows.selectNodeContents(box);
      const rects = rows.getClientRects();
      // The bottom of what the box shows of its text, a scrollbar laid over
      // it included, and a bar's width as the phones lay them.
      const inner = box.getBoundingClientRect().top + box.clientTop + box.clientHeight;
      return {
        size: parseFloat(style.fontSize),
        overflow: style.overflowX,
        scrolls: box.scrollWidth > box.clientWidth,
        room: inner - rects[rects.length - 1].bottom,
        shades: style.backgroundImage,
        // A listing that scrolls is reached from the keyboard, by its name.
        stop: [box.tabIndex, box.getAttribute("role"), box.getAttribute("aria-label")],
        // Its words are the program's, read as Dutch.
        lang: box.firstElementChild.lang,
      };
    });
    assert.deepEqual([listing.stop, listing.lang], [[0, "region", "High scores"], "nl"]);
    assert.ok(listing.size >= 12, `${listing.size} px`);
    assert.notEqual(listing.shades, "none");
    assert.ok(["auto", "scroll"].includes(listing.overflow), listing.overflow);
    assert.equal(listing.scrolls, true);
    assert.ok(listing.room >= 12, `${listing.room} px below the last row`);
  });
});

// Nothing drawn where nothing is: no box around an empty listing, no shade
// at an edge of a listing that does not scroll.
chromiumSuite("the listing's box", (engine) => {
  const box = () =>
    engine.evaluate(() => {
      const listing = document.getElementById("listing");
      return {
        height: listing.getBoundingClientRect().height,
        shades: getComputedStyle(listing).backgroundImage,
      };
    });

  test("what comes after a listing that scrolls keeps neither its name in the title nor its scrolling", async () => {
    await engine.open();
    await engine.page.setViewport({
      width: PHONE_WIDTH,
      height: 844,
      isMobile: true,
      hasTouch: true,
    });
    const seen = () =>
      engine.evaluate(() => {
        const listing = document.getElementById("listing");
        return [
          document.title,
          ...["tabindex", "role", "aria-label"].map((name) => listing.getAttribute(name)),
        ];
      });
    await pick(
      engine,
      scoreFile("wide.top", table([[1234567890, -1234567890, "Tien cijfers breed"]])),
    );
    assert.deepEqual(await seen(), [`wide.top – ${SPOKEN.en.title}`, "0", "region", "High scores"]);
    // A folder with no score file, through a stand-in of its entries.
    await engine.evaluate(() => {
      DataTransferItem.prototype.getAsFileSystemHandle = undefined;
      DataTransferItem.prototype.webkitGetAsEntry = () => ({
        isDirectory: true,
        name: "Leeg",
        createReader: () => ({ readEntries: (done) => setTimeout(() => done([]), 0) }),
      });
    });
    const ends = await engine.evaluate(countEnds);
    await engine.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(["x"], "Leeg"));
      document
        .querySelector("main")
        .dispatchEvent(
          new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }),
        );
    });
    await engine.waitFor(pickEnded, ends);
    assert.equal(
      (await engine.evaluate(readPage)).note,
      SPOKEN.en.outcomes.no_score_file_in_folder,
    );
    assert.deepEqual(await seen(), [SPOKEN.en.title, null, null, null]);
    await pick(engine, scoreFile("short-lines.top", table([[5, 5, "kort"]])));
    assert.deepEqual(await seen(), [`short-lines.top – ${SPOKEN.en.title}`, null, null, null]);
  });

  test("an empty table leaves no box, a short listing no shade", async () => {
    await engine.open();
    await engine.page.setViewport({
      width: PHONE_WIDTH,
      height: 844,
      isMobile: true,
      hasTouch: true,
    });
    await pick(engine, scoreFile("none.top", table([])));
    assert.deepEqual(await box(), { height: 0, shades: "none" });
    await pick(engine, scoreFile("short-lines.top", table([[5, 5, "kort"]])));
    assert.equal((await box()).shades, "none");
    // No tab stop where there is nothing to scroll.
    assert.equal(
      await engine.evaluate(() => document.getElementById("listing").hasAttribute("tabindex")),
      false,
    );
    // Wider than the phone, then narrow enough again once it turns.
    await pick(
      engine,
      scoreFile("wide.top", table([[1234567890, -1234567890, "Tien cijfers breed"]])),
    );
    assert.notEqual((await box()).shades, "none");
    // The same device turned, so that puppeteer does not load the page anew.
    await engine.page.setViewport({ width: 1280, height: 800, isMobile: true, hasTouch: true });
    assert.equal(
      await engine.evaluate(() => document.getElementById("listing").textContent),
      " Top 1234567890, gem. -1234567890 pnt. van Tien cijfers breed\n",
    );
    await engine.waitFor(
      () => getComputedStyle(document.getElementById("listing")).backgroundImage === "none",
    );
  });
});

// The key stands beside the listing only where the listing's lines fit
// beside it: at every width from a phone turned to a desktop, 640 CSS px
// among them (1280 px at 200 % zoom), the sample's lines and a line of
// five-digit scores and a name of 21 characters show whole, or the key
// stands below.
chromiumSuite("the key beside the listing", (engine) => {
  const WIDEST = table([[99999, 99999, "Marieke van den Broek"]]);
  for (const [what, file] of [
    ["the sample", join(EXAMPLES, "MORVAX.TOP")],
    ["a widest line", scoreFile("widest.top", WIDEST)],
  ]) {
    test(`${what}: no width cuts a line while the key stands beside it`, async () => {
      await engine.open();
      await pick(engine, file);
      const cut = [];
      let besides = 0;
      for (let width = 560; width <= DESKTOP_WIDTH; width += 8) {
        await engine.page.setViewport({ width, height: DESKTOP_HEIGHT });
        const place = await engine.evaluate(() => {
          const listing = document.getElementById("listing");
          const key = document.getElementById("legend").getBoundingClientRect();
          return {
            beside: key.left >= listing.getBoundingClientRect().right,
            cut: listing.scrollWidth > listing.clientWidth,
          };
        });
        besides += place.beside ? 1 : 0;
        if (place.beside && place.cut) {
          cut.push(width);
        }
      }
      assert.deepEqual(cut, []);
      assert.ok(besides > 0, "the key never stood beside the listing");
    });
  }
});

// axe-core with every rule on, AAA contrast among them, in light and dark,
// at a desktop's width and a phone's, before a pick, after one, and with the
// message of a browser that cannot run the program.
chromiumSuite("accessibility (axe-core, every rule)", (engine) => {
  const axe = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

  const states = {
    "before a pick": async () => engine.open(),
    "after a pick": async () => {
      await engine.open();
      await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    },
    "without WebAssembly": async () => {
      await engine.open(() => {
        delete window.WebAssembly;
      });
      await engine.waitFor(() => !document.getElementById("note").hidden);
    },
  };
  for (const scheme of ["light", "dark"]) {
    for (const width of [1280, PHONE_WIDTH]) {
      for (const [state, reach] of Object.entries(states)) {
        test(`${scheme}, ${width} px, ${state}: no violation`, async () => {
          await reach();
          await engine.page.setViewport({ width, height: 800 });
          await engine.page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          // The policy admits only the page's own script, so axe comes in
          // through the driver rather than a script element.
          await engine.page.evaluate(axe);
          const violations = await engine.evaluate(async () => {
            const rules = Object.fromEntries(
              window.axe.getRules().map(({ ruleId }) => [ruleId, { enabled: true }]),
            );
            const result = await window.axe.run(document, { rules });
            return result.violations.map(
              (v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`,
            );
          });
          assert.deepEqual(violations, []);
        });
      }
    }
  }
});

test("the Nu Html Checker finds no error in the page", () => {
  const jar = require.resolve("vnu-jar/build/dist/vnu.jar");
  // Exits non-zero, with the errors on standard error, when there are any.
  execFileSync("java", ["-jar", jar, "--errors-only", PAGE_PATH], { stdio: "pipe" });
});
