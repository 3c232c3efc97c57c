// The page's language and words: Dutch or English as the browser prefers,
// no word of the other, the key to the labels, and what the page says when
// it cannot run at all.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { SPOKEN } from "./spoken.mjs";
import {
  ENGINES,
  PAGE_URL,
  PuppeteerEngine,
  checkEveryPage,
  chromiumSuite,
} from "../harness/engines.mjs";
import {
  EXAMPLES,
  PNG,
  SAMPLE_LISTING,
  onDisk,
  scoreFile,
  scratch,
  table,
} from "../harness/files.mjs";
import { dropFromDisk, dropOn, pageWords, pick, readPage } from "../harness/page.mjs";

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

// In every engine, set to each language the page speaks, and its scheme.
export function inEveryLanguage(engine, language, spoken) {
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

  test("the key names each label on a line of its own", async () => {
    await engine.open();
    await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    const key = await engine.evaluate(() => [
      document.querySelector("#legend h2").textContent,
      ...[...document.querySelectorAll("#legend dd")].map((meaning) => meaning.textContent),
    ]);
    assert.deepEqual(key, spoken.key);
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
      const english = [...wordsOf(seen.join(" "))].filter((word) => ENGLISH_ONLY.includes(word));
      assert.deepEqual(english, []);
    });
  }
}

// In Chromium, where the driver can set the page up.
export function inChromium() {
  chromiumSuite("the page's words, in chromium", (engine) => {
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
        assert.equal(await dropOn(engine, "main", table([[1, 1, "x"]])), true);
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

  // The browser's languages in its order of preference: the first that the
  // page speaks wins, not the browser's first.
  describe("chromium set to French, then Dutch", { skip: !ENGINES.includes("chromium") }, () => {
    const engine = new PuppeteerEngine("chromium", { languages: ["fr-FR", "nl"] });
    before(() => engine.start());
    after(() => engine.stop());
    checkEveryPage(engine);

    test("the page speaks Dutch", async () => {
      await engine.open();
      assert.deepEqual(
        await engine.evaluate(() => [document.documentElement.lang, document.title]),
        ["nl", SPOKEN.nl.title],
      );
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
}
