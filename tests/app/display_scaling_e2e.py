"""quorbel.exe on high-DPI screens, in a Wine prefix of its own whose LogPixels is set to
96, 144, 192 and 288 (the harness's shared prefix keeps 96 for every other test). Wine
stretches nothing: GetDeviceCaps(LOGPIXELSX) and GetDpiForWindow report the value to
the program, which draws every skin pixel as an n x n block, n = round(DPI / 96).

What is checked: the player window is n times the 100 % size, every pixel of its shot
is the 100 % shot's pixel at (x / n, y / n), its shape is the 100 % shape with every
pixel an n x n block; a mouse at 2x gives the engine the same commands as at 1x; a
WM_DPICHANGED and the Scale menu rescale the window in place; the README's pictures
of each scale are what the program draws; the playlist window's skin, font, rows and
column widths at 192 DPI; the tray icon the shell asks for at 32 pixels; the Options
dialog's controls and text at 192 DPI twice their 96-DPI size, opened there or moved
there by a WM_DPICHANGED and back."""
import os
import shutil
import subprocess
import sys
import time

import quorbel_e2e as q
from player_controls_e2e import EL, bitmap_rgb, xdo
from player_rig import Rig, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import make_tray_icon as art  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOCS = os.path.join(TOP, "docs")
HARNESS = os.environ.get("QUORBEL_HARNESS", os.path.join(q.BUILD, "harness"))
PREFIX = os.path.join(HARNESS, "wineprefix-dpi")
COMPLETE_SKIN = os.path.join(q.FIXTURES, "skins", "complete", "skin.ini")
# Below and right of the "Wine System Tray" window; room for the 3x player on 1280 x 1024.
WINDOW_AT = (200, 100)
DPIS = (96, 144, 192, 288)
WM_DPICHANGED = 0x02E0
IDM_SCALE_AUTO, IDM_SCALE_2 = 40040, 40042
DISC_COLOURS = {art.DISC, art.GROOVE, art.SHINE, art.LABEL}  # every opaque pixel of the tray icon
EQ3 = (115 + 2 * 17, 95, 9, 75)  # the third equaliser band of the built-in skin


