"""A small picture of (r, g, b) pixels for the drawing scripts, written as a bottom-up BI_RGB
bitmap with a 40-byte header: 24 bits, or 1, 4 and 8 bits with a palette of the picture's
own colours in order of first use."""
import struct


class Image:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def fill(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def bevel(self, x, y, w, h, light, dark):
        for xx in range(x, x + w):
            self.set(xx, y, light)
            self.set(xx, y + h - 1, dark)
        for yy in range(y, y + h):
            self.set(x, yy, light)
            self.set(x + w - 1, yy, dark)

    def bits(self, x, y, rows, c):
        for dy, row in enumerate(rows):
            for dx, ink in enumerate(row):
                if ink:
                    self.set(x + dx, y + dy, c)

    def bmp(self, bits=24):
        if bits == 24:
            palette, stride = [], (self.w * 3 + 3) & ~3
        else:
            palette = []
            for row in self.px:
                for c in row:
                    if c not in palette:
                        palette.append(c)
            assert len(palette) <= 1 << bits, (bits, len(palette))
            stride = ((self.w * bits + 31) // 32) * 4
        rows = []
        for y in range(self.h - 1, -1, -1):
            if bits == 24:
                row = b"".join(bytes((b, g, r)) for r, g, b in self.px[y])
            else:
                value, filled, out = 0, 0, bytearray()
                for c in self.px[y]:
                    value = value << bits | palette.index(c)
                    filled += bits
                    if filled == 8:
                        out.append(value)
                        value, filled = 0, 0
                if filled:
                    out.append(value << (8 - filled))
                row = bytes(out)
            rows.append(row + bytes(stride - len(row)))
        data = b"".join(rows)
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
        offset = 14 + len(info) + len(table)
        return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + data
