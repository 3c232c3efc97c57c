#!/usr/bin/env python3
"""Checks the macOS program as far as Linux can: a universal file of the
arm64 and x86_64 slices, each an executable for macOS 11 or later that loads
no library but libSystem, the arm64 one signed (Apple silicon runs nothing
unsigned) with a signature whose page hashes match the bytes.

    tests/checks/macho.py path/to/gremsel

Prints each fault on a line of its own and exits 1, or prints nothing and
exits 0. Reads the Mach-O structures itself, so that it needs no Apple tool
and no particular LLVM."""

import hashlib
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 2
CPU_TYPES = {0x01000007: "x86_64", 0x0100000C: "arm64"}
WANTED_ARCHS = {"x86_64", "arm64"}
SIGNED_ARCHS = {"arm64"}

LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
LC_REQ_DYLD = 0x80000000
DYLIB_COMMANDS = {0xC, 0x18 | LC_REQ_DYLD, 0x1F | LC_REQ_DYLD, 0x20, 0x23 | LC_REQ_DYLD}
PLATFORM_MACOS = 1
OLDEST_MACOS = (11, 0)
ONLY_LIBRARY = "/usr/lib/libSystem.B.dylib"

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_HASHTYPE_SHA256 = 2


def slices_of(data):
    """(arch, bytes) for each slice of a universal file, or the one of a
    thin file."""
    if len(data) >= 8 and struct.unpack_from(">I", data)[0] == FAT_MAGIC:
        count = struct.unpack_from(">I", data, 4)[0]
        found = []
        for index in range(count):
            cpu, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * index)
            found.append((CPU_TYPES.get(cpu & 0xFFFFFFFF, hex(cpu)), data[offset:offset + size]))
        return found
    if len(data) >= 8 and struct.unpack_from("<I", data)[0] == MH_MAGIC_64:
        cpu = struct.unpack_from("<I", data, 4)[0]
        return [(CPU_TYPES.get(cpu, hex(cpu)), data)]
    return []


def load_commands(image):
    """(cmd, offset) of each load command of a 64-bit Mach-O image."""
    ncmds = struct.unpack_from("<I", image, 16)[0]
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", image, offset)
        yield cmd, offset
        offset += size


def signature_faults(image, offset):
    """What is wrong with the code signature that the load command at
    offset points at, as hash checks of every page it covers."""
    dataoff, datasize = struct.unpack_from("<II", image, offset + 8)
    blob = image[dataoff:dataoff + datasize]
    if len(blob) < 12 or struct.unpack_from(">I", blob)[0] != CSMAGIC_EMBEDDED_SIGNATURE:
        return ["has a signature that is not a code signature"]
    count = struct.unpack_from(">I", blob, 8)[0]
    for index in range(count):
        slot, at = struct.unpack_from(">II", blob, 12 + 8 * index)
        if slot != CSSLOT_CODEDIRECTORY:
            continue
        (magic, _, _, _, hash_offset, _, _, code_slots, code_limit, hash_size,
         hash_type, _, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", blob, at)
        if magic != CSMAGIC_CODEDIRECTORY or hash_type != CS_HASHTYPE_SHA256:
            return ["has a signature with no SHA-256 code directory"]
        page = 1 << page_shift
        for number in range(code_slots):
            start = number * page
            digest = hashlib.sha256(image[start:min(start + page, code_limit)]).digest()
            stored = blob[at + hash_offset + number * hash_size:][:hash_size]
            if digest != stored:
                return [f"has a signature that does not match its bytes (page {number})"]
        return []
    return ["has a signature with no code directory"]


def slice_faults(arch, image):
    faults = []
    if struct.unpack_from("<I", image, 12)[0] != MH_EXECUTE:
        faults.append("is not an executable")
    libraries = []
    minimum = None
    signed = False
    for cmd, offset in load_commands(image):
        if cmd in DYLIB_COMMANDS:
            name_at = struct.unpack_from("<I", image, offset + 8)[0]
            name = image[offset + name_at:].split(b"\0", 1)[0].decode("latin-1")
            libraries.append(name)
        elif cmd == LC_BUILD_VERSION:
            platform, minos = struct.unpack_from("<II", image, offset + 8)
            if platform == PLATFORM_MACOS:
                minimum = (minos >> 16, (minos >> 8) & 0xFF)
        elif cmd == LC_CODE_SIGNATURE:
            signed = True
            faults += signature_faults(image, offset)
    if minimum is None:
        faults.append("names no minimum macOS version")
    elif minimum > OLDEST_MACOS:
        faults.append("needs macOS %d.%d, not %d.%d" % (minimum + OLDEST_MACOS))
    if libraries != [ONLY_LIBRARY]:
        faults.append("loads %s, not %s alone" % (", ".join(libraries) or "nothing", ONLY_LIBRARY))
    if arch in SIGNED_ARCHS and not signed:
        faults.append("is not signed")
    return [f"the {arch} slice {fault}" for fault in faults]


def faults_of(data):
    slices = slices_of(data)
    archs = [arch for arch, _ in slices]
    faults = []
    if sorted(archs) != sorted(WANTED_ARCHS):
        faults.append("holds the slices %s, not %s" %
                      (", ".join(archs) or "none", " and ".join(sorted(WANTED_ARCHS))))
    for arch, image in slices:
        if arch in WANTED_ARCHS:
            faults += slice_faults(arch, image)
    return faults


def main(path):
    with open(path, "rb") as program:
        faults = faults_of(program.read())
    for fault in faults:
        print(f"{path}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
