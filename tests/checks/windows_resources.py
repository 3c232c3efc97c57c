#!/usr/bin/env python3
"""Fails unless a Windows program carries what Windows reads of it: a
version block whose numbers and texts are the release's, and a manifest
that names the Windows versions it was made for and asks for no elevation.

    tests/checks/windows_resources.py gremsel.exe VERSION COPYRIGHT"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_VERSION = 16
RT_MANIFEST = 24
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
WINDOWS_7 = "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"


def resources(image):
    """The resources of the PE image, by type: {type: bytes of the first}."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    root_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)
    table = optional + optional_size

    def offset_of(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", image, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError("RVA %#x in no section" % rva)

    if root_rva == 0:
        return {}
    root = offset_of(root_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, root + directory + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", image, root + directory + 16 + 8 * i)

    def first_leaf(entry):
        while entry & 0x80000000:
            entry = next(entries(entry & 0x7FFFFFFF))[1]
        rva, size = struct.unpack_from("<II", image, root + entry)
        start = offset_of(rva)
        return image[start:start + size]

    return {kind: first_leaf(entry) for kind, entry in entries(0) if not kind & 0x80000000}


def version_nodes(block, at=0):
    """(key, value, children) of the VERSIONINFO node at `at`."""
    length, value_length, text = struct.unpack_from("<HHH", block, at)
    end = at + length
    key_end = block.index(b"\0\0", at + 6)
    while (key_end - at - 6) % 2:
        key_end = block.index(b"\0\0", key_end + 1)
    key = block[at + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    size = value_length * 2 if text else value_length
    value = block[cursor:cursor + size]
    cursor = (cursor + size + 3) & ~3
    children = []
    while cursor < end:
        child = version_nodes(block, cursor)
        children.append(child[:3])
        cursor = (cursor + child[3] + 3) & ~3
    return key, value, children, length


def strings_of(node):
    key, value, children = node[:3]
    found = {}
    for child in children:
        found.update(strings_of(child))
    if not children and value:
        found[key] = value.decode("utf-16-le").rstrip("\0")
    return found


def check(path, version, copyright_line):
    with open(path, "rb") as program:
        found = resources(program.read())
    faults = []
    block = found.get(RT_VERSION)
    if block is None:
        faults.append("no version block")
    else:
        node = version_nodes(block)
        fixed = struct.unpack_from("<IIIIII", node[1], 0)
        numbers = [int(part) for part in version.split(".")] + [0]
        packed = (numbers[0] << 16 | numbers[1], numbers[2] << 16 | numbers[3])
        if fixed[0] != 0xFEEF04BD:
            faults.append("no fixed file information")
        if (fixed[2], fixed[3]) != packed or (fixed[4], fixed[5]) != packed:
            faults.append("fixed versions are not %s.0" % version)
        texts = strings_of(node[:3])
        expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "gremsel",
                    "LegalCopyright": copyright_line, "OriginalFilename": "gremsel.exe"}
        for key, value in expected.items():
            if texts.get(key) != value:
                faults.append("%s is %r, not %r" % (key, texts.get(key), value))
        if not texts.get("FileDescription"):
            faults.append("no FileDescription")
    manifest = found.get(RT_MANIFEST)
    if manifest is None:
        faults.append("no manifest")
    else:
        tree = ET.fromstring(manifest)
        ids = {element.get("Id") for element in tree.iter() if element.tag.endswith("supportedOS")}
        levels = {element.get("level") for element in tree.iter()
                  if element.tag.endswith("requestedExecutionLevel")}
        for needed in (WINDOWS_10, WINDOWS_7):
            if needed not in ids:
                faults.append("the manifest does not name %s" % needed)
        if levels != {"asInvoker"}:
            faults.append("the manifest asks for %s, not asInvoker" % sorted(levels))
    return faults


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    faults = check(*sys.argv[1:])
    for fault in faults:
        print("%s: %s" % (sys.argv[1], fault), file=sys.stderr)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
