#!/usr/bin/python3
"""Compares what the description's readers list with what gremsel lists.

    compare.py GREMSEL READER_DIR TABLE_OR_FOLDER...

For the tables named (a folder stands for every file in it) and a few
hundred generated ones, runs gremsel on each as MORVAX.TOP, lists it through
the Python reader (Debian's python3-kaitaistruct) here and the JavaScript
reader (npm's kaitai-struct, through list.js), and fails unless all three
agree byte for byte. Generated tables cover negative and large counts,
names that fill their slots, every byte value in names, and files shorter
and longer than the record.
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

RECORD = 682
SLOTS = 20
NAME = 22
HERE = os.path.dirname(os.path.abspath(__file__))
GENERATED = 300


def generated_tables(rng):
    """Score files built field by field, independently of both readers."""
    counts = [-32768, -21, -1, 0, 1, 2, 19, 20, 21, 256, 32767]
    lengths = [0, 1, 2, 681, 682, 682, 682, 683, 700, 4096]
    every_byte = bytes(range(1, 256))
    for n in range(GENERATED):
        record = bytearray(rng.getrandbits(8) for _ in range(RECORD))
        count = rng.choice(counts) if n % 2 else rng.randint(-32768, 32767)
        if n < 12:
            count = SLOTS  # the tables that hold every byte value list every slot
        struct.pack_into("<h", record, 0, count)
        for slot in range(SLOTS):
            best = rng.choice([0, 1, -1, 99999, 100000, -99999, 2**31 - 1, -2**31,
                               rng.randint(-2**31, 2**31 - 1)])
            struct.pack_into("<i", record, 2 + 4 * slot, best)
            struct.pack_into("<i", record, 82 + 4 * slot, rng.randint(-2**31, 2**31 - 1))
            start = 242 + NAME * slot
            if n < 12:
                # Every byte value 0x01 to 0xFF in names, a slot at a time.
                piece = every_byte[(n * SLOTS + slot) * 21 % 255:][:21]
                record[start:start + NAME] = piece.ljust(NAME, b"\0")
                continue
            kind = rng.randrange(4)
            if kind == 0:  # fills its slot, no zero byte
                name = bytes(rng.randint(1, 255) for _ in range(NAME))
            elif kind == 1:  # ends early; the bytes after it carry nothing
                length = rng.randint(0, NAME - 1)
                name = bytes(rng.randint(1, 255) for _ in range(length)) + b"\0"
                name += bytes(rng.getrandbits(8) for _ in range(NAME - len(name)))
            else:  # random bytes, zeros among them
                name = bytes(rng.getrandbits(8) for _ in range(NAME))
            record[start:start + NAME] = name
        length = rng.choice(lengths)
        data = bytes(record[:length]) + bytes(rng.getrandbits(8) for _ in range(length - RECORD))
        yield "generated-%03d" % n, data


def named_tables(paths):
    for path in paths:
        names = sorted(os.listdir(path)) if os.path.isdir(path) else [""]
        for name in names:
            full = os.path.join(path, name) if name else path
            with open(full, "rb") as f:
                yield os.path.basename(full), f.read()


def gremsel_listing(gremsel, folder, data):
    with open(os.path.join(folder, "MORVAX.TOP"), "wb") as f:
        f.write(data)
    run = subprocess.run([gremsel], cwd=folder, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if run.returncode != 0 or run.stderr:
        raise SystemExit("gremsel failed: status %d, %r" % (run.returncode, run.stderr))
    return run.stdout


def python_listing(reader, data):
    table = reader.MorvaxTop.from_bytes(data)
    lines = []
    for i in range(table.listed_entries):
        t = table.table
        lines.append(b" Top %5d, gem. %5d pnt. van " % (t.best[i], t.average[i]))
        lines.append(t.name[i] + b"\n")
    return b"".join(lines)


def main():
    gremsel, reader_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sys.path.insert(0, reader_dir)
    import morvax_top  # pylint: disable=import-outside-toplevel,import-error

    tables = list(named_tables(sys.argv[3:])) + list(generated_tables(random.Random(20261223)))
    with tempfile.TemporaryDirectory() as scratch:
        run_dir = os.path.join(scratch, "run")
        os.mkdir(run_dir)
        files = []
        for n, (_, data) in enumerate(tables):
            files.append(os.path.join(scratch, "%04d.top" % n))
            with open(files[-1], "wb") as f:
                f.write(data)
        env = dict(os.environ, NODE_PATH=os.path.join(HERE, "node_modules"))
        if subprocess.run(["node", os.path.join(HERE, "list.js"), reader_dir] + files,
                          env=env, check=False).returncode != 0:
            raise SystemExit("compare.py: the JavaScript reader failed")
        mismatches = 0
        for (name, data), file in zip(tables, files):
            expected = gremsel_listing(gremsel, run_dir, data)
            with open(file + ".js.txt", "rb") as f:
                by_js = f.read()
            by_python = python_listing(morvax_top, data)
            for reader, listing in (("JavaScript", by_js), ("Python", by_python)):
                if listing != expected:
                    mismatches += 1
                    print("%s: the %s reader lists %r, gremsel %r" % (name, reader, listing, expected))
    print("compared %d tables (%d named, %d generated) with 2 readers: %d mismatches"
          % (len(tables), len(tables) - GENERATED, GENERATED, mismatches))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
