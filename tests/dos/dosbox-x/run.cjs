// Runs GREMSEL.COM once under DOSBox-X, the WebAssembly build of npm's
// `emulators`, headless in this process, on a CPU that Debian's DOSBox does
// not emulate, as tests/dos/launcher would run it under DOSBox:
//
//   node run.cjs CPUTYPE PROGRAM RUN86 [1]
//
// CPUTYPE is DOSBox-X's: 8086, 286, 386 and so on; with 1 after the rest,
// the program meets DOS 1's calls (RUN86 /1). The regular files of the
// current directory become C:, the program runs there through RUN86.COM
// (8086 code, unlike RUNCASE.COM), and its standard output, standard error
// and exit code become ours. Exit codes of our own: 125 when the program did
// not run or did not end in time (it hung), 75 when the emulator itself
// crashed, which it sometimes does as a program ends.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const NOT_RUN = 125;
const EMULATOR_CRASHED = 75;
const LIMIT_MS = 30000;
const DONE = "RUN86-DONE";
const [cpu, program, runner, dos_version] = process.argv.slice(2);
const RUN86_OPTIONS = dos_version === "1" ? " /1" : "";

// The emulator's own flaw, the only failure worth another run.
function is_emulator_crash(error) {
  return /null function or function signature mismatch/.test(
    String((error && error.stack) || error),
  );
}
function give_up(error) {
  process.stderr.write(`run.cjs: ${(error && error.stack) || error}\n`);
  process.exit(is_emulator_crash(error) ? EMULATOR_CRASHED : NOT_RUN);
}
process.on("uncaughtException", give_up);
process.on("unhandledRejection", give_up);

// A copy of each file: a small Buffer is a view into a larger pool, which
// the emulator would take whole.
function contents(file) {
  return new Uint8Array(fs.readFileSync(file));
}

function case_files() {
  return fs
    .readdirSync(".", { withFileTypes: true })
    .filter((entry) => fs.statSync(entry.name, { throwIfNoEntry: false })?.isFile())
    .map((entry) => ({ path: entry.name, contents: contents(entry.name) }));
}

// Quiet and small, C: the case's files and D: the program's folder.
function dosbox_conf() {
  return `[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
cputype=${cpu}
core=normal
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
[dos]
xms=false
ems=false
umb=false
[autoexec]
@echo off
mount c .
mount d BIN
c:
d:\\RUN86.COM${RUN86_OPTIONS}
echo ${DONE}
`;
}

function read_back(ci, name) {
  return ci.fsReadFile(`BIN/${name}`).then(Buffer.from, () => null);
}

async function main() {
  const dist = path.join(__dirname, "node_modules", "emulators", "dist");
  // Node has no ImageData, which the emulator's screenshots are made of.
  global.ImageData = class {
    constructor(data, width, height) {
      Object.assign(this, { data, width, height });
    }
  };
  require(path.join(dist, "emulators.js"));
  global.emulators.pathPrefix = `${dist}/`;
  const init = [
    { dosboxConf: dosbox_conf(), jsdosConf: { version: "8.4.2" } },
    ...case_files(),
    { path: "BIN/GREMSEL.COM", contents: contents(program) },
    { path: "BIN/RUN86.COM", contents: contents(runner) },
  ];
  const ci = await global.emulators.dosboxXNode(init);
  const ended = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), LIMIT_MS);
    ci.events().onStdout((message) => {
      if (message.includes(DONE)) {
        clearTimeout(timer);
        resolve(true);
      }
    });
  });
  if (!ended) {
    process.stderr.write(`run.cjs: ${path.basename(program)} did not end on a ${cpu}\n`);
    process.exit(NOT_RUN);
  }
  const [out, err, status] = await Promise.all(
    ["STDOUT.TXT", "STDERR.TXT", "STATUS.TXT"].map((name) => read_back(ci, name)),
  );
  if (status === null) {
    process.stderr.write(`run.cjs: ${path.basename(program)} did not run on a ${cpu}\n`);
    process.exit(NOT_RUN);
  }
  // RUN86 writes the code in decimal; anything else is a failed write.
  const code = status.toString();
  if (!/^\d{1,3}$/.test(code)) {
    process.stderr.write(
      `run.cjs: ${path.basename(program)} left no exit code on a ${cpu}, ` +
        `but ${JSON.stringify(code)}\n`,
    );
    process.exit(NOT_RUN);
  }
  process.stdout.write(out ?? "");
  process.stderr.write(err ?? "");
  process.exitCode = Number(code);
  // The emulator keeps the event loop alive.
  process.stdout.end(() => process.stderr.end(() => process.exit()));
}

main().catch(give_up);
