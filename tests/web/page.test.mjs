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
//
// The cases stand by theme in tests/web/cases/, over the harness in
// tests/web/harness/: each theme gives the tests it runs in every engine,
// in every engine set to each language, and in Chromium alone. A browser
// is started once for each of those and runs every theme's tests.
import { after, before, describe } from "node:test";

import * as accessibility from "./cases/accessibility.mjs";
import * as drops from "./cases/drops.mjs";
import * as files from "./cases/files.mjs";
import * as layout from "./cases/layout.mjs";
import { SPOKEN } from "./cases/spoken.mjs";
import * as words from "./cases/words.mjs";
import {
  ENGINES,
  PuppeteerEngine,
  WebKitEngine,
  checkEveryPage,
  chromium,
} from "./harness/engines.mjs";

const THEMES = [files, drops, words, layout, accessibility];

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
    for (const theme of THEMES) {
      theme.inEveryEngine?.(engine);
    }
  });
}

for (const name of ENGINES) {
  for (const [language, spoken] of Object.entries(SPOKEN)) {
    const settings = { languages: spoken.preferred, scheme: spoken.scheme };
    const engine =
      name === "webkit" ? new WebKitEngine(settings) : new PuppeteerEngine(name, settings);
    describe(`${name}, the browser set to ${spoken.preferred.join(", ")}, ${spoken.scheme}`, () => {
      before(() => engine.start());
      after(() => engine.stop());
      checkEveryPage(engine);
      for (const theme of THEMES) {
        theme.inEveryLanguage?.(engine, language, spoken);
      }
    });
  }
}

for (const theme of THEMES) {
  theme.inChromium?.();
}
