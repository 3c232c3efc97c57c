// What a screen reader and the checkers find: one live region, one
// button heard, the folded rows' key, axe-core's every rule and the Nu Html
// Checker.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { SPOKEN } from "./spoken.mjs";
import { PAGE_PATH, PHONE_WIDTH, chromiumSuite, testPackage } from "../harness/engines.mjs";
import {
  EXAMPLES,
  OUTCOME_ROWS,
  PNG,
  SAMPLE_LISTING,
  scoreFile,
  table,
} from "../harness/files.mjs";
import { pick, pickRow } from "../harness/page.mjs";

// In Chromium, where the driver can set the page up.
export function inChromium() {
  chromiumSuite("accessibility, in chromium", (engine) => {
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
  });

  // axe-core with every rule on, AAA contrast among them, in light and dark,
  // at a desktop's width and a phone's, before a pick, after one, and with the
  // message of a browser that cannot run the program.
  chromiumSuite("accessibility (axe-core, every rule)", (engine) => {
    const axe = readFileSync(testPackage.resolve("axe-core/axe.min.js"), "utf8");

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
            await engine.page.emulateMediaFeatures([
              { name: "prefers-color-scheme", value: scheme },
            ]);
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
    const jar = testPackage.resolve("vnu-jar/build/dist/vnu.jar");
    // Exits non-zero, with the errors on standard error, when there are any.
    execFileSync("java", ["-jar", jar, "--errors-only", PAGE_PATH], { stdio: "pipe" });
  });
}
