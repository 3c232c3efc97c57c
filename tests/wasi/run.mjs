// The WASI host of tests/wasi/launcher. GREMSEL_TEST_FAULT, when set, names
// a fault this host makes for the program at its WASI calls, as RUNCASE does
// at DOS's: disk-full and write-error fail its writes to standard output
// (ENOSPC, EIO), stdout-closed answers for standard output as for a closed
// descriptor (EBADF), read-error fails its reads of the file it opened (EIO),
// late-read-error delivers half of the first such read and fails the next,
// close-io-error and close-no-space fail the close of standard output, once
// it is closed (EIO, ENOSPC).
import { writeFileSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { WASI } from "node:wasi";

const ERRNO_BADF = 8;
const ERRNO_IO = 29;
const ERRNO_NOSPC = 51;
const STDOUT = 1;

const [program, ...args] = process.argv.slice(2);
const {
  GREMSEL_TEST_FAULT: fault = "",
  GREMSEL_TEST_CALLS: callLog = "",
  GREMSEL_TEST_FAIL_CALL: failCall = "",
  ...env
} = process.env;

// The faults that the wasi column of tests/fixture/faults.txt gives this
// host: one it does not find there, it refuses before the program runs.
const WASI_COLUMN = 4;
async function faultsMadeHere() {
  const table = await readFile(new URL("../fixture/faults.txt", import.meta.url), "utf8");
  return table
    .split("\n")
    .filter((line) => line.trim() !== "" && !line.startsWith("#"))
    .map((line) => line.split(/\s+/))
    .filter((fields) => fields[WASI_COLUMN] === "tool")
    .map((fields) => fields[0]);
}
if (fault !== "" && !(await faultsMadeHere()).includes(fault)) {
  console.error(`wasi-launcher: no such fault here: ${fault}`);
  process.exit(125);
}

const wasi = new WASI({
  version: "preview1",
  args: [program, ...args],
  env,
  preopens: { ".": "." },
  returnOnExit: true,
});
// wasiImport rather than getImportObject(), which Node.js 18 lacks.
const calls = wasi.wasiImport;
const imports = { wasi_snapshot_preview1: calls };
let memory = null;
let openedFd = -1;

// Replaces the call `name` with `failing`, which returns an errno to fail
// the call or undefined to pass it on.
function intercept(name, failing) {
  const passOn = calls[name];
  calls[name] = (...callArgs) => failing(...callArgs) ?? passOn(...callArgs);
}

const writeErrors = {
  "disk-full": ERRNO_NOSPC,
  "write-error": ERRNO_IO,
  "stdout-closed": ERRNO_BADF,
};
if (fault in writeErrors) {
  intercept("fd_write", (fd) => (fd === STDOUT ? writeErrors[fault] : undefined));
}
const closeErrors = { "close-io-error": ERRNO_IO, "close-no-space": ERRNO_NOSPC };
if (fault in closeErrors) {
  const close = calls.fd_close;
  intercept("fd_close", (fd) => {
    if (fd !== STDOUT) {
      return undefined;
    }
    close(fd);
    return closeErrors[fault];
  });
}
if (fault === "stdout-closed") {
  intercept("fd_fdstat_get", (fd) => (fd === STDOUT ? ERRNO_BADF : undefined));
}
if (fault === "read-error" || fault === "late-read-error") {
  const open = calls.path_open;
  // The opened descriptor goes to the address in the call's last argument.
  calls.path_open = (...callArgs) => {
    const errno = open(...callArgs);
    if (errno === 0) {
      openedFd = new DataView(memory.buffer).getUint32(callArgs[callArgs.length - 1], true);
    }
    return errno;
  };
  // late-read-error: the first read gets half of its first buffer only.
  let passes = fault === "late-read-error" ? 1 : 0;
  const read = calls.fd_read;
  calls.fd_read = (fd, iovs, iovsLength, nread) => {
    if (fd !== openedFd) {
      return read(fd, iovs, iovsLength, nread);
    }
    if (passes === 0) {
      return ERRNO_IO;
    }
    passes -= 1;
    // An iovec is a buffer's address and its length, two words.
    const view = new DataView(memory.buffer);
    view.setUint32(iovs + 4, Math.max(1, Math.floor(view.getUint32(iovs + 4, true) / 2)), true);
    return read(fd, iovs, 1, nread);
  };
}

// GREMSEL_TEST_CALLS names a file to which each WASI call the program
// makes is written, a line each, as its name and its first argument;
// GREMSEL_TEST_FAIL_CALL=N:ERRNO fails the N-th of them (from 1), whatever
// it is, with that WASI errno, and marks it "(INJECTED)" there, as strace
// does: for the sweep of failing calls (tests/posix/syscall_sweep.py).
if (callLog !== "" || failCall !== "") {
  const [failAt, failErrno] = failCall === "" ? [0, 0] : failCall.split(":").map(Number);
  const made = [];
  for (const name of Object.keys(calls).filter((each) => each !== "proc_exit")) {
    const passOn = calls[name];
    calls[name] = (...callArgs) => {
      made.push(`${name}(${callArgs[0]}`);
      if (made.length !== failAt) {
        return passOn(...callArgs);
      }
      made[made.length - 1] += " (INJECTED)";
      return failErrno;
    };
  }
  process.on("exit", () => {
    if (callLog !== "") {
      writeFileSync(callLog, made.map((line) => `${line}\n`).join(""));
    }
  });
}

const module = await WebAssembly.compile(await readFile(program));
const instance = await WebAssembly.instantiate(module, imports);
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
