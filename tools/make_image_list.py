#!/usr/bin/python3
"""Draws bitmap 157, the program's image list: a strip of 12x12 glyphs on magenta (the
key colour, transparent when loaded): play, pause, stop, previous, next and a folder.
Written as a 24-bit bottom-up BMP, the same bytes on every run."""
import struct
import sys

SIZE = 12
KEY = (255, 0, 255)
INK = (30, 40, 60)


def glyph(index, x, y):
    """True where glyph `index` has ink at (x, y), y from the top."""
    if index == 0:  # play: a triangle pointing right
        return 2 <= x <= 9 and abs(y - 5.5) <= (x - 2) * 0.7
    if index == 1:  # pause: two bars
        return 2 <= y <= 9 and (3 <= x <= 4 or 7 <= x <= 8)
    if index == 2:  # stop: a square
        return 2 <= x <= 9 and 2 <= y <= 9
    if index == 3:  # previous: bar and triangle pointing left
        return 2 <= y <= 9 and (x == 2 or (3 <= x <= 9 and abs(y - 5.5) <= (9 - x) * 0.7))
    if index == 4:  # next: triangle pointing right and bar
        return 2 <= y <= 9 and (x == 9 or (2 <= x <= 8 and abs(y - 5.5) <= (x - 2) * 0.7))
    # folder: a tab and a body
    return (2 <= x <= 5 and y == 3) or (1 <= x <= 10 and 4 <= y <= 9)


def main():
    count = 6
    width, height = SIZE * count, SIZE
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = INK if glyph(x // SIZE, x % SIZE, y) else KEY
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(sys.argv[1], "wb") as f:
        f.write(header + info + pixels)


if __name__ == "__main__":
    main()
