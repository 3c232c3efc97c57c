// Drops: a file, several, and folders, whole trees of them, from the disk
// through Chromium's own handles and through the entries Firefox and Safari
// give, searched for the score file level by level.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { SPOKEN } from "./spoken.mjs";
import { chromiumSuite } from "../harness/engines.mjs";
import { EXAMPLES, SAMPLE_LISTING, onDisk, scratch, table } from "../harness/files.mjs";
import { countEnds, dropFromDisk, dropOn, pick, pickEnded, readPage } from "../harness/page.mjs";

// In Chromium, where the driver can set the page up.
export function inChromium() {
  chromiumSuite("drops, in chromium", (engine) => {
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
        assert.equal(await dropOn(engine, "main", table([[9, 9, "niet dit"]])), true);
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
      assert.equal(await dropOn(engine, "main", table([[1, 1, "x"]])), true);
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
      assert.equal(await dropOn(engine, "main", table([[1, 1, "x"]])), true);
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
      assert.equal(await dropOn(engine, "main", table([[1, 1, "x"]])), true);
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
      assert.equal(await dropOn(engine, "main", table([[9, 9, "niet dit"]])), true);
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
              {
                name: "Slower",
                held: true,
                children: [{ name: "MORVAX.TOP", bytes: SAMPLE_BYTES }],
              },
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

    test("a dropped file that the browser gives only as an entry, and then cannot find, is gone", async () => {
      await engine.open();
      await engine.evaluate(() => {
        DataTransferItem.prototype.getAsFile = () => null;
        DataTransferItem.prototype.getAsFileSystemHandle = undefined;
        DataTransferItem.prototype.webkitGetAsEntry = () => ({
          isFile: true,
          isDirectory: false,
          name: "MORVAX.TOP",
          file: (_got, failed) => failed(new DOMException("gone", "NotFoundError")),
        });
      });
      const ends = await engine.evaluate(countEnds);
      assert.equal(await dropOn(engine, "main", table([[1, 1, "x"]])), true);
      await engine.waitFor(pickEnded, ends);
      const shown = await engine.evaluate(readPage);
      assert.equal(shown.note, SPOKEN.en.outcomes.gone);
      assert.equal(shown.picked, "Chosen file: MORVAX.TOP");
      assert.deepEqual([shown.listing, shown.status], ["", null]);
    });

    test("a file dropped beside the drop zone is listed, and the page stays", async () => {
      await engine.open();
      assert.equal(await dropOn(engine, "h1", table([[5, 6, "naast"]])), true);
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
  });
}
