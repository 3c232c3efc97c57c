// Runs gremsel.wasm on the file the player picks, as the program runs on a
// UTF-8 terminal: the file is MORVAX.TOP in its folder, read-only, and what
// the program writes is shown as it wrote it. The page's own words, in the
// player's language (whether the file is a score table at all, which file
// it is, the key to the labels), stand around that; the exit status is
// kept, unshown, for scripts.
import { runProgram } from "./wasi_host.js";

// More than the one record the program reads: a prefix of the picked file
// lists as the whole file does, and a large file is never read whole.
const PREFIX_BYTES = 4096;
// The game writes its table as exactly one record.
const RECORD_BYTES = 682;
const MAX_ENTRIES = 20;
// What Linux's file systems give a folder as its size, and what Chromium
// then gives a folder picked as a file, which it cannot find to read.
const FOLDER_BLOCK = 4096;
const ENVIRONMENT = ["LC_ALL=C.UTF-8"];

// Every word the page writes, in Dutch and in English; the listing is the
// program's own and stays as it prints it. A number is written as its
// language writes it. Each outcome of a pick says what happened, then what
// to do; the status line, which a screen reader announces, holds it whole,
// and holds it once.
const WORDS = {
  en: {
    heading: "The game's high scores",
    intro_choose: "Choose the game's score file, ",
    intro_see: ", to see its high scores",
    intro_drop: " (or drop it, or the game's folder, on this page)",
    intro_rest: ". The file stays in your browser: it is never uploaded.",
    choose: "Choose the score file",
    drop: "or drop it here",
    listing: "High scores",
    legend_heading: "Key",
    legend_top: "best score",
    legend_average: "average score (gemiddeld)",
    legend_points: "points (punten)",
    legend_of: "of, followed by the player's name",
    fold: "Show what it holds anyway",
    picked: "Chosen file: ",
    found: "Found in the folder: ",
    others: (n) => (n === "1" ? "The folder holds 1 other file of that name too."
      : `The folder holds ${n} other files of that name too.`),
    scores: (n) => [n === "1" ? "1 score listed." : `${n} scores listed.`],
    empty: ["The score file has no scores yet.",
      "Play the game to set a score, then choose the file again."],
    damaged: ["This score file is incomplete or damaged.",
      "The game does not write a file like this. If you have an earlier copy of it, choose " +
      "that one."],
    not_score_file: ["This is not the game's score file.",
      "Choose the file MORVAX.TOP in the game's folder."],
    not_allowed: ["The browser was not allowed to read this file.",
      "Copy it to a folder you can open, such as Documents, and choose the copy."],
    gone: ["This file is no longer there.",
      "It was moved or deleted after you chose it. Choose it again where it is now."],
    not_read: ["The browser could not read this file.",
      "It was moved or deleted after you chose it, or the browser may not read it. Choose it " +
      "again where it is now, or copy it to a folder you can open, such as Documents, and " +
      "choose the copy."],
    unreadable: ["The file could not be read.", "Choose it again."],
    folder: ["This is a folder, not a file.", "Choose the file MORVAX.TOP inside it.",
      "Or drop the whole folder on this page."],
    no_score_file_in_folder: ["This folder holds no file MORVAX.TOP.",
      "Drop the game's folder, or choose the file MORVAX.TOP itself."],
    cannot_run: ["This browser cannot show the high scores.",
      "Open this page in a current Chrome, Edge, Firefox or Safari."],
  },
  nl: {
    heading: "De topscores van het spel",
    intro_choose: "Kies het scorebestand van het spel, ",
    intro_see: ", om de topscores te zien",
    intro_drop: " (of sleep het, of de map van het spel, naar deze pagina)",
    intro_rest: ". Het bestand blijft in je browser: het wordt nooit geüpload.",
    choose: "Kies het scorebestand",
    drop: "of sleep het hierheen",
    listing: "Topscores",
    legend_heading: "Legenda",
    legend_top: "beste score",
    legend_average: "gemiddelde score",
    legend_points: "punten",
    legend_of: "gevolgd door de naam van de speler",
    fold: "Toch tonen wat erin staat",
    picked: "Gekozen bestand: ",
    found: "Gevonden in de map: ",
    others: (n) => (n === "1" ? "De map bevat nog 1 ander bestand met die naam."
      : `De map bevat nog ${n} andere bestanden met die naam.`),
    scores: (n) => [n === "1" ? "1 score getoond." : `${n} scores getoond.`],
    empty: ["Het scorebestand bevat nog geen scores.",
      "Speel het spel om een score te halen en kies het bestand daarna opnieuw."],
    damaged: ["Dit scorebestand is onvolledig of beschadigd.",
      "Zo'n bestand schrijft het spel niet. Heb je er een eerdere kopie van, kies die dan."],
    not_score_file: ["Dit is niet het scorebestand van het spel.",
      "Kies MORVAX.TOP in de map waarin het spel staat."],
    not_allowed: ["De browser mocht dit bestand niet lezen.",
      "Kopieer het naar een map die je kunt openen, zoals Documenten, en kies de kopie."],
    gone: ["Dit bestand is er niet meer.",
      "Het is verplaatst of verwijderd nadat je het koos. Kies het opnieuw op de plek waar " +
      "het nu staat."],
    not_read: ["De browser kon dit bestand niet lezen.",
      "Het is verplaatst of verwijderd nadat je het koos, of de browser mag het niet lezen. " +
      "Kies het opnieuw op de plek waar het nu staat, of kopieer het naar een map die je kunt " +
      "openen, zoals Documenten, en kies de kopie."],
    unreadable: ["Het bestand kon niet worden gelezen.", "Kies het opnieuw."],
    folder: ["Dit is een map, geen bestand.", "Kies daarin het bestand MORVAX.TOP.",
      "Of sleep de hele map naar deze pagina."],
    no_score_file_in_folder: ["In deze map staat geen bestand MORVAX.TOP.",
      "Sleep de map van het spel hierheen, of kies het bestand MORVAX.TOP zelf."],
    cannot_run: ["Deze browser kan de topscores niet tonen.",
      "Open deze pagina in een recente Chrome, Edge, Firefox of Safari."],
  },
};

