// The page's WASI host (web/wasi_host.js) as a system interface, for any
// caller and not only this build of the program: each call writes what
// WASI says it writes, where the caller said, and not one byte past it.
// Every byte of memory starts as a guard byte, which only a write changes.
//
//   node --test tests/web/wasi_host.test.mjs
import assert from "node:assert/strict";
import { test } from "node:test";

import { systemCalls } from "../../web/wasi_host.js";

const GUARD = 0xa5;
const SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_NOENT = 44;
const ERRNO_ROFS = 69;
const FOLDER_FD = 3;
const FILE = new Uint8Array([1, 0, 7, 0, 0, 0, 9, 9, 9, 9]);

// A host over a fresh page of guard bytes, for FILE as MORVAX.TOP.
function host(environment = []) {
  const memory = new WebAssembly.Memory({ initial: 1 });
  const bytes = new Uint8Array(memory.buffer);
  bytes.fill(GUARD);
  const written = { 1: [], 2: [] };
  const calls = systemCalls(() => memory, FILE, environment, written);
  const view = new DataView(memory.buffer);
  // Puts `text` at `at`, for a call that takes a path.
  const put = (at, text) => {
    bytes.set(new TextEncoder().encode(text), at);
    return [at, text.length];
  };
  // Writes an iovec list of [address, length] pairs at `at`.
  const iovecs = (at, list) => {
    list.forEach(([where, length], i) => {
      view.setUint32(at + 8 * i, where, true);
      view.setUint32(at + 8 * i + 4, length, true);
    });
  };
  return { calls, bytes, view, written, put, iovecs };
}

// The bytes from `at` up to `end`, and that the one after them is a guard.
function writtenUpTo(bytes, at, end) {
  assert.equal(bytes[at - 1], GUARD, `a byte before ${at} was written`);
  assert.equal(bytes[end], GUARD, `a byte past ${end - at} bytes was written`);
  return [...bytes.subarray(at, end)];
}

test("a filestat is 64 bytes: its type, one link and the size", () => {
  const h = host();
  const [path, length] = h.put(100, "MORVAX.TOP");
  // [call, its arguments before the address, the type, the size]
  for (const [call, args, type, size] of [
    ["path_filestat_get", [FOLDER_FD, 0, path, length], 4, FILE.length],
    ["fd_filestat_get", [FOLDER_FD], 3, 0],
    ["fd_filestat_get", [1], 2, 0],
  ]) {
    h.bytes.fill(GUARD, 1000, 1200);
    assert.equal(h.calls[call](...args, 1024), SUCCESS, call);
    const stat = writtenUpTo(h.bytes, 1024, 1024 + 64);
    assert.equal(stat[16], type, `${call}: type`);
    assert.equal(h.view.getBigUint64(1024 + 24, true), 1n, `${call}: links`);
    assert.equal(h.view.getBigUint64(1024 + 32, true), BigInt(size), `${call}: size`);
  }
  const [missing, missingLength] = h.put(200, "OTHER.TOP");
  assert.equal(h.calls.path_filestat_get(FOLDER_FD, 0, missing, missingLength, 1024), ERRNO_NOENT);
});

test("an fdstat is 24 bytes: a terminal takes writes and cannot seek, the folder is read-only", () => {
  const h = host();
  for (const [fd, type, rights] of [
    [1, 2, 64n],
    [2, 2, 64n],
    [FOLDER_FD, 3, ((1n << 64n) - 1n) & ~64n],
  ]) {
    h.bytes.fill(GUARD, 1000, 1200);
    assert.equal(h.calls.fd_fdstat_get(fd, 1024), SUCCESS);
    const stat = writtenUpTo(h.bytes, 1024, 1024 + 24);
    assert.equal(stat[0], type);
    assert.equal(h.view.getBigUint64(1024 + 8, true), rights);
  }
  assert.equal(h.calls.fd_fdstat_get(9, 1024), ERRNO_BADF);
});

test("the preopened folder is named '.': its tag, its name's length and its name", () => {
  const h = host();
  assert.equal(h.calls.fd_prestat_get(FOLDER_FD, 1024), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 1024, 1032), [0, 0, 0, 0, 1, 0, 0, 0]);
  assert.equal(h.calls.fd_prestat_dir_name(FOLDER_FD, 2048, 1), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 2048, 2049), [0x2e]);
  assert.equal(h.calls.fd_prestat_get(FOLDER_FD + 1, 3000), ERRNO_BADF);
  assert.equal(h.bytes[3000], GUARD);
});

test("the environment's count and size, then its strings, each ended by a zero", () => {
  const h = host(["LANG=nl", "A=b"]);
  assert.equal(h.calls.environ_sizes_get(1024, 1040), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 1024, 1028), [2, 0, 0, 0]);
  assert.deepEqual(writtenUpTo(h.bytes, 1040, 1044), [12, 0, 0, 0]);
  assert.equal(h.calls.environ_get(2048, 3000), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 2048, 2056), [0xb8, 0x0b, 0, 0, 0xc0, 0x0b, 0, 0]);
  assert.equal(new TextDecoder().decode(h.bytes.subarray(3000, 3012)), "LANG=nl\0A=b\0");
  assert.equal(h.bytes[3012], GUARD);
});

