#!/usr/bin/python3
"""Draws Quorbel's built-in player skin: the face (101), its pressed/lit twin (132), the
time/track digits (116) and the text font (115), as 24-bit BMPs, plus the README picture.

Deterministic: the same run always writes the same bytes. Usage:
  make_skin.py OUTDIR            writes skin_up.bmp, skin_down.bmp, skin_time.bmp, skin_text.bmp
  make_skin.py --png FILE        writes the face as a PNG with its key colour transparent
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pixel_image  # noqa: E402
import skin_font  # noqa: E402

W, H = 261, 181
GREEN = (0, 255, 0)  # the key colour: only outside the outline

# One palette: a dark slate body, a recessed teal display.
BODY = (44, 49, 58)
BODY_LOW = (36, 40, 48)
EDGE_LIGHT = (92, 101, 116)
EDGE_DARK = (16, 18, 23)
STRIP = (28, 32, 39)
ACCENT = (108, 242, 210)
ACCENT_DIM = (44, 96, 86)
PANEL = (14, 42, 38)  # every glyph cell's background: equal to the panel exactly
PANEL_GHOST = (24, 60, 54)
LAMP_DIM = (26, 58, 52)
LAMP_LABEL_DIM = (60, 110, 100)
BUTTON = (58, 65, 77)
BUTTON_DOWN = (40, 45, 54)
BUTTON_LIGHT = (96, 106, 122)
BUTTON_DARK = (20, 23, 29)
SYMBOL = (208, 214, 222)
GROOVE = (18, 21, 26)
FILL_LOW = (60, 190, 170)
FILL_HIGH = (240, 200, 90)
CENTRE = (70, 78, 92)

# The outline: the body with rounded corners except the top left (the move area starts
# at 0,0), and the next-skin tab on the right edge.
BODY_RIGHT = 252
TAB = (252, 40, 261, 75)  # x0, y0, x1, y1 (exclusive)
CORNER = 4

PANEL_RECTS = [(12, 17, 168, 56), (12, 56, 156, 71)]  # a notch leaves room for the shuffle button

BUTTONS = {  # name: (x, y, w, h)
    "play": (172, 23, 24, 16), "pause": (197, 23, 24, 16), "stop": (222, 23, 24, 16),
    "prev": (172, 40, 24, 16), "next": (197, 40, 24, 16), "eject": (222, 40, 24, 16),
    "shuffle": (158, 57, 38, 16), "repeat": (197, 57, 24, 16), "playlist": (222, 57, 24, 16),
    "eq": (97, 93, 17, 28), "minimize": (230, 5, 7, 8), "exit": (239, 5, 7, 8),
}
LAMPS = [((19, 60, 24, 7), "PLAY"), ((50, 60, 39, 7), "SHUFFLE"), ((96, 60, 35, 7), "REPEAT")]
NEXT_SKIN = (254, 44, 9, 27)
POSITION = (12, 78, 233, 8)
VOLUME = (84, 95, 9, 75)
BANDS = [(115 + 17 * k, 95, 9, 75) for k in range(8)]


def _rounded(x, y, x0, y0, x1, y1, r):
    """Whether pixel (x, y) lies in rectangle [x0, x1) x [y0, y1) with its corners rounded by r."""
    if not (x0 <= x < x1 and y0 <= y < y1):
        return False
    cx = x0 + r if x < x0 + r else x1 - r if x >= x1 - r else None
    cy = y0 + r if y < y0 + r else y1 - r if y >= y1 - r else None
    if cx is None or cy is None:
        return True
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def inside(x, y):
    """Whether (x, y) lies on the face: the declared outline. The top-left corner stays
    square because the move area starts at (0, 0)."""
    if x < CORNER and y < CORNER:
        return x >= 0 and y >= 0
    return _rounded(x, y, 0, 0, BODY_RIGHT, H, CORNER) or _rounded(x, y, TAB[0] - 4, TAB[1], TAB[2], TAB[3], 2)


class Image(pixel_image.Image):
    def label(self, x, y, text, c):
        self.bits(x, y, skin_font.label_rows(text), c)


def blend(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def symbol(img, name, x, y, w, h, c):
    """The mark on a button, centred in its rectangle."""
    cx, cy = x + w // 2, y + h // 2
    if name == "play":
        for i in range(7):
            img.fill(cx - 3 + i, cy - 3 + i // 2, 1, 7 - (i // 2) * 2, c)
    elif name == "pause":
        img.fill(cx - 4, cy - 3, 3, 7, c)
        img.fill(cx + 1, cy - 3, 3, 7, c)
    elif name == "stop":
        img.fill(cx - 3, cy - 3, 7, 7, c)
    elif name in ("prev", "next"):
        sign = 1 if name == "next" else -1
        for i in range(4):
            for base in (-4, 0):
                xx = cx + sign * (base + i)
                img.fill(xx, cy - 3 + i, 1, 7 - 2 * i, c)
        img.fill(cx + sign * 4, cy - 3, 1, 7, c)
    elif name == "eject":
        for i in range(4):
            img.fill(cx - i, cy - 4 + i, 2 * i + 1, 1, c)
        img.fill(cx - 4, cy + 2, 9, 2, c)
    elif name == "shuffle":  # two crossing paths, arrow heads on the right
        for i in range(9):
            t = (i * 6) // 8
            img.set(cx - 6 + i, cy - 3 + t, c)
            img.set(cx - 6 + i, cy + 3 - t, c)
        for yy in (cy - 3, cy + 3):
            img.fill(cx - 9, yy, 3, 1, c)
            img.fill(cx + 3, yy, 4, 1, c)
            img.set(cx + 5, yy - 1, c)
            img.set(cx + 5, yy + 1, c)
    elif name == "repeat":
        img.fill(cx - 6, cy - 3, 12, 1, c)
        img.fill(cx - 6, cy + 3, 12, 1, c)
        img.fill(cx - 6, cy - 3, 1, 7, c)
        img.fill(cx + 5, cy - 3, 1, 4, c)
        img.fill(cx + 3, cy - 1, 5, 1, c)  # arrow head pointing down on the right side
        img.fill(cx + 4, cy, 3, 1, c)
        img.set(cx + 5, cy + 1, c)
    elif name == "playlist":
        for i in range(3):
            img.fill(cx - 5, cy - 3 + 3 * i, 2, 1, c)
            img.fill(cx - 2, cy - 3 + 3 * i, 8, 1, c)
    elif name == "eq":
        img.label(x + 5, y + 4, "E", c)
        img.label(x + 5, y + 10, "Q", c)
        for i, level in enumerate((4, 7, 3)):  # three tiny bars
            img.fill(x + 4 + 3 * i, y + h - 4 - level, 2, level, c)
    elif name == "minimize":
        img.fill(x + 1, y + h - 3, w - 2, 2, c)
    elif name == "exit":
        for i in range(w - 2):
            img.set(x + 1 + i, y + 1 + i * (h - 3) // (w - 3), c)
            img.set(x + w - 2 - i, y + 1 + i * (h - 3) // (w - 3), c)


def button(img, name, rect, pressed):
    x, y, w, h = rect
    img.fill(x, y, w, h, BUTTON_DOWN if pressed else BUTTON)
    if pressed:  # inset: dark top-left, light bottom-right, the mark one pixel down and right
        img.bevel(x, y, w, h, BUTTON_DARK, BUTTON_LIGHT)
        img.bevel(x + 1, y + 1, w - 2, h - 2, EDGE_DARK, BUTTON_DOWN)
        symbol(img, name, x + 1, y + 1, w, h, ACCENT)
    else:
        img.bevel(x, y, w, h, BUTTON_LIGHT, BUTTON_DARK)
        symbol(img, name, x, y, w, h, SYMBOL)


def slider(img, rect, full, vertical, centre_line):
    x, y, w, h = rect
    img.fill(x, y, w, h, GROOVE)
    img.bevel(x, y, w, h, EDGE_DARK, EDGE_LIGHT)
    if full:
        length = h - 2 if vertical else w - 2
        for i in range(length):
            t = i / max(1, length - 1)
            c = blend(FILL_LOW, FILL_HIGH, t)
            if vertical:
                img.fill(x + 2, y + h - 2 - i, w - 4, 1, c)
            else:
                img.fill(x + 1 + i, y + 2, 1, h - 4, c)
    if centre_line:
        img.fill(x + 1, y + h // 2, w - 2, 1, blend(CENTRE, FILL_HIGH, 0.35) if full else CENTRE)


def panel(img):
    on = lambda x, y: any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in PANEL_RECTS)  # noqa: E731
    for y in range(H):
        for x in range(W):
            if on(x, y):
                edge_top = not on(x, y - 1) or not on(x - 1, y)
                edge_bottom = not on(x, y + 1) or not on(x + 1, y)
                img.set(x, y, EDGE_DARK if edge_top else EDGE_LIGHT if edge_bottom else PANEL)
    # The bit-rate field is four glyph cells (24 px) from x = 78; its label starts after it.
    img.label(104, 54, "KBPS", ACCENT_DIM)
    img.label(138, 54, "KHZ", ACCENT_DIM)


def lamp(img, rect, text, lit):
    # The top row stays panel: the bit-rate display's glyph cells reach down onto it.
    x, y, w, h = rect
    img.fill(x, y + 1, w, h - 1, ACCENT if lit else LAMP_DIM)
    tw = len(text) * 4 - 1
    img.label(x + (w - tw) // 2, y + 1, text, PANEL if lit else LAMP_LABEL_DIM)


def face(pressed):
    img = Image(W, H, GREEN)
    for y in range(H):
        shade = blend(BODY, BODY_LOW, y / (H - 1))
        for x in range(W):
            if inside(x, y):
                img.px[y][x] = shade
    # The outer bevel follows the outline.
    for y in range(H):
        for x in range(W):
            if inside(x, y):
                if not inside(x, y - 1) or not inside(x - 1, y):
                    img.px[y][x] = EDGE_LIGHT
                elif not inside(x, y + 1) or not inside(x + 1, y):
                    img.px[y][x] = EDGE_DARK
    # Title strip with the name and a grip.
    img.fill(1, 1, 228, 12, STRIP)
    name = "QUORBEL"
    for i, ch in enumerate(name):
        cell = skin_font.glyph_cell(ord(ch))
        img.bits(6 + 7 * i, 3 - skin_font.GLYPH_TOP, cell, ACCENT)
    for gx in range(62, 224, 3):
        img.fill(gx, 5, 1, 4, EDGE_LIGHT)
        img.fill(gx + 1, 5, 1, 4, EDGE_DARK)
    panel(img)
    for rect, text in LAMPS:
        lamp(img, rect, text, pressed)
    for name_, rect in BUTTONS.items():
        button(img, name_, rect, pressed)
    # Next-skin tab: three ridges and an arrow.
    x, y, w, h = NEXT_SKIN
    tw = W - x
    img.fill(x, y, tw, h, BUTTON_DOWN if pressed else BUTTON)
    img.bevel(x, y, tw, h, BUTTON_DARK if pressed else BUTTON_LIGHT, BUTTON_LIGHT if pressed else BUTTON_DARK)
    c = ACCENT if pressed else SYMBOL
    for i in range(3):
        img.set(x + 2 + pressed + i, y + 10 + i + pressed, c)
        img.set(x + 2 + pressed + i, y + 16 - i + pressed, c)
    img.fill(x + 2 + pressed, y + 4 + pressed, 3, 1, c)
    img.fill(x + 2 + pressed, y + h - 5 + pressed, 3, 1, c)
    # Sliders: full on the face, empty in the pressed twin.
    slider(img, POSITION, not pressed, False, False)
    slider(img, VOLUME, not pressed, True, False)
    for band in BANDS:
        slider(img, band, not pressed, True, True)
    img.label(83, 173, "VOL", ACCENT_DIM)
    for k, (bx, by, bw, bh) in enumerate(BANDS):
        img.label(bx + 3, 173, str(k + 1), ACCENT_DIM)
    # A speaker grille on the free left part.
    for gy in range(98, 168, 5):
        for gx in range(16, 76, 5):
            img.fill(gx, gy, 2, 2, EDGE_DARK)
            img.set(gx + 1, gy + 1, EDGE_LIGHT)
    return img


def time_font():
    img = Image(153, 14, PANEL)
    seg = {  # x, y, w, h inside a 13 x 14 cell
        "a": (3, 1, 7, 2), "b": (9, 2, 2, 5), "c": (9, 7, 2, 5), "d": (3, 11, 7, 2),
        "e": (2, 7, 2, 5), "f": (2, 2, 2, 5), "g": (3, 6, 7, 2),
    }
    digits = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]
    for d, lit in enumerate(digits):
        for s, (x, y, w, h) in seg.items():
            img.fill(13 * d + x, y, w, h, ACCENT if s in lit else PANEL_GHOST)
    img.fill(13 * 10 + 5, 4, 2, 2, ACCENT)
    img.fill(13 * 10 + 5, 9, 2, 2, ACCENT)
    img.fill(13 * 11 + 1, 6, 8, 2, ACCENT)  # "-": its glyph is 10 pixels wide
    return img


def text_font():
    img = Image(6 * 224, 13, PANEL)
    for code in range(32, 256):
        img.bits(6 * (code - 32), 0, skin_font.glyph_cell(code), ACCENT)
    return img


def png(img):
    raw = b"".join(b"\0" + b"".join(bytes((*c, 0 if c == GREEN else 255)) for c in row) for row in img.px)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", img.w, img.h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def images():
    return {"skin_up.bmp": face(False), "skin_down.bmp": face(True), "skin_time.bmp": time_font(),
            "skin_text.bmp": text_font()}


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--png":
        with open(sys.argv[2], "wb") as f:
            f.write(png(face(False)))
        return
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    # Each picture has fewer than 256 colours, in long runs: a palette and run-length rows
    # take an eighth of the exe's space that 24-bit rows would, with the same colours.
    for name, img in images().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(img.bmp(8, rle=True))


if __name__ == "__main__":
    main()
