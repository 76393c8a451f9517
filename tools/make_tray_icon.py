#!/usr/bin/python3
"""Draws the tray icon's artwork: ten 16 x 16 frames of a spinning disc side by side
(bitmap 194, 160 x 16, 24 bits) and its transparency mask (bitmap 196, 16 x 16, 1 bit,
a set bit is transparent), and the same drawn afresh at 20, 24 and 32 pixels, the sizes
a shell asks for at 125, 150 and 200 % (tray_frames_N.bmp, tray_mask_N.bmp). Where the
mask is set the frames are black, so that no pixel is inverted on screen. Deterministic.
Usage: make_tray_icon.py OUTDIR"""
import math
import os
import struct
import sys

SIZE, FRAMES = 16, 10
SIZES = (16, 20, 24, 32)
# At 16 pixels; every size scales them (the centre is always the square's middle).
OUTER, INNER, HOLE = 7.6, 3.2, 1.4
DISC = (40, 200, 190)      # the player skin's teal
GROOVE = (24, 120, 114)
SHINE = (230, 250, 245)
LABEL = (255, 150, 30)     # the icon's orange
BLACK = (0, 0, 0)


def _polar(x, y, size):
    centre = (size - 1) / 2
    return math.hypot(x - centre, y - centre), math.atan2(y - centre, x - centre), size / SIZE


def opaque(x, y, size=SIZE):
    d, _, s = _polar(x, y, size)
    return HOLE * s < d <= OUTER * s


def pixel(x, y, frame, size=SIZE):
    if not opaque(x, y, size):
        return BLACK
    d, a, s = _polar(x, y, size)
    if d <= INNER * s:
        return LABEL
    angle = (math.degrees(a) - 36 * frame) % 360
    if angle < 36:  # one highlight turns with the disc: a revolution in ten frames
        return SHINE
    return GROOVE if int(d / s) % 2 else DISC  # the grooves as wide at every size


def bmp(width, height, bits, rows, palette=b""):
    stride = ((width * bits + 31) // 32) * 4
    data = b"".join(r + bytes(stride - len(r)) for r in reversed(rows))
    colours = len(palette) // 4
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, colours, 0)
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + palette + data


def frames(size=SIZE):
    """The ten frames side by side, with a palette of four or eight bits a pixel when the
    disc's colours fit one (they do: a handful), else 24-bit rows."""
    pixels = [[pixel(x, y, f, size) for f in range(FRAMES) for x in range(size)] for y in range(size)]
    colours = sorted({c for row in pixels for c in row})
    if len(colours) > 256:
        return bmp(size * FRAMES, size, 24, [b"".join(bytes((b, g, r)) for r, g, b in row) for row in pixels])
    bits = 4 if len(colours) <= 16 else 8
    rows = []
    for row in pixels:
        idx = [colours.index(c) for c in row]
        if bits == 4:
            rows.append(bytes(idx[i] << 4 | idx[i + 1] for i in range(0, len(idx), 2)))
        else:
            rows.append(bytes(idx))
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    return bmp(size * FRAMES, size, bits, rows, palette=palette)


def mask(size=SIZE):
    rows = []
    width = (size + 7) // 8
    for y in range(size):
        bits = 0
        for x in range(size):
            bits = bits << 1 | (0 if opaque(x, y, size) else 1)
        rows.append((bits << (width * 8 - size)).to_bytes(width, "big"))
    return bmp(size, size, 1, rows, palette=bytes((0, 0, 0, 0, 255, 255, 255, 0)))


def names(size):
    suffix = "" if size == SIZE else "_%d" % size
    return "tray_frames%s.bmp" % suffix, "tray_mask%s.bmp" % suffix


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        frames_name, mask_name = names(size)
        with open(os.path.join(out, frames_name), "wb") as f:
            f.write(frames(size))
        with open(os.path.join(out, mask_name), "wb") as f:
            f.write(mask(size))


if __name__ == "__main__":
    main()
