#!/usr/bin/python3
"""Draws Quorbel's built-in playlist skin and packs it with src/resources/Skin.def into one
ZIP archive, resource "SKIN" 192 of the program.

The 26 bitmaps have the sizes, bit depths and stacked states the definition expects, in the
player skin's palette. Deterministic: fixed entry order and times, so the same run always
writes the same bytes. Usage:
  make_playlist_skin.py SKIN_DEF OUT.zip      the archive
  make_playlist_skin.py --bitmaps OUTDIR      the bitmaps alone, as files (for tests)
"""
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pixel_image  # noqa: E402
import skin_font  # noqa: E402

MAGENTA = (255, 0, 255)  # the mask colour: only where the window is cut

# The player skin's slate and teal, with the definition's pale yellow text.
BODY = (44, 49, 58)
BODY_LOW = (36, 40, 48)
EDGE_LIGHT = (92, 101, 116)
EDGE_DARK = (16, 18, 23)
ACCENT = (108, 242, 210)
ACCENT_DIM = (44, 96, 86)
LIST = (70, 100, 105)  # between black (3:1) and pale yellow and white (4.5:1)
LIST_EDGE = (52, 76, 80)
HEADER = (26, 44, 48)
HEADER_DOWN = (18, 30, 33)
SELECTION = (24, 58, 64)
SELECTION_EDGE = (40, 90, 96)
TRACK = (30, 34, 41)
TRACKER = (96, 106, 122)
TRACKER_DOWN = (120, 196, 178)
BUTTON = (58, 65, 77)
BUTTON_DOWN = (40, 45, 54)
BUTTON_HOVER = (74, 84, 99)
BUTTON_LIGHT = (96, 106, 122)
BUTTON_DARK = (20, 23, 29)
SYMBOL = (208, 214, 222)
TEXT = (0xFC, 0xFE, 0x9C)

CORNER = 5  # radius of Playlist.bmp's rounded corners