def scale_for(dpi):
    return max(1, (dpi + 48) // 96)


class Prefix:
    """The DPI tests' own Wine prefix: made once per build tree, its wineserver kept warm
    while the tests run and ended after them."""

    def __init__(self):
        self.env = dict(os.environ, WINEPREFIX=PREFIX)

    def wine(self, *args, log="dpi-prefix.log"):
        with open(os.path.join(q.LOGS, log), "ab") as out:
            subprocess.run(["wine", *args], env=self.env, stdout=out, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL, check=False, timeout=240)

    def start(self):
        os.makedirs(q.LOGS, exist_ok=True)
        if not os.path.exists(os.path.join(PREFIX, ".quorbel-ready")):
            shutil.rmtree(PREFIX, ignore_errors=True)
            with open(os.path.join(q.LOGS, "dpi-prefix.log"), "ab") as out:
                subprocess.run(["wineboot", "-i"], env=self.env, stdout=out, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, check=True, timeout=280)
            self.wine("reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Audio", "/d", "pulse", "/f")
            self.wine("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
            open(os.path.join(PREFIX, ".quorbel-ready"), "w").close()
        subprocess.run(["wineserver", "-p"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def set_dpi(self, dpi):
        self.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi),
                  "/f")

    def probe(self, *args, timeout=60):
        return q.run(q.exe("winprobe.exe"), [str(a) for a in args], timeout=timeout, env={"WINEPREFIX": PREFIX},
                     log_name="winprobe-dpi-%d.log" % os.getpid())


PREFIX_RUN = Prefix()


def setUpModule():
    PREFIX_RUN.start()


def tearDownModule():
    PREFIX_RUN.stop()


def window_rect():
    rc, out = PREFIX_RUN.probe("window", "Quorbel", 30000)
    for line in out.splitlines():
        if line.startswith("rect:"):
            return tuple(int(v) for v in line.split(":", 1)[1].split())
    return None


def shape_mask(width, height):
    """Which pixels of the window its shape keeps, from the window's own region."""
    rc, out = PREFIX_RUN.probe("region", "Quorbel")
    mask = [bytearray(width) for _ in range(height)]
    if "rects: none" in out:
        return [bytearray(b"\x01" * width) for _ in range(height)]
    for line in out.splitlines():
        if line.startswith("rect:"):
            l, t, r, b = (int(v) for v in line.split()[1:])
            for y in range(max(t, 0), min(b, height)):
                mask[y][max(l, 0):min(r, width)] = b"\x01" * (min(r, width) - max(l, 0))
    return mask


def grab(x, y, w, h):
    raw = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth",
                          "8", "rgb:-"], check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return raw


def png_rgba(path):
    """(width, height, RGBA bytes) of a picture."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, stdout=subprocess.PIPE).stdout.split()
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True, stdout=subprocess.PIPE).stdout
    return int(size[0]), int(size[1]), raw


class Shot:
    """The player window as the screen shows it: its pixels and its shape."""

    def __init__(self, rect):
        self.x, self.y = rect[0], rect[1]
        self.w, self.h = rect[2] - rect[0], rect[3] - rect[1]
        self.mask = shape_mask(self.w, self.h)
        self.rgb = grab(self.x, self.y, self.w, self.h)

    def pixel(self, x, y):
        i = (y * self.w + x) * 3
        return self.rgb[i:i + 3]

    def save_png(self, path):
        """The shot with its cut-outs transparent, as the README shows it."""
        rgba = bytearray()
        for y in range(self.h):
            for x in range(self.w):
                rgba += self.pixel(x, y) + (b"\xff" if self.mask[y][x] else b"\x00")
        subprocess.run(["convert", "-size", "%dx%d" % (self.w, self.h), "-depth", "8", "rgba:-", "-define",
                        "png:exclude-chunks=date,time", path], input=bytes(rgba), check=True)


def differences(base, shot, n):
    """Where the n-times shot is not the base shot's pixel at (x / n, y / n), or its shape
    not the base shape's; at most a few, as (x, y, what)."""
    found = []
    for y in range(shot.h):
        for x in range(shot.w):
            kept = shot.mask[y][x]
            if kept != base.mask[y // n][x // n]:
                found.append((x, y, "shape"))
            elif kept and shot.pixel(x, y) != base.pixel(x // n, y // n):
                found.append((x, y, "pixel %s, not %s" % (shot.pixel(x, y).hex(), base.pixel(x // n, y // n).hex())))
            if len(found) >= 5:
                return found
    return found


class DisplayScalingTest(q.unittest.TestCase):
    def setUp(self):
        self.rigs = []

    def tearDown(self):
        for rig in self.rigs:
            if rig.procs and rig.procs[0].poll() is None:
                PREFIX_RUN.probe("close", "Quorbel")
                try:
                    rig.procs[0].wait(timeout=30)
                except subprocess.TimeoutExpired:
                    pass
            rig.stop_all()
        PREFIX_RUN.set_dpi(96)

    def start(self, name, dpi, skin=None, ini=None):
        """The player at a DPI, still and deterministic: no scrolling title, the internal
        volume, no playlist window; the given skin file or the built-in one."""
        PREFIX_RUN.set_dpi(dpi)
        settings = {"WindowPos": {"WindowX": str(WINDOW_AT[0]), "WindowY": str(WINDOW_AT[1])},
                    "Misc": {"Outputmode": "0", "Scrolltitle": "0", "ShowPlaylist": "0", "Rememberpls": "0"},
                    "Mixer": {"Mode": "Internal", "InternalVolume": "60"}}
        if skin:
            settings["Skin"] = {"SkinFile1": q.winpath(skin), "LastSkin": "1", "UseDefault": "0"}
        for section, keys in (ini or {}).items():
            settings.setdefault(section, {}).update(keys)
        rig = Rig(name, ini=settings)
        self.rigs.append(rig)
        rig.start(env={"WINEPREFIX": PREFIX})
        rect = window_rect()
        self.assertIsNotNone(rect, "no player window at %d DPI" % dpi)
        self.assertTrue(wait_for(lambda: any(l.startswith("cmd ") for l in rig.trace_lines()), timeout=30))
        time.sleep(1.0)  # the first paint
        return rig, rect

    def close(self, rig):
        PREFIX_RUN.probe("close", "Quorbel")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)

    def shoot(self, name, dpi, skin=None):
        rig, rect = self.start(name, dpi, skin)
        shot = Shot(rect)
        self.close(rig)
        return shot

    def check_scales(self, label, skin):
        base = self.shoot("scale-%s-96" % label, 96, skin)
        self.assertEqual((base.x, base.y), WINDOW_AT)
        if label == "built-in":
            self.assertTrue(any(0 in row for row in base.mask), "the 100 % shape has cut-outs to compare")
        for dpi in DPIS[1:]:
            n = scale_for(dpi)
            with self.subTest(dpi=dpi):
                shot = self.shoot("scale-%s-%d" % (label, dpi), dpi, skin)
                self.assertEqual((shot.x, shot.y), WINDOW_AT, "the window keeps its place")
                self.assertEqual((shot.w, shot.h), (base.w * n, base.h * n))
                self.assertEqual(differences(base, shot, n), [])
                shot.save_png(os.path.join(q.SCREENS, "player-%s-%d-dpi.png" % (label, dpi)))
                if label == "built-in":
                    self.check_readme_picture(shot, n)
        if label == "built-in":
            self.check_readme_picture(base, 1)

    def check_readme_picture(self, shot, n):
        """The README's picture of a scale is what the program draws there (with
        QUORBEL_WRITE_DOCS=1 the test writes it)."""
        path = os.path.join(DOCS, "player-scale-%dx.png" % n)
        if os.environ.get("QUORBEL_WRITE_DOCS") == "1":
            shot.save_png(path)
        w, h, rgba = png_rgba(path)
        self.assertEqual((w, h), (shot.w, shot.h), path)
        for y in range(h):
            for x in range(w):
                i = (y * w + x) * 4
                if bool(rgba[i + 3]) != bool(shot.mask[y][x]) or (rgba[i + 3] and rgba[i:i + 3] != shot.pixel(x, y)):
                    self.fail("%s differs from the screen at (%d, %d); after a change to the skin's artwork, "
                              "QUORBEL_WRITE_DOCS=1 ./quorbel.sh test -R display_scaling writes it anew" % (path, x, y))

    def test_built_in_skin_is_crisp_at_each_scale(self):
        self.check_scales("built-in", None)

    def test_own_format_skin_is_crisp_at_each_scale(self):
        self.check_scales("complete", COMPLETE_SKIN)

    # --- the mouse at 2x ----------------------------------------------------------------

    def drive(self, dpi):
        """Clicks, drags and wheel turns on the built-in skin's elements at their skin
        points, the screen points n times as far; the engine commands they gave and the
        switches kept in quorbel.ini."""
        n = scale_for(dpi)
        # The face away from the controls would move the window with Easymove.
        rig, rect = self.start("mouse-%d" % dpi, dpi, ini={"Misc": {"Easymove": "0"}})

        def at(px, py):
            # The middle of the skin pixel's block.
            return rect[0] + px * n + n // 2, rect[1] + py * n + n // 2

        def centre(name):
            x, y, w, h = EL[name][:4]
            return at(x + w // 2, y + h // 2)

        def click(point, button=1):
            time.sleep(0.6)
            xdo("mousemove", *point)
            time.sleep(0.1)
            xdo("click", button)

        def drag(start, end, steps=6):
            """From one skin point to another through the same skin points at any scale."""
            time.sleep(0.6)
            xdo("mousemove", *at(*start))
            time.sleep(0.1)
            xdo("mousedown", 1)
            time.sleep(0.3)
            for i in range(1, steps + 1):
                xdo("mousemove", *at(start[0] + (end[0] - start[0]) * i // steps,
                                     start[1] + (end[1] - start[1]) * i // steps))
                time.sleep(0.1)
            time.sleep(0.3)
            xdo("mouseup", 1)

        before = len(rig.trace_lines())
        click(centre("RepeatSwitch"))
        click(centre("ShuffleSwitch"))
        click(centre("EqSwitch"))
        tx, ty, tw, th = EL["TimeText"][:4]
        click(at(tx + 2 * tw, ty + th // 2))  # the time area: remaining time
        px, py, pw, ph = EL["PositionSlider"][:4]
        click(at(px + pw * 3 // 4, py + ph // 2))
        vx, vy, vw, vh = EL["VolumeSlider"][:4]
        drag((vx + vw // 2, vy + 5), (vx + vw // 2, vy + vh * 3 // 4))
        ex, ey, ew, eh = EQ3
        drag((ex + ew // 2, ey + eh // 2), (ex + ew // 2, ey + 10))
        click(centre("SongtitleText"))  # nothing but a press and release there
        time.sleep(0.3)
        xdo("mousemove", *at(150, 150))
        xdo("click", 4)
        time.sleep(0.3)
        xdo("click", 5)
        xdo("click", 5)
        time.sleep(1.0)
        commands = [l for l in rig.trace_lines()[before:] if l.startswith("cmd ")]
        self.close(rig)
        ini = rig.ini()
        switches = {k: ini["Misc"].get(k) for k in ("Repeat", "Shuffle", "Remaining")}
        switches["Active"] = ini["Equalizer"].get("Active")
        switches["Volume"] = ini["Mixer"].get("InternalVolume")
        return commands, switches

    def test_the_mouse_at_2x_gives_the_engine_what_it_gives_at_1x(self):
        commands1, switches1 = self.drive(96)
        commands2, switches2 = self.drive(192)
        self.assertTrue(any("ENGCMD_SEEK" in l for l in commands1), commands1)
        self.assertTrue(any("ENGCMD_SET_VOLUME" in l for l in commands1), commands1)
        self.assertEqual(switches1, {"Repeat": "1", "Shuffle": "1", "Remaining": "1", "Active": "1",
                                     "Volume": switches1["Volume"]})
        self.assertEqual(commands2, commands1)
        self.assertEqual(switches2, switches1)

    # --- rescaling while running --------------------------------------------------------

    def test_a_dpi_change_and_the_scale_menu_rescale_in_place(self):
        base_rig, base_rect = self.start("rescale-base", 96)
        base = Shot(base_rect)
        # The Repeat switch held down while the window moves to a 192-DPI monitor. The
        # message is what the system sends then, without its suggested rectangle (a
        # pointer cannot cross processes), so the window keeps its top-left.
        rx, ry, rw, rh = EL["RepeatSwitch"][:4]
        time.sleep(0.6)
        xdo("mousemove", base_rect[0] + rx + rw // 2, base_rect[1] + ry + rh // 2)
        xdo("mousedown", 1)
        time.sleep(0.5)
        PREFIX_RUN.probe("post", "Quorbel", WM_DPICHANGED, 192 | (192 << 16), 0)
        self.assertTrue(wait_for(lambda: window_rect() == (base_rect[0], base_rect[1], base_rect[0] + 2 * base.w,
                                                           base_rect[1] + 2 * base.h), timeout=20), window_rect())
        time.sleep(1.0)
        held = Shot(window_rect())
        down = bitmap_rgb("skin_down", rx, ry, rw, rh)
        pressed = [(x, y) for y in range(2 * rh) for x in range(2 * rw)
                   if held.pixel(2 * rx + x, 2 * ry + y) != down[((y // 2) * rw + x // 2) * 3:((y // 2) * rw + x // 2) * 3 + 3]]
        self.assertEqual(pressed[:5], [], "the held switch is drawn pressed at 2x")
        # Let go away from every button: nothing runs, and the face is the 100 % one at 2x.
        xdo("mousemove", base_rect[0] + 2 * 40, base_rect[1] + 2 * 130)  # the speaker grille
        time.sleep(0.2)
        xdo("mouseup", 1)
        time.sleep(1.0)
        self.assertEqual(differences(base, Shot(window_rect()), 2), [])
        PREFIX_RUN.probe("post", "Quorbel", WM_DPICHANGED, 96 | (96 << 16), 0)
        self.assertTrue(wait_for(lambda: window_rect() == base_rect, timeout=20), window_rect())
        # The menu's fixed factor overrides the monitor's and is kept.
        PREFIX_RUN.probe("command", "Quorbel", IDM_SCALE_2)
        self.assertTrue(wait_for(lambda: window_rect() == (base_rect[0], base_rect[1], base_rect[0] + 2 * base.w,
                                                           base_rect[1] + 2 * base.h), timeout=20), window_rect())
        time.sleep(1.0)
        self.assertEqual(differences(base, Shot(window_rect()), 2), [])
        self.close(base_rig)
        self.assertEqual(base_rig.ini()["Skin"].get("SkinScale"), "2")
        self.assertEqual(base_rig.ini()["Misc"].get("Repeat"), "0")
        # Started again with it, the player opens at 2x on a 96-DPI screen.
        rig, rect = self.start("rescale-kept", 96, ini={"Skin": {"SkinScale": "2"}})
        self.assertEqual(rect, (base_rect[0], base_rect[1], base_rect[0] + 2 * base.w, base_rect[1] + 2 * base.h))
        PREFIX_RUN.probe("command", "Quorbel", IDM_SCALE_AUTO)
        self.assertTrue(wait_for(lambda: window_rect() == base_rect, timeout=20), window_rect())
        self.close(rig)
        self.assertEqual(rig.ini()["Skin"].get("SkinScale"), "0")


class TrayIconScalingTest(q.unittest.TestCase):
    """At 192 DPI Wine's tray asks for 32-pixel icons: the icon there is the script's
    32-pixel drawing, not the 16-pixel one stretched."""

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()
        # The tray belongs to the prefix's desktop process, which keeps the DPI it began
        # with: the next one begins at 96 again.
        PREFIX_RUN.set_dpi(96)
        PREFIX_RUN.stop()
        PREFIX_RUN.start()

    def test_the_tray_icon_at_32_pixels_is_the_scripts_drawing(self):
        PREFIX_RUN.set_dpi(192)
        PREFIX_RUN.stop()
        PREFIX_RUN.start()
        rig = Rig("tray-192", ini={"Misc": {"TaskBar": "0", "ShowPlaylist": "0"}})
        self.rigs = [rig]
        rig.start(env={"WINEPREFIX": PREFIX})
        self.assertIsNotNone(window_rect())
        size = 32
        want = {(x, y): art.pixel(x, y, 0, size) for y in range(size) for x in range(size) if art.opaque(x, y, size)}

        def shown():
            try:
                wid = subprocess.run(["xdotool", "search", "--name", "Wine System Tray"], check=True,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.split()[0]
            except (subprocess.CalledProcessError, IndexError):
                return None
            geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], check=True,
                                 stdout=subprocess.PIPE).stdout.decode().split()
            g = dict(v.split("=", 1) for v in geo)
            x0, y0, w, h = int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])
            raw = grab(x0, y0, w, h)
            subprocess.run(["convert", "-size", "%dx%d" % (w, h), "-depth", "8", "rgb:-",
                            os.path.join(q.SCREENS, "tray-192-dpi.png")], input=raw, check=True)
            px = lambda x, y: tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3])
            hits = [(x, y) for y in range(h) for x in range(w) if px(x, y) in DISC_COLOURS]
            if not hits:
                return None
            # The drawing's own first opaque column and row mark where its square begins.
            left = min(x for x, _ in hits) - min(x for x, _ in want)
            top = min(y for _, y in hits) - min(y for _, y in want)
            return {(x, y): px(left + x, top + y) for (x, y) in want if 0 <= left + x < w and 0 <= top + y < h}

        self.assertTrue(wait_for(lambda: shown() is not None, timeout=20), "no icon in Wine's tray")
        got = shown()
        wrong = [(p, got.get(p), c) for p, c in want.items() if got.get(p) != c]
        self.assertEqual(wrong[:5], [], "%d of %d pixels differ" % (len(wrong), len(want)))


class PlaylistScalingTest(q.unittest.TestCase):
    """The playlist window at 192 DPI: its skin at 2x, its font at twice the pixels (the
    same points), its rows twice as high, and column widths kept at 96 DPI."""

    LIST_AT = (100, 480)
    LIST_SIZE = (640, 420)

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()
        PREFIX_RUN.set_dpi(96)

    def metrics(self, dpi):
        PREFIX_RUN.set_dpi(dpi)
        rc, out = q.run(q.exe("playlist_metrics.exe"), env={"WINEPREFIX": PREFIX},
                        log_name="playlist-metrics-%d.log" % dpi)
        values = dict(l.strip().split("=", 1) for l in out.splitlines() if "=" in l)
        return int(values["rowheight"]), [int(v) for v in values["borders"].split(",")]

    def start(self, name, dpi, columns=None):
        PREFIX_RUN.set_dpi(dpi)
        window = {"WindowX": str(WINDOW_AT[0]), "WindowY": str(WINDOW_AT[1]),
                  "PlaylistX": str(self.LIST_AT[0]), "PlaylistY": str(self.LIST_AT[1]),
                  "PlaylistW": str(self.LIST_SIZE[0]), "PlaylistH": str(self.LIST_SIZE[1])}
        # Widths of its own, so that the program's defaults may change.
        window.update(columns or {"PlaylistCol0": "20", "PlaylistCol1": "200", "PlaylistCol2": "200"})
        rig = Rig(name, ini={"Misc": {"ShowPlaylist": "1", "Rememberpls": "1", "Scrolltitle": "0"},
                             "WindowPos": window, "Mixer": {"Mode": "Internal"}})
        self.rigs = getattr(self, "rigs", []) + [rig]
        names = [rig.tone("track-%d.wav" % i, 440 + 110 * i, 1) for i in range(3)]
        rig.write("default.m3u", "\r\n".join(q.winpath(n) for n in names) + "\r\n")
        rig.start(env={"WINEPREFIX": PREFIX})
        rc, out = PREFIX_RUN.probe("window", "Quorbel_Interface", 30000)
        self.assertEqual(rc, 0, out)
        time.sleep(1.5)  # the rows and their first paint
        return rig

    def close(self, rig):
        PREFIX_RUN.probe("close", "Quorbel")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)

    def ink_height(self, rect):
        """How many rows of the rectangle hold a colour other than its commonest one."""
        x, y, w, h = rect
        raw = grab(x, y, w, h)
        pixels = [raw[i:i + 3] for i in range(0, len(raw), 3)]
        background = max(set(pixels), key=pixels.count)
        rows = [r for r in range(h) if any(pixels[r * w + c] != background for c in range(w))]
        return (rows[-1] - rows[0] + 1) if rows else 0

    def test_the_list_at_192_dpi(self):
        rh1, borders1 = self.metrics(96)
        rh2, borders2 = self.metrics(192)
        # The font's height in pixels doubles; the text's extent with it, give or take the
        # rasteriser's rounding of one pixel.
        self.assertLessEqual(abs(rh2 - 2 * rh1), 1, (rh1, rh2))
        self.assertEqual(borders2, [2 * b for b in borders1])

        def first_row(rh, borders, n):
            # The Title column's text of the first row, right of the Stack column.
            return (self.LIST_AT[0] + borders[0] + 24 * n, self.LIST_AT[1] + borders[1] + rh, 150 * n, rh)

        rig = self.start("list-96", 96)
        ink1 = self.ink_height(first_row(rh1, borders1, 1))
        self.close(rig)
        self.assertGreater(ink1, 4)
        rig = self.start("list-192", 192)
        ink2 = self.ink_height(first_row(rh2, borders2, 2))
        # The Title column (200 at 96 DPI, 400 here) widened by 40 pixels at its divider.
        hx = self.LIST_AT[0] + borders2[0] + 2 * (20 + 200)
        hy = self.LIST_AT[1] + borders2[1] + rh2 // 2
        time.sleep(0.6)
        xdo("mousemove", hx, hy)
        xdo("mousedown", 1)
        for dx in (10, 20, 30, 40):
            xdo("mousemove", hx + dx, hy)
        xdo("mouseup", 1)
        time.sleep(0.3)
        self.close(rig)
        self.assertLessEqual(abs(ink2 - 2 * ink1), 2, (ink1, ink2))
        ini = rig.ini()
        self.assertEqual(ini["WindowPos"].get("PlaylistCol1"), "220", "kept at 96 DPI")
        self.assertEqual(ini["WindowPos"].get("PlaylistCol2"), "200")
        # Back on a 96-DPI screen the widths are the same numbers, and are kept so.
        columns = {k: ini["WindowPos"][k] for k in ini["WindowPos"] if k.startswith("PlaylistCol")}
        rig = self.start("list-96-again", 96, columns)
        # Moved to a 192-DPI monitor while it runs: the same rows as when it began there.
        PREFIX_RUN.probe("post", "Quorbel_Interface", WM_DPICHANGED, 192 | (192 << 16), 0)
        time.sleep(1.5)
        moved = self.ink_height(first_row(rh2, borders2, 2))
        self.close(rig)
        self.assertEqual({k: rig.ini()["WindowPos"][k] for k in columns}, columns)
        self.assertEqual(moved, ink2)


def dialog_controls(caption):
    """(class, rectangle relative to the dialog's OK button, text) of every control of the
    open dialog with that caption, in the order the dialog holds them."""
    rc, out = PREFIX_RUN.probe("controls", caption, 30000)
    found = []
    for line in out.splitlines():
        if line.startswith("control "):
            head, text = line.split(" text=", 1)
            parts = head.split()
            fields = dict(p.split("=", 1) for p in parts[3:])
            found.append((int(parts[1]), parts[2], tuple(int(v) for v in fields["rect"].split(",")), text))
    ok = next((r for cid, _, r, _ in found if cid == 1), None)
    if not ok:
        return [], None
    # An up-down control and the field it sits at the end of are one box: the system
    # gives the arrows a width of its own and the field the rest.
    joined = []
    for c in found:
        if c[1] == "msctls_updown32" and joined and joined[-1][1] == "Edit":
            cid, cls, r, text = joined.pop()
            u = c[2]
            c = (cid, "Edit+updown", (min(r[0], u[0]), min(r[1], u[1]), max(r[2], u[2]), max(r[3], u[3])), text)
        joined.append(c)
    found = joined
    return [(cls, (r[0] - ok[0], r[1] - ok[1], r[2] - r[0], r[3] - r[1]), text) for _, cls, r, text in found], ok


class DialogScalingTest(q.unittest.TestCase):
    """The Options dialog at 192 DPI: its controls twice as far apart and twice as big as
    at 96, its text twice as tall; a WM_DPICHANGED lays an open one out again."""

    CAPTION = "Quorbel Options"

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            if rig.procs and rig.procs[0].poll() is None:
                PREFIX_RUN.probe("close", "Quorbel")
                try:
                    rig.procs[0].wait(timeout=30)
                except subprocess.TimeoutExpired:
                    pass
            rig.stop_all()
        PREFIX_RUN.set_dpi(96)

    def open_options(self, name, dpi):
        PREFIX_RUN.set_dpi(dpi)
        rig = Rig(name, ini={"WindowPos": {"WindowX": str(WINDOW_AT[0]), "WindowY": str(WINDOW_AT[1])},
                             "Misc": {"ShowPlaylist": "0", "Rememberpls": "0", "Scrolltitle": "0"},
                             "Mixer": {"Mode": "Internal"}})
        self.rigs = getattr(self, "rigs", []) + [rig]
        rig.start(env={"WINEPREFIX": PREFIX})
        self.assertIsNotNone(window_rect())
        self.assertTrue(wait_for(lambda: any(l.startswith("cmd ") for l in rig.trace_lines()), timeout=30))
        time.sleep(0.5)
        # From the player's context menu, as a user opens it.
        xdo("mousemove", WINDOW_AT[0] + 60, WINDOW_AT[1] + 40)
        xdo("click", 3)
        menu = lambda: PREFIX_RUN.probe("state", "#32768")[1]
        self.assertTrue(wait_for(lambda: "visible: 1" in menu(), timeout=10), menu())
        xdo("key", "p")
        controls, ok = dialog_controls(self.CAPTION)
        self.assertTrue(controls, "no options dialog at %d DPI" % dpi)
        time.sleep(1.0)  # its first paint
        return rig, controls, ok

    def label_ink(self, controls, ok):
        """The ink height of the leftmost labelled static text, on the screen (a dialog grown
        in place may reach past the screen's right)."""
        cls, r, text = min((c for c in controls if c[0] == "Static" and c[2]), key=lambda c: (c[1][0], c[1][1]))
        x, y = ok[0] + r[0], ok[1] + r[1]
        raw = grab(x, y, r[2], r[3])
        pixels = [raw[i:i + 3] for i in range(0, len(raw), 3)]
        background = max(set(pixels), key=pixels.count)
        rows = [row for row in range(r[3]) if any(pixels[row * r[2] + c] != background for c in range(r[2]))]
        return (rows[-1] - rows[0] + 1) if rows else 0

    def assert_twice(self, small, big, share, what):
        """Every control of `big` at twice the place and size it has in `small`, exactly or
        give or take `share` of the length and a pixel."""
        self.assertEqual([c[0] for c in big], [c[0] for c in small])

        def near(a, b):
            return abs(b - 2 * a) <= (share * abs(2 * a) + 1 if share else 0)

        def fits(cls, r1, r2):
            # A list box keeps to whole rows and a combo box's field is as tall as its font
            # needs: their heights are the system's own, the rest is twice.
            lengths = 3 if cls in ("ListBox", "ComboBox") else 4
            if not all(near(a, b) for a, b in zip(r1[:lengths], r2[:lengths])):
                return False
            return lengths == 4 or 1.5 * r1[3] <= r2[3] <= 2 * r1[3] + 1

        off = [(cls, r1, r2) for (cls, r1, _), (_, r2, _) in zip(small, big) if not fits(cls, r1, r2)]
        self.assertEqual(off[:5], [], what)

    def close(self, rig):
        PREFIX_RUN.probe("close", "Quorbel")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)

    def test_the_options_dialog_at_192_dpi_and_moved_between_monitors(self):
        rig, at96, ok96 = self.open_options("options-96", 96)
        ink96 = self.label_ink(at96, ok96)
        self.assertGreater(ink96, 4)
        # Moved to a 192-DPI monitor while open (posted without the suggested rectangle,
        # which cannot cross processes): laid out again from its 96-DPI layout, exactly.
        PREFIX_RUN.probe("post", "#32770", WM_DPICHANGED, 192 | (192 << 16), 0)
        self.assertTrue(wait_for(lambda: dialog_controls(self.CAPTION)[0] != at96, timeout=20))
        moved, ok_moved = dialog_controls(self.CAPTION)
        self.assert_twice(at96, moved, 0, "moved to 192 DPI")
        time.sleep(1.0)
        self.assertLessEqual(abs(self.label_ink(moved, ok_moved) - 2 * ink96), 2)
        # And back: the 96-DPI layout as it opened.
        PREFIX_RUN.probe("post", "#32770", WM_DPICHANGED, 96 | (96 << 16), 0)
        ok_back = wait_for(lambda: dialog_controls(self.CAPTION)[0] == at96, timeout=20)
        back = dialog_controls(self.CAPTION)[0]
        self.assertTrue(ok_back, [(a, b) for a, b in zip(at96, back) if a != b][:5])
        self.close(rig)

        # Opened at 192 DPI: twice the 96-DPI layout, give or take the rounding of the dialog
        # units the system lays a template out in for a font made at 192 DPI (under Wine 8
        # its characters are 25 pixels high where they are 13 at 96: 4 % short).
        rig, at192, ok192 = self.open_options("options-192", 192)
        self.assert_twice(at96, at192, 0.05, "opened at 192 DPI")
        ink192 = self.label_ink(at192, ok192)
        self.assertLessEqual(abs(ink192 - 2 * ink96), 2, (ink96, ink192))
        self.close(rig)


if __name__ == "__main__":
    q.main()
