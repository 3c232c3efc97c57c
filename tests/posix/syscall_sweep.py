#!/usr/bin/env python3
"""Fails each system call the program makes once it first looks at its
score file, in turn, with each error that call can give, through strace's
fault injection, and judges every run by one rule: the whole listing and
status 0; or a prefix of it, one of the program's three messages (none
only when the write of the message is what failed) and status 1. Never a
signal, a hang, or a changed score file. It does so for the file under its
exact name and under a lower-case one, with standard output a pipe and a
file.

    syscall_sweep.py PROGRAM SAMPLE LISTING

PROGRAM is a Linux program of this machine's; SAMPLE a score file, and
LISTING what the program lists of it. Needs Debian's strace.
"""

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
# brk answers with the break, never with an error; the end is no call to fail.
NEVER_FAILED = {"brk", "exit_group", "exit"}
LIMIT_SECONDS = 10


def trace(program, folder, stdout, injection=None):
    """Runs the program in `folder` under strace; its status, standard
    output, standard error, and the calls it made, a line each."""
    log = os.path.join(folder, "..", "trace")
    command = ["strace", "-qq", "-o", log]
    if injection:
        command += ["-e", "inject=" + injection]
    with open(os.path.join(folder, "..", "out"), "w+b") as out_file:
        run = subprocess.run(
            command + [program],
            cwd=folder,
            stdin=subprocess.DEVNULL,
            stdout=out_file if stdout == "file" else subprocess.PIPE,
            stderr=subprocess.PIPE,
            timeout=LIMIT_SECONDS,
            check=False,
        )
        out_file.seek(0)
        out = out_file.read() if stdout == "file" else run.stdout
    with open(log, encoding="utf-8", errors="replace") as calls:
        return run.returncode, out, run.stderr, calls.read().splitlines()


def call_name(line):
    return line.split("(", 1)[0]


def looks_at_score_file(line):
    return "MORVAX.TOP" in line.upper() or call_name(line) == "getdents64"


def sweep(program, sample, listing, name, stdout):
    """The runs of one setup; returns the faults found, a line each."""
    faults = []
    runs = 0
    with tempfile.TemporaryDirectory(prefix="gremsel-sweep-") as base:
        folder = os.path.join(base, "work")
        os.mkdir(folder)
        path = os.path.join(folder, name)
        shutil.copyfile(sample, path)
        os.utime(path, (946684800, 946684800))
        before = os.stat(path).st_mtime_ns
        status, out, err, calls = trace(program, folder, stdout)
        if (status, out, err) != (0, listing, b""):
            return 0, [f"{name}, {stdout}: the plain run gave {status}, {out!r}, {err!r}"]
        first = next(i for i, line in enumerate(calls) if looks_at_score_file(line))
        seen = {}
        for at, line in enumerate(calls):
            call = call_name(line)
            seen[call] = seen.get(call, 0) + 1
            if at < first or call in NEVER_FAILED:
                continue
            for error in ERRORS.get(call, ANY_CALL).split():
                injection = f"{call}:error={error}:when={seen[call]}"
                runs += 1
                try:
                    status, out, err, made = trace(program, folder, stdout, injection)
                except subprocess.TimeoutExpired:
                    faults.append(f"{name}, {stdout}, {injection}: hung")
                    continue
                failed = [each for each in made if each.endswith("(INJECTED)")]
                message_lost = bool(failed) and failed[0].startswith("write(2,")
                whole = status == 0 and out == listing and err == b""
                cut = (
                    status == 1
                    and listing.startswith(out)
                    and (err in MESSAGES or (err == b"" and message_lost))
                )
                if not (whole or cut):
                    faults.append(f"{name}, {stdout}, {injection}: {status}, {out!r}, {err!r}")
                with open(path, "rb") as now:
                    if now.read() != open(sample, "rb").read() or os.stat(path).st_mtime_ns != before:
                        faults.append(f"{name}, {stdout}, {injection}: the score file changed")
                if sorted(os.listdir(folder)) != [name]:
                    faults.append(f"{name}, {stdout}, {injection}: an entry was made or removed")
    return runs, faults


def main():
    program, sample, listing_path = sys.argv[1:4]
    with open(listing_path, "rb") as listing_file:
        listing = listing_file.read()
    total = 0
    faults = []
    for name in ["MORVAX.TOP", "morvax.top"]:
        for stdout in ["pipe", "file"]:
            runs, found = sweep(os.path.abspath(program), sample, listing, name, stdout)
            print(f"{name}, standard output a {stdout}: {runs} calls failed")
            total += runs
            faults += found
    print(f"{total} runs in all")
    for fault in faults:
        print("fault:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
