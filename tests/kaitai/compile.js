// Compiles the score file's description with the pinned Kaitai Struct
// compilers: 0.11 writes the JavaScript reader (for npm's 0.11 runtime), 0.10
// the Python one (for Debian's python3-kaitaistruct, which is 0.10 and
// refuses code from 0.11). Fails on any problem the compiler finds, its
// warnings included:
//
//   node compile.js path/to/morvax_top.ksy OUTDIR
//
// The compiler's JavaScript API throws on errors but drops its warnings, so
// its source is loaded here with one line added where it holds the list of
// problems, to keep that list; the package on disk is left as it is.
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");
const yaml = require("js-yaml");

const PROBLEMS_ANCHOR = "var problems = $as_sc_Iterable(problems$2);";

function loadCompiler(packageName, problems) {
  const file = require.resolve(packageName + "/kaitai-struct-compiler.js");
  const source = fs.readFileSync(file, "utf8");
  if (source.split(PROBLEMS_ANCHOR).length !== 2) {
    throw new Error(`${file}: the list of problems is not where this version keeps it`);
  }
  const kept = source.replace(PROBLEMS_ANCHOR, PROBLEMS_ANCHOR + " __keepProblems(problems);");
  const module = { exports: {} };
  const wrapper = vm.runInThisContext(
    "(function (module, exports, require, __keepProblems) {" + kept + "\n})",
    { filename: file },
  );
  wrapper(module, module.exports, require, (list) => problems.push(list));
  // Before 0.11 the module is a constructor.
  return typeof module.exports === "function" ? new module.exports() : module.exports;
}

// The problems as text, from the compiler's own Scala collections.
function describe(lists) {
  const lines = [];
  for (const list of lists) {
    for (const it = list.iterator__sc_Iterator(); it.hasNext__Z();) {
      lines.push(String(it.next__O()));
    }
  }
  return lines;
}

async function compile(packageName, language, spec, outDir) {
  const problems = [];
  const compiler = loadCompiler(packageName, problems);
  const files = await compiler.compile(language, spec, null, false);
  const found = describe(problems);
  if (found.length > 0) {
    throw new Error(`${packageName} (${language}):\n  ${found.join("\n  ")}`);
  }
  for (const [name, text] of Object.entries(files)) {
    fs.writeFileSync(path.join(outDir, name), text);
    console.log(`${packageName} ${language}: ${name}`);
  }
}

async function main() {
  const [ksyPath, outDir] = process.argv.slice(2);
  if (!ksyPath || !outDir) {
    throw new Error("usage: node compile.js KSY OUTDIR");
  }
  const spec = yaml.load(fs.readFileSync(ksyPath, "utf8"));
  fs.mkdirSync(outDir, { recursive: true });
  await compile("kaitai-struct-compiler", "javascript", spec, outDir);
  await compile("kaitai-struct-compiler-0.10", "python", spec, outDir);
}

main().catch((error) => {
  console.error(`compile.js: ${error.message || error}`);
  process.exit(1);
});
