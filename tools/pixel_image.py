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

    @staticmethod
    def rle8_row(row):
        """One row of palette indexes as BI_RLE8: runs of a repeated index, absolute runs of
        three or more differing ones (padded to a word), then the end-of-line code."""
        out, x, n = bytearray(), 0, len(row)
        while x < n:
            run = 1
            while x + run < n and run < 255 and row[x + run] == row[x]:
                run += 1
            if run >= 2:
                out += bytes((run, row[x]))
                x += run
                continue
            lit = 1
            while x + lit < n and lit < 255 and not (x + lit + 1 < n and row[x + lit] == row[x + lit + 1]):
                lit += 1
            if lit >= 3:
                out += bytes((0, lit)) + bytes(row[x:x + lit]) + bytes(lit & 1)
            else:
                for i in row[x:x + lit]:
                    out += bytes((1, i))
            x += lit
        return bytes(out) + b"\0\0"

    def bmp(self, bits=24, rle=False):
        """The picture as a BMP file: 24-bit rows, or `bits` per palette index; 8-bit rows
        run-length encoded (BI_RLE8) with `rle`."""
        assert not rle or bits == 8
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
            if rle:
                rows.append(self.rle8_row([palette.index(c) for c in self.px[y]]))
                continue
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
        data = b"".join(rows) + (b"\0\1" if rle else b"")
        table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, bits, 1 if rle else 0, len(data), 2835, 2835,
                           len(palette), 0)
        offset = 14 + len(info) + len(table)
        return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + data
