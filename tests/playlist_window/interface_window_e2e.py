#!/usr/bin/python3
"""The interface window as a user meets it: the test program under Wine on Xvfb, driven by
xdotool, checked against screenshots that a small reference painter predicts from the
script's own bitmaps (nine-part tiling, verb positions, state bands)."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

import quorbel_e2e as e2e

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_playlist_skin as skin  # noqa: E402

BACKDROP = (0, 128, 255)
MAGENTA = (255, 0, 255)
BITMAPS = {name: img for name, img, _ in skin.bitmaps()}
VERBS = [  # name, bitmap, x, y, from the right
    ("PlaylistMinimise", "Playlist_Button_Min.bmp", 30, 0, True),
    ("PlaylistMaximise", "Playlist_Button_Max.bmp", 18, 0, True),
    ("TogglePlaylistWindow", "Playlist_Button_Close.bmp", 6, 0, True),
    ("OpenFile", "Playlist_Button_Load.bmp", 10, 15, False),
    ("AddFile", "Playlist_Button_Add.bmp", 65, 15, False),
    ("SavePlaylist", "Playlist_Button_Save.bmp", 120, 15, False),
    ("AddDirectory", "Playlist_Button_AddDir.bmp", 175, 15, False),
    ("PlaylistClearAll", "Playlist_Button_Clear.bmp", 230, 15, False),
    ("PlaylistClearSelected", "Playlist_Button_ClearSel.bmp", 285, 15, False),
    ("PlaylistShuffle", "Playlist_Button_Shuffle.bmp", 340, 15, False),
]


def tiled(canvas, rect, img, tiles, frame_only=False):
    """The nine-part draw: corners once, edges and middle repeated, never stretched."""
    left, top, right, bottom = rect
    il, it, ir, ib = tiles
    L, T, R, B = il, it, img.w - ir, img.h - ib

    def blit(dx, dy, sx, sy, w, h):
        for y in range(h):
            for x in range(w):
                if 0 <= dy + y < len(canvas) and 0 <= dx + x < len(canvas[0]):
                    canvas[dy + y][dx + x] = img.px[sy + y][sx + x]

    def band(y, h, sy, middle=True):
        blit(left, y, 0, sy, L, h)
        blit(right - R, y, ir, sy, R, h)
        if middle and il < ir:
            x = left + L
            while x < right - R:
                blit(x, y, il, sy, min(ir - il, right - R - x), h)
                x += ir - il

    if T > 0:
        band(top, T, 0)
    if B > 0:
        band(bottom - B, B, ib)
    if it < ib:
        y = top + T
        while y < bottom - B:
            band(y, min(ib - it, bottom - B - y), it, not frame_only)
            y += ib - it


def verb_rect(w, entry):
    _, bitmap, x, y, from_right = entry
    img = BITMAPS[bitmap]
    left = w - img.w - x if from_right else x
    return left, y, left + img.w, y + img.h // 3


def predict(w, h, states=None):
    """The window as the skin says, with the mask colour showing the backdrop."""
    canvas = [[None] * w for _ in range(h)]
    tiled(canvas, (0, 0, w, h), BITMAPS["Playlist.bmp"], (48, 16, 120, 120))
    status = (395, 15, w - 10, 31)
    if status[2] > status[0]:
        tiled(canvas, status, BITMAPS["Playlist_HeaderDown.bmp"], (4, 4, 28, 28))
    for entry in VERBS:
        img = BITMAPS[entry[1]]
        l, t, r, b = verb_rect(w, entry)
        state = (states or {}).get(entry[0], 0)
        for y in range(b - t):
            for x in range(r - l):
                if 0 <= t + y < h and 0 <= l + x < w:
                    canvas[t + y][l + x] = img.px[state * (b - t) + y][x]
    return [[BACKDROP if c == MAGENTA else c for c in row] for row in canvas]


def grab(x, y, w, h, keep=None):
    """The screen's pixels in a rectangle, as rows of (r, g, b); keep names a PNG of the
    rectangle left in the screenshot folder for people to look at."""
    path = e2e.screenshot("interface-%d.ppm" % os.getpid())
    if keep:
        subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                        os.path.join(os.path.dirname(path), keep)], check=True)
    data = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                           "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    os.remove(path)
    return [[tuple(data[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def differences(got, want, skip=None):
    bad = []
    for y, (g, p) in enumerate(zip(got, want)):
        for x, (a, b) in enumerate(zip(g, p)):
            if skip and skip[0] <= x < skip[2] and skip[1] <= y < skip[3]:
                continue
            if a != b:
                bad.append((x, y, a, b))
    return bad


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.08)


class InterfaceWindow(unittest.TestCase):
    def setUp(self):
        self.log = tempfile.NamedTemporaryFile(suffix=".log", dir=e2e.LOGS, delete=False).name
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.remove(self.log)

    def open(self, x, y, w, h, status=None):
        args = [e2e.winpath(self.log), x, y, w, h] + ([status] if status else [])
        self.proc = e2e.start(e2e.exe("interface_demo.exe"), [str(a) for a in args])
        self.wait_for("shown")
        time.sleep(0.5)

    def lines(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def wait_for(self, prefix, count=1, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = [l for l in self.lines() if l.startswith(prefix)]
            if len(found) >= count:
                return found
            time.sleep(0.05)
        self.fail("no %r in %s" % (prefix, self.lines()))

    def last_geometry(self):
        moved = [l.split() for l in self.lines() if l.startswith("moved")]
        return tuple(int(v) for v in moved[-1][1:5])

    def test_pixels_at_two_sizes_and_the_shape(self):
        for w, h in ((500, 300), (700, 420)):
            with self.subTest(size=(w, h)):
                self.open(60, 40, w, h)
                bad = differences(grab(60, 40, w, h, keep="interface-%dx%d.png" % (w, h)), predict(w, h))
                self.assertEqual(bad[:5], [], "%d pixels differ" % len(bad))
                self.proc.kill()
                self.proc.wait()

    def test_verbs_hover_press_and_release(self):
        self.open(60, 40, 500, 300)
        l, t, r, b = verb_rect(500, VERBS[3])
        cx, cy = 60 + (l + r) // 2, 40 + (t + b) // 2
        xdo("mousemove", cx, cy)
        time.sleep(0.3)
        self.assertEqual(differences(grab(60, 40, 500, 300), predict(500, 300, {"OpenFile": 2}))[:3], [])
        xdo("mousedown", 1)
        time.sleep(0.3)
        self.assertEqual(differences(grab(60, 40, 500, 300), predict(500, 300, {"OpenFile": 1}))[:3], [])
        xdo("mouseup", 1)
        self.assertEqual(self.wait_for("verb"), ["verb OpenFile"])
        # Pressed, slid off and released elsewhere: nothing runs, and the verb is normal again.
        xdo("mousedown", 1)
        xdo("mousemove", 60 + 250, 40 + 200)
        xdo("mouseup", 1)
        time.sleep(0.3)
        self.assertEqual([l for l in self.lines() if l.startswith("verb")], ["verb OpenFile"])
        self.assertEqual(differences(grab(60, 40, 500, 300), predict(500, 300))[:3], [])

    def test_drag_and_maximise(self):
        self.open(60, 40, 500, 300)
        xdo("mousemove", 60 + 250, 40 + 200)
        xdo("mousedown", 1)
        for step in range(1, 6):
            xdo("mousemove", 60 + 250 + 10 * step, 40 + 200 + 6 * step)
        xdo("mouseup", 1)
        time.sleep(0.3)
        self.assertEqual(self.last_geometry(), (110, 70, 500, 300))
        # Edge resizing is not driven here: under Wine 8 on Xvfb the system's size loop never
        # starts from an xdotool drag on the edge (the move loop does). The edge's hit codes and
        # the minimum size are checked in process (interface_window_win_test).
        # A double click on the body maximises to the work area; a second one restores.
        xdo("mousemove", 110 + 200, 70 + 150)
        xdo("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.5)
        x, y, w, h = self.last_geometry()
        self.assertEqual((w, h), (1280, 1024))
        xdo("mousemove", 200, 300)
        xdo("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.5)
        self.assertEqual(self.last_geometry(), (110, 70, 500, 300))

    def test_status_text_ink_inside_the_indicator(self):
        self.open(60, 40, 600, 300, status="Writing tags")
        got, want = grab(60, 40, 600, 300), predict(600, 300)
        text = (395 + 4, 15, 600 - 10 - 4, 31)
        self.assertEqual(differences(got, want, skip=text)[:3], [])
        ink = [(x, y, got[y][x]) for x, y, _, _ in differences(got, want)]
        self.assertTrue(ink, "no text drawn")
        # Wine may smooth the glyphs: every inked pixel is the header text colour laid over
        # the predicted background at some strength, and the strongest is the colour itself.
        colour = (0xFC, 0xFE, 0x9C)

        def blend_error(c, bg):
            t = max(0.0, min(1.0, sum((a - b) * (k - b) for a, b, k in zip(c, bg, colour)) /
                             max(1, sum((k - b) ** 2 for b, k in zip(bg, colour)))))
            return max(abs(a - (b + t * (k - b))) for a, b, k in zip(c, bg, colour))

        self.assertTrue(all(blend_error(c, want[y][x]) < 24 for x, y, c in ink),
                        [(x, y, c) for x, y, c in ink if blend_error(c, want[y][x]) >= 24][:3])
        self.assertIn(colour, [c for _, _, c in ink])
        self.assertLessEqual(min(x for x, _, _ in ink), text[0] + 2)

if __name__ == "__main__":
    e2e.main()
