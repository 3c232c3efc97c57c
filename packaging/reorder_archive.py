#!/usr/bin/env python3
"""Writes a download that CPack made once more, in place, with its members
in the order of their names, each member's bytes, mode and time kept:

    reorder_archive.py ARCHIVE

CPack takes the order the builder's file system lists the files in, and
ext4 and tmpfs list them differently: in the names' order, any builder
makes the same bytes. A gzipped tarball also loses its folders' entries:
a tar (GNU's or BusyBox's) that unpacks a folder that is there already
gives it the archive's mode, and a player's private ~/.local/share would
no longer be; a file's missing folders it makes with the unpacker's umask.
"""
import gzip
import io
import os
import sys
import tarfile
import zipfile


def reorder_tarball(path, made):
    with tarfile.open(path, "r:gz") as old:
        files = [(entry, old.extractfile(entry).read()) for entry in old if entry.isfile()]
    files.sort(key=lambda file: file[0].name)
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as new:
        for entry, data in files:
            new.addfile(entry, io.BytesIO(data))
    # No name and no time in gzip's header: the same files give the same bytes.
    with open(made, "wb") as out, gzip.GzipFile(filename="", mode="wb", compresslevel=9,
                                                fileobj=out, mtime=0) as zipped:
        zipped.write(packed.getvalue())


def reorder_zip(path, made):
    with zipfile.ZipFile(path) as old:
        members = [(entry, old.read(entry)) for entry in old.infolist()]
    members.sort(key=lambda member: member[0].filename)
    with zipfile.ZipFile(made, "w") as new:
        for entry, data in members:
            kept = zipfile.ZipInfo(entry.filename, entry.date_time)
            kept.create_system = entry.create_system
            kept.external_attr = entry.external_attr
            kept.compress_type = entry.compress_type
            new.writestr(kept, data, compresslevel=9)


def main(path):
    made = path + ".reordered"
    if path.endswith(".zip"):
        reorder_zip(path, made)
    else:
        reorder_tarball(path, made)
    os.replace(made, path)


if __name__ == "__main__":
    main(sys.argv[1])
