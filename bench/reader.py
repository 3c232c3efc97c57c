# What a user might write instead of gremsel: the same listing in Python.
import struct

with open("MORVAX.TOP", "rb") as f:
    data = f.read(682)
count = struct.unpack_from("<h", data)[0] if len(data) == 682 else 0
best, average = struct.unpack_from("<20i", data, 2), struct.unpack_from("<20i", data, 82)
for i in range(max(0, min(count, 20))):
    name = data[242 + 22 * i : 264 + 22 * i].split(b"\0")[0].decode("latin-1")
    print(" Top %5d, gem. %5d pnt. van %s" % (best[i], average[i], name))
