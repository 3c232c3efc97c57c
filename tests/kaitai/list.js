// Lists score files the way gremsel does, through the JavaScript reader that
// compile.js wrote:
//
//   NODE_PATH=node_modules node list.js READER_DIR FILE...
//
// For each FILE, writes FILE.js.txt: one line per listed entry.
"use strict";
const fs = require("fs");
const path = require("path");
const KaitaiStream = require("kaitai-struct/KaitaiStream");

const { MorvaxTop } = require(path.resolve(process.argv[2], "MorvaxTop.js"));

function field(value) {
  return String(value).padStart(5, " ");
}

function listing(bytes) {
  const file = new MorvaxTop(new KaitaiStream(bytes));
  const lines = [];
  for (let i = 0; i < file.listedEntries; ++i) {
    const t = file.table;
    lines.push(Buffer.from(` Top ${field(t.best[i])}, gem. ${field(t.average[i])} pnt. van `));
    lines.push(Buffer.from(t.name[i]));
    lines.push(Buffer.from("\n"));
  }
  return Buffer.concat(lines);
}

for (const name of process.argv.slice(3)) {
  const bytes = fs.readFileSync(name);
  fs.writeFileSync(name + ".js.txt", listing(new Uint8Array(bytes)));
}
