#!/usr/bin/python3
"""Draws the tray icon's artwork: ten 16 x 16 frames of a spinning disc side by side
(bitmap 194, 160 x 16, 24 bits) and its transparency mask (bitmap 196, 16 x 16, 1 bit,
a set bit is transparent). Where the mask is set the frames are black, so that no pixel is
inverted on screen. Deterministic. Usage: make_tray_icon.py OUTDIR"""
import math
import os
import struct
import sys

SIZE, FRAMES = 16, 10
CENTRE = 7.5
OUTER, INNER, HOLE = 7.6, 3.2, 1.4
DISC = (40, 200, 190)      # the player skin's teal
GROOVE = (24, 120, 114)
SHINE = (230, 250, 245)
LABEL = (255, 150, 30)     # the icon's orange
BLACK = (0, 0, 0)


def opaque(x, y):
    d = math.hypot(x - CENTRE, y - CENTRE)
    return HOLE < d <= OUTER


def pixel(x, y, frame):
    if not opaque(x, y):
        return BLACK
    d = math.hypot(x - CENTRE, y - CENTRE)
    if d <= INNER:
        return LABEL
    angle = (math.degrees(math.atan2(y - CENTRE, x - CENTRE)) - 36 * frame) % 360
    if angle < 36:  # one highlight turns with the disc: a revolution in ten frames
        return SHINE
    return GROOVE if int(d) % 2 else DISC


def bmp(width, height, bits, rows, palette=b""):
    stride = ((width * bits + 31) // 32) * 4
    data = b"".join(r + bytes(stride - len(r)) for r in reversed(rows))
    colours = len(palette) // 4
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, colours, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def frames():
    rows = []
    for y in range(SIZE):
        row = b""
        for f in range(FRAMES):
            for x in range(SIZE):
                r, g, b = pixel(x, y, f)
                row += bytes((b, g, r))
        rows.append(row)
    return bmp(SIZE * FRAMES, SIZE, 24, rows)


def mask():
    rows = []
    for y in range(SIZE):
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (0 if opaque(x, y) else 1)
        rows.append(bits.to_bytes(2, "big"))
    return bmp(SIZE, SIZE, 1, rows, palette=bytes((0, 0, 0, 0, 255, 255, 255, 0)))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "tray_frames.bmp"), "wb") as f:
        f.write(frames())
    with open(os.path.join(out, "tray_mask.bmp"), "wb") as f:
        f.write(mask())


if __name__ == "__main__":
    main()
