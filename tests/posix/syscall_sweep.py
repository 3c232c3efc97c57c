#!/usr/bin/env python3
"""Fails each system call the program makes once it first looks at its
score file, in turn, with each error that call can give, and judges every
run by one rule: the whole listing and status 0; or a prefix of it, one of
the program's three messages (none only when the write of the message is
what failed) and status 1. Never a signal, a hang, or a changed score
file. It does so for the file under its exact name and under a lower-case
one, with standard output a pipe and a file; the runs go side by side,
each in a folder of its own.

    syscall_sweep.py PROGRAM SAMPLE LISTING

PROGRAM is this build's Linux program, whose calls strace's fault injection
fails (Debian's strace). SAMPLE is a score file, and LISTING what the
program lists of it. As the end-to-end cases do, it takes another program
from GREMSEL_TEST_EXE and the command it runs under from
GREMSEL_TEST_LAUNCHER: gremsel.wasm, whose WASI calls the WASI runner
fails (tests/wasi/launcher), or GREMSEL.COM, whose int 21h calls RUNCASE
fails under DOSBox (tests/dos/launcher). Any other it skips, with status
77, as a program it has no way to fail the calls of.
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

MESSAGES = [
    b"gremsel: couldn't open score file 'MORVAX.TOP'.\n",
    b"gremsel: couldn't read score file 'MORVAX.TOP'.\n",
    b"gremsel: couldn't write to standard output.\n",
]
# The errors each call can give, as its manual page lists them; a call not
# named here gets the ones any call can.
ERRORS = {
    "newfstatat": "EACCES EBADF EIO ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EOVERFLOW",
    "openat": "EACCES EINTR EISDIR ELOOP EMFILE ENFILE ENOENT ENOMEM ENOTDIR ENXIO EPERM EAGAIN",
    "fcntl": "EACCES EAGAIN EBADF EINTR EINVAL EPERM",
    "getdents64": "EBADF EINVAL EIO ENOENT ENOTDIR",
    "read": "EAGAIN EBADF EINTR EINVAL EIO EISDIR",
    "close": "EBADF EDQUOT EINTR EIO ENOSPC",
    "ioctl": "EBADF EINVAL EIO ENOTTY",
    "write": "EAGAIN EBADF EDQUOT EFBIG EINTR EINVAL EIO ENOSPC EPERM EPIPE",
    "getrandom": "EAGAIN EINTR ENOSYS",
    "lseek": "EBADF EINVAL EOVERFLOW ESPIPE",
}
ANY_CALL = "EINTR EIO ENOMEM"
# The same for the WASI calls, by their errno numbers.
WASI_ERRNO = {
    "EACCES": 2, "EAGAIN": 6, "EBADF": 8, "EDQUOT": 19, "EFBIG": 22, "EINTR": 27,
    "EINVAL": 28, "EIO": 29, "EISDIR": 31, "ELOOP": 32, "EMFILE": 33, "ENAMETOOLONG": 37,
    "ENFILE": 41, "ENOENT": 44, "ENOMEM": 48, "ENOSPC": 51, "ENOTDIR": 54, "ENXIO": 60,
    "EOVERFLOW": 61, "EPERM": 63, "EPIPE": 64, "ESPIPE": 70, "ENOTCAPABLE": 76,
}
WASI_ERRORS = {
    "path_filestat_get": "EACCES EBADF EIO ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EOVERFLOW ENOTCAPABLE",
    "path_open": "EACCES EAGAIN EINTR EISDIR ELOOP EMFILE ENFILE ENOENT ENOMEM ENOTDIR ENXIO EPERM ENOTCAPABLE",
    "fd_fdstat_get": "EBADF ENOTCAPABLE",
    "fd_fdstat_set_flags": "EACCES EBADF EINVAL EPERM ENOTCAPABLE",
    "fd_filestat_get": "EBADF EIO ENOMEM EOVERFLOW ENOTCAPABLE",
    "fd_readdir": "EBADF EINVAL EIO ENOENT ENOTDIR ENOTCAPABLE",
    "fd_read": "EAGAIN EBADF EINTR EINVAL EIO EISDIR ENOTCAPABLE",
    "fd_seek": "EBADF EINVAL EOVERFLOW ESPIPE ENOTCAPABLE",
    "fd_close": "EBADF EDQUOT EINTR EIO ENOSPC",
    "fd_write": "EAGAIN EBADF EDQUOT EFBIG EINTR EINVAL EIO ENOSPC EPERM EPIPE ENOTCAPABLE",
}
# The same for DOS's int 21h functions, by AH in hex, with DOS's error codes.
DOS_ERRORS = {"3D": "2 3 4 5 12", "3F": "5 6", "3E": "6", "44": "1 5 6", "40": "5 6"}
# brk answers with the break, never with an error; the end is no call to fail.
NEVER_FAILED = {"brk", "exit_group", "exit", "4C"}
LIMIT_SECONDS = 10


def run(command, folder, stdout, env=None):
    """Runs `command` in `folder`; its status, standard output and error."""
    with open(os.path.join(folder, "..", "out"), "w+b") as out_file:
        done = subprocess.run(
            command,
            cwd=folder,
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=out_file if stdout == "file" else subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=LIMIT_SECONDS,
            check=False,
        )
        out_file.seek(0)
        return done.returncode, out_file.read() if stdout == "file" else done.stdout, done.stderr


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as lines:
        return lines.read().splitlines()


class Strace:
    """A Linux program's system calls, through strace."""

    errors = ERRORS
    line_end = b"\n"
    outputs = ["pipe", "file"]

    def __init__(self, program):
        self.program = program

    def trace(self, folder, stdout, failing=None):
        """The run's status, standard output and error, and the calls it
        made, a line each; `failing` is (the call, its count so far, the
        error) of the call to fail."""
        log = os.path.join(folder, "..", "trace")
        command = ["strace", "-qq", "-o", log]
        if failing:
            call, count, error = failing[1:]
            command += ["-e", f"inject={call}:error={error}:when={count}"]
        return (*run(command + [self.program], folder, stdout), read_lines(log))

    @staticmethod
    def name_of(line):
        return line.split("(", 1)[0]

    def looks_at_score_file(self, line):
        return "MORVAX.TOP" in line.upper() or self.name_of(line) == "getdents64"

    @staticmethod
    def writes_message(line):
        return line.startswith("write(2,")


