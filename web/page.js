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
// The game's own name for its file.
const SCORE_FILE = "MORVAX.TOP";
// The game writes its table as exactly one record.
const RECORD_BYTES = 682;
const MAX_ENTRIES = 20;
// Until a folder's search has taken this long it shows nothing of itself;
// then it says it is searching, and how far it has got, this often.
const SEARCH_QUIET_MS = 500;
const SEARCH_SHOWN_EVERY_MS = 200;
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
    found_dropped: "Found in what you dropped: ",
    others: (n) =>
      n === "1"
        ? "The folder holds 1 other file of that name too."
        : `The folder holds ${n} other files of that name too.`,
    others_dropped: (n) =>
      n === "1"
        ? "What you dropped holds 1 other file of that name too."
        : `What you dropped holds ${n} other files of that name too.`,
    searching: ["Searching for MORVAX.TOP…", "In a large folder this can take a while."],
    searched: (n) =>
      n === "1" ? "1 file or folder looked at so far." : `${n} files and folders looked at so far.`,
    scores: (n) => [n === "1" ? "1 score listed." : `${n} scores listed.`],
    empty: [
      "The score file has no scores yet.",
      "Play the game to set a score, then choose the file again.",
    ],
    damaged: [
      "This score file is incomplete or damaged.",
      "The game does not write a file like this. If you have an earlier copy of it, choose " +
        "that one.",
    ],
    not_score_file: [
      "This is not the game's score file.",
      "Choose the file MORVAX.TOP in the game's folder.",
    ],
    not_allowed: [
      "The browser was not allowed to read this file.",
      "Copy it to a folder you can open, such as Documents, and choose the copy.",
    ],
    gone: [
      "This file is no longer there.",
      "It was moved or deleted after you chose it. Choose it again where it is now.",
    ],
    not_read: [
      "The browser could not read this file.",
      "It was moved or deleted after you chose it, or the browser may not read it. Choose it " +
        "again where it is now, or copy it to a folder you can open, such as Documents, and " +
        "choose the copy.",
    ],
    unreadable: ["The file could not be read.", "Choose it again."],
    folder: ["This is a folder, not a file.", "Choose the file MORVAX.TOP inside it."],
    no_score_file_in_folder: [
      "This folder holds no file MORVAX.TOP.",
      "Drop the game's folder, or choose the file MORVAX.TOP itself.",
    ],
    no_score_file_in_drop: [
      "What you dropped holds no file MORVAX.TOP.",
      "Drop the game's folder, or choose the file MORVAX.TOP itself.",
    ],
    folders_not_read: [
      "No file MORVAX.TOP was found in the folders the browser could read.",
      "Some folders could not be read. Drop the game's folder itself, or choose the file " +
        "MORVAX.TOP.",
    ],
    cannot_run: [
      "This browser cannot show the high scores.",
      "Open this page in a current Chrome, Edge, Firefox or Safari.",
    ],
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
    found_dropped: "Gevonden in wat je hierheen sleepte: ",
    others: (n) =>
      n === "1"
        ? "De map bevat nog 1 ander bestand met die naam."
        : `De map bevat nog ${n} andere bestanden met die naam.`,
    others_dropped: (n) =>
      n === "1"
        ? "Wat je hierheen sleepte bevat nog 1 ander bestand met die naam."
        : `Wat je hierheen sleepte bevat nog ${n} andere bestanden met die naam.`,
    searching: ["Bezig met zoeken naar MORVAX.TOP…", "In een grote map kan dat even duren."],
    searched: (n) =>
      n === "1"
        ? "1 bestand of map tot nu toe bekeken."
        : `${n} bestanden en mappen tot nu toe bekeken.`,
    scores: (n) => [n === "1" ? "1 score getoond." : `${n} scores getoond.`],
    empty: [
      "Het scorebestand bevat nog geen scores.",
      "Speel het spel om een score te halen en kies het bestand daarna opnieuw.",
    ],
    damaged: [
      "Dit scorebestand is onvolledig of beschadigd.",
      "Zo'n bestand schrijft het spel niet. Heb je er een eerdere kopie van, kies die dan.",
    ],
    not_score_file: [
      "Dit is niet het scorebestand van het spel.",
      "Kies MORVAX.TOP in de map waarin het spel staat.",
    ],
    not_allowed: [
      "De browser mocht dit bestand niet lezen.",
      "Kopieer het naar een map die je kunt openen, zoals Documenten, en kies de kopie.",
    ],
    gone: [
      "Dit bestand is er niet meer.",
      "Het is verplaatst of verwijderd nadat je het koos. Kies het opnieuw op de plek waar " +
        "het nu staat.",
    ],
    not_read: [
      "De browser kon dit bestand niet lezen.",
      "Het is verplaatst of verwijderd nadat je het koos, of de browser mag het niet lezen. " +
        "Kies het opnieuw op de plek waar het nu staat, of kopieer het naar een map die je kunt " +
        "openen, zoals Documenten, en kies de kopie.",
    ],
    unreadable: ["Het bestand kon niet worden gelezen.", "Kies het opnieuw."],
    folder: ["Dit is een map, geen bestand.", "Kies daarin het bestand MORVAX.TOP."],
    no_score_file_in_folder: [
      "In deze map staat geen bestand MORVAX.TOP.",
      "Sleep de map van het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
    ],
    no_score_file_in_drop: [
      "Wat je hierheen sleepte bevat geen bestand MORVAX.TOP.",
      "Sleep de map van het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
    ],
    folders_not_read: [
      "In de mappen die de browser kon lezen staat geen bestand MORVAX.TOP.",
      "Sommige mappen konden niet worden gelezen. Sleep de map van het spel zelf hierheen, of " +
        "kies het bestand MORVAX.TOP.",
    ],
    cannot_run: [
      "Deze browser kan de topscores niet tonen.",
      "Open deze pagina in een recente Chrome, Edge, Firefox of Safari.",
    ],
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
// happened, in bold, then what to do. A warning stands out by its bar.
function say([happened, todo], warning = true) {
  note.className = warning ? "warning" : "";
  const first = document.createElement("strong");
  write(first, happened);
  const rest = document.createElement("span");
  write(rest, ` ${todo}`);
  note.replaceChildren(first, rest);
  note.hidden = false;
}