// Dutch when the browser prefers it to English, English otherwise.
function pageLanguage(preferred) {
  for (const tag of preferred) {
    const language = tag.toLowerCase().split("-")[0];
    if (Object.prototype.hasOwnProperty.call(WORDS, language)) {
      return language;
    }
  }
  return "en";
}

const language = pageLanguage(navigator.languages || [navigator.language || "en"]);
const words = WORDS[language];
const numbers = new Intl.NumberFormat(language);
const count = (n) => numbers.format(n);

// The tab names the tool's purpose, and after a pick the file.
const titled = (name) => [name, words.heading, "gremsel"].filter(Boolean).join(" – ");
document.documentElement.lang = language;
document.title = titled();
for (const shown of document.querySelectorAll("[data-words]")) {
  shown.textContent = words[shown.dataset.words];
}

const element = (id) => document.getElementById(id);
const input = element("file");
const choose = element("choose");

const note = element("note");
const said = element("said");
const picked = element("picked");
const others = element("others");
const messages = element("messages");

// The program travels deflated, in base64, and is inflated in the page.
async function compileProgram() {
  if (typeof WebAssembly !== "object" || typeof DecompressionStream !== "function") {
    throw new Error("no WebAssembly");
  }
  const packed = Uint8Array.from(atob(element("program").textContent), (c) => c.charCodeAt(0));
  const inflated = new Blob([packed]).stream().pipeThrough(new DecompressionStream("deflate-raw"));
  const module = await WebAssembly.compile(await new Response(inflated).arrayBuffer());
  // The marks let a bench read how long the page takes to be ready and to list.
  performance.mark("gremsel-ready");
  return module;
}

// Writes `text` into `shown`, the file's name in the style it has in the
// introduction.
function write(shown, text) {
  shown.replaceChildren();
  text.split(/(MORVAX\.TOP)/).forEach((part, i) => {
    if (i % 2 === 1) {
      const name = document.createElement("code");
      name.textContent = part;
      shown.append(name);
    } else if (part) {
      shown.append(part);
    }
  });
}

// An outcome in the status line, the page's one live region: what
// happened, in bold, then what to do, and on a screen that takes a drop,
// what a drop would do. A warning stands out by its bar.
function say([happened, todo, dropTodo], warning = true) {
  note.className = warning ? "warning" : "";
  const first = document.createElement("strong");
  first.textContent = happened;
  const rest = document.createElement("span");
  write(rest, ` ${todo}`);
  note.replaceChildren(first, rest);
  if (dropTodo) {
    const drop = document.createElement("span");
    drop.className = "drop-words";
    write(drop, ` ${dropTodo}`);
    note.append(drop);
  }
  note.hidden = false;
}

// Shows the page a player can use once the program is ready, and only
// then: without it, no button that does nothing.
element("intro").hidden = false;
let runnable = true;
const moduleReady = compileProgram();
moduleReady.then(() => {
  element("drop").hidden = false;
}, () => {
  // A browser without WebAssembly, or one whose policy checks predate
  // 'wasm-unsafe-eval', cannot run the program: say so, and run nothing.
  runnable = false;
  clear();
  element("intro").hidden = true;
  input.disabled = true;
  say(words.cannot_run);
});