class Launched:
    """A program whose launcher records its calls (GREMSEL_TEST_CALLS) and
    fails the one asked for (GREMSEL_TEST_FAIL_CALL=N:ERROR): the first line
    of the record, from 1, is N's first."""

    def __init__(self, launcher, program):
        self.launcher = launcher
        self.program = program

    def trace(self, folder, stdout, failing=None):
        log = os.path.join(folder, "..", "calls")
        env = dict(os.environ, GREMSEL_TEST_CALLS=log)
        if failing:
            env["GREMSEL_TEST_FAIL_CALL"] = f"{failing[0] + 1}:{self.error_code(failing[3])}"
        status, out, err = run([self.launcher, self.program], folder, stdout, env)
        return status, out, err, self.program_calls(read_lines(log))

    @staticmethod
    def program_calls(calls):
        return calls


class Wasi(Launched):
    """gremsel.wasm's WASI calls, through the WASI launcher."""

    errors = WASI_ERRORS
    line_end = b"\n"
    outputs = ["pipe", "file"]

    @staticmethod
    def error_code(error):
        return WASI_ERRNO[error]

    @staticmethod
    def name_of(line):
        return line.split("(", 1)[0]

    def looks_at_score_file(self, line):
        return self.name_of(line).startswith("path_") or self.name_of(line) == "fd_readdir"

    @staticmethod
    def writes_message(line):
        return line.startswith("fd_write(2")


class Dos(Launched):
    """GREMSEL.COM's int 21h calls from its first open on, through RUNCASE:
    a line each, AH and BL in hex."""

    errors = DOS_ERRORS
    line_end = b"\r\n"
    # The program's standard output is a file on C: whatever ours is.
    outputs = ["file"]

    @staticmethod
    def error_code(error):
        return error

    @staticmethod
    def program_calls(calls):
        # RUNCASE's own calls follow the program's end (4Ch).
        ended = next((i for i, line in enumerate(calls) if line.startswith("4C")), len(calls))
        return calls[: ended + 1]

    @staticmethod
    def name_of(line):
        return line.split()[0]

    @staticmethod
    def looks_at_score_file(_line):
        return True

    @staticmethod
    def writes_message(line):
        return line.startswith("40 02")


