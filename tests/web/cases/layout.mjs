// Layout and focus: the button by keyboard and mouse, the focus ring, and
// where the listing and its key stand on a desktop and on a phone.
import assert from "node:assert/strict";
import { join } from "node:path";
import { test } from "node:test";
import { SPOKEN } from "./spoken.mjs";
import {
  DESKTOP_HEIGHT,
  DESKTOP_WIDTH,
  PHONE,
  PHONE_WIDTH,
  chromiumSuite,
} from "../harness/engines.mjs";
import { EXAMPLES, PICKED_FOLDER, scoreFile, table } from "../harness/files.mjs";
import {
  contrast,
  countEnds,
  focusByTab,
  pick,
  pickEnded,
  readPage,
  ringOf,
  watchChooser,
} from "../harness/page.mjs";

// In every engine, in its own language and scheme.
export function inEveryEngine(engine) {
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
}

// In every engine, set to each language the page speaks, and its scheme.
export function inEveryLanguage(engine, language, spoken) {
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
}

// In Chromium, where the driver can set the page up.
export function inChromium() {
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
      await engine.page.setViewport(PHONE);
      assert.deepEqual(await looks(), { touch: true, words: [false, false], border: "none" });
    });

    test("a touch screen is not told, of a folder given as a picked file, that it could drop one", async () => {
      await engine.open();
      await engine.page.setViewport(PHONE);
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
      await engine.page.setViewport(PHONE);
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
      await engine.page.setViewport(PHONE);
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
      assert.deepEqual(await seen(), [
        `wide.top – ${SPOKEN.en.title}`,
        "0",
        "region",
        "High scores",
      ]);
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
      await engine.page.setViewport(PHONE);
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
}
