// The files the page's tests pick and drop: score files built field by
// field, the rows of tests/fixture/outcomes.txt, and trees of folders on
// disk, each in a scratch folder of the run's.
import assert from "node:assert/strict";
import {
  chmodSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach } from "node:test";

export const EXAMPLES = process.env.GREMSEL_EXAMPLES;
export const RECORD_BYTES = 682;
export const PREFIX_BYTES = 4096;

// Score files built field by field, as the program's own tests build them.
export function table(entries, length = RECORD_BYTES) {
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
export const PC_NAMES = table([
  [39975, 2884, "Dani\x89l"],
  [27640, 1980, "J\x94rg M\x81ller"],
  [12005, 975, "Fran\x87ois"],
  [950, 95, "\x1b\r\n\x07\x9b"],
  [1, 2, "\x1b]0;owned\x07"],
  [7, 8, "\xb0\xb1\xb2\xdb\xc9\xcd\xbb\x7f"],
]);
export const PC_NAMES_SHOWN =
  " Top 39975, gem.  2884 pnt. van Dani\u00ebl\n" +
  " Top 27640, gem.  1980 pnt. van J\u00f6rg M\u00fcller\n" +
  " Top 12005, gem.   975 pnt. van Fran\u00e7ois\n" +
  " Top   950, gem.    95 pnt. van \u2190\u266a\u25d9\u2022\u00a2\n" +
  " Top     1, gem.     2 pnt. van \u2190]0;owned\u2022\n" +
  " Top     7, gem.     8 pnt. van \u2591\u2592\u2593\u2588\u2554\u2550\u2557\u2302\n";

// The start of every PNG file: its first two bytes read as a count of 20,617.
export const PNG = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  Buffer.alloc(1031, 0x41),
]);

export const scratch = mkdtempSync(join(tmpdir(), "gremsel-web-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

// Writes `bytes` (or a sparse file of that many bytes) as `name` and
// returns its path.
export function scoreFile(name, bytes) {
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
export const PICKED_FOLDER = join(scratch, "Morvax");
mkdirSync(PICKED_FOLDER);

// Writes a row's first-bytes over `bytes`: pieces joined by "+", each
// bytes in hex, then "xN" for N times over, then "@AT" for where it starts,
// else where the piece before it ended.
export function writePieces(field, bytes) {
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
export function outcomeRows() {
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
export const OUTCOME_ROWS = outcomeRows();

export const SAMPLE_LISTING = () => readFileSync(join(EXAMPLES, "listing.txt"), "utf8");

// Makes `tree` on disk in a folder of its own and returns its path: a
// node with children is a folder, one with bytes a file; a locked folder
// is one its owner may not read (mode 000), and is made readable again
// after the test so that it can be removed.
export const lockedFolders = [];
afterEach(() => lockedFolders.splice(0).forEach((path) => chmodSync(path, 0o755)));
export function onDisk(where, tree) {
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