// Shows the page a player can use once the program is ready, and only
// then: without it, no button that does nothing, and no introduction that
// asks for a pick or a drop.
let runnable = true;
// The last pick or drop wins: what one that a later one overtook finds is
// shown nowhere, and its search stops.
let latest = 0;
const moduleReady = compileProgram();
moduleReady.then(
  () => {
    element("intro").hidden = false;
    element("drop").hidden = false;
  },
  () => {
    // A browser without WebAssembly, or one whose policy checks predate
    // 'wasm-unsafe-eval', cannot run the program: say so, and run nothing,
    // not even a search begun before.
    runnable = false;
    latest += 1;
    clear();
    input.disabled = true;
    say(words.cannot_run);
  },
);

function text(chunks) {
  const decoder = new TextDecoder("utf-8");
  return chunks.map((bytes) => decoder.decode(bytes, { stream: true })).join("") + decoder.decode();
}

const isTableCount = (entries) => entries >= 0 && entries <= MAX_ENTRIES;
// The game's own file, under any letter case, as DOS names it.
const isGameName = (name) => name.toUpperCase() === SCORE_FILE;
// The game's name, or one a player's system gives a copy of it: a second
// download's "MORVAX (1).TOP", Windows' "MORVAX - Copy.TOP", macOS's
// "MORVAX copy.TOP" and "MORVAX 2.TOP".
const isScoreFileName = (name) => /^MORVAX.*\.TOP$/i.test(name);

