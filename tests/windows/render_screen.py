#!/usr/bin/python3
"""Shows what a terminal would show for the bytes on standard input.

wine draws its console on a pseudo-terminal with cursor movements of its
own, so its output is compared as a screen, not as bytes: the rows up to the
cursor, trailing blanks dropped, each ended by a line feed, then the cursor's
row when the cursor is not at its start. Needs Debian's python3-pyte; exits
with status 125 without it.
"""
import sys

try:
    import pyte
except ImportError:
    sys.stderr.write("render_screen.py: no pyte (Debian: python3-pyte)\n")
    sys.exit(125)

COLUMNS = 200  # wider than any line of a listing, so that none wraps
ROWS = 50

screen = pyte.Screen(COLUMNS, ROWS)
stream = pyte.ByteStream(screen)
stream.feed(sys.stdin.buffer.read())
rows = [row.rstrip(" ") for row in screen.display]
shown = "".join(row + "\n" for row in rows[: screen.cursor.y])
if screen.cursor.x != 0:
    shown += rows[screen.cursor.y]
sys.stdout.buffer.write(shown.encode("utf-8"))
