#!/usr/bin/env python3
"""Takes the folders out of a gzipped tarball, in place, keeping each file's
entry (name, mode, owner, time) as it was, in the order of the names:

    files_only.py TARBALL

A tar unpacks a file's missing folders with the unpacker's umask, and
leaves the folders that are there as they are. The order is the names',
not the one the builder's file system listed them in (ext4 and tmpfs
differ), so that any builder makes the same bytes.
"""
import gzip
import io
import os
import sys
import tarfile


def main(path):
    with tarfile.open(path, "r:gz") as old:
        files = [(entry, old.extractfile(entry).read()) for entry in old if entry.isfile()]
    files.sort(key=lambda file: file[0].name)
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as new:
        for entry, data in files:
            new.addfile(entry, io.BytesIO(data))
    made = path + ".files"
    # No name and no time in gzip's header: the same files give the same bytes.
    with open(made, "wb") as out, gzip.GzipFile(filename="", mode="wb", compresslevel=9,
                                                fileobj=out, mtime=0) as zipped:
        zipped.write(packed.getvalue())
    os.replace(made, path)


if __name__ == "__main__":
    main(sys.argv[1])
