#!/usr/bin/env python3
"""Writes a download that CPack made once more, in place, with its members
in the order of their names, each member's bytes, mode and time kept:

    reorder_archive.py ARCHIVE

A zip or a gzipped tarball, or a Debian package, whose two tarballs are
put in order so, and the lines of its md5sums too. A package's
Installed-Size, which CPack adds up from the sizes that the file system
gives its folders (4 KiB on ext4, 40 bytes on tmpfs), is counted as
dpkg-gencontrol counts it: each file's size in KiB, rounded up, and 1 KiB
for any other entry.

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


def gzipped(data):
    """No name and no time in gzip's header: the same bytes give the same bytes."""
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as zipped:
        zipped.write(data)
    return out.getvalue()


def sorted_lines(data):
    return b"".join(sorted(data.splitlines(keepends=True)))


def reordered_tar(gzipped_tar, keep_folders, rewrite=lambda name, data: data):
    """The members in name order; files alone unless keep_folders."""
    with tarfile.open(fileobj=io.BytesIO(gzipped_tar), mode="r:gz") as old:
        members = [(entry, rewrite(entry.name, old.extractfile(entry).read())
                    if entry.isfile() else None)
                   for entry in old if entry.isfile() or (keep_folders and entry.isdir())]
    members.sort(key=lambda member: member[0].name)
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as new:
        for entry, data in members:
            if data is None:
                new.addfile(entry)
            else:
                entry.size = len(data)
                new.addfile(entry, io.BytesIO(data))
    return gzipped(packed.getvalue())


def reorder_tarball(path, made):
    with open(path, "rb") as old:
        tarball = old.read()
    with open(made, "wb") as out:
        out.write(reordered_tar(tarball, keep_folders=False))


AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60
AR_SIZE = slice(48, 58)


def name_of(header):
    return header[:16].rstrip().rstrip(b"/")


def installed_kib(gzipped_tar):
    with tarfile.open(fileobj=io.BytesIO(gzipped_tar), mode="r:gz") as data:
        return sum((entry.size + 1023) // 1024 if entry.isfile() else 1 for entry in data)


def with_installed_size(control, kib):
    lines = [f"Installed-Size: {kib}\n".encode() if line.startswith(b"Installed-Size:") else line
             for line in control.splitlines(keepends=True)]
    return b"".join(lines)


def reorder_deb(path, made):
    """An ar archive: each member's header kept but for its size."""
    with open(path, "rb") as old:
        deb = old.read()
    if not deb.startswith(AR_MAGIC):
        raise SystemExit(f"{path}: not an ar archive")
    members = []
    at = len(AR_MAGIC)
    while at < len(deb):
        header = deb[at:at + AR_HEADER]
        size = int(header[AR_SIZE])
        members.append((header, deb[at + AR_HEADER:at + AR_HEADER + size]))
        at += AR_HEADER + size + size % 2
    kib = next(installed_kib(data) for header, data in members
               if name_of(header) == b"data.tar.gz")
    rewrites = {"./md5sums": sorted_lines, "./control": lambda text: with_installed_size(text, kib)}
    out = bytearray(AR_MAGIC)
    for header, data in members:
        if name_of(header) == b"control.tar.gz":
            data = reordered_tar(data, keep_folders=True, rewrite=lambda member, text: (
                rewrites.get(member, lambda same: same)(text)))
        elif name_of(header) == b"data.tar.gz":
            data = reordered_tar(data, keep_folders=True)
        out += header[:48] + str(len(data)).encode().ljust(10) + header[58:]
        out += data + (b"\n" if len(data) % 2 else b"")
    with open(made, "wb") as written:
        written.write(out)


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
    elif path.endswith(".deb"):
        reorder_deb(path, made)
    else:
        reorder_tarball(path, made)
    os.replace(made, path)


if __name__ == "__main__":
    main(sys.argv[1])
