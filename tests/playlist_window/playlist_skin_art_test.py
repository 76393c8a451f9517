#!/usr/bin/python3
"""The built-in playlist skin's artwork as a user sees it: the definition's text colours
readable on every band they are drawn over, the mask colour only where the window is cut,
every button state plainly its own, and the player skin's palette."""
import os
import re
import sys
import unittest

TOP = os.environ.get("QUORBEL_TOP") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_playlist_skin as art  # noqa: E402
import make_skin  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def luminance(c):
    def linear(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    hi, lo = sorted((luminance(a), luminance(b)), reverse=True)
    return (hi + 0.05) / (lo + 0.05)


def definition_colour(key):
    with open(os.path.join(TOP, "src", "resources", "Skin.def")) as f:
        text = f.read()
    m = re.search(r'define %s="#([0-9A-Fa-f]{6})"' % key, text)
    return tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4))


def middle(img):
    return img.px[img.h // 2][img.w // 2]


def states(img, count):
    h = img.h // count
    return [[row[:] for row in img.px[k * h:(k + 1) * h]] for k in range(count)]


def differing(a, b):
    return sum(pa != pb for ra, rb in zip(a, b) for pa, pb in zip(ra, rb))


class PlaylistSkinArt(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.images = {name: img for name, img, _ in art.bitmaps()}

    def test_text_colours_are_readable_on_their_bands(self):
        text = definition_colour("Playlist_Colour_Text")
        playing = definition_colour("Playlist_Colour_Playing")
        self.assertEqual(text, (0xFC, 0xFE, 0x9C))
        self.assertEqual(playing, WHITE)
        bands = {"list": middle(self.images["Playlist_ListBk.bmp"]),
                 "header": middle(self.images["Playlist_Header.bmp"]),
                 "header pressed": middle(self.images["Playlist_HeaderDown.bmp"]),
                 "selection": middle(self.images["Playlist_Selection.bmp"])}
        for band, colour in bands.items():
            for ink in (text, playing):
                self.assertGreaterEqual(contrast(ink, colour), 4.5, (band, ink))
        # Played stack numbers are black on the list.
        self.assertGreaterEqual(contrast(BLACK, bands["list"]), 3.0)

    def test_mask_colour_only_in_the_window_corners(self):
        for name, img in self.images.items():
            cut = [(x, y) for y in range(img.h) for x in range(img.w) if img.px[y][x] == art.MAGENTA]
            if name != "Playlist.bmp":
                self.assertEqual(cut, [], name)
                continue
            self.assertTrue(cut)
            for x, y in cut:
                near_x = x < art.CORNER or x >= img.w - art.CORNER
                near_y = y < art.CORNER or y >= img.h - art.CORNER
                self.assertTrue(near_x and near_y, (x, y))
            for corner in ((0, 0), (img.w - 1, 0), (0, img.h - 1), (img.w - 1, img.h - 1)):
                self.assertIn(corner, cut)

    def test_button_states_are_plainly_different(self):
        stacked = {name: 3 for name in self.images if name.startswith("Playlist_Button_")}
        stacked.update({name: 2 for name in self.images if name.startswith("Playlist_ScrollButton_")})
        self.assertEqual(len(stacked), 10 + 4)
        for name, count in stacked.items():
            faces = states(self.images[name], count)
            pixels = len(faces[0]) * len(faces[0][0])
            for i in range(count):
                for j in range(i + 1, count):
                    # Not a pixel or two: at least a fifth of the button changes.
                    self.assertGreater(differing(faces[i], faces[j]), pixels // 5, (name, i, j))

    def test_palette_is_the_player_skins(self):
        for colour in ("BODY", "BODY_LOW", "EDGE_LIGHT", "EDGE_DARK", "ACCENT", "ACCENT_DIM",
                       "BUTTON", "BUTTON_DOWN", "BUTTON_LIGHT", "BUTTON_DARK", "SYMBOL"):
            self.assertEqual(getattr(art, colour), getattr(make_skin, colour), colour)
        self.assertEqual(middle(self.images["Playlist.bmp"]), make_skin.BODY)


if __name__ == "__main__":
    unittest.main()
