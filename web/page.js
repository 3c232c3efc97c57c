// Runs gremsel.wasm on the file the player picks, as the program runs on a
// UTF-8 terminal: the file is MORVAX.TOP in its folder, read-only, and what
// the program writes is shown as it wrote it. The page's own words, in the
// player's language (whether the file is a score table at all, which file
// it is, the key to the labels), stand around that; the exit status is
// kept, unshown, for scripts.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

// More than the one record the program reads: a prefix of the picked file
// lists as the whole file does, and a large file is never read whole.
const PREFIX_BYTES = 4096;
const RECORD_BYTES = 682;
const MAX_ENTRIES = 20;
const ENVIRONMENT = ["LC_ALL=C.UTF-8"];

// Every word the page writes, in Dutch and in English; the listing is the
// program's own and stays as it prints it. A number is written as its
// language writes it. Each outcome of a pick is one sentence for the
// status line, which a screen reader announces; a warning says what
// happened and what to do, its first sentence the outcome's.
const WORDS = {
  en: {
    heading: "The game's high scores",
    intro_choose: "Choose the game's score file, ",
    intro_see: ", to see its high scores",
    intro_drop: " (or drop it on this page)",
    intro_rest: ". The file stays in your browser: it is never uploaded.",
    choose: "Choose the score file",
    drop: "or drop it here",
    legend_heading: "Key",
    legend_top: "best score",
    legend_average: "average score (gemiddeld)",
    legend_points: "points (punten)",
    legend_of: "of, followed by the player's name",
    fold: "Show what it holds anyway",
    empty: "The score file has no scores yet.",
    picked: "Chosen file: ",
    listed: (n) => (n === "1" ? "1 score listed." : `${n} scores listed.`),
    not_score_file: ["This is not the game's score file.",
      "The game's score file holds 20 scores at most. Choose the file MORVAX.TOP in the " +
      "game's folder."],
    damaged: ["This score file looks damaged.",
      "What it holds is not what the game writes. If you have an earlier copy of it, choose " +
      "that one."],
    short: ["This score file is incomplete or damaged.",
      "There are no scores in it to show. If you have an earlier copy of it, choose that one."],
    folder: ["This is a folder, not a file.",
      "Choose or drop the file MORVAX.TOP inside it."],
    unreadable: ["The file could not be read.",
      "It may have been moved or changed while the page read it. Choose it once more."],
    cannot_run: ["This browser cannot show the high scores.",
      "It needs WebAssembly, which a current Chrome, Edge, Firefox or Safari has."],
  },
  nl: {
    heading: "De topscores van het spel",
    intro_choose: "Kies het scorebestand van het spel, ",
    intro_see: ", om de topscores te zien",
    intro_drop: " (of sleep het naar deze pagina)",
    intro_rest: ". Het bestand blijft in je browser: het wordt nooit geüpload.",
    choose: "Kies het scorebestand",
    drop: "of sleep het hierheen",
    legend_heading: "Legenda",
    legend_top: "beste score",
    legend_average: "gemiddelde score",
    legend_points: "punten",
    legend_of: "gevolgd door de naam van de speler",
    fold: "Toch tonen wat erin staat",
    empty: "Het scorebestand bevat nog geen scores.",
    picked: "Gekozen bestand: ",
    listed: (n) => (n === "1" ? "1 score getoond." : `${n} scores getoond.`),
    not_score_file: ["Dit is niet het scorebestand van het spel.",
      "Het scorebestand van het spel bevat hoogstens 20 scores. Kies het bestand MORVAX.TOP " +
      "in de map van het spel."],
    damaged: ["Dit scorebestand lijkt beschadigd.",
      "Wat erin staat is niet wat het spel schrijft. Heb je er een eerdere kopie van, kies die " +
      "dan."],
    short: ["Dit scorebestand is onvolledig of beschadigd.",
      "Er staan geen scores in om te tonen. Heb je er een eerdere kopie van, kies die dan."],
    folder: ["Dit is een map, geen bestand.",
      "Kies het bestand MORVAX.TOP erin, of sleep het hierheen."],
    unreadable: ["Het bestand kon niet worden gelezen.",
      "Misschien is het verplaatst of veranderd terwijl de pagina het las. Kies het opnieuw."],
    cannot_run: ["Deze browser kan de topscores niet tonen.",
      "Daarvoor is WebAssembly nodig, dat een recente Chrome, Edge, Firefox of Safari heeft."],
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

// A warning: what happened, in bold, then what to do. Empty hides it.
function warn(id, sentences) {
  const note = element(id);
  note.hidden = !sentences;
  note.replaceChildren();
  if (sentences) {
    const [happened, todo] = sentences;
    const first = document.createElement("strong");
    first.textContent = happened;
    const rest = document.createElement("span");
    write(rest, ` ${todo}`);
    note.append(first, rest);
  }
}

// The one sentence a screen reader hears of each pick's outcome.
function announce(sentence) {
  element("outcome").textContent = sentence;
}

// A browser without WebAssembly, or one whose policy checks predate
// 'wasm-unsafe-eval', cannot run the program: say so, and run nothing.
let runnable = true;
const moduleReady = compileProgram();
moduleReady.catch(() => {
  runnable = false;
  clear();
  element("picked").hidden = true;
  document.documentElement.classList.add("no-program");
  warn("page-note", words.cannot_run);
  announce(words.cannot_run[0]);
  input.disabled = true;
  choose.disabled = true;
});

function collect(chunks) {
  return new ConsoleStdout((bytes) => chunks.push(bytes.slice()));
}

function text(chunks) {
  const decoder = new TextDecoder("utf-8");
  return chunks.map((bytes) => decoder.decode(bytes, { stream: true })).join("") + decoder.decode();
}

// The count in a record's first two bytes, signed; null for a file too
// short to be a record, which lists as an empty table.
function storedCount(bytes) {
  if (bytes.length < RECORD_BYTES) {
    return null;
  }
  return new DataView(bytes.buffer, bytes.byteOffset).getInt16(0, true);
}

const isTableCount = (entries) => entries >= 0 && entries <= MAX_ENTRIES;
// The game's own file, under any letter case, as DOS names it.
const isScoreFileName = (name) => name.toUpperCase() === "MORVAX.TOP";

// What the page says of the file, first: whether it is a score table at
// all; and the sentence of the outcome. A file longer than a record lists
// as its record does, and nothing needs saying of it.
function describe(file, entries) {
  if (entries === null) {
    return { short: words.short, outcome: words.short[0] };
  }
  if (!isTableCount(entries)) {
    const said = isScoreFileName(file.name) ? words.damaged : words.not_score_file;
    return { count: said, outcome: said[0] };
  }
  if (entries === 0) {
    return { outcome: words.empty };
  }
  return { outcome: words.listed(count(entries)) };
}

function showPicked(name) {
  const picked = element("picked");
  picked.replaceChildren(words.picked);
  const code = document.createElement("code");
  code.textContent = name;
  picked.append(code);
  picked.hidden = false;
  document.title = titled(name);
}

// The listing and its key stand in the result, or folded away under a
// line of their own when the file is not a score table; the listing's
// shades mark an edge only where a line goes on.
const listing = element("listing");
const result = element("result");
const fold = element("fold");
const shadeEdges = () => listing.classList.toggle("scrolls", listing.scrollWidth > listing.clientWidth);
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
  for (const id of ["listing", "messages", "status", "outcome"]) {
    element(id).textContent = "";
  }
  for (const id of ["empty", "legend"]) {
    element(id).hidden = true;
  }
  for (const id of ["page-note", "count-note", "short-note"]) {
    warn(id, null);
  }
  placeListing(false);
  shadeEdges();
}

function run(module, bytes) {
  const out = [];
  const err = [];
  const folder = new PreopenDirectory(".", new Map([["MORVAX.TOP", new File(bytes, { readonly: true })]]));
  const fds = [new OpenFile(new File([])), collect(out), collect(err), folder];
  const wasi = new WASI(["gremsel"], ENVIRONMENT, fds, { debug: false });
  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: wasi.wasiImport });
  const status = wasi.start(instance);
  return { out: text(out), err: text(err), status };
}