function text(chunks) {
  const decoder = new TextDecoder("utf-8");
  return chunks.map((bytes) => decoder.decode(bytes, { stream: true })).join("") + decoder.decode();
}

const isTableCount = (entries) => entries >= 0 && entries <= MAX_ENTRIES;
// The game's own file, under any letter case, as DOS names it.
const isScoreFileName = (name) => name.toUpperCase() === "MORVAX.TOP";

// What the page can tell of a file from its name, its size when it was
// picked and what reading it gave: the read's error, or its first bytes.
// The game writes a record of exactly RECORD_BYTES; a file is the game's
// if its name or that size says so, and then damaged unless it is one
// record with a count the game writes. A count alone would take any
// file that starts with two zero bytes, an icon's among them, for an empty
// table.
function judge(file, bytes, error) {
  if (error) {
    if (error.name === "NotFoundError") {
      return file.size > 0 && file.size % FOLDER_BLOCK === 0 ? "folder" : "gone";
    }
    // Firefox aborts the read of a file removed and of one it may not
    // read alike, and its error tells them apart no further.
    if (error.name === "AbortError") {
      return "not_read";
    }
    return ["NotReadableError", "SecurityError"].includes(error.name) ? "not_allowed" : "unreadable";
  }
  if (bytes.length < Math.min(file.size, PREFIX_BYTES)) {
    return "gone";
  }
  const isGameSize = file.size === RECORD_BYTES;
  const entries = isGameSize ? new DataView(bytes.buffer).getInt16(0, true) : null;
  if (isGameSize && isTableCount(entries)) {
    return entries === 0 ? "empty" : "scores";
  }
  return isGameSize || isScoreFileName(file.name) ? "damaged" : "not_score_file";
}

// The line that names the file listed: picked, or found in a dropped
// folder, where it is named by its path; the tab names it too.
function showPicked(label, name) {
  const code = document.createElement("code");
  code.textContent = name;
  picked.replaceChildren(label, code);
  picked.hidden = false;
  document.title = titled(name);
}

// The listing and its key stand in the result, or folded away under a
// line of their own when the file is not a score table; the listing's
// shades mark an edge only where a line goes on, and a listing that
// scrolls can be scrolled from the keyboard.
const listing = element("listing");
const result = element("result");
const fold = element("fold");
function shadeEdges() {
  const scrolls = listing.scrollWidth > listing.clientWidth;
  listing.classList.toggle("scrolls", scrolls);
  for (const [name, value] of [["tabindex", "0"], ["role", "region"], ["aria-label", words.listing]]) {
    if (scrolls) {
      listing.setAttribute(name, value);
    } else {
      listing.removeAttribute(name);
    }
  }
}
if (typeof ResizeObserver === "function") {
  new ResizeObserver(shadeEdges).observe(listing);
}
fold.addEventListener("toggle", shadeEdges);

function placeListing(folded) {
  if (folded) {
    fold.append(result);
  } else {
    fold.before(result);
  }
  fold.open = false;
  fold.hidden = !folded;
}

function clear() {
  for (const shown of [listing, messages, said, element("status")]) {
    shown.textContent = "";
  }
  for (const shown of [note, picked, others, element("legend")]) {
    shown.hidden = true;
  }
  document.title = titled();
  placeListing(false);
  shadeEdges();
}

// The listing is the program's words, in Dutch whatever the page speaks.
function showListing(out, folded) {
  placeListing(folded);
  const dutch = document.createElement("span");
  dutch.lang = "nl";
  dutch.textContent = out;
  listing.replaceChildren(...(out === "" ? [] : [dutch]));
  element("legend").hidden = out === "";
  shadeEdges();
}

// The last pick wins: a run that a later pick overtook shows nothing.
let latest = 0;
// The mark of a pick's end, whatever it showed, for scripts and tests.
const markEnd = () => performance.mark("gremsel-ended");

