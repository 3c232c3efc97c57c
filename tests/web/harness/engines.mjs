// How the page's tests drive the browsers: Chromium and Firefox ESR through
// puppeteer-core (Firefox over WebDriver BiDi), WebKitGTK through its
// WebKitWebDriver and selenium-webdriver, each opening the page anew for a
// test, and one Chromium that the suites of a theme share.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { createRequire } from "node:module";
import { connect, createServer } from "node:net";
import { join } from "node:path";
import { after, afterEach, before, describe } from "node:test";
import { pathToFileURL } from "node:url";
import { scratch } from "./files.mjs";

// The packages of the tests' own lock file, where GREMSEL_WEB_NPM has them.
export const testPackage = createRequire(join(process.env.GREMSEL_WEB_NPM, "package.json"));
const puppeteer = testPackage("puppeteer-core");

export const PAGE_PATH = process.env.GREMSEL_PAGE;
export const PAGE_URL = pathToFileURL(PAGE_PATH).href;
export const ENGINES = (process.env.GREMSEL_WEB_ENGINES || "chromium,firefox,webkit").split(",");

export const PHONE_WIDTH = 390;
// A phone as a test sets Chromium's viewport to it: a touch screen, no mouse.
export const PHONE = { width: PHONE_WIDTH, height: 844, isMobile: true, hasTouch: true };
export const DESKTOP_WIDTH = 1280;
export const DESKTOP_HEIGHT = 800;

// A port on the loopback that no one listens on now.
export function freePort() {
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
export async function listening(port) {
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
export async function poll(check, what) {
  const deadline = Date.now() + 10000;
  while (!(await check())) {
    if (Date.now() > deadline) {
      throw new Error(`still not so after 10 s: ${what}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export function onPath(command) {
  return execFileSync("sh", ["-c", `command -v ${command}`], { encoding: "utf8" }).trim();
}

// In the page, before its own script: records the errors the page meets and
// the bytes it asks of the picked file.
export function watchPage() {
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
export const isReady = () =>
  !document.getElementById("drop").hidden || !document.getElementById("note").hidden;

// The puppeteer engines: each test opens the page anew, with scripts of its
// own run before the page's (to take WebAssembly away, say).
export class PuppeteerEngine {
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
export function localeOf(tag) {
  const name = `${tag.replace("-", "_")}.UTF-8`;
  const folder = join(scratch, "locales");
  mkdirSync(folder, { recursive: true });
  execFileSync("localedef", ["-c", "-i", tag.replace("-", "_"), "-f", "UTF-8", join(folder, name)]);
  return { LOCPATH: folder, LANG: name, LANGUAGE: tag.replace("-", "_") };
}

// WebKitGTK through its WebDriver: no scripts before the page's, so the
// watch starts once the page has loaded, and requests are read from the
// page's own resource timing.
export class WebKitEngine {
  name = "webkit";

  // WebKitGTK takes its language from the locale and its colour scheme
  // from the GTK theme, as GTK programs do.
  constructor({ languages = ["en-US", "en"], scheme = "light" } = {}) {
    this.languages = languages;
    this.scheme = scheme;
  }

  async start() {
    const { Builder, Capabilities } = testPackage("selenium-webdriver");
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
    const { By } = testPackage("selenium-webdriver");
    await this.driver.findElement(By.id("file")).sendKeys(path);
  }

  press(key) {
    const { Key } = testPackage("selenium-webdriver");
    const keys = { Tab: Key.TAB, Enter: Key.ENTER, Space: Key.SPACE };
    return this.driver.actions().sendKeys(keys[key]).perform();
  }

  async clickOn(selector) {
    const { By } = testPackage("selenium-webdriver");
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
export function checkEveryPage(engine) {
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

// One Chromium, in the default language and scheme, for every suite that
// drives it so: started by the first suite that needs it, closed after the
// last. Each test still opens a page of its own.
export const chromium = new PuppeteerEngine("chromium");
after(() => chromium.stop());

// A suite of tests in that Chromium, each held to checkEveryPage; `body`
// gets the engine.
export function chromiumSuite(title, body) {
  describe(title, { skip: !ENGINES.includes("chromium") }, () => {
    before(() => chromium.start());
    checkEveryPage(chromium);
    body(chromium);
  });
}
