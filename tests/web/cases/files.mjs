// What the page makes of each file picked: the table of files of
// tests/fixture/outcomes.txt, the sample, names as the PC drew them, and
// files that change, vanish or cannot be read.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { ENGINE_OUTCOMES, SPOKEN } from "./spoken.mjs";
import { chromiumSuite } from "../harness/engines.mjs";
import {
  EXAMPLES,
  OUTCOME_ROWS,
  PC_NAMES,
  PC_NAMES_SHOWN,
  PICKED_FOLDER,
  PNG,
  PREFIX_BYTES,
  SAMPLE_LISTING,
  scoreFile,
  table,
} from "../harness/files.mjs";
import {
  countEnds,
  isShown,
  pageWords,
  pick,
  pickEnded,
  pickRow,
  readPage,
} from "../harness/page.mjs";

// In every engine, in its own language and scheme.
export function inEveryEngine(engine) {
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
    if (engine.name === "chromium" && process.env.GREMSEL_SCREENSHOT) {
      await engine.page.screenshot({ path: process.env.GREMSEL_SCREENSHOT, fullPage: true });
    }
  });

  // A browser short of memory may refuse the program its instance.
  test("a run the browser refuses says the file could not be read, and the next pick lists", async () => {
    await engine.open();
    await engine.evaluate(() => {
      const real = WebAssembly.Instance;
      WebAssembly.Instance = function () {
        WebAssembly.Instance = real;
        throw new RangeError("Out of memory");
      };
    });
    const refused = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    assert.equal(refused.note, SPOKEN.en.outcomes.unreadable);
    assert.equal(refused.picked, "Chosen file: MORVAX.TOP");
    assert.deepEqual([refused.listing, refused.status], ["", null]);
    const listed = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
    assert.deepEqual([listed.listing, listed.status, listed.note], [SAMPLE_LISTING(), "0", null]);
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
}

// In every engine, set to each language the page speaks, and its scheme.
export function inEveryLanguage(engine, language, spoken) {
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
            return [...document.querySelectorAll("#picked, #listing, #legend, #messages")].every(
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
        assert.equal(await engine.evaluate(() => document.title), `${row.name} – ${spoken.title}`);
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

  test("a table of one entry says so in the singular", async () => {
    await engine.open();
    const shown = await pick(engine, scoreFile("single.top", table([[5, 5, "een"]])));
    assert.equal(shown.outcome, `${spoken.picked}single.top ${spoken.one_score}`);
  });
}

// In Chromium, where the driver can set the page up.
export function inChromium() {
  chromiumSuite("a file picked, in chromium", (engine) => {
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

    test("a warning does not stay over the listing of the next pick", async () => {
      await engine.open();
      const damaged = await pick(engine, scoreFile("MORVAX.TOP", Buffer.alloc(100)));
      assert.equal(damaged.note, SPOKEN.en.outcomes.damaged);
      const shown = await pick(engine, join(EXAMPLES, "MORVAX.TOP"));
      assert.deepEqual([shown.note, shown.listing], [null, SAMPLE_LISTING()]);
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
  });
}
