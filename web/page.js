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
// language writes it.
const WORDS = {
  en: {
    title: "The game's high scores",
    heading: "The game's high scores",
    intro_pick: "Pick the game's score file, ",
    intro_see: ", to see its high scores",
    intro_drop: " (or drop it on this page)",
    intro_rest: ". The file is read here in your browser and sent nowhere.",
    choose: "Choose a score file",
    drop: "or drop one here",
    legend_heading: "Key",
    legend_top: "best score",
    legend_average: "average score (gemiddeld)",
    legend_points: "points (punten)",
    legend_of: "of, followed by the player's name",
    fold: "The rows read from it all the same",
    empty: "The table has no entries yet.",
    listed: (name) => `The high scores in ${name}:`,
    longer: (name, record) => `The high scores in ${name}, of which only the first ${record} ` +
      "bytes are read: a score table is no longer.",
    picked: (name) => `The file picked: ${name}.`,
    short: (name, size, record) => `${name} is too short to be a score table: it holds ` +
      `${size} ${size === "1" ? "byte" : "bytes"}, where a score table holds ${record}. ` +
      "It may be damaged, or another file.",
    count: (entries, most) => "This does not look like the game's score file: its first two " +
      `bytes give a count of ${entries} entries, and a score table holds ${most} at most. ` +
      "Pick MORVAX.TOP from the game's folder instead.",
    failed: (why) => `The file could not be listed: ${why}`,
    cannot_run: "This browser cannot run the lister (it needs WebAssembly); a current Chrome, " +
      "Edge, Firefox or Safari can.",
  },
  nl: {
    title: "De topscores van het spel",
    heading: "De topscores van het spel",
    intro_pick: "Kies het scorebestand van het spel, ",
    intro_see: ", om de topscores te zien",
    intro_drop: " (of sleep het naar deze pagina)",
    intro_rest: ". Het bestand wordt hier in je browser gelezen en nergens heen gestuurd.",
    choose: "Kies een scorebestand",
    drop: "of sleep er een hierheen",
    legend_heading: "Legenda",
    legend_top: "beste score",
    legend_average: "gemiddelde score",
    legend_points: "punten",
    legend_of: "gevolgd door de naam van de speler",
    fold: "De regels die er toch uit gelezen zijn",
    empty: "De tabel bevat nog geen scores.",
    listed: (name) => `De topscores in ${name}:`,
    longer: (name, record) => `De topscores in ${name}, waarvan alleen de eerste ${record} ` +
      "bytes gelezen zijn: langer is een scorebestand niet.",
    picked: (name) => `Gekozen bestand: ${name}.`,
    short: (name, size, record) => `${name} is te kort voor een scorebestand: het bevat ` +
      `${size} ${size === "1" ? "byte" : "bytes"}, terwijl een scorebestand er ${record} bevat. ` +
      "Het kan beschadigd zijn, of een ander bestand.",
    count: (entries, most) => "Dit lijkt niet op het scorebestand van het spel: volgens de " +
      `eerste twee bytes staan er ${entries} scores in, en een scorebestand bevat er ` +
      `hoogstens ${most}. Kies in plaats daarvan MORVAX.TOP uit de map van het spel.`,
    failed: (why) => `Het bestand kon niet worden getoond: ${why}`,
    cannot_run: "Deze browser kan het programma niet uitvoeren (daarvoor is WebAssembly nodig); " +
      "een recente Chrome, Edge, Firefox of Safari kan het wel.",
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

document.documentElement.lang = language;
document.title = words.title;
for (const shown of document.querySelectorAll("[data-words]")) {
  shown.textContent = words[shown.dataset.words];
}

const element = (id) => document.getElementById(id);
const input = element("file");
const choose = element("choose");

// The marks let a bench read how long the page takes to be ready and to list.
function compileProgram() {
  if (typeof WebAssembly !== "object") {
    return Promise.reject(new Error("no WebAssembly"));
  }
  const bytes = Uint8Array.from(atob(element("program").textContent), (c) => c.charCodeAt(0));
  return WebAssembly.compile(bytes).then((module) => {
    performance.mark("gremsel-ready");
    return module;
  });
}

// A browser without WebAssembly, or one whose policy checks predate
// 'wasm-unsafe-eval', cannot run the program: say so, and run nothing.
let runnable = true;
const moduleReady = compileProgram();
moduleReady.catch(() => {
  runnable = false;
  clear();
  element("picked").hidden = true;
  element("messages").textContent = words.cannot_run;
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

// The page's own words on the file, first: whether it is a score table at
// all, and which file is listed.
function describe(file, entries) {
  if (entries === null) {
    return { short: words.short(file.name, count(file.size), count(RECORD_BYTES)),
      picked: words.picked(file.name) };
  }
  if (!isTableCount(entries)) {
    return { count: words.count(count(entries), count(MAX_ENTRIES)),
      picked: words.picked(file.name) };
  }
  if (file.size > RECORD_BYTES) {
    return { picked: words.longer(file.name, count(RECORD_BYTES)) };
  }
  return { picked: words.listed(file.name) };
}

function show(id, text) {
  element(id).textContent = text || "";
  element(id).hidden = !text;
}

// The listing stands in the result, or folded away when the file is not a
// score table; its shades mark an edge only where the line goes on.
const listing = element("listing");
const fold = element("fold");
const shadeEdges = () => listing.classList.toggle("scrolls", listing.scrollWidth > listing.clientWidth);
if (typeof ResizeObserver === "function") {
  new ResizeObserver(shadeEdges).observe(listing);
}

function placeListing(folded) {
  if (folded) {
    fold.append(listing);
  } else {
    element("result").prepend(listing);
  }
  fold.open = false;
  fold.hidden = !folded;
}

function clear() {
  for (const id of ["listing", "messages", "status"]) {
    element(id).textContent = "";
  }
  for (const id of ["empty", "legend", "count-note", "short-note"]) {
    element(id).hidden = true;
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

// The last pick wins: a run that a later pick overtook shows nothing.
let latest = 0;

async function list(file) {
  const mine = ++latest;
  performance.mark("gremsel-picked");
  clear();
  show("picked", words.picked(file.name));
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
    show("count-note", said.count);
    show("short-note", said.short);
    show("picked", said.picked);
    placeListing(Boolean(said.count) && out !== "");
    listing.textContent = out;
    shadeEdges();
    element("messages").textContent = err;
    element("legend").hidden = out === "" || Boolean(said.count);
    element("empty").hidden = !(status === 0 && entries === 0);
    element("status").textContent = String(status);
    performance.mark("gremsel-listed");
  } catch (error) {
    // A browser that cannot run the program has said so already.
    if (mine === latest && runnable) {
      element("messages").textContent = words.failed(error.message || error);
    }
  }
}

function take(files) {
  const [file] = files;
  if (file && runnable) {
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
  take(event.dataTransfer.files);
});
