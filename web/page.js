// Runs gremsel.wasm on the file the player picks, as the program runs on a
// UTF-8 terminal: the file is MORVAX.TOP in its folder, read-only, and what
// the program writes is shown as it wrote it.
import { ConsoleStdout, File, OpenFile, PreopenDirectory, WASI } from "@bjorn3/browser_wasi_shim";

// More than the one record the program reads: a prefix of the picked file
// lists as the whole file does, and a large file is never read whole.
const PREFIX_BYTES = 4096;
const ENVIRONMENT = ["LC_ALL=C.UTF-8"];

// The marks let a bench read how long the page takes to be ready and to list.
const moduleReady = WebAssembly.compile(
  Uint8Array.from(atob(document.getElementById("program").textContent), (c) => c.charCodeAt(0)),
).then((module) => {
  performance.mark("gremsel-ready");
  return module;
});
// A browser without WebAssembly, or one whose policy checks predate
// 'wasm-unsafe-eval', cannot run the program: say so rather than do nothing.
moduleReady.catch(() => {
  document.getElementById("messages").textContent =
    "This browser cannot run the lister (it needs WebAssembly); a current Chrome, " +
    "Edge, Firefox or Safari can.";
  document.getElementById("file").disabled = true;
});

const element = (id) => document.getElementById(id);

function collect(chunks) {
  return new ConsoleStdout((bytes) => chunks.push(bytes.slice()));
}

function text(chunks) {
  const decoder = new TextDecoder("utf-8");
  return chunks.map((bytes) => decoder.decode(bytes, { stream: true })).join("") + decoder.decode();
}

async function list(file) {
  performance.mark("gremsel-picked");
  for (const id of ["listing", "messages", "status"]) {
    element(id).textContent = "";
  }
  element("empty").hidden = true;
  element("picked").hidden = false;
  element("picked").textContent = file.name;
  const bytes = new Uint8Array(await file.slice(0, PREFIX_BYTES).arrayBuffer());
  const out = [];
  const err = [];
  const folder = new PreopenDirectory(".", new Map([["MORVAX.TOP", new File(bytes, { readonly: true })]]));
  const fds = [new OpenFile(new File([])), collect(out), collect(err), folder];
  const wasi = new WASI(["gremsel"], ENVIRONMENT, fds, { debug: false });
  const instance = await WebAssembly.instantiate(await moduleReady, {
    wasi_snapshot_preview1: wasi.wasiImport,
  });
  const status = wasi.start(instance);
  element("listing").textContent = text(out);
  element("messages").textContent = text(err);
  element("empty").hidden = !(status === 0 && out.length === 0);
  element("status").textContent = String(status);
  performance.mark("gremsel-listed");
}

element("file").addEventListener("change", (event) => {
  const [file] = event.target.files;
  if (file) {
    list(file);
  }
});

const drop = element("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  const [file] = event.dataTransfer.files;
  if (file) {
    list(file);
  }
});