def make_folder(base, name, sample_bytes):
    """A folder of its own for one run, holding the score file as `name`."""
    folder = os.path.join(tempfile.mkdtemp(dir=base), "work")
    os.mkdir(folder)
    path = os.path.join(folder, name)
    with open(path, "wb") as made:
        made.write(sample_bytes)
    os.utime(path, (946684800, 946684800))
    return folder


def judge(tracer, listing, sample_bytes, folder, name, stdout, failing):
    """One run with `failing` failed; the faults it shows, a line each."""
    call, count, error = failing[1:]
    what = f"{name}, {stdout}, {call} #{count} failing with {error}"
    try:
        status, out, err, made = tracer.trace(folder, stdout, failing)
    except subprocess.TimeoutExpired:
        return [f"{what}: hung"]
    faults = []
    failed = [each for each in made if each.endswith("(INJECTED)")]
    if len(failed) != 1:
        faults.append(f"{what}: {len(failed)} calls failed, not one")
    message_lost = bool(failed) and tracer.writes_message(failed[0])
    messages = [each.replace(b"\n", tracer.line_end) for each in MESSAGES]
    whole = status == 0 and out == listing and err == b""
    cut = (
        status == 1
        and listing.startswith(out)
        and (err in messages or (err == b"" and message_lost))
    )
    if not (whole or cut):
        faults.append(f"{what}: {status}, {out!r}, {err!r}")
    path = os.path.join(folder, name)
    with open(path, "rb") as now:
        if now.read() != sample_bytes or os.stat(path).st_mtime_ns != 946684800 * 10**9:
            faults.append(f"{what}: the score file changed")
    if sorted(os.listdir(folder)) != [name]:
        faults.append(f"{what}: an entry was made or removed")
    return faults


def sweep(tracer, sample, listing, name, stdout):
    """The runs of one setup, side by side: how many, and the faults found."""
    with open(sample, "rb") as sample_file:
        sample_bytes = sample_file.read()
    with tempfile.TemporaryDirectory(prefix="gremsel-sweep-") as base:
        status, out, err, calls = tracer.trace(make_folder(base, name, sample_bytes), stdout)
        if (status, out, err) != (0, listing, b""):
            return 0, [f"{name}, {stdout}: the plain run gave {status}, {out!r}, {err!r}"]
        first = next(i for i, line in enumerate(calls) if tracer.looks_at_score_file(line))
        seen = {}
        failings = []
        for at, line in enumerate(calls):
            call = tracer.name_of(line)
            seen[call] = seen.get(call, 0) + 1
            if at >= first and call not in NEVER_FAILED:
                for error in tracer.errors.get(call, ANY_CALL).split():
                    failings.append((at, call, seen[call], error))
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as runs:
            found = runs.map(
                lambda failing: judge(
                    tracer,
                    listing,
                    sample_bytes,
                    make_folder(base, name, sample_bytes),
                    name,
                    stdout,
                    failing,
                ),
                failings,
            )
            return len(failings), [fault for faults in found for fault in faults]


# The status that tells CTest the test was skipped.
SKIPPED = 77


def tracer_of(own_program):
    """How the calls of the program under test are failed, or None."""
    program = os.environ.get("GREMSEL_TEST_EXE", "")
    launcher = os.environ.get("GREMSEL_TEST_LAUNCHER", "")
    if program.lower().endswith(".com") and launcher:
        return Dos(os.path.abspath(launcher), os.path.abspath(program))
    if program.lower().endswith(".wasm") and launcher:
        return Wasi(os.path.abspath(launcher), os.path.abspath(program))
    if program == "" and launcher == "" and shutil.which("strace"):
        return Strace(os.path.abspath(own_program))
    return None


def main():
    own_program, sample, listing_path = sys.argv[1:4]
    tracer = tracer_of(own_program)
    if tracer is None:
        print("no way here to fail the calls of this program: strace fails this build's own, "
              "run as it is (Debian: strace), and the launchers those of gremsel.wasm and "
              "GREMSEL.COM")
        return SKIPPED
    with open(listing_path, "rb") as listing_file:
        listing = listing_file.read().replace(b"\n", tracer.line_end)
    total = 0
    faults = []
    for name in ["MORVAX.TOP", "morvax.top"]:
        for stdout in tracer.outputs:
            runs, found = sweep(tracer, sample, listing, name, stdout)
            print(f"{name}, standard output a {stdout}: {runs} calls failed")
            total += runs
            faults += found
    print(f"{total} runs in all")
    for fault in faults:
        print("fault:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
