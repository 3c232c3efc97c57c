// Writes gremsel.html: the page, its style, its script (its WASI host
// bundled in) and the program as base64, all in the one file, under a
// policy that lets the page fetch nothing and run only its own script:
//
//   GREMSEL_WEB_NPM=DIR node build_page.mjs path/to/gremsel.wasm path/to/gremsel.html VERSION
//
// DIR holds the npm packages of package-lock.json.
import { createHash } from "node:crypto";
import { deflateRawSync } from "node:zlib";
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const npm = process.env.GREMSEL_WEB_NPM;
if (!npm) {
  throw new Error("build_page.mjs: set GREMSEL_WEB_NPM to the folder of the npm packages");
}
const esbuild = createRequire(join(npm, "package.json"))("esbuild");
const [wasmPath, pagePath, version] = process.argv.slice(2);
if (!/^\d+\.\d+\.\d+$/.test(version ?? "")) {
  throw new Error("build_page.mjs: give the version, as 1.2.3, after the page's path");
}

const bundle = await esbuild.build({
  entryPoints: [join(here, "page.js")],
  bundle: true,
  write: false,
  format: "iife",
  minify: true,
  // The page is UTF-8: a dash is one character, not an escape of six.
  charset: "utf8",
  target: ["es2020"],
  nodePaths: [join(npm, "node_modules")],
  legalComments: "none",
  logLevel: "warning",
});
// The page is parsed as HTML: nothing in the script may end its element,
// and HTML matches the end tag in any letter case.
const script = bundle.outputFiles[0].text.replace(/<\/(script)/gi, "<\\/$1");
// The style's comments are for its readers, not for the download.
const style = (
  await esbuild.transform(readFileSync(join(here, "page.css"), "utf8"), {
    loader: "css",
    minify: true,
    target: ["chrome100", "firefox100", "safari15"],
    logLevel: "warning",
  })
).code;
// Deflated, as the page inflates it with DecompressionStream: under half
// the module's size, with no header to carry a name or a time.
const program = deflateRawSync(readFileSync(wasmPath), { level: 9, memLevel: 9 }).toString(
  "base64",
);

const hash = (text) => `'sha256-${createHash("sha256").update(text, "utf8").digest("base64")}'`;
// Without 'wasm-unsafe-eval' WebAssembly.compile is refused.
const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
].join("; ");

// The page is a copy of gremsel and of the C library's code in its program:
// it carries both licences' notices, in a comment, which no text of theirs
// may end early.
const notices = [
  `gremsel, the browser edition\n\n${readFileSync(join(here, "..", "LICENSE"), "utf8")}`,
  readFileSync(join(here, "..", "packaging", "notices", "wasi-libc.txt"), "utf8"),
]
  .join("\n")
  .trimEnd();
if (notices.includes("--")) {
  throw new Error("build_page.mjs: a notice holds '--', which HTML does not allow in a comment");
}
const page = readFileSync(join(here, "page.html"), "utf8")
  .replace("@NOTICES@", () => notices)
  .replace("@VERSION@", () => version)
  .replace("@POLICY@", () => policy)
  .replace("@STYLE@", () => style)
  .replace("@PROGRAM@", () => program)
  .replace("@SCRIPT@", () => script);
// Its budget is CI's, beside the program's and the module's.
writeFileSync(pagePath, page);
console.log(
  `${pagePath}: ${Buffer.byteLength(page)} bytes (wasm ${readFileSync(wasmPath).length})`,
);