test("a read fills the buffers of its list and no other, and says how much it gave", () => {
  const h = host();
  const [path, length] = h.put(100, "MORVAX.TOP");
  assert.equal(h.calls.path_open(FOLDER_FD, 0, path, length, 0, 2n, 0n, 0, 200), SUCCESS);
  const fd = h.view.getUint32(200, true);
  writtenUpTo(h.bytes, 200, 204);
  // Two buffers in the list, and a third after it that is not.
  h.iovecs(1024, [
    [2048, 3],
    [2100, 4],
    [2200, 8],
  ]);
  assert.equal(h.calls.fd_read(fd, 1024, 2, 1100), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 1100, 1104), [7, 0, 0, 0]);
  assert.deepEqual(writtenUpTo(h.bytes, 2048, 2051), [1, 0, 7]);
  assert.deepEqual(writtenUpTo(h.bytes, 2100, 2104), [0, 0, 0, 9]);
  assert.equal(h.bytes[2200], GUARD, "a buffer past the list was filled");
  // The rest of the file, then its end.
  assert.equal(h.calls.fd_read(fd, 1024, 3, 1100), SUCCESS);
  assert.equal(h.view.getUint32(1100, true), 3);
  assert.equal(h.calls.fd_read(fd, 1024, 1, 1100), SUCCESS);
  assert.equal(h.view.getUint32(1100, true), 0);
});

test("a write takes the buffers of its list and no other", () => {
  const h = host();
  h.put(2048, "Top");
  h.put(2100, " 5\n");
  h.put(2200, "never");
  h.iovecs(1024, [
    [2048, 3],
    [2100, 3],
    [2200, 5],
  ]);
  assert.equal(h.calls.fd_write(1, 1024, 2, 1100), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 1100, 1104), [6, 0, 0, 0]);
  assert.equal(h.written[1].map((part) => new TextDecoder().decode(part)).join(""), "Top 5\n");
  assert.deepEqual(h.written[2], []);
  assert.equal(h.calls.fd_write(FOLDER_FD, 1024, 1, 1100), ERRNO_BADF);
});

test("the folder lists its one file, cut to the room given, and then ends", () => {
  const h = host();
  assert.equal(h.calls.fd_readdir(FOLDER_FD, 1024, 100, 0n, 1200), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 1200, 1204), [34, 0, 0, 0]);
  const entry = writtenUpTo(h.bytes, 1024, 1024 + 34);
  assert.equal(h.view.getUint32(1024 + 16, true), 10);
  assert.equal(entry[20], 4);
  assert.equal(new TextDecoder().decode(h.bytes.subarray(1048, 1058)), "MORVAX.TOP");
  h.bytes.fill(GUARD, 2000, 2100);
  assert.equal(h.calls.fd_readdir(FOLDER_FD, 2048, 30, 0n, 1200), SUCCESS);
  assert.equal(h.view.getUint32(1200, true), 30);
  writtenUpTo(h.bytes, 2048, 2048 + 30);
  assert.equal(h.calls.fd_readdir(FOLDER_FD, 2048, 100, 1n, 1200), SUCCESS);
  assert.equal(h.view.getUint32(1200, true), 0);
});

test("the file opens for reading only, and a seek says where it went", () => {
  const h = host();
  const [path, length] = h.put(100, "MORVAX.TOP");
  for (const [oflags, rights] of [
    [1, 2n],
    [8, 2n],
    [0, 64n],
  ]) {
    assert.equal(
      h.calls.path_open(FOLDER_FD, 0, path, length, oflags, rights, 0n, 0, 200),
      ERRNO_ROFS,
    );
  }
  const [missing, missingLength] = h.put(150, "morvax.top");
  assert.equal(
    h.calls.path_open(FOLDER_FD, 0, missing, missingLength, 0, 2n, 0n, 0, 200),
    ERRNO_NOENT,
  );
  assert.equal(h.bytes[200], GUARD, "a refused open wrote a descriptor");
  assert.equal(h.calls.path_open(FOLDER_FD, 0, path, length, 0, 2n, 0n, 0, 200), SUCCESS);
  const fd = h.view.getUint32(200, true);
  assert.equal(h.calls.fd_seek(fd, -2n, 2, 300), SUCCESS);
  assert.deepEqual(writtenUpTo(h.bytes, 300, 308), [8, 0, 0, 0, 0, 0, 0, 0]);
  assert.equal(h.calls.fd_close(fd), SUCCESS);
  assert.equal(h.calls.fd_close(fd), ERRNO_BADF);
});