// Lists `file`; `found`, for a file found in a dropped folder, has its
// path there and how many other files of its name the folder holds.
async function list(file, found) {
  const mine = ++latest;
  performance.mark("gremsel-picked");
  clear();
  let bytes = null;
  let error = null;
  try {
    bytes = new Uint8Array(await file.slice(0, PREFIX_BYTES).arrayBuffer());
  } catch (failed) {
    error = failed;
  }
  const module = await moduleReady.catch(() => null);
  // A browser that cannot run the program has said so already.
  if (mine !== latest || !module) {
    return;
  }
  const outcome = judge(file, bytes, error);
  if (outcome === "folder") {
    say(words.folder);
    markEnd();
    return;
  }
  showPicked(found ? words.found : words.picked, found ? found.path : file.name);
  if (found?.others > 0) {
    others.textContent = words.others(count(found.others));
    others.hidden = false;
  }
  if (bytes === null || outcome === "gone") {
    say(words[outcome]);
    markEnd();
    return;
  }
  const { out, err, status } = runProgram(module, bytes, ENVIRONMENT);
  const listed = text(out);
  if (outcome === "scores") {
    said.textContent = words.scores(count(new DataView(bytes.buffer).getInt16(0, true)))[0];
  } else {
    say(words[outcome], outcome !== "empty");
  }
  showListing(listed, outcome !== "scores" && listed !== "");
  messages.textContent = text(err);
  element("status").textContent = String(status);
  performance.mark("gremsel-listed");
  markEnd();
}

// The entries of a dropped folder, through the browser's handles
// (Chromium's, which reads a folder on a page opened from a file) or its
// older entries (Firefox's and Safari's): each a name, a folder to search
// or null, and how to get its file.
async function handleChildren(folder) {
  const children = [];
  for await (const child of folder.values()) {
    children.push({ name: child.name, folder: child.kind === "directory" ? child : null,
      file: () => child.getFile() });
  }
  return children;
}
function entryChildren(folder) {
  const reader = folder.createReader();
  const children = [];
  return new Promise((resolve, reject) => {
    const readMore = () => reader.readEntries((batch) => {
      if (batch.length === 0) {
        resolve(children);
        return;
      }
      for (const child of batch) {
        children.push({ name: child.name, folder: child.isDirectory ? child : null,
          file: () => new Promise((found, failed) => child.file(found, failed)) });
      }
      readMore();
    }, reject);
    readMore();
  });
}

// Every file of the score file's name in `root` and the folders in it,
// level by level, so that the nearest to the top comes first, and in name
// order within a level. Only folders are read, never a file.
async function findScoreFiles(root, childrenOf) {
  const found = [];
  let level = [{ folder: root, path: "" }];
  while (level.length > 0) {
    const next = [];
    for (const { folder, path } of level) {
      const children = await childrenOf(folder);
      children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
      for (const child of children) {
        if (child.folder) {
          next.push({ folder: child.folder, path: `${path}${child.name}/` });
        } else if (isScoreFileName(child.name)) {
          found.push({ file: child.file, path: path + child.name });
        }
      }
    }
    level = next;
  }
  return found;
}

// A dropped folder, the game's or a DOSBox drive's, lists the score file
// in it nearest to the top.
async function listFolder(handle, entry) {
  const mine = ++latest;
  clear();
  let found = null;
  let file = null;
  try {
    const folder = await handle;
    found = folder?.kind === "directory" ? await findScoreFiles(folder, handleChildren)
      : await findScoreFiles(entry, entryChildren);
    file = found.length > 0 ? await found[0].file() : null;
  } catch {
    // A folder the browser would not read is still a folder.
  }
  if (mine !== latest) {
    return;
  }
  if (file) {
    list(file, { path: found[0].path, others: found.length - 1 });
  } else {
    say(found ? words.no_score_file_in_folder : words.folder.slice(0, 2));
    markEnd();
  }
}

// A dropped folder says so of itself; a picked one comes as a file.
function take(files, handle, entry) {
  if (!runnable) {
    return;
  }
  if (entry?.isDirectory) {
    listFolder(handle, entry);
  } else if (files[0]) {
    list(files[0]);
  }
}

// The page's own button opens the chooser of its unseen input, which is
// emptied after each pick, so that picking the same file again, after a
// new game changed it, is a change too.
choose.addEventListener("click", () => input.click());
input.addEventListener("change", () => {
  take(input.files);
  input.value = "";
});

// The whole page takes a drop, so that a file dropped beside the zone does
// not replace the page. Entering and leaving the zone's own text and button
// come in pairs, so the border changes only when the drag leaves the page.
const drop = element("drop");
let dragsInside = 0;
document.addEventListener("dragenter", (event) => {
  event.preventDefault();
  dragsInside += 1;
  drop.classList.add("over");
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("dragleave", () => {
  dragsInside = Math.max(0, dragsInside - 1);
  if (dragsInside === 0) {
    drop.classList.remove("over");
  }
});
// A drop's items are its own only while it is handled: both ways into a
// folder are asked for at once.
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragsInside = 0;
  drop.classList.remove("over");
  const [item] = event.dataTransfer.items || [];
  const handle = item?.getAsFileSystemHandle?.();
  handle?.catch(() => {});
  take(event.dataTransfer.files, handle, item?.webkitGetAsEntry?.());
});
