// What the page's tests do on the page and read off it: a pick, a drop, a
// tab to an element, and what the page shows and says.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { scratch } from "./files.mjs";

// What the page shows, read off its ids, and the run's status, which it
// keeps unshown.
export function readPage() {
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

// Whether the element that `selector` names takes up any room on screen.
export function isShown(selector) {
  return [...document.querySelectorAll(selector)].some(
    (shown) => shown.getClientRects().length > 0,
  );
}

// Counts the times the file input is asked to open its chooser, and keeps
// the chooser shut.
export function watchChooser() {
  window.gremselChooser = 0;
  document.getElementById("file").addEventListener("click", (event) => {
    window.gremselChooser += 1;
    event.preventDefault();
  });
}

// Picks the file at `path` and returns what the page shows once the pick
// has ended: the page marks the end of each pick it shows, and the marks
// are counted before, so that only this pick's end counts and nothing of
// the page is touched.
export async function pick(engine, path) {
  const ends = await engine.evaluate(countEnds);
  await engine.upload(path);
  await engine.waitFor(pickEnded, ends);
  return engine.evaluate(readPage);
}
export const countEnds = () => performance.getEntriesByName("gremsel-ended").length;
export const pickEnded = (ends) => performance.getEntriesByName("gremsel-ended").length > ends;

// In the page: holds each read of a picked file until
// window.gremselRelease() is called; window.gremselHeld counts them.
export function holdReads() {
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
export async function pickRow(engine, row, folder) {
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

// Drops what stands at `paths` on the page as a player drags it there
// from a file manager: Chromium gives the page the real files and
// folders. Returns what the page shows once the drop has ended.
export async function dropFromDisk(engine, paths) {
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

// Drags a file made in the page onto the element that `selector` names
// and drops it there.
export function dropOn(engine, selector, bytes) {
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

// Tabs until the element `id` has the focus, as a keyboard reaches it.
export async function focusByTab(engine, id) {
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
export function ringOf(id) {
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
export function contrast(one, other) {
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

// The page's words that a reader sees, the program's listing and the
// Dutch labels it uses left out.
export function pageWords() {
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
