#!/usr/bin/python3
"""The built-in skin's artwork: sizes, the green outline, element rectangles on opaque
pixels, glyph cells on the panel colour with ink, and byte-identical regeneration."""
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.environ.get("QUORBEL_TOP") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_skin  # noqa: E402

ELEMENTS = [  # x, y, width, height of every element of the built-in table
    (172, 23, 24, 16), (222, 23, 24, 16), (197, 23, 24, 16), (222, 40, 24, 16), (197, 57, 24, 16),
    (158, 57, 38, 16), (97, 93, 17, 28), (197, 40, 24, 16), (172, 40, 24, 16), (222, 57, 24, 16),
    (230, 5, 7, 8), (254, 44, 9, 27), (239, 5, 7, 8), (0, 0, 229, 12), (84, 95, 9, 75), (12, 78, 233, 8),
] + [(115 + 17 * k, 95, 9, 75) for k in range(8)] + [(18, 21, 6 * 24, 13), (18, 44, 13 * 3, 14), (59, 35, 13 * 8, 14)]
INDICATORS = [(19, 60, 24, 7), (50, 60, 39, 7), (96, 60, 35, 7), (197, 23, 25, 17), (97, 93, 18, 29)]
DISPLAYS = [(18, 21, 6 * 24, 13), (78, 48, 6 * 4, 13), (125, 48, 6 * 2, 13)]  # text cells: "1411", "44"
DIGIT_DISPLAYS = [(59, 35, 13 * 8, 14), (18, 44, 13 * 3, 14)]


class BuiltInSkinArt(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.images = make_skin.images()
        cls.up, cls.down = cls.images["skin_up.bmp"], cls.images["skin_down.bmp"]

    def test_sizes(self):
        want = {"skin_up.bmp": (261, 181), "skin_down.bmp": (261, 181), "skin_time.bmp": (153, 14),
                "skin_text.bmp": (1344, 13)}
        for name, size in want.items():
            self.assertEqual((self.images[name].w, self.images[name].h), size, name)

    def test_green_is_exactly_outside_the_outline(self):
        for img in (self.up, self.down):
            for y in range(img.h):
                for x in range(img.w):
                    self.assertEqual(img.px[y][x] == make_skin.GREEN, not make_skin.inside(x, y), (x, y))
        self.assertGreater(sum(not make_skin.inside(x, y) for x in range(261) for y in range(181)), 0)

    def test_elements_on_the_face_lie_on_opaque_pixels(self):
        for img in (self.up, self.down):
            for x0, y0, w, h in ELEMENTS + INDICATORS:
                for y in range(y0, min(y0 + h, img.h)):
                    for x in range(x0, min(x0 + w, img.w)):
                        self.assertNotEqual(img.px[y][x], make_skin.GREEN, (x0, y0, x, y))

    def test_displays_sit_on_the_glyph_background(self):
        # Glyph cells are copied opaque: the panel under each display must be their background.
        for x0, y0, w, h in DISPLAYS + DIGIT_DISPLAYS:
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    self.assertEqual(self.up.px[y][x], make_skin.PANEL, (x0, y0, x, y))
        for strip in (self.images["skin_time.bmp"], self.images["skin_text.bmp"]):
            for y in (0, strip.h - 1):
                self.assertEqual(strip.px[y][0], make_skin.PANEL)

    def test_labels_stay_clear_of_the_displays(self):
        # "KBPS" and "KHZ" are printed in ACCENT_DIM beside the bit-rate and frequency
        # fields; a four-digit bit rate must not cover any of their ink.
        ink = [(x, y) for y in range(48, 62) for x in range(70, 160) if self.up.px[y][x] == make_skin.ACCENT_DIM]
        self.assertGreater(len(ink), 0)
        for x0, y0, w, h in DISPLAYS:
            self.assertEqual([p for p in ink if x0 <= p[0] < x0 + w and y0 <= p[1] < y0 + h], [], (x0, y0))
        self.assertEqual(min(x for x, _ in ink), 104)  # "KBPS" right of the four cells

    def test_time_glyphs_differ(self):
        strip = self.images["skin_time.bmp"]
        cells = []
        for g in range(12):
            width = 10 if g == 11 else 13
            cells.append(tuple(tuple(strip.px[y][13 * g + x] for x in range(width)) for y in range(14)))
        self.assertEqual(len(set(cells)), 12)

    def test_every_printable_text_glyph_has_ink(self):
        strip = self.images["skin_text.bmp"]
        cells = {}
        for code in range(32, 256):
            ink = sum(strip.px[y][6 * (code - 32) + x] != make_skin.PANEL for y in range(13) for x in range(6))
            if code in (0x20, 0xA0):
                self.assertEqual(ink, 0, code)
            else:
                self.assertGreater(ink, 0, hex(code))
            cells[code] = tuple(tuple(strip.px[y][6 * (code - 32): 6 * (code - 31)]) for y in range(13))
        # Accented letters differ from their base letters; undefined codes share one box.
        self.assertNotEqual(cells[0xE9], cells[ord("e")])
        self.assertNotEqual(cells[0xC5], cells[ord("A")])
        self.assertEqual(cells[0x81], cells[0x9D])
        self.assertNotEqual(cells[0x81], cells[ord("O")])

    def test_lamps_dim_on_the_face_and_lit_in_the_pressed_twin(self):
        for x0, y0, w, h in INDICATORS[:3]:
            lit = sum(self.down.px[y][x] == make_skin.ACCENT for y in range(y0, y0 + h) for x in range(x0, x0 + w))
            dim = sum(self.up.px[y][x] == make_skin.ACCENT for y in range(y0, y0 + h) for x in range(x0, x0 + w))
            self.assertGreater(lit, w * h // 2)
            self.assertEqual(dim, 0)

    def test_regenerating_gives_identical_bytes(self):
        script = os.path.join(TOP, "tools", "make_skin.py")
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            for out in (a, b):
                subprocess.run(["/usr/bin/python3", script, out], check=True)
                subprocess.run(["/usr/bin/python3", script, "--png", os.path.join(out, "face.png")], check=True)
            for name in ("skin_up.bmp", "skin_down.bmp", "skin_time.bmp", "skin_text.bmp", "face.png"):
                with open(os.path.join(a, name), "rb") as f, open(os.path.join(b, name), "rb") as g:
                    self.assertEqual(f.read(), g.read(), name)
            # The README's picture is the script's.
            with open(os.path.join(a, "face.png"), "rb") as f, open(os.path.join(TOP, "docs", "built-in-skin.png"), "rb") as g:
                self.assertEqual(f.read(), g.read())


if __name__ == "__main__":
    unittest.main()
