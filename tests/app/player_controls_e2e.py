"""quorbel.exe's player window under the mouse and the keyboard, as a user drives it with
xdotool: the buttons clicked at their centres (the tone at the sink, silence, the other
track's tone, the switches lit and kept in quorbel.ini, the pressed look while the button
is held), the keys, the volume and position sliders, dragging the window by its move
area and its face, and files dropped from an X drag source. Positions come from the
built-in skin's element table and the settings, never from a screenshot."""
import os
import re
import shutil
import subprocess
import time

import quorbel_e2e as q
import xdnd_source
from player_rig import Rig, frequencies, make_tone, seconds_of, wait_for

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SKIN_BITMAPS = os.path.join(q.BUILD, "src", "resources")
# Below and right of the "Wine System Tray" window (166 x 45 at the top left).
WINDOW_AT = (100, 100)
A, B, C, D = 440, 660, 550, 770
HIGH = 880


def skin_elements():
    """The built-in skin's element rectangles (x, y, width, height, param, x2, y2, w2, h2) by
    name, read from the program's own table."""
    with open(os.path.join(TOP, "src", "player", "skin_defs.h")) as f:
        text = f.read()
    rows = {}
    for m in re.finditer(r'\{"(\w+)", kKind\w+, ([^}]*)\}', text):
        try:
            values = [int(v) for v in m.group(2).split(",")[:9]]
        except ValueError:
            continue  # the equaliser bands, which no test here touches
        rows[m.group(1)] = values
    return rows


EL = skin_elements()


def centre(name):
    x, y, w, h = EL[name][:4]
    return WINDOW_AT[0] + x + w // 2, WINDOW_AT[1] + y + h // 2


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.1)


def click(point, button=1):
    time.sleep(0.6)  # never the second half of a double click
    xdo("mousemove", *point)
    time.sleep(0.1)
    xdo("click", button)


def drag(start, end, steps=8):
    """Presses at start, moves there in steps as a hand would, and lets go at end."""
    time.sleep(0.6)
    xdo("mousemove", *start)
    time.sleep(0.1)
    xdo("mousedown", 1)
    time.sleep(0.3)
    for i in range(1, steps + 1):
        xdo("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
        time.sleep(0.05)
    time.sleep(0.3)
    xdo("mouseup", 1)


def crop_rgb(png, x, y, w, h):
    return subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          check=True, stdout=subprocess.PIPE).stdout


_bitmaps = {}


def bitmap_rgb(name, x, y, w, h):
    """A rectangle of one of the built-in skin's bitmaps as the build drew them."""
    key = (name, x, y, w, h)
    if key not in _bitmaps:
        _bitmaps[key] = crop_rgb(os.path.join(SKIN_BITMAPS, name + ".bmp"), x, y, w, h)
    return _bitmaps[key]


def screen_matches(bitmap, rect, label):
    """Whether the player's pixels in rect (face coordinates) are those of the bitmap there."""
    x, y, w, h = rect
    shot = q.screenshot(label + ".png")
    return crop_rgb(shot, WINDOW_AT[0] + x, WINDOW_AT[1] + y, w, h) == bitmap_rgb(bitmap, x, y, w, h)


def lit_rect(name):
    return EL[name][5:9]


def lines(rig, prefix):
    return [l for l in rig.trace_lines() if l.startswith(prefix)]


def opens(rig, name):
    return [l for l in lines(rig, "cmd ENGCMD_OPEN ") if ("\\" + name + " ") in l]


def count_is(rig, prefix, n):
    return lambda: len(lines(rig, prefix)) >= n


def window_rect(cls="Quorbel"):
    rc, out = q.probe("window", cls, 10000)
    for line in out.splitlines():
        if line.startswith("rect:"):
            return [int(v) for v in line.split(":", 1)[1].split()]
    return None