class Image(pixel_image.Image):
    def text(self, x, y, text, c):
        for i, ch in enumerate(text):
            rows = skin_font.BASE[ch].split()
            for dy, row in enumerate(rows):
                for dx, bit in enumerate(row):
                    if bit == "1":
                        self.set(x + 6 * i + dx, y + dy, c)

    def paste(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                self.set(x + xx, y + yy, other.px[yy][xx])


def blend(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def window_background():
    """128 x 128: the body with rounded corners, a title rule and the list's recess."""
    img = Image(128, 128, BODY)  # plain where it repeats, so a tall window shows no bands
    for y in range(120, 128):  # the bottom border alone darkens toward the edge
        img.fill(0, y, 128, 1, blend(BODY, BODY_LOW, (y - 119) / 8))
    img.bevel(0, 0, 128, 128, EDGE_LIGHT, EDGE_DARK)
    img.fill(48, 4, 72, 1, ACCENT_DIM)  # the title rule beside the verbs
    img.fill(4, 4, 40, 1, ACCENT)
    for cx, cy, xs, ys in ((CORNER, CORNER, range(CORNER), range(CORNER)),
                           (127 - CORNER, CORNER, range(128 - CORNER, 128), range(CORNER)),
                           (CORNER, 127 - CORNER, range(CORNER), range(128 - CORNER, 128)),
                           (127 - CORNER, 127 - CORNER, range(128 - CORNER, 128), range(128 - CORNER, 128))):
        for y in ys:
            for x in xs:
                if (x - cx) ** 2 + (y - cy) ** 2 > CORNER * CORNER:
                    img.set(x, y, MAGENTA)
    return img


def framed(w, h, middle, edge, light=None, dark=None):
    img = Image(w, h, middle)
    img.bevel(0, 0, w, h, light or edge, dark or edge)
    return img


def focus():
    img = Image(32, 16, LIST)
    for x in range(32):
        img.set(x, 0, ACCENT if x % 2 == 0 else LIST)
        img.set(x, 15, ACCENT if x % 2 == 0 else LIST)
    for y in range(16):
        img.set(0, y, ACCENT if y % 2 == 0 else LIST)
        img.set(31, y, ACCENT if y % 2 == 0 else LIST)
    return img


def scroll_background(w, h):
    img = Image(w, h, TRACK)
    for y in range(h):
        for x in range(w):
            if (x + y) % 4 == 0:
                img.set(x, y, BODY_LOW)
    return img


def tracker(w, h, colour):
    img = framed(w, h, colour, None, BUTTON_LIGHT, BUTTON_DARK)
    mid = blend(colour, EDGE_DARK, 0.4)
    if w > h:
        for x in (w // 2 - 3, w // 2, w // 2 + 3):
            img.fill(x, 2, 1, h - 4, mid)
    else:
        for y in (h // 2 - 3, h // 2, h // 2 + 3):
            img.fill(2, y, w - 4, 1, mid)
    return img


ARROWS = {  # 5 x 5 arrow heads
    "L": "00010 00110 01110 00110 00010",
    "R": "01000 01100 01110 01100 01000",
    "U": "00000 00100 01110 11111 00000",
    "D": "00000 11111 01110 00100 00000",
}


def scroll_button(direction):
    """8 x 16: normal, then pressed."""
    img = Image(8, 16, BUTTON)
    for state, (face, light, dark) in enumerate(((BUTTON, BUTTON_LIGHT, BUTTON_DARK),
                                                 (BUTTON_DOWN, BUTTON_DARK, BUTTON_LIGHT))):
        y0 = 8 * state
        img.fill(0, y0, 8, 8, face)
        img.bevel(0, y0, 8, 8, light, dark)
        for dy, row in enumerate(ARROWS[direction].split()):
            for dx, bit in enumerate(row):
                if bit == "1":
                    img.set(1 + dx + state, y0 + 1 + dy + state, SYMBOL if state == 0 else ACCENT)
    return img


STATES = ((BUTTON, BUTTON_LIGHT, BUTTON_DARK, SYMBOL),       # normal
          (BUTTON_DOWN, BUTTON_DARK, BUTTON_LIGHT, ACCENT),   # pressed
          (BUTTON_HOVER, ACCENT_DIM, BUTTON_DARK, TEXT))      # hover


def verb_button(w, h, draw):
    """Three states of w x h stacked: normal, pressed, hover."""
    img = Image(w, 3 * h, BUTTON)
    for state, (face, light, dark, ink) in enumerate(STATES):
        y0 = state * h
        img.fill(0, y0, w, h, face)
        img.bevel(0, y0, w, h, light, dark)
        draw(img, y0, ink, 1 if state == 1 else 0)
    return img


def labelled(text):
    def draw(img, y0, ink, shift):
        width = 6 * len(text) - 1
        img.text((54 - width) // 2 + shift, y0 + 4 + shift, text, ink)
    return verb_button(54, 16, draw)


SMALL = {  # 6 x 6 window symbols
    "Min": "000000 000000 000000 000000 111111 111111",
    "Max": "111111 111111 100001 100001 100001 111111",
    "Close": "110011 111111 011110 011110 111111 110011",
}


def small(name):
    def draw(img, y0, ink, shift):
        for dy, row in enumerate(SMALL[name].split()):
            for dx, bit in enumerate(row):
                if bit == "1":
                    img.set(3 + dx + shift, y0 + 3 + dy + shift, ink)
    return verb_button(12, 12, draw)


def bitmaps():
    """(entry name, image, bits per pixel) in archive order."""
    out = [
        ("Playlist.bmp", window_background(), 8),
        ("Playlist_ListBk.bmp", framed(64, 64, LIST, LIST_EDGE), 8),
        ("Playlist_Header.bmp", framed(32, 32, HEADER, None, EDGE_LIGHT, EDGE_DARK), 8),
        ("Playlist_HeaderDown.bmp", framed(32, 32, HEADER_DOWN, None, EDGE_DARK, EDGE_LIGHT), 8),
        ("Playlist_Selection.bmp", framed(32, 32, SELECTION, SELECTION_EDGE), 4),
        ("Playlist_Focus.bmp", focus(), 4),
        ("Playlist_HScrollBK.bmp", scroll_background(64, 16), 1),
        ("Playlist_VScrollBK.bmp", scroll_background(8, 64), 1),
        ("Playlist_HScollBar_Up.bmp", tracker(32, 8, TRACKER), 8),
        ("Playlist_HScollBar_Dn.bmp", tracker(32, 8, TRACKER_DOWN), 8),
        ("Playlist_VScollBar_Up.bmp", tracker(8, 32, TRACKER), 8),
        ("Playlist_VScollBar_Dn.bmp", tracker(8, 32, TRACKER_DOWN), 8),
    ]
    for d in "LRUD":
        out.append((f"Playlist_ScrollButton_{d}.bmp", scroll_button(d), 8))
    for name, text in (("Load", "LOAD"), ("Add", "ADD"), ("Save", "SAVE"), ("AddDir", "ADD DIR"),
                       ("Clear", "CLEAR"), ("ClearSel", "CLR SEL"), ("Shuffle", "SHUFFLE")):
        out.append((f"Playlist_Button_{name}.bmp", labelled(text), 24))
    for name in ("Min", "Max", "Close"):
        out.append((f"Playlist_Button_{name}.bmp", small(name), 24))
    return out


FIXED_TIME = (2024, 1, 1, 0, 0, 0)


def write_archive(skin_def, path):
    entries = [("Skin.def", open(skin_def, "rb").read())]
    entries += [(name, img.bmp(bits)) for name, img, bits in bitmaps()]
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            z.writestr(info, data, compresslevel=9)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bitmaps":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, img, bits in bitmaps():
            with open(os.path.join(sys.argv[2], name), "wb") as f:
                f.write(img.bmp(bits))
        return 0
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    write_archive(sys.argv[1], sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
