#!/usr/bin/python3
"""Writes small valid bitmaps of several kinds as the bitmap fuzzer's starting corpus."""
import os
import struct
import sys


def bmp(w, h, bits, palette=0, compression=0, masks=b"", header=40):
    stride = ((w * bits + 31) // 32) * 4
    pixels = (bytes(range(256)) * (stride * h // 256 + 1))[: stride * h]
    pal = bytes(range(4 * palette)) if palette else b""
    info = struct.pack("<IiiHHIIiiII", header, w, h, 1, bits, compression, len(pixels), 0, 0, palette, 0)
    info += masks + bytes(header - 40 - len(masks)) if header > 40 else b""
    after = masks if header == 40 else b""
    offset = 14 + header + len(after) + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + after + pal + pixels


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        "seed-24.bmp": bmp(5, 3, 24),
        "seed-8.bmp": bmp(4, 2, 8, palette=4),
        "seed-1.bmp": bmp(9, 2, 1, palette=2),
        "seed-565.bmp": bmp(3, 3, 16, compression=3, masks=struct.pack("<III", 0xF800, 0x7E0, 0x1F)),
        "seed-v5-32.bmp": bmp(2, -2, 32, compression=3, masks=struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0), header=124),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
