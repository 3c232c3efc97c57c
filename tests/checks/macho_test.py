#!/usr/bin/env python3
"""Shows that macho.py catches each fault it looks for: the built
universal program passes, and each copy of it spoilt in one way fails with
the reason for that way.

    tests/checks/macho_test.py path/to/universal/gremsel"""

import struct
import sys
import unittest

import macho

PROGRAM = None
ALIGN = 1 << 14


def universal(slices):
    """A universal file of the (arch, bytes) slices, as lipo lays it out."""
    cpu = {arch: cpu for cpu, arch in macho.CPU_TYPES.items()}
    header = struct.pack(">II", macho.FAT_MAGIC, len(slices))
    body = b""
    offset = ALIGN
    for arch, image in slices:
        header += struct.pack(">iiIII", cpu[arch], 0, offset, len(image), 14)
        padded = image + b"\0" * (-len(image) % ALIGN)
        body += padded
        offset += len(padded)
    return header + b"\0" * (ALIGN - len(header)) + body


def command_offset(image, wanted):
    return next(offset for cmd, offset in macho.load_commands(image) if cmd == wanted)


def without_signature(image):
    spoilt = bytearray(image)
    struct.pack_into("<I", spoilt, command_offset(image, macho.LC_CODE_SIGNATURE), 0x7FFF)
    return bytes(spoilt)


def with_code_changed(image):
    spoilt = bytearray(image)
    # The last byte of the first page: inside the signed code, whatever
    # the layout of the load commands before it.
    spoilt[4095] ^= 0xFF
    return bytes(spoilt)


def with_second_library(image):
    """One more LC_LOAD_DYLIB after the last load command, in the padding
    that the linker leaves before the first section."""
    ncmds, sizeofcmds = struct.unpack_from("<II", image, 16)
    name = b"/usr/lib/libc++.1.dylib\0"
    command = struct.pack("<IIIIII", 0xC, 24 + 32, 24, 2, 0x10000, 0x10000) + name.ljust(32, b"\0")
    end = 32 + sizeofcmds
    assert image[end:end + len(command)] == b"\0" * len(command), "no room for a load command"
    spoilt = bytearray(image)
    spoilt[end:end + len(command)] = command
    struct.pack_into("<II", spoilt, 16, ncmds + 1, sizeofcmds + len(command))
    return bytes(spoilt)


def needing_macos_12(image):
    spoilt = bytearray(image)
    struct.pack_into("<I", spoilt, command_offset(image, macho.LC_BUILD_VERSION) + 12, 12 << 16)
    return bytes(spoilt)


class CheckMachO(unittest.TestCase):
    def setUp(self):
        with open(PROGRAM, "rb") as program:
            self.slices = dict(macho.slices_of(program.read()))

    def spoilt(self, arch, spoil):
        return universal([(name, spoil(image) if name == arch else image)
                          for name, image in sorted(self.slices.items())])

    def test_the_built_program_passes(self):
        self.assertEqual(macho.faults_of(self.spoilt(None, None)), [])

    def test_each_fault_is_caught(self):
        cases = [
            ("x86_64 alone", universal([("x86_64", self.slices["x86_64"])]),
             "holds the slices x86_64, not arm64 and x86_64"),
            ("a thin arm64 file", self.slices["arm64"],
             "holds the slices arm64, not arm64 and x86_64"),
            ("no signature", self.spoilt("arm64", without_signature),
             "the arm64 slice is not signed"),
            ("code changed after signing", self.spoilt("arm64", with_code_changed),
             "the arm64 slice has a signature that does not match its bytes (page 0)"),
            ("a second library", self.spoilt("x86_64", with_second_library),
             "the x86_64 slice loads /usr/lib/libSystem.B.dylib, /usr/lib/libc++.1.dylib, "
             "not /usr/lib/libSystem.B.dylib alone"),
            ("macOS 12 at least", self.spoilt("x86_64", needing_macos_12),
             "the x86_64 slice needs macOS 12.0, not 11.0"),
        ]
        for name, data, fault in cases:
            with self.subTest(name):
                self.assertEqual(macho.faults_of(data), [fault])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