def face_point():
    """A point of the face in no element's rectangle and off the shape's holes: the window's
    own pixel there (green is the transparent colour)."""
    taken = [v[:4] for n, v in EL.items() if n != "MoveArea"]
    tx, ty, tw, th = EL["TimeText"][:4]
    taken.append([tx, ty, 8 * tw + 1, th + 1])
    for y in range(150, 20, -6):
        for x in range(20, 80, 6):
            if any(ex - 3 <= x <= ex + ew + 3 and ey - 3 <= y <= ey + eh + 3 for ex, ey, ew, eh in taken):
                continue
            if bitmap_rgb("skin_up", x, y, 1, 1) != b"\x00\xff\x00":
                return x, y
    raise AssertionError("no free point on the face")


_tones = {}


def tone(rig, name, freq, seconds=12, then=None):
    """A tone made once for the whole run and copied in; then=(freq, seconds) appends a
    second tone, so that a recording shows where in the file the player is."""
    key = (freq, seconds, then)
    if key not in _tones:
        store = os.path.join(q.BUILD, "e2e", "controls-fixtures")
        os.makedirs(store, exist_ok=True)
        path = os.path.join(store, "%d-%d-%s.wav" % (freq, seconds, "-".join(map(str, then or ()))))
        if then:
            first, second = path + ".1.wav", path + ".2.wav"
            make_tone(first, freq, seconds)
            make_tone(second, then[0], then[1])
            subprocess.run(["sox", first, second, path], check=True)
            os.remove(first)
            os.remove(second)
        else:
            make_tone(path, freq, seconds)
        _tones[key] = path
    shutil.copyfile(_tones[key], rig.path(name))
    return rig.path(name)


def heard(rig, label, seconds=1.5):
    """What the sink plays over the next seconds: its frequencies and peak."""
    with rig.record(label) as rec:
        time.sleep(seconds)
    return frequencies(rec.path), q.peak_level(rec.path)


def quiet(freqs):
    return sum(1 for f in freqs if f is not None) <= 2  # the sink's tail may end a tone late


class PlayerControlsTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, tracks, ini_extra=None):
        ini = {
            "Misc": {"ShowPlaylist": "0", "Rememberpls": "1", "Autoplay": "0", "Outputmode": "0"},
            "WindowPos": {"WindowX": str(WINDOW_AT[0]), "WindowY": str(WINDOW_AT[1])},
            "Mixer": {"Mode": "Internal", "InternalVolume": "100"},
        }
        for section, keys in (ini_extra or {}).items():
            ini.setdefault(section, {}).update(keys)
        r = Rig(name, ini=ini)
        self.rigs = getattr(self, "rigs", []) + [r]
        for name_, freq in tracks:
            tone(r, name_, freq)
        if tracks:
            r.write("default.m3u", "".join(r.winpath(n) + "\r\n" for n, _ in tracks))
        return r

    def start(self, rig, *args):
        rig.start(*args)
        self.assertTrue(rig.wait_window())
        # Drawn: the next button shows the face's own pixels.
        self.assertTrue(wait_for(lambda: screen_matches("skin_up", EL["NextButton"][:4], rig.name + "-drawn"),
                                 timeout=30))

    def assertTone(self, rig, label, freq, at_least=0.8):
        freqs, _ = heard(rig, label)
        self.assertGreaterEqual(seconds_of(freqs, freq), at_least, (label, freqs))

    def assertQuiet(self, rig, label):
        freqs, _ = heard(rig, label, 1.0)
        self.assertTrue(quiet(freqs), (label, freqs))

    def test_buttons(self):
        rig = self.rig("controls-buttons", [("a.wav", A), ("b.wav", B)])
        self.start(rig)
        self.assertFalse(screen_matches("skin_down", lit_rect("PlaySwitch"), "buttons-unlit"))
        click(centre("PlaySwitch"))
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")), rig.trace_lines()[-20:])
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 3", 1)))
        self.assertTone(rig, "play", A)
        self.assertTrue(wait_for(lambda: screen_matches("skin_down", lit_rect("PlaySwitch"), "buttons-play-lit")))

        # Pause gives silence, a second Pause goes on from there.
        click(centre("PauseSwitch"))
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 2", 1)), rig.trace_lines()[-20:])
        time.sleep(0.3)
        self.assertQuiet(rig, "paused")
        click(centre("PauseSwitch"))
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 3", 2)), rig.trace_lines()[-20:])
        self.assertTone(rig, "resumed", A)
        self.assertEqual(len(opens(rig, "a.wav")), 1)  # resumed, not opened again

        # Next, held: the pressed look while the button is down, the next track on release.
        time.sleep(0.6)
        xdo("mousemove", *centre("NextButton"))
        time.sleep(0.1)
        xdo("mousedown", 1)
        try:
            self.assertTrue(wait_for(lambda: screen_matches("skin_down", EL["NextButton"][:4], "buttons-next-held"),
                                     timeout=10))
            self.assertEqual(opens(rig, "b.wav"), [])  # a press alone runs nothing
        finally:
            xdo("mouseup", 1)
        self.assertTrue(wait_for(lambda: opens(rig, "b.wav")), rig.trace_lines()[-20:])
        self.assertTone(rig, "next", B)
        self.assertTrue(wait_for(lambda: screen_matches("skin_up", EL["NextButton"][:4], "buttons-next-up")))

        click(centre("PrevButton"))
        self.assertTrue(wait_for(lambda: len(opens(rig, "a.wav")) == 2), rig.trace_lines()[-20:])
        self.assertTone(rig, "previous", A)

        stops = len(lines(rig, "cmd ENGCMD_STOP"))
        click(centre("StopSwitch"))
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_STOP", stops + 1)))
        time.sleep(0.3)
        self.assertQuiet(rig, "stopped")

        # A press on Stop released over Play runs Play alone: the release decides.
        stops = len(lines(rig, "cmd ENGCMD_STOP"))
        drag(centre("StopSwitch"), centre("PlaySwitch"), steps=4)
        self.assertTrue(wait_for(lambda: len(opens(rig, "a.wav")) == 3), rig.trace_lines()[-20:])
        self.assertTone(rig, "released-over-play", A)
        self.assertEqual(len(lines(rig, "cmd ENGCMD_STOP")), stops + 1)  # Play's own stop before its open
        click(centre("StopSwitch"))

        # The switches light and the settings keep them.
        for name in ("RepeatSwitch", "ShuffleSwitch"):
            self.assertFalse(screen_matches("skin_down", lit_rect(name), "buttons-%s-off" % name))
            click(centre(name))
            self.assertTrue(wait_for(lambda: screen_matches("skin_down", lit_rect(name), "buttons-%s-lit" % name)),
                            name)
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        self.assertEqual(ini.get("Misc", "Repeat"), "1")
        self.assertEqual(ini.get("Misc", "Shuffle"), "1")

    def test_keys(self):
        rig = self.rig("controls-keys", [("a.wav", A), ("b.wav", B)])
        self.start(rig)
        rig.press("x")
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")), rig.trace_lines()[-20:])
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 3", 1)))
        freqs, loud = heard(rig, "keys-play")
        self.assertGreaterEqual(seconds_of(freqs, A), 0.8, freqs)
        rig.press("b")
        self.assertTrue(wait_for(lambda: opens(rig, "b.wav")), rig.trace_lines()[-20:])
        self.assertTone(rig, "keys-next", B)
        rig.press("z")
        self.assertTrue(wait_for(lambda: len(opens(rig, "a.wav")) == 2), rig.trace_lines()[-20:])
        self.assertTone(rig, "keys-previous", A)
        rig.press("c")
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 2", 1)), rig.trace_lines()[-20:])
        time.sleep(0.3)
        self.assertQuiet(rig, "keys-paused")
        rig.press("c")
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_PLAY", 4)), rig.trace_lines()[-20:])
        # 3 sets the volume to 30: the same tone, quieter.
        rig.press("3")
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_SET_VOLUME 30 ", 1)), rig.trace_lines()[-20:])
        time.sleep(0.5)
        freqs, soft = heard(rig, "keys-volume-30")
        self.assertGreaterEqual(seconds_of(freqs, A), 0.8, freqs)
        self.assertLess(soft, loud * 0.6, (soft, loud))
        stops = len(lines(rig, "cmd ENGCMD_STOP"))
        rig.press("v")
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_STOP", stops + 1)))
        time.sleep(0.3)
        self.assertQuiet(rig, "keys-stopped")
        rig.press("r", "s", "7")
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_SET_VOLUME 70 ", 1)), rig.trace_lines()[-20:])
        # Escape ends the program through its shutdown steps.
        rig.press("Escape")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)
        ini = rig.ini()
        self.assertEqual(ini.get("Misc", "Repeat"), "1")
        self.assertEqual(ini.get("Misc", "Shuffle"), "1")
        self.assertEqual(ini.get("Mixer", "InternalVolume"), "70")

    def test_sliders(self):
        rig = self.rig("controls-sliders", [])
        tone(rig, "c.wav", A, seconds=8, then=(HIGH, 12))
        rig.write("default.m3u", rig.winpath("c.wav") + "\r\n")
        self.start(rig)
        click(centre("PlaySwitch"))
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 3", 1)), rig.trace_lines()[-20:])
        freqs, loud = heard(rig, "sliders-full", 1.0)
        self.assertGreaterEqual(seconds_of(freqs, A), 0.6, freqs)

        # Down the volume slider from its top to a quarter of its height.
        x, y, w, h = EL["VolumeSlider"][:4]
        top = (WINDOW_AT[0] + x + w // 2, WINDOW_AT[1] + y)
        low_y = y + h - h // 4
        drag(top, (top[0], WINDOW_AT[1] + low_y))
        want = int((y + h - low_y) * 100.0 / h)
        self.assertTrue(wait_for(lambda: lines(rig, "cmd ENGCMD_SET_VOLUME") and
                                 lines(rig, "cmd ENGCMD_SET_VOLUME")[-1] == "cmd ENGCMD_SET_VOLUME %d 0" % want),
                        lines(rig, "cmd ENGCMD_SET_VOLUME")[-5:])
        time.sleep(0.5)
        freqs, soft = heard(rig, "sliders-quarter", 1.0)
        self.assertGreaterEqual(seconds_of(freqs, A), 0.6, freqs)
        self.assertLess(soft, loud * 0.5, (soft, loud))

        # A click at five eighths of the position slider seeks into the second tone (past 8 s
        # of 20), early enough there for the drag back below.
        x, y, w, h = EL["PositionSlider"][:4]
        at = w * 5 // 8
        click((WINDOW_AT[0] + x + at, WINDOW_AT[1] + y + h // 2))
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_SEEK %d %d" % (at, w), 1)),
                        lines(rig, "cmd ENGCMD_SEEK"))
        self.assertTrue(wait_for(lambda: any(int(l.split()[2]) >= 10 for l in lines(rig, "note ENGNOTE_POSITION "))),
                        lines(rig, "note ENGNOTE_POSITION ")[-5:])
        self.assertTone(rig, "sliders-seeked", HIGH, at_least=0.6)
        # Dragged back to its start, the position follows the mouse into the first tone.
        seeks = len(lines(rig, "cmd ENGCMD_SEEK"))
        drag((WINDOW_AT[0] + x + at, WINDOW_AT[1] + y + h // 2), (WINDOW_AT[0] + x + w // 8, WINDOW_AT[1] + y + h // 2))
        self.assertTrue(wait_for(lambda: lines(rig, "cmd ENGCMD_SEEK")[-1] == "cmd ENGCMD_SEEK %d %d" % (w // 8, w)),
                        lines(rig, "cmd ENGCMD_SEEK")[-5:])
        self.assertGreater(len(lines(rig, "cmd ENGCMD_SEEK")), seeks + 1)  # seeks on the way, not one jump
        self.assertTone(rig, "sliders-dragged-back", A, at_least=0.6)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.ini().get("Mixer", "InternalVolume"), str(want))

    def test_dragging_the_window(self):
        rig = self.rig("controls-move", [("a.wav", A)])
        self.start(rig)
        self.assertEqual(window_rect()[:2], list(WINDOW_AT))
        mx, my, mw, mh = EL["MoveArea"][:4]
        grip = (WINDOW_AT[0] + mx + mw // 2, WINDOW_AT[1] + my + mh // 2)
        drag(grip, (grip[0] + 80, grip[1] + 60))
        self.assertTrue(wait_for(lambda: window_rect()[:2] == [180, 160], timeout=15), window_rect())
        # Easymove (on by default): the face away from every control drags as well.
        fx, fy = face_point()
        spot = (180 + fx, 160 + fy)
        drag(spot, (spot[0] + 40, spot[1] + 30))
        self.assertTrue(wait_for(lambda: window_rect()[:2] == [220, 190], timeout=15), window_rect())
        # A press on the volume slider sets the volume and leaves the window where it is.
        x, y, w, h = EL["VolumeSlider"][:4]
        knob = (220 + x + w // 2, 190 + y + h // 2)
        drag(knob, (knob[0] + 40, knob[1]))
        time.sleep(1)
        self.assertEqual(window_rect()[:2], [220, 190])
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        self.assertEqual((ini.get("WindowPos", "WindowX"), ini.get("WindowPos", "WindowY")), ("220", "190"))

    def test_dropped_files(self):
        rig = self.rig("controls-drop", [("a.wav", A)])
        for name, freq in (("b.wav", B), ("c.wav", C), ("d.wav", D)):
            tone(rig, name, freq)
        self.start(rig)
        fx, fy = face_point()
        spot = (WINDOW_AT[0] + fx, WINDOW_AT[1] + fy)
        # Without Ctrl the list is replaced and the first dropped file plays.
        got = xdnd_source.drop(spot[0], spot[1], [rig.path("b.wav"), rig.path("c.wav")])
        self.assertTrue(got.accepted and got.finished, got)
        self.assertTrue(wait_for(lambda: opens(rig, "b.wav")), (got, rig.trace_lines()[-20:]))
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 3", 1)))
        self.assertTone(rig, "drop-replaced", B)
        # With Ctrl held the dropped file is appended and what plays goes on.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorbel$"],
                               stdout=subprocess.PIPE).stdout.split()
        xdo("windowfocus", found[0].decode())
        xdo("keydown", "ctrl")
        try:
            time.sleep(0.5)
            got = xdnd_source.drop(spot[0], spot[1], [rig.path("d.wav")])
            self.assertTrue(got.accepted and got.finished, got)
            time.sleep(1)
        finally:
            xdo("keyup", "ctrl")
        self.assertEqual(opens(rig, "d.wav"), [])
        # A dropped folder, with Ctrl again: its files are appended.
        os.makedirs(rig.path("more"))
        tone(rig, os.path.join("more", "e.wav"), HIGH)
        xdo("windowfocus", found[0].decode())
        xdo("keydown", "ctrl")
        try:
            time.sleep(0.5)
            got = xdnd_source.drop(spot[0], spot[1], [rig.path("more")])
            self.assertTrue(got.accepted and got.finished, got)
            time.sleep(1)
        finally:
            xdo("keyup", "ctrl")
        self.assertEqual(len(lines(rig, "cmd ENGCMD_OPEN ")), 1)
        self.assertEqual(rig.close(), 0)
        self.assertEqual([l.split("\\")[-1] for l in rig.m3u()], ["b.wav", "c.wav", "d.wav", "e.wav"])

    def test_drop_on_the_playlist_window(self):
        at, size = (420, 120), (400, 300)
        rig = self.rig("controls-drop-list", [("a.wav", A)], ini_extra={
            "Misc": {"ShowPlaylist": "1"},
            "WindowPos": {"PlaylistX": str(at[0]), "PlaylistY": str(at[1]), "PlaylistW": str(size[0]),
                          "PlaylistH": str(size[1])}})
        for name, freq in (("b.wav", B), ("c.wav", C)):
            tone(rig, name, freq)
        self.start(rig)
        self.assertTrue(wait_for(lambda: window_rect("Quorbel_Interface") is not None, timeout=15))
        # The middle of the window is its list, which hands drops to the window: appended.
        got = xdnd_source.drop(at[0] + size[0] // 2, at[1] + size[1] // 2, [rig.path("b.wav"), rig.path("c.wav")])
        self.assertTrue(got.accepted and got.finished, got)
        time.sleep(1.5)
        self.assertEqual(lines(rig, "cmd ENGCMD_OPEN "), [])  # a drop there only adds
        self.assertEqual(rig.close(), 0)
        self.assertEqual([l.split("\\")[-1] for l in rig.m3u()], ["a.wav", "b.wav", "c.wav"])

    def test_context_menu_by_keys(self):
        rig = self.rig("controls-menu", [("a.wav", A), ("b.wav", B)])
        self.start(rig)
        fx, fy = face_point()
        spot = (WINDOW_AT[0] + fx, WINDOW_AT[1] + fy)
        menu = lambda: q.probe("state", "#32768")[1]

        def choose(*keys):
            click(spot, 3)
            self.assertTrue(wait_for(lambda: "visible: 1" in menu(), timeout=10), menu())
            for key in keys:
                xdo("key", key)
                time.sleep(0.3)
            self.assertTrue(wait_for(lambda: "visible: 1" not in menu(), timeout=10), menu())

        choose("c", "p")  # Play Control, Play
        self.assertTrue(wait_for(lambda: opens(rig, "a.wav")), rig.trace_lines()[-20:])
        self.assertTone(rig, "menu-play", A)
        choose("c", "n")  # Play Control, Next
        self.assertTrue(wait_for(lambda: opens(rig, "b.wav")), rig.trace_lines()[-20:])
        self.assertTone(rig, "menu-next", B)
        choose("c", "u")  # Play Control, Pause
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 2", 1)), rig.trace_lines()[-20:])
        stopped = len(lines(rig, "note ENGNOTE_STATE 4"))
        choose("c", "s")  # Play Control, Stop
        self.assertTrue(wait_for(count_is(rig, "note ENGNOTE_STATE 4", stopped + 1)), rig.trace_lines()[-20:])
        time.sleep(0.3)
        self.assertQuiet(rig, "menu-stopped")
        # Escape closes the menu (the submenu first) and runs nothing, the program goes on.
        before = len(lines(rig, "cmd "))
        choose("c", "Escape", "Escape")
        time.sleep(1)
        self.assertEqual(len(lines(rig, "cmd ")), before)
        self.assertIsNone(rig.procs[0].poll())
        # Exit ends the program through its shutdown steps.
        choose("x")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)
        self.assertEqual([l.split("\\")[-1] for l in rig.m3u()], ["a.wav", "b.wav"])

    def test_media_hot_keys(self):
        rig = self.rig("controls-hotkeys", [("a.wav", A), ("b.wav", B)])
        self.start(rig)
        # (keysym, what shows that the key reached its action)
        cases = [
            ("XF86AudioPlay", lambda: opens(rig, "a.wav")),
            ("XF86AudioNext", lambda: opens(rig, "b.wav")),
            ("XF86AudioPrev", lambda: len(opens(rig, "a.wav")) == 2),
            ("XF86AudioPlay", count_is(rig, "note ENGNOTE_STATE 2", 1)),  # playing: pauses
            ("XF86AudioPlay", count_is(rig, "note ENGNOTE_STATE 3", 4)),  # paused: plays again
            ("XF86AudioStop", count_is(rig, "note ENGNOTE_STATE 4", 4)),  # after the three opens' stops
        ]
        for key, shows in cases:
            with self.subTest(key=key):
                rig.press(key)
                self.assertTrue(wait_for(shows, timeout=15), (key, rig.trace_lines()[-12:]))
        # The minimise button hides the player while its tray icon is shown.
        click(centre("MinimizeButton"))
        self.assertEqual(rig.wait_state({"visible": "0"}).get("visible"), "0")
        self.assertEqual(rig.close(), 0)

    def test_equaliser_and_exit_buttons(self):
        rig = self.rig("controls-exit", [("a.wav", A)])
        self.start(rig)
        self.assertFalse(screen_matches("skin_down", lit_rect("EqSwitch"), "eq-off"))
        click(centre("EqSwitch"))
        self.assertTrue(wait_for(lambda: screen_matches("skin_down", lit_rect("EqSwitch"), "eq-lit")))
        self.assertTrue(wait_for(count_is(rig, "cmd ENGCMD_SET_EQUALISER 1 ", 1)), rig.trace_lines()[-5:])
        # The exit button ends the program through its shutdown steps.
        click(centre("ExitButton"))
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)
        self.assertEqual(rig.ini().get("Equalizer", "Active"), "1")
        self.assertEqual([l.split("\\")[-1] for l in rig.m3u()], ["a.wav"])


if __name__ == "__main__":
    q.main()
