"""The list view end to end: list_view_host.exe under Wine with the built-in skin, input by
xdotool, the control's state read back from its dump (F2), callbacks from its log, and
screenshots compared with what the skin's bitmaps predict. Text areas are compared by ink
only: Wine draws glyphs without antialiasing and Windows would not."""
import os
import subprocess
import sys
import time
import unittest

import quorbel_e2e as q

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import make_playlist_skin as skin  # noqa: E402

WIN_X, WIN_Y, WIN_W, WIN_H = 40, 40, 640, 420

IMAGES = {name: img for name, img, _ in skin.bitmaps()}


def rgb(c):
    return tuple(c)


# Tile margins as Skin.def gives them (left, top, right, bottom borders).
def tiles(name, l, t, r, b):
    img = IMAGES[name]
    return img, (l, t, img.w - r, img.h - b)


BACKGROUND = tiles("Playlist.bmp", 48, 16, 8, 8)
LIST_BK = tiles("Playlist_ListBk.bmp", 4, 4, 4, 4)
HEADER_UP = tiles("Playlist_Header.bmp", 4, 4, 4, 4)
HEADER_DN = (IMAGES["Playlist_HeaderDown.bmp"], HEADER_UP[1])
SELECTION = tiles("Playlist_Selection.bmp", 2, 2, 2, 2)
FOCUS = tiles("Playlist_Focus.bmp", 1, 1, 1, 1)
HSCROLL_BK = tiles("Playlist_HScrollBK.bmp", 0, 0, 0, 0)
HTRACK = tiles("Playlist_HScollBar_Up.bmp", 8, 0, 8, 0)
HTRACK_DN = (IMAGES["Playlist_HScollBar_Dn.bmp"], HTRACK[1])
VSCROLL_BK = tiles("Playlist_VScrollBK.bmp", 0, 0, 0, 0)
VTRACK = tiles("Playlist_VScollBar_Up.bmp", 0, 8, 0, 8)
VTRACK_DN = (IMAGES["Playlist_VScollBar_Dn.bmp"], VTRACK[1])
BUTTONS = {d: IMAGES["Playlist_ScrollButton_%s.bmp" % d] for d in "LRUD"}
TEXT = (0xFC, 0xFE, 0x9C)
SELECTED = (0xFC, 0xFE, 0x9C)
HEADER_TEXT = (0xFC, 0xFE, 0x9C)


