#!/usr/bin/env python3
"""Writes a download that CPack made once more, in place, with its members
in the order of their names, each member's bytes kept:

    reorder_archive.py ARCHIVE [EPOCH]

A zip or a gzipped tarball, or a Debian package, whose two tarballs are
put in order so, and the lines of its md5sums too. A package's
Installed-Size, which CPack adds up from the sizes that the file system
gives its folders (4 KiB on ext4, 40 bytes on tmpfs), is counted as
dpkg-gencontrol counts it: each file's size in KiB, rounded up, and 1 KiB
for any other entry.

CPack takes the order the builder's file system lists the files in, and
ext4 and tmpfs list them differently: in the names' order, any builder
makes the same bytes. CPack also takes each folder's mode, and a Debian
package's members' modes, from the builder's umask (002 on a desktop
makes them group-writable), and writes a zip's times in the builder's
time zone: every folder is made 0755 here, every file 0755 when it may be
run and 0644 otherwise, and every member's time EPOCH (the commit's, as
SOURCE_DATE_EPOCH gives it), a zip's in UTC. A gzipped tarball also loses its folders' entries:
a tar (GNU's or BusyBox's) that unpacks a folder that is there already
gives it the archive's mode, and a player's private ~/.local/share would
no longer be; a file's missing folders it makes with the unpacker's umask.
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def gzipped(data):
    """No name and no time in gzip's header: the same bytes give the same bytes."""
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as zipped:
        zipped.write(data)
    return out.getvalue()


def permissions(mode, is_folder):
    """The permissions the builder's umask does not choose."""
    return 0o755 if is_folder or mode & 0o111 else 0o644


def sorted_lines(data):
    return b"".join(sorted(data.splitlines(keepends=True)))


def reordered_tar(gzipped_tar, keep_folders, epoch, rewrite=lambda name, data: data):
    """The members in name order; files alone unless keep_folders."""
    with tarfile.open(fileobj=io.BytesIO(gzipped_tar), mode="r:gz") as old:
        members = [(entry, rewrite(entry.name, old.extractfile(entry).read())
                    if entry.isfile() else None)
                   for entry in old if entry.isfile() or (keep_folders and entry.isdir())]
    members.sort(key=lambda member: member[0].name)
    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w", format=tarfile.USTAR_FORMAT) as new:
        for entry, data in members:
            entry.mode = permissions(entry.mode, entry.isdir())
            if epoch is not None:
                entry.mtime = epoch
            if data is None:
                new.addfile(entry)
            else:
                entry.size = len(data)
                new.addfile(entry, io.BytesIO(data))
    return gzipped(packed.getvalue())


def reorder_tarball(path, made, epoch):
    with open(path, "rb") as old:
        tarball = old.read()
    with open(made, "wb") as out:
        out.write(reordered_tar(tarball, keep_folders=False, epoch=epoch))


AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60
AR_TIME = slice(16, 28)
AR_MODE = slice(40, 48)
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


def ar_header(header, size, epoch):
    """A member's header: its name, owner and group kept."""
    fields = bytearray(header)
    fields[AR_MODE] = b"100644".ljust(8)
    fields[AR_SIZE] = str(size).encode().ljust(10)
    if epoch is not None:
        fields[AR_TIME] = str(epoch).encode().ljust(12)
    return bytes(fields)


def reorder_deb(path, made, epoch):
    """An ar archive: each member's header kept but for its size, mode and time."""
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
            data = reordered_tar(data, keep_folders=True, epoch=epoch,
                                 rewrite=lambda member, text: (
                                     rewrites.get(member, lambda same: same)(text)))
        elif name_of(header) == b"data.tar.gz":
            data = reordered_tar(data, keep_folders=True, epoch=epoch)
        out += ar_header(header, len(data), epoch)
        out += data + (b"\n" if len(data) % 2 else b"")
    with open(made, "wb") as written:
        written.write(out)


def reorder_zip(path, made, epoch):
    with zipfile.ZipFile(path) as old:
        members = [(entry, old.read(entry)) for entry in old.infolist()]
    members.sort(key=lambda member: member[0].filename)
    with zipfile.ZipFile(made, "w") as new:
        for entry, data in members:
            when = time.gmtime(epoch)[:6] if epoch is not None else entry.date_time
            kept = zipfile.ZipInfo(entry.filename, when)
            kept.create_system = entry.create_system
            # The Unix mode in the high half, its kind kept; DOS's own
            # attributes in the low half, as they were.
            unix = entry.external_attr >> 16
            kind = unix & 0o170000
            kept.external_attr = entry.external_attr & 0xFFFF
            if unix:
                kept.external_attr |= (kind | permissions(unix, entry.is_dir())) << 16
            kept.compress_type = entry.compress_type
            new.writestr(kept, data, compresslevel=9)


def main(path, epoch=None):
    made = path + ".reordered"
    if path.endswith(".zip"):
        reorder_zip(path, made, epoch)
    elif path.endswith(".deb"):
        reorder_deb(path, made, epoch)
    else:
        reorder_tarball(path, made, epoch)
    os.replace(made, path)


if __name__ == "__main__":
    # No time, or an empty one, where the build has no commit time.
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] else None)
