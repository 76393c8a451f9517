#!/usr/bin/python3
"""Draws Quorbel's icons as 16x16 and 32x32 .ico files: the program's "Q" (a sound ring and a
tail), and with a second argument the document icons the shell shows for registered files:
"audio" (a page with a sound wave) and "playlist" (a page with list lines)."""
import math
import struct
import sys


def page_colour(u, v, kind):
    # A page with a folded corner; inside it the kind's own mark.
    if not (-0.34 < u < 0.34 and -0.44 < v < 0.44) or (u - v > 0.56):
        return (0, 0, 0, 0)
    if u - v > 0.50 or u < -0.31 or u > 0.31 or v < -0.41 or v > 0.41:
        return (60, 60, 70, 255)  # outline
    if kind == "audio":
        wave = 0.10 * math.sin(u * 18.0)
        if abs(v - wave) < 0.05 and -0.24 < u < 0.24:
            return (40, 200, 190, 255)
    else:
        for row in (-0.22, -0.06, 0.10, 0.26):
            if abs(v - row) < 0.04 and -0.22 < u < 0.22:
                return (255, 150, 30, 255) if u < -0.12 else (20, 40, 70, 255)
    return (250, 250, 245, 255)


def pixel(x, y, size, kind="app"):
    # Sample at the pixel's centre in a unit square; antialias with 4x4 supersampling.
    r = g = b = a = 0.0
    n = 4
    for sy in range(n):
        for sx in range(n):
            u = (x + (sx + 0.5) / n) / size - 0.5
            v = (y + (sy + 0.5) / n) / size - 0.5
            if kind != "app":
                c = page_colour(u, v, kind)
                r += c[0]; g += c[1]; b += c[2]; a += c[3]
                continue
            d = math.hypot(u, v)
            tail = abs((u - v) / math.sqrt(2)) < 0.06 and 0.12 < (u + v) / math.sqrt(2) < 0.46
            if tail:
                c = (255, 150, 30, 255)
            elif 0.30 < d < 0.46:
                c = (40, 200, 190, 255)
            elif d <= 0.30:
                c = (20, 40, 70, 255)
            else:
                c = (0, 0, 0, 0)
            r += c[0]; g += c[1]; b += c[2]; a += c[3]
    k = n * n
    return int(b / k), int(g / k), int(r / k), int(a / k)


def image(size, kind):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up, as icon bitmaps are stored
        rows.append(b"".join(bytes(pixel(x, y, size, kind)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha carries the shape
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main():
    sizes = [16, 32]
    kind = sys.argv[2] if len(sys.argv) > 2 else "app"
    images = [image(s, kind) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