class Canvas:
    """What the screen should show, in one coordinate system, with a clip rectangle."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]
        self.clip = (0, 0, w, h)

    def blit(self, x, y, w, h, img, sx, sy):
        cl, ct, cr, cb = self.clip
        for yy in range(max(y, ct, 0), min(y + h, cb, self.h)):
            row = img.px[sy + yy - y]
            out = self.px[yy]
            for xx in range(max(x, cl, 0), min(x + w, cr, self.w)):
                out[xx] = row[sx + xx - x]

    def tiled(self, rect, tiled_image, frame_only=False):
        img, (il, it, ir, ib) = tiled_image
        left, top, right, bottom = rect
        L, T, R, B = il, it, img.w - ir, img.h - ib

        def band(y, h, sy, middle):
            self.blit(left, y, L, h, img, 0, sy)
            self.blit(right - R, y, R, h, img, ir, sy)
            if not middle or il >= ir:
                return
            piece = ir - il
            x = left + L
            while x < right - R:
                w = min(piece, right - R - x)
                self.blit(x, y, w, h, img, il, sy)
                x += piece

        if T > 0:
            band(top, T, 0, True)
        if B > 0:
            band(bottom - B, B, ib, True)
        if it < ib:
            piece = ib - it
            y = top + T
            while y < bottom - B:
                h = min(piece, bottom - B - y)
                band(y, h, it, not frame_only)
                y += piece

    def state(self, x, y, img, state):
        h = img.h // 2
        self.blit(x, y, img.w, h, img, 0, state * h)


def read_state(path):
    out = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            k, _, v = line.rstrip("\n").partition("=")
            out[k] = v
    s = {"raw": out}
    for k in ("rowHeight", "pageRows", "rowCount", "topRow", "scrollX", "totalWidth", "focusRow", "anchorRow",
              "mode", "hasFocus", "hbarShown", "vbarShown"):
        s[k] = int(out[k])
    for k in ("screen", "inWindow", "clientRect", "headerRect", "listRect", "hbarRect", "htrackRect", "vbarRect", "vtrackRect"):
        s[k] = tuple(int(v) for v in out[k].split(","))
    s["selected"] = [int(v) for v in out["selected"].split(",")] if out["selected"] else []
    for k in ("widths", "order", "hidden", "align"):
        s[k] = [int(v) for v in out[k].split(",")]
    s["headings"] = []
    for c in range(len(s["widths"])):
        text, _, width = out["heading%d" % c].rpartition("|")
        s["headings"].append((text, int(width)))
    s["rows"] = {}
    for k, v in out.items():
        if k.startswith("row") and k[3:].isdigit():
            cells = []
            for cell in v.split("\t"):
                text, width, cls = cell.rsplit("|", 2)
                cells.append((text, int(width), int(cls)))
            s["rows"][int(k[3:])] = cells
    s["face"] = out.get("face", "")
    return s


def spans(s):
    """(column, left, drawn right) of the shown columns, as the control lays them out."""
    out, x = [], -s["scrollX"]
    end = s["headerRect"][2]
    for c in s["order"]:
        if s["hidden"][c]:
            continue
        right = x + s["widths"][c]
        if right > end - 8:
            right = end
        out.append((c, x, right))
        x = right
    return out


def predict(s, pressed_column=None):
    """The list's area (control coordinates) and the text rectangles to compare by ink:
    (rect, text, colour, align) per heading and cell."""
    cw, ch = s["clientRect"][2], s["clientRect"][3]
    c = Canvas(cw, ch)
    rh = s["rowHeight"]
    texts = []
    hr = s["headerRect"]
    sp = spans(s)
    last = sp[0][1] if sp else 0
    for col, left, right in sp:
        pressed = col == pressed_column
        c.tiled((left, hr[1], right, hr[3]), HEADER_DN if pressed else HEADER_UP)
        p = 1 if pressed else 0
        texts.append(((left + 4 + p, hr[1] + p, right - 4, hr[3]), s["headings"][col][0], HEADER_TEXT, s["align"][col]))
        last = right
        if right >= hr[2]:
            break
    if last < hr[2]:
        c.tiled((last, hr[1], hr[2], hr[1] + rh), HEADER_UP)
    if s["hbarShown"]:
        b = s["hbarRect"]
        c.state(b[0], b[1], BUTTONS["L"], 0)
        c.state(b[2] - BUTTONS["R"].w, b[1], BUTTONS["R"], 0)
        c.tiled((b[0] + BUTTONS["L"].w, b[1], b[2] - BUTTONS["R"].w, b[3]), HSCROLL_BK)
        c.tiled(s["htrackRect"], HTRACK)
    if s["vbarShown"]:
        b = s["vbarRect"]
        c.state(b[0], b[1], BUTTONS["U"], 0)
        c.state(b[0], b[3] - BUTTONS["D"].h // 2, BUTTONS["D"], 0)
        c.tiled((b[0], b[1] + BUTTONS["U"].h // 2, b[2], b[3] - BUTTONS["D"].h // 2), VSCROLL_BK)
        c.tiled(s["vtrackRect"], VTRACK)
    lr = s["listRect"]
    c.clip = lr
    c.tiled(lr, LIST_BK)
    visible = (lr[3] - lr[1]) // rh
    last_row = min(s["topRow"] + visible, s["rowCount"] - 1)
    first = max(s["topRow"] - 1, 0)
    band_left = 4 - s["scrollX"]
    band_right = s["totalWidth"] - 4 - s["scrollX"]
    sel = set(s["selected"])

    def y(r):
        return lr[1] + (r - s["topRow"]) * rh

    i = first
    while i <= last_row:
        if i in sel:
            j = i
            while j + 1 <= last_row and j + 1 in sel:
                j += 1
            c.tiled((band_left, y(i), band_right, y(j) + rh), SELECTION)
            i = j
        i += 1
    if s["hasFocus"] and first <= s["focusRow"] <= last_row:
        fy = y(s["focusRow"])
        c.tiled((band_left, fy, band_right, fy + rh), FOCUS, frame_only=True)
    for col, left, right in sp:
        for r in range(s["topRow"], last_row + 1):
            text, _, cls = s["rows"][r][col]
            if r in sel:
                colour = SELECTED
            else:
                colour = TEXT if cls == 0 else (0, 0, 0) if cls == 2 else (255, 255, 255)
            rect = (left + 4, y(r), right - 4, y(r) + rh)
            texts.append((rect, text, colour, s["align"][col], lr))
        if right >= lr[2]:
            break
    return c, texts


def window_background(x, y, w, h):
    """The host window's own background under the control's corners, in screen pixels."""
    c = Canvas(WIN_W, WIN_H)
    c.tiled((0, 0, WIN_W, WIN_H), BACKGROUND)
    return c


def grab(x, y, w, h, name):
    path = q.screenshot(name + ".png")
    out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    rows = []
    for yy in range(h):
        base = yy * w * 3
        rows.append([tuple(out[base + 3 * i: base + 3 * i + 3]) for i in range(w)])
    return rows


def nearest(colour, candidates):
    return min(candidates, key=lambda k: sum((a - b) ** 2 for a, b in zip(colour, candidates[k])))


class ListViewE2E(unittest.TestCase):
    rows = 60
    extra = ()

    def setUp(self):
        tag = self.id().rsplit(".", 1)[-1]
        self.dir = os.path.join(q.BUILD, "e2e", "list_view", tag)
        os.makedirs(self.dir, exist_ok=True)
        self.log = os.path.join(self.dir, "calls.log")
        self.state_path = os.path.join(self.dir, "state.txt")
        for p in (self.log, self.state_path):
            if os.path.exists(p):
                os.remove(p)
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def launch(self, rows=60, extra=()):
        args = ["--rows", str(rows), "--log", q.winpath(self.log), "--state", q.winpath(self.state_path),
                "--pos", "%d,%d" % (WIN_X, WIN_Y), "--size", "%dx%d" % (WIN_W, WIN_H), *extra]
        self.proc = q.start(q.exe("list_view_host.exe"), args, log_name="list_view_host.log")
        deadline = time.time() + 60
        while time.time() < deadline:
            if os.path.exists(self.log) and "ready" in open(self.log).read():
                break
            time.sleep(0.2)
        else:
            self.fail("list_view_host did not start")
        time.sleep(0.5)
        self.mark = 0
        self.body_click()
        s = self.state()
        self.origin = s["screen"]
        self.assertEqual((s["screen"][0] - s["inWindow"][0], s["screen"][1] - s["inWindow"][1]), (WIN_X, WIN_Y))

    def body_click(self):
        """A click on the window's body above the list: keys then reach the window."""
        self.xdo("mousemove", WIN_X + 300, WIN_Y + 3)
        self.xdo("click", 1)

    def xdo(self, *args):
        subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
        time.sleep(0.12)

    def move(self, x, y):
        """Control coordinates."""
        self.xdo("mousemove", self.origin[0] + x, self.origin[1] + y)

    def click(self, x, y, mods=(), button=1):
        time.sleep(0.55)  # never the second half of a double click
        self.move(x, y)
        for m in mods:
            self.xdo("keydown", m)
        self.xdo("click", button)
        for m in reversed(mods):
            self.xdo("keyup", m)

    def press(self):
        time.sleep(0.55)  # never the second half of a double click
        self.xdo("mousedown", 1)

    def key(self, *keys):
        for k in keys:
            self.xdo("key", k)

    def state(self):
        before = self.calls_all().count("state")
        self.key("F2")
        deadline = time.time() + 10
        while time.time() < deadline:
            if self.calls_all().count("state") > before:
                return read_state(self.state_path)
            time.sleep(0.1)
        self.fail("no state dump")

    def calls_all(self):
        with open(self.log) as f:
            return [l.strip() for l in f if l.strip()]

    def calls(self):
        """The callbacks since the last call of this, without the dump markers."""
        all_ = self.calls_all()
        # The modifier keys themselves (shift, ctrl, alt) go to onKey as any other key does.
        new = [c for c in all_[self.mark:]
               if c not in ("state", "ready") and not c.startswith(("key 16 ", "key 17 ", "key 18 "))]
        self.mark = len(all_)
        return new

    def row_y(self, s, r):
        return s["listRect"][1] + (r - s["topRow"]) * s["rowHeight"] + s["rowHeight"] // 2

    # ---- comparing the screen with the prediction ----

    def compare(self, s, name, pressed_column=None):
        canvas, texts = predict(s, pressed_column)
        cw, ch = s["clientRect"][2], s["clientRect"][3]
        shot = grab(s["screen"][0], s["screen"][1], cw, ch, name)
        mask = [[False] * cw for _ in range(ch)]
        for t in texts:
            l, tp, r, b = t[0]
            clip = t[4] if len(t) > 4 else (0, 0, cw, ch)
            for yy in range(max(tp, clip[1], 0), min(b, clip[3], ch)):
                for xx in range(max(l, clip[0], 0), min(r, clip[2], cw)):
                    mask[yy][xx] = True
        back = window_background(0, 0, WIN_W, WIN_H)
        bad = []
        for yy in range(ch):
            for xx in range(cw):
                if mask[yy][xx]:
                    continue
                want = canvas.px[yy][xx]
                if want is None:  # the owner's: the window background continues
                    want = back.px[yy + s["inWindow"][1]][xx + s["inWindow"][0]]
                if tuple(shot[yy][xx]) != tuple(want):
                    bad.append((xx, yy, shot[yy][xx], want))
        self.assertEqual(bad[:5], [], "%d pixels differ in %s" % (len(bad), name))
        self.check_ink(s, canvas, texts, shot, name)

    def check_ink(self, s, canvas, texts, shot, name):
        cw, ch = s["clientRect"][2], s["clientRect"][3]
        for t in texts:
            (l, tp, r, b), text, colour, align = t[:4]
            clip = t[4] if len(t) > 4 else (0, 0, cw, ch)
            cl, ct, cr, cb = max(l, clip[0], 0), max(tp, clip[1], 0), min(r, clip[2], cw), min(b, clip[3], ch)
            if cl >= cr or ct >= cb:
                continue
            ink = [(xx, yy) for yy in range(ct, cb) for xx in range(cl, cr)
                   if canvas.px[yy][xx] is not None and tuple(shot[yy][xx]) != tuple(canvas.px[yy][xx])]
            if not text or r - l < 8:
                self.assertEqual(ink, [], "ink in an empty cell %s of %s" % ((l, tp, r, b), name))
                continue
            whole = (cl, ct, cr, cb) == (l, tp, r, b)
            if not whole and not ink:
                continue  # only part of the cell is in view: its text may lie outside
            self.assertTrue(ink, "no ink for %r in %s" % (text, name))
            xs = [p[0] for p in ink]
            if not whole:
                pass
            elif align == 2:
                if max(xs) < cr - 1 and r - 5 - 1 - max(xs) > 2 and r - l > 40:
                    self.fail("right-aligned %r ends at %d, expected near %d" % (text, max(xs), r - 6))
            elif align == 0 and l >= clip[0]:
                self.assertLessEqual(min(xs) - l, 2, "%r begins at %d, cell text at %d" % (text, min(xs), l))
            cands = {"text": TEXT, "white": (255, 255, 255), "black": (0, 0, 0)}
            want = "white" if colour == (255, 255, 255) else "black" if colour == (0, 0, 0) else "text"
            counts = {}
            for xx, yy in ink:
                k = nearest(shot[yy][xx], cands)
                counts[k] = counts.get(k, 0) + 1
            self.assertEqual(max(counts, key=counts.get), want, "%r in %s: %s" % (text, name, counts))

    # ---- scenes ----

    def test_scenes(self):
        self.launch(rows=0)
        self.click(200, 100)
        s = self.state()
        self.assertIn("Liberation Sans", s["face"], "Wine's Arial must be Liberation Sans (fonts-liberation)")
        self.assertEqual(s["rowHeight"], 14)
        self.assertEqual((s["hbarShown"], s["vbarShown"]), (1, 0))
        self.compare(s, "list_empty")
        self.click(200, 100, mods=("shift",))  # the shift-click on an empty list
        self.assertEqual(self.calls(), [])
        self.key("ctrl+a")  # with no rows ctrl+A is the owner's
        self.assertEqual(self.calls(), ["key 65 0 1 0"])
        self.proc.kill()
        self.proc.wait()

        self.launch(rows=60)
        s = self.state()
        self.assertEqual((s["hbarShown"], s["vbarShown"]), (1, 1))
        # Runs: one starting above the first row shown, then two runs one row apart.
        self.click(100, self.row_y(s, 2))
        self.click(100, self.row_y(s, 5), mods=("shift",))
        self.click(100, self.row_y(s, 7), mods=("ctrl",))
        self.click(100, self.row_y(s, 9), mods=("ctrl", "shift"))
        self.xdo("click", 5)  # wheel down: 5 rows
        s = self.state()
        self.assertEqual(s["topRow"], 5)
        self.assertEqual(s["selected"], [2, 3, 4, 5, 7, 8, 9])
        self.assertEqual(s["hasFocus"], 1)
        self.compare(s, "list_runs_focus")
        # Without the keyboard focus the frame goes (F3: the window takes the focus).
        self.key("F3")
        s = self.state()
        self.assertEqual(s["hasFocus"], 0)
        self.compare(s, "list_runs_no_focus")

    def test_mouse(self):
        self.launch(rows=60)
        s = self.state()
        self.calls()
        self.click(100, self.row_y(s, 1))
        self.click(100, self.row_y(s, 3), mods=("ctrl",))
        self.click(100, self.row_y(s, 3), mods=("ctrl",))  # deselect: no callback
        self.click(100, self.row_y(s, 4), mods=("shift",))
        # The ctrl-clicks left the anchor on row 3.
        self.assertEqual(self.calls(), ["selected 1", "selected 3", "selected 3", "selected 4"])
        s = self.state()
        self.assertEqual((s["selected"], s["focusRow"], s["anchorRow"]), ([3, 4], 4, 3))
        # Shift-click below the last row is not possible with 60 rows; ctrl+shift adds a range.
        self.click(100, self.row_y(s, 1), mods=("ctrl", "shift"))
        self.assertEqual(self.calls(), ["selected 1", "selected 2", "selected 3"])
        # A double click activates; Enter too.
        self.move(100, self.row_y(s, 6))
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        self.key("Return")
        self.assertEqual(self.calls(), ["selected 6", "selected 6", "activated 6", "selected 6", "activated 6"])
        # A right click on a cell: context with row and column; the title column is 1.
        self.click(100, self.row_y(s, 8), button=3)
        self.assertEqual(self.calls(), ["selected 8", "context 8 1"])
        # A drag needs more than 4 pixels on a selected focus row.
        y = self.row_y(s, 8)
        self.move(100, y)
        self.press()
        self.move(104, y)
        self.assertEqual(self.calls(), [])
        self.move(105, y)
        self.assertEqual(self.calls(), ["drag 8"])
        self.xdo("mouseup", 1)
        # Pressed on the selected focus row, released outside the control, then back with no
        # button held: nothing drags.
        self.move(100, self.row_y(s, 8))
        self.press()
        self.xdo("mousemove", WIN_X + WIN_W + 30, WIN_Y + 30)
        self.xdo("mouseup", 1)
        self.move(150, self.row_y(s, 5))
        self.move(180, self.row_y(s, 6))
        self.assertNotIn("drag 8", self.calls())
        s = self.state()
        self.assertEqual(s["mode"], 0)

    def test_below_the_last_row(self):
        self.launch(rows=5)
        s = self.state()
        self.calls()
        below = self.row_y(s, 8)
        self.assertLess(below, s["listRect"][3])
        # A shift-click below the last row selects from the anchor to the last row.
        self.click(100, self.row_y(s, 1))
        self.click(100, below, mods=("shift",))
        self.assertEqual(self.calls(), ["selected 1", "selected 1", "selected 2", "selected 3", "selected 4"])
        s = self.state()
        self.assertEqual((s["selected"], s["focusRow"], s["anchorRow"]), ([1, 2, 3, 4], 4, 1))
        # A right click there clears the selection and raises nothing.
        self.click(100, below, button=3)
        self.assertEqual(self.calls(), [])
        self.assertEqual(self.state()["selected"], [])

    def test_scrolling(self):
        self.launch(rows=60)
        s = self.state()
        v = s["vbarRect"]
        x = v[0] + 3
        # One click on the down arrow is one row; a double click two.
        self.click(x, v[3] - 3)
        self.assertEqual(self.state()["topRow"], 1)
        self.move(x, v[3] - 3)
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        self.assertEqual(self.state()["topRow"], 3)
        # One click on the page area below the tracker is one page.
        s = self.state()
        self.click(x, s["vtrackRect"][3] + 40)
        s2 = self.state()
        self.assertEqual(s2["topRow"], 3 + s["pageRows"])
        # Held: pages until the tracker is under the cursor, nothing after the release.
        py = v[3] - 30
        self.move(x, py)
        self.press()
        time.sleep(2.5)
        self.xdo("mouseup", 1)
        s = self.state()
        vis = (s["listRect"][3] - s["listRect"][1]) // s["rowHeight"]
        self.assertTrue(s["vtrackRect"][3] >= py or s["topRow"] == s["rowCount"] - vis, s["vtrackRect"])
        top = s["topRow"]
        time.sleep(1.0)
        self.assertEqual(self.state()["topRow"], top)
        # The wheel up: 5 rows.
        self.move(100, 100)
        self.xdo("click", 4)
        self.assertEqual(self.state()["topRow"], max(0, top - 5))
        # A tracker drag follows the formula.
        s = self.state()
        t = s["vtrackRect"]
        gx, gy = t[0] + 3, t[1] + 2
        self.move(gx, gy)
        self.press()
        self.move(gx, gy - 20)
        self.xdo("mouseup", 1)
        s2 = self.state()
        lh = s["listRect"][3] - s["listRect"][1]
        vis = lh // s["rowHeight"]
        free = lh - 8 - 8 - (t[3] - t[1])
        want = int((gy - 20 - 2 - v[1] - 8) * (s["rowCount"] - vis) / free)
        self.assertEqual(s2["topRow"], max(0, min(s["rowCount"] - vis, want)))
        # The horizontal tracker.
        h = s2["htrackRect"]
        hx, hy = h[0] + 2, h[1] + 3
        self.move(hx, hy)
        self.press()
        self.move(hx + 60, hy)
        self.xdo("mouseup", 1)
        s3 = self.state()
        rng = s3["totalWidth"] - (s3["listRect"][2] - s3["listRect"][0])
        hfree = (s2["hbarRect"][2] - s2["hbarRect"][0]) - 16 - (h[2] - h[0])
        want = int((hx + 60 - 2 - 8) * rng / hfree)
        self.assertEqual(s3["scrollX"], max(0, min(rng, want)))
        self.compare(s3, "list_scrolled")

    def test_header_and_columns(self):
        self.launch(rows=20, extra=("--widths", "24,-50,100000,120,50,50,70,100,100,100,60",
                                    "--order", "0,1,1,2,3,4,5,6,7,8,9"))
        s = self.state()
        self.assertEqual(s["widths"][:3], [24, 8, 10000])
        self.assertEqual(s["order"], list(range(11)))
        self.proc.kill()
        self.proc.wait()
        self.launch(rows=20)
        s = self.state()
        self.calls()
        sp = spans(s)
        title = [p for p in sp if p[0] == 1][0]
        # A click raises the header click once.
        self.click(title[1] + 40, 5)
        self.assertEqual(self.calls(), ["header 1"])
        # Dragged right past the next column: reordered, no header click.
        self.move(title[1] + 40, 5)
        self.press()
        for dx in (20, 60, 100, 140):
            self.move(title[1] + 40 + dx, 5)
        self.xdo("mouseup", 1)
        calls = self.calls()
        self.assertNotIn("header 1", calls)
        self.assertIn("columns", calls)
        s = self.state()
        self.assertEqual(s["order"][:3], [0, 2, 1])
        self.compare(s, "list_reordered")
        # A divider pressed and released without a move reports the columns.
        sp = spans(s)
        artist = [p for p in sp if p[0] == 2][0]
        self.click(artist[2], 5)
        self.assertEqual(self.calls(), ["columns"])
        # A divider drag resizes, and within 8 px of the left edge hides (width 100).
        self.move(artist[2], 5)
        self.press()
        self.move(artist[2] - 30, 5)
        self.xdo("mouseup", 1)
        s = self.state()
        self.assertEqual(s["widths"][2], 120 - 30)
        self.move(artist[2] - 30, 5)
        self.press()
        self.move(artist[1] + 5, 5)
        self.xdo("mouseup", 1)
        s = self.state()
        self.assertEqual((s["hidden"][2], s["widths"][2]), (1, 100))
        # The no-hide first column stops at 8.
        self.move(spans(s)[0][2], 5)
        self.press()
        self.move(1, 5)
        self.xdo("mouseup", 1)
        s = self.state()
        self.assertEqual((s["hidden"][0], s["widths"][0]), (0, 8))
        # A double click on the title's divider fits the widest text shown.
        title = [p for p in spans(s) if p[0] == 1][0]
        self.move(title[2], 5)
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        s = self.state()
        widest = max([r[1][1] for r in s["rows"].values()] + [s["headings"][1][1]])
        self.assertEqual(s["widths"][1], max(16, widest + 8))
        # The header menu lists the columns that may hide, in display order: the first is the
        # hidden artist column; choosing it shows the column, and again hides it.
        for hidden in (0, 1):
            self.click(300, 5, button=3)
            time.sleep(0.5)
            self.key("Down", "Return")
            s = self.state()
            self.assertEqual(s["hidden"][2], hidden)

    def test_keys(self):
        self.launch(rows=60)
        s = self.state()
        self.click(100, self.row_y(s, 0))
        self.calls()
        page = s["pageRows"]
        cases = [
            (("Down",), 1, [1], 1), (("shift+Down",), 2, [1, 2], 1), (("ctrl+Down",), 3, [1, 2], 3),
            (("space",), 3, [1, 2, 3], 3), (("ctrl+space",), 3, [1, 2], 3), (("End",), 59, [59], 59),
            (("Up",), 58, [58], 58), (("Home",), 0, [0], 0), (("Next",), page, [page], page),
            (("shift+Next",), 2 * page, list(range(page, 2 * page + 1)), page), (("Prior",), page, [page], page),
            (("ctrl+End",), 59, [page], 59), (("ctrl+shift+Home",), 0, sorted(set(range(0, 60)) | {page}), 59),
            (("ctrl+Prior",), 0, None, 59), (("shift+End",), 59, None, None), (("ctrl+Home",), 0, None, None),
            (("shift+Up",), 0, None, None),
        ]
        for keys, focus, selected, anchor in cases:
            self.key(*keys)
            s = self.state()
            self.assertEqual(s["focusRow"], focus, keys)
            if selected is not None:
                self.assertEqual(s["selected"], selected, keys)
            if anchor is not None:
                self.assertEqual(s["anchorRow"], anchor, keys)
        self.key("ctrl+a")
        s = self.state()
        self.assertEqual(len(s["selected"]), 60)
        self.calls()
        self.key("End", "Down")
        self.assertEqual(self.calls(), ["selected 59"])
        self.key("alt+Down")
        self.assertEqual(self.calls(), ["key 40 1 0 0"])


if __name__ == "__main__":
    q.main()