// What the page can tell of a file from its name, its size when it was
// picked and what reading it gave: the read's error, or its first bytes.
// The game writes a record of exactly RECORD_BYTES; a file of that size
// whose count is one the game writes is a table, whatever its name. A
// file named as the game's is damaged otherwise; any other is not the
// game's. A count alone would take any file that starts with two zero
// bytes, an icon's among them, for an empty table, and a size alone a
// note of that length for a damaged one.
function judge(file, bytes, error) {
  if (error) {
    // A picked file is a file: one the browser cannot find has gone,
    // whatever its size was.
    if (error.name === "NotFoundError") {
      return "gone";
    }
    // Firefox aborts the read of a file removed and of one it may not
    // read alike, and its error tells them apart no further.
    if (error.name === "AbortError") {
      return "not_read";
    }
    return ["NotReadableError", "SecurityError"].includes(error.name)
      ? "not_allowed"
      : "unreadable";
  }
  if (bytes.length < Math.min(file.size, PREFIX_BYTES)) {
    return "gone";
  }
  const entries = file.size === RECORD_BYTES ? new DataView(bytes.buffer).getInt16(0, true) : null;
  if (entries !== null && isTableCount(entries)) {
    return entries === 0 ? "empty" : "scores";
  }
  return isScoreFileName(file.name) ? "damaged" : "not_score_file";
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
const progress = element("progress");
function shadeEdges() {
  const scrolls = listing.scrollWidth > listing.clientWidth;
  listing.classList.toggle("scrolls", scrolls);
  for (const [name, value] of [
    ["tabindex", "0"],
    ["role", "region"],
    ["aria-label", words.listing],
  ]) {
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
  for (const shown of [note, picked, others, progress, element("legend")]) {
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

// The marks of a pick's or a drop's end, whatever it showed, and of a
// listing, for scripts, tests and the bench.
const markEnd = () => performance.mark("gremsel-ended");

// The line on the other files of the listed one's name in what was
// dropped, once both the listing and their count are there.
function showOthers(found) {
  if (found.shown && found.others > 0) {
    others.textContent = found.words.others(count(found.others));
    others.hidden = false;
  }
}

// Lists `file`, a File or the promise of one, named `name`; `found`, for a
// file found in what was dropped, has its path there and the words that
// name the place. `mine` is the pick's or drop's turn. Says whether it
// showed anything.
async function list(file, found = null, mine = ++latest, name = file.name) {
  clear();
  let opened = null;
  let bytes = null;
  let error = null;
  try {
    opened = await file;
    bytes = new Uint8Array(await opened.slice(0, PREFIX_BYTES).arrayBuffer());
  } catch (failed) {
    error = failed;
  }
  const module = await moduleReady.catch(() => null);
  // A browser that cannot run the program has said so already.
  if (mine !== latest || !module) {
    return false;
  }
  const outcome = judge(opened, bytes, error);
  showPicked(found ? found.words.found : words.picked, found ? found.path : (opened?.name ?? name));
  if (found) {
    found.shown = true;
    showOthers(found);
  }
  if (bytes === null || outcome === "gone") {
    say(words[outcome]);
    return true;
  }
  let ran;
  try {
    ran = runProgram(module, bytes, ENVIRONMENT);
  } catch {
    // A browser short of memory may refuse the program a run; another
    // pick may get one.
    say(words.unreadable);
    return true;
  }
  const { out, err, status } = ran;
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
  return true;
}

// What a folder holds, each a name and either how to read it, as a
// folder, or how to get it, as a file: through the browser's handles
// (Chromium's, which reads a folder on a page opened from a file) or its
// older entries (Firefox's and Safari's). Each entry read is counted in
// `tally`, as it comes.
const fromHandle = (child) =>
  child.kind === "directory"
    ? { name: child.name, folder: (tally) => handleChildren(child, tally) }
    : { name: child.name, file: () => child.getFile() };
const fromEntry = (child) =>
  child.isDirectory
    ? { name: child.name, folder: (tally) => entryChildren(child, tally) }
    : { name: child.name, file: () => new Promise((got, failed) => child.file(got, failed)) };
async function handleChildren(folder, tally) {
  const children = [];
  for await (const child of folder.values()) {
    tally.looked += 1;
    children.push(fromHandle(child));
  }
  return children;
}
function entryChildren(folder, tally) {
  const reader = folder.createReader();
  const children = [];
  return new Promise((resolve, reject) => {
    const readMore = () =>
      reader.readEntries((batch) => {
        if (batch.length === 0) {
          resolve(children);
          return;
        }
        tally.looked += batch.length;
        children.push(...batch.map(fromEntry));
        readMore();
      }, reject);
    readMore();
  });
}

// An item of a drop, as its handle, its entry and its file were taken
// while the drop was handled: a folder by the first way in that gives one.
// A folder can also be asked for a file by its exact name, which the
// browser finds without reading the whole folder.
async function droppedChild({ file, handle, entry }) {
  const opened = await handle?.catch(() => null);
  if (opened?.kind === "directory") {
    return {
      ...fromHandle(opened),
      named: opened.getFileHandle
        ? (name) => opened.getFileHandle(name).then(fromHandle)
        : undefined,
    };
  }
  if (entry?.isDirectory) {
    return {
      ...fromEntry(entry),
      named: entry.getFile
        ? (name) =>
            new Promise((got, failed) =>
              entry.getFile(name, {}, (child) => got(fromEntry(child)), failed),
            )
        : undefined,
    };
  }
  return file ? { name: file.name, file: () => Promise.resolve(file) } : fromEntry(entry);
}

// Names in the order a player reads them in a folder, letter case aside
// (as the search matches them), and then in a fixed order.
const byName = (a, b) => {
  const [one, other] = [a.name.toUpperCase(), b.name.toUpperCase()];
  if (one !== other) {
    return one < other ? -1 : 1;
  }
  return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
};

// While a search goes on past SEARCH_QUIET_MS: the status line says once
// that it is searching, and the line below it, which is no live region,
// how many entries it has looked at so far.
function showSearch(tally) {
  const started = setTimeout(() => {
    say(words.searching, false);
    const update = () => {
      if (tally.mine !== latest) {
        clearInterval(tally.ticking);
        return;
      }
      progress.textContent = words.searched(count(tally.looked));
    };
    update();
    progress.hidden = false;
    tally.ticking = setInterval(update, SEARCH_SHOWN_EVERY_MS);
  }, SEARCH_QUIET_MS);
  return () => {
    clearTimeout(started);
    clearInterval(tally.ticking);
    progress.hidden = true;
  };
}

// Searches `root`, a dropped folder or what a drop of several items holds,
// for the game's file, level by level, so that the nearest to the top comes
// first, in name order within a level. The nearest is listed once its
// level has been read, or at once when the root holds the game's name in
// upper case, which comes first in its level whatever else is there; the
// rest of the tree is read only to count the others, whose line follows.
// A folder that cannot be read is passed over. Only folders are read, never
// a file but the one listed.
async function search(root, placeWords, mine = ++latest) {
  if (mine !== latest) {
    return;
  }
  clear();
  const tally = { mine, looked: 0 };
  const stopShowing = showSearch(tally);
  let found = null;
  let listed = null;
  // The others' line waits for their whole count, and their count for the
  // listing: the browser reads the file sooner with no folder read beside.
  const listNearest = async (nearest) => {
    stopShowing();
    found = { path: nearest.path, words: placeWords, others: null, shown: false };
    listed = list(nearest.file(), found, mine);
    await listed;
    return mine === latest;
  };
  let atTop = null;
  try {
    atTop = await root.named?.(SCORE_FILE);
  } catch {
    // Not there by that name: the search finds what is.
  }
  if (mine !== latest) {
    stopShowing();
    return;
  }
  if (atTop?.file && !(await listNearest({ file: atTop.file, path: atTop.name }))) {
    return;
  }
  let others = 0;
  let skipped = 0;
  let rootRead = true;
  let level = [{ folder: root.folder, path: "" }];
  while (level.length > 0) {
    const next = [];
    const here = [];
    for (const { folder, path } of level) {
      let children = null;
      try {
        children = await folder(tally);
      } catch {
        // The root is read first and alone, at the empty path.
        rootRead = path !== "";
        skipped += 1;
      }
      if (mine !== latest) {
        stopShowing();
        return;
      }
      if (children === null) {
        continue;
      }
      children.sort(byName);
      for (const child of children) {
        if (child.folder) {
          next.push({ folder: child.folder, path: `${path}${child.name}/` });
        } else if (isGameName(child.name)) {
          here.push({ file: child.file, path: path + child.name });
        }
      }
    }
    if (!found && here.length > 0 && !(await listNearest(here[0]))) {
      return;
    }
    // Every file of the name but the one listed.
    others += here.filter((each) => each.path !== found?.path).length;
    level = next;
  }
  stopShowing();
  if (found) {
    found.others = others;
    showOthers(found);
    if ((await listed) && mine === latest) {
      markEnd();
    }
    return;
  }
  say(!rootRead ? words.folder : skipped > 0 ? words.folders_not_read : placeWords.none);
  markEnd();
}

const FOLDER_WORDS = {
  found: words.found,
  others: words.others,
  none: words.no_score_file_in_folder,
};
const DROP_WORDS = {
  found: words.found_dropped,
  others: words.others_dropped,
  none: words.no_score_file_in_drop,
};

// A pick is one file. A dropped folder is searched; so is a drop of
// several items, as a folder holding them would be.
function take(items) {
  if (!runnable || items.length === 0) {
    return;
  }
  performance.mark("gremsel-picked");
  if (items.length > 1) {
    search({ folder: () => Promise.all(items.map(droppedChild)) }, DROP_WORDS);
  } else if (items[0].entry?.isDirectory) {
    // The drop's turn is taken now: a pick made while the browser opens
    // the folder comes after it.
    const mine = ++latest;
    clear();
    droppedChild(items[0]).then((folder) => search(folder, FOLDER_WORDS, mine));
  } else {
    const [only] = items;
    list(
      only.file ?? droppedChild(only).then((child) => child.file()),
      null,
      ++latest,
      only.file?.name ?? only.entry?.name,
    ).then((shown) => shown && markEnd());
  }
}

// The page's own button opens the chooser of its unseen input, which is
// emptied after each pick, so that picking the same file again, after a
// new game changed it, is a change too.
choose.addEventListener("click", () => input.click());
input.addEventListener("change", () => {
  const file = input.files[0];
  input.value = "";
  take(file ? [{ file }] : []);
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
// A drop's items are its own only while it is handled: every way into
// each of them is asked for at once. A browser without items gives files.
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragsInside = 0;
  drop.classList.remove("over");
  const { items, files } = event.dataTransfer;
  const taken = items
    ? [...items]
        .filter((item) => item.kind === "file")
        .map((item) => {
          const handle = item.getAsFileSystemHandle?.();
          handle?.catch(() => {});
          return { file: item.getAsFile(), handle, entry: item.webkitGetAsEntry?.() };
        })
    : [...files].map((file) => ({ file }));
  take(taken.filter(({ file, entry }) => file || entry));
});
