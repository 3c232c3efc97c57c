# Writes a full table of 20 invented entries to the path given.
import struct
import sys

best = [50000 - 2400 * i for i in range(20)]
average = [b // 12 for b in best]
names = [("speler %02d" % i).encode().ljust(22, b"\0") for i in range(20)]
record = struct.pack("<h20i20i", 20, *best, *average) + bytes(80) + b"".join(names)
assert len(record) == 682
with open(sys.argv[1], "wb") as f:
    f.write(record)
