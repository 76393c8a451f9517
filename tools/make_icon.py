#!/usr/bin/python3
"""Draws Quorbel's icon (a "Q" made of a sound ring and a tail) as a 16x16 and 32x32 .ico."""
import math
import struct
import sys


def pixel(x, y, size):
    # Sample at the pixel's centre in a unit square; antialias with 4x4 supersampling.
    r = g = b = a = 0.0
    n = 4
    for sy in range(n):
        for sx in range(n):
            u = (x + (sx + 0.5) / n) / size - 0.5
            v = (y + (sy + 0.5) / n) / size - 0.5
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


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up, as icon bitmaps are stored
        rows.append(b"".join(bytes(pixel(x, y, size)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha carries the shape
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main():
    sizes = [16, 32]
    images = [image(s) for s in sizes]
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
