// Runs gremsel.wasm on the file the player picks, as the program runs on a
// UTF-8 terminal: the file is MORVAX.TOP in its folder, read-only, and what
// the program writes is shown as it wrote it. The page's own words (which
// file, its size, whether it looks like a score table, the legend) stand
// beside that; the exit status is kept, unshown, for scripts.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

// More than the one record the program reads: a prefix of the picked file
// lists as the whole file does, and a large file is never read whole.
const PREFIX_BYTES = 4096;
const RECORD_BYTES = 682;
const MAX_ENTRIES = 20;
const ENVIRONMENT = ["LC_ALL=C.UTF-8"];

const CANNOT_RUN =
  "This browser cannot run the lister (it needs WebAssembly); a current Chrome, " +
  "Edge, Firefox or Safari can.";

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
  element("messages").textContent = CANNOT_RUN;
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

const count = (n) => n.toLocaleString("en-US");

// Which file is listed, and what its size means for the listing.
function describe(file) {
  const size = `${file.name}: ${count(file.size)} ${file.size === 1 ? "byte" : "bytes"}.`;
  if (file.size < RECORD_BYTES) {
    return `${size} A score table is ${RECORD_BYTES} bytes; a shorter file counts as empty.`;
  }
  if (file.size > RECORD_BYTES) {
    return `${size} A score table is ${RECORD_BYTES} bytes; of a longer file only the first ${RECORD_BYTES} are read.`;
  }
  return size;
}

// A file of a record or more whose count (the first two bytes, signed) is
// outside what a table holds is likely some other kind of file.
function countNote(bytes) {
  if (bytes.length < RECORD_BYTES) {
    return "";
  }
  const entries = new DataView(bytes.buffer, bytes.byteOffset).getInt16(0, true);
  if (entries >= 0 && entries <= MAX_ENTRIES) {
    return "";
  }
  return `Its first two bytes give a count of ${count(entries)} entries, but a score table ` +
    `holds at most ${MAX_ENTRIES}: this is likely not a score table.`;
}

function clear() {
  for (const id of ["listing", "messages", "status"]) {
    element(id).textContent = "";
  }
  for (const id of ["empty", "legend", "count-note"]) {
    element(id).hidden = true;
  }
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
  element("picked").hidden = false;
  element("picked").textContent = describe(file);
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
    element("listing").textContent = out;
    element("messages").textContent = err;
    element("legend").hidden = out === "";
    element("empty").hidden = !(status === 0 && out === "");
    element("count-note").textContent = countNote(bytes);
    element("count-note").hidden = element("count-note").textContent === "";
    element("status").textContent = String(status);
    performance.mark("gremsel-listed");
  } catch (error) {
    // A browser that cannot run the program has said so already.
    if (mine === latest && runnable) {
      element("messages").textContent = `The file could not be listed: ${error.message || error}`;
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