// A folder picked comes as a file of no type that the browser cannot find
// to read; a folder dropped says so of itself. The browser's own error is
// never shown: it names no reason a player would read.
const seemsFolder = (file, error) => file.type === "" && error?.name === "NotFoundError";

// The last pick wins: a run that a later pick overtook shows nothing.
let latest = 0;

function sayFolder() {
  ++latest;
  clear();
  element("picked").hidden = true;
  warn("page-note", words.folder);
  announce(words.folder[0]);
}

async function list(file) {
  const mine = ++latest;
  performance.mark("gremsel-picked");
  clear();
  showPicked(file.name);
  try {
    const [module, buffer] = await Promise.all([
      moduleReady,
      file.slice(0, PREFIX_BYTES).arrayBuffer(),
    ]);
    if (mine !== latest) {
      return;
    }
    const bytes = new Uint8Array(buffer);
    const { out, err, status } = run(module, bytes);
    const entries = storedCount(bytes);
    const said = describe(file, entries);
    warn("count-note", said.count);
    warn("short-note", said.short);
    placeListing(Boolean(said.count) && out !== "");
    listing.textContent = out;
    shadeEdges();
    element("messages").textContent = err;
    element("legend").hidden = out === "";
    element("empty").hidden = !(status === 0 && entries === 0);
    element("status").textContent = String(status);
    announce(err === "" ? said.outcome : err);
    performance.mark("gremsel-listed");
  } catch (error) {
    // A browser that cannot run the program has said so already.
    if (mine === latest && runnable) {
      const said = seemsFolder(file, error) ? words.folder : words.unreadable;
      warn("page-note", said);
      announce(said[0]);
    }
  }
}

function take(files, items = []) {
  const [file] = files;
  if (!file || !runnable) {
    return;
  }
  if (items[0]?.webkitGetAsEntry?.()?.isDirectory) {
    sayFolder();
  } else {
    list(file);
  }
}

// The page's own button opens the chooser of its unseen input, which is
// emptied after each pick, so that picking the same file again, after a
// new game changed it, is a change too; the line above the listing names
// the file listed, picked or dropped.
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
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragsInside = 0;
  drop.classList.remove("over");
  take(event.dataTransfer.files, event.dataTransfer.items);
});
