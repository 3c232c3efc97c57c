// The system under gremsel.wasm in the page: a folder holding one read-only
// file, MORVAX.TOP, and a terminal that takes UTF-8 for standard output and
// standard error. It answers the calls the program imports and no others; a
// general WASI library would be half the page.
const SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_INVAL = 28;
const ERRNO_NOENT = 44;
const ERRNO_NOTDIR = 54;
const ERRNO_ROFS = 69;

const FILETYPE_CHARACTER_DEVICE = 2;
const FILETYPE_DIRECTORY = 3;
const FILETYPE_REGULAR_FILE = 4;
const OFLAGS_WRITING = 1 | 4 | 8; // creat, excl, trunc
const OFLAGS_DIRECTORY = 2;
const RIGHT_FD_WRITE = 64n;
const ALL_RIGHTS = (1n << 64n) - 1n;
const WHENCE_CUR = 1;
const WHENCE_END = 2;
const DIRENT_BYTES = 24;
const FILESTAT_BYTES = 64;

const FOLDER_FD = 3;
const FOLDER_NAME = ".";
const FILE_NAME = "MORVAX.TOP";

// Ends the run from inside the program: proc_exit must not return to it.
class Exit {
  constructor(status) {
    this.status = status;
  }
}

// The calls gremsel.wasm imports, answered for `bytes` as MORVAX.TOP and
// `environment` ("NAME=value" strings), over the memory that `memoryOf()`
// gives once the program has one; what it writes to standard output and
// standard error is pushed, as bytes, to written[1] and written[2].
export function systemCalls(memoryOf, bytes, environment, written) {
  // Each open of the file has its own offset; standard output and error
  // have none.
  const open = new Map();
  let nextFd = FOLDER_FD + 1;
  const view = () => new DataView(memoryOf().buffer);
  const memoryBytes = (at, length) => new Uint8Array(memoryOf().buffer, at, length);
  const text = (at, length) => new TextDecoder().decode(memoryBytes(at, length));
  const encodedEnvironment = environment.map((entry) => new TextEncoder().encode(`${entry}\0`));

  const stat = (at, type, size) => {
    memoryBytes(at, FILESTAT_BYTES).fill(0);
    view().setUint8(at + 16, type);
    view().setBigUint64(at + 24, 1n, true);
    view().setBigUint64(at + 32, BigInt(size), true);
  };
  // Of the folder's one name: its type, or null when `name` is not in it.
  const lookUp = (name) =>
    name === FILE_NAME ? FILETYPE_REGULAR_FILE : name === FOLDER_NAME ? FILETYPE_DIRECTORY : null;
  // What `fd` is: a file or folder the program opened, the folder it was
  // given, standard output or error; null for none of them.
  const typeOf = (fd) =>
    open.get(fd)?.type ??
    (fd === FOLDER_FD ? FILETYPE_DIRECTORY : written[fd] ? FILETYPE_CHARACTER_DEVICE : null);
  // Calls `each(at, length)` for every buffer of the list at `list`.
  const buffers = (list, count, each) => {
    let total = 0;
    for (let i = 0; i < count; i += 1) {
      total += each(view().getUint32(list + 8 * i, true), view().getUint32(list + 8 * i + 4, true));
    }
    return total;
  };

  return {
    environ_sizes_get(countAt, sizeAt) {
      view().setUint32(countAt, encodedEnvironment.length, true);
      view().setUint32(
        sizeAt,
        encodedEnvironment.reduce((sum, entry) => sum + entry.length, 0),
        true,
      );
      return SUCCESS;
    },
    environ_get(pointersAt, textAt) {
      encodedEnvironment.forEach((entry, i) => {
        view().setUint32(pointersAt + 4 * i, textAt, true);
        memoryBytes(textAt, entry.length).set(entry);
        textAt += entry.length;
      });
      return SUCCESS;
    },
    fd_prestat_get(fd, at) {
      if (fd !== FOLDER_FD) {
        return ERRNO_BADF;
      }
      view().setUint32(at, 0, true);
      view().setUint32(at + 4, FOLDER_NAME.length, true);
      return SUCCESS;
    },
    fd_prestat_dir_name(fd, at, length) {
      if (fd !== FOLDER_FD) {
        return ERRNO_BADF;
      }
      memoryBytes(at, length).set(new TextEncoder().encode(FOLDER_NAME).subarray(0, length));
      return SUCCESS;
    },
    path_filestat_get(fd, flags, pathAt, pathLength, at) {
      if (fd !== FOLDER_FD) {
        return ERRNO_BADF;
      }
      const type = lookUp(text(pathAt, pathLength));
      if (type === null) {
        return ERRNO_NOENT;
      }
      stat(at, type, type === FILETYPE_REGULAR_FILE ? bytes.length : 0);
      return SUCCESS;
    },
    path_open(
      fd,
      dirflags,
      pathAt,
      pathLength,
      oflags,
      rightsBase,
      rightsInheriting,
      fdflags,
      fdAt,
    ) {
      if (fd !== FOLDER_FD) {
        return ERRNO_BADF;
      }
      const type = lookUp(text(pathAt, pathLength));
      if (type === null) {
        return ERRNO_NOENT;
      }
      if ((oflags & OFLAGS_WRITING) !== 0 || (rightsBase & RIGHT_FD_WRITE) !== 0n) {
        return ERRNO_ROFS;
      }
      if ((oflags & OFLAGS_DIRECTORY) !== 0 && type !== FILETYPE_DIRECTORY) {
        return ERRNO_NOTDIR;
      }
      open.set(nextFd, { type, offset: 0, flags: fdflags });
      view().setUint32(fdAt, nextFd, true);
      nextFd += 1;
      return SUCCESS;
    },
    fd_fdstat_get(fd, at) {
      const type = typeOf(fd);
      if (type === null) {
        return ERRNO_BADF;
      }
      memoryBytes(at, 24).fill(0);
      view().setUint8(at, type);
      view().setUint16(at + 2, open.get(fd)?.flags ?? 0, true);
      // A terminal cannot seek, which is how the C library tells one.
      view().setBigUint64(
        at + 8,
        type === FILETYPE_CHARACTER_DEVICE ? RIGHT_FD_WRITE : ALL_RIGHTS & ~RIGHT_FD_WRITE,
        true,
      );
      return SUCCESS;
    },
    fd_fdstat_set_flags(fd, flags) {
      const opened = open.get(fd);
      if (!opened) {
        return ERRNO_BADF;
      }
      opened.flags = flags;
      return SUCCESS;
    },
    fd_filestat_get(fd, at) {
      const type = typeOf(fd);
      if (type === null) {
        return ERRNO_BADF;
      }
      stat(at, type, type === FILETYPE_REGULAR_FILE ? bytes.length : 0);
      return SUCCESS;
    },
    fd_read(fd, list, count, readAt) {
      const opened = open.get(fd);
      if (!opened || opened.type !== FILETYPE_REGULAR_FILE) {
        return ERRNO_BADF;
      }
      view().setUint32(
        readAt,
        buffers(list, count, (at, length) => {
          const part = bytes.subarray(opened.offset, opened.offset + length);
          memoryBytes(at, part.length).set(part);
          opened.offset += part.length;
          return part.length;
        }),
        true,
      );
      return SUCCESS;
    },
    fd_seek(fd, offset, whence, newAt) {
      const opened = open.get(fd);
      if (!opened || opened.type !== FILETYPE_REGULAR_FILE) {
        return ERRNO_BADF;
      }
      const base = whence === WHENCE_CUR ? opened.offset : whence === WHENCE_END ? bytes.length : 0;
      const moved = base + Number(offset);
      if (moved < 0) {
        return ERRNO_INVAL;
      }
      opened.offset = moved;
      view().setBigUint64(newAt, BigInt(moved), true);
      return SUCCESS;
    },
    // The folder lists its one file from the first cookie, and then ends.
    fd_readdir(fd, at, length, cookie, usedAt) {
      if (typeOf(fd) !== FILETYPE_DIRECTORY) {
        return ERRNO_BADF;
      }
      let used = 0;
      if (cookie === 0n) {
        const entry = new Uint8Array(DIRENT_BYTES + FILE_NAME.length);
        const entryView = new DataView(entry.buffer);
        entryView.setBigUint64(0, 1n, true);
        entryView.setBigUint64(8, 1n, true);
        entryView.setUint32(16, FILE_NAME.length, true);
        entryView.setUint8(20, FILETYPE_REGULAR_FILE);
        entry.set(new TextEncoder().encode(FILE_NAME), DIRENT_BYTES);
        used = Math.min(length, entry.length);
        memoryBytes(at, used).set(entry.subarray(0, used));
      }
      view().setUint32(usedAt, used, true);
      return SUCCESS;
    },
    fd_write(fd, list, count, writtenAt) {
      if (!written[fd]) {
        return ERRNO_BADF;
      }
      view().setUint32(
        writtenAt,
        buffers(list, count, (at, length) => {
          written[fd].push(memoryBytes(at, length).slice());
          return length;
        }),
        true,
      );
      return SUCCESS;
    },
    fd_close(fd) {
      return open.delete(fd) || written[fd] || fd === FOLDER_FD ? SUCCESS : ERRNO_BADF;
    },
    proc_exit(status) {
      throw new Exit(status);
    },
  };
}

// Runs `module` on `bytes` as MORVAX.TOP, with `environment` ("NAME=value"
// strings); returns what it wrote to standard output and standard error,
// as bytes, and its exit status.
export function runProgram(module, bytes, environment) {
  const written = { 1: [], 2: [] };
  let memory;
  const calls = systemCalls(() => memory, bytes, environment, written);

  const instance = new WebAssembly.Instance(module, { wasi_snapshot_preview1: calls });
  memory = instance.exports.memory;
  let status = 0;
  try {
    instance.exports._start();
  } catch (ended) {
    if (!(ended instanceof Exit)) {
      throw ended;
    }
    status = ended.status;
  }
  return { out: written[1], err: written[2], status };
}
