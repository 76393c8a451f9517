"""The playlist window of the real quorbel.exe, driven with xdotool as a user would: a
double click plays its row (trace and sound), header clicks sort, alt+Down and Delete
reorder and remove (default.m3u) without touching a file on disk, a close request hides
the window and P shows it again, quick find selects while typing, and a damaged settings
file starts sane and is written back sane. Positions come from the settings and the
skin's metrics (playlist_metrics.exe), never from a screenshot."""
import configparser
import hashlib
import os
import shutil
import subprocess
import sys
import time
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))

import quorbel_e2e as q  # noqa: E402
from player_rig import Rig, frequencies, make_tone, seconds_of, wait_for  # noqa: E402

PLAYLIST_CLASS = "Quorbel_Interface"
# Below the "Wine System Tray" window, which Wine shows at the top left without a tray host.
PLAYER_AT = (0, 600)
LIST_AT = (320, 160)  # PlaylistX, PlaylistY
LIST_SIZE = (640, 420)
# Title (Latin-1, None: no tag), tone frequency. Row order as default.m3u lists them.
TRACKS = [
    ("Intro", 330),
    ("Love Song", 440),
    ("SONGBIRD", 550),
    ("\u00c9t\u00e9", 660),
    ("Outro", 770),
    ("Songs of Praise", 880),
    (None, 990),
]


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.1)


def metrics():
    rc, out = q.run(q.exe("playlist_metrics.exe"), log_name="playlist-metrics.log")
    values = dict(l.strip().split("=", 1) for l in out.splitlines() if "=" in l)
    borders = [int(v) for v in values["borders"].split(",")]
    return int(values["rowheight"]), borders


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


_made = {}  # (freq, title, seconds) -> the MP3 made once for the whole run


def make_mp3(rig, name, freq, title, seconds=12):
    """A tone encoded by lame and titled by mutagen; made once, copied into each rig."""
    key = (freq, title, seconds)
    if key not in _made:
        store = os.path.join(q.BUILD, "e2e", "plw-fixtures")
        os.makedirs(store, exist_ok=True)
        wav = os.path.join(store, "%d-%d.wav" % (freq, seconds))
        make_tone(wav, freq, seconds)
        mp3 = os.path.join(store, "%d-%d-%d.mp3" % (freq, seconds, len(_made)))
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
        os.remove(wav)
        if title is not None:
            from mutagen.id3 import ID3, TIT2
            tags = ID3()
            tags.add(TIT2(encoding=0, text=title))
            tags.save(mp3, v2_version=3)
        _made[key] = mp3
    path = rig.path(name + ".mp3")
    shutil.copyfile(_made[key], path)
    return path


def grab(x, y, w, h, name):
    """The screen's pixels in that rectangle, as bytes of RGB."""
    path = q.screenshot(name + ".png")
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                           "rgb:-"], check=True, stdout=subprocess.PIPE).stdout


def window_rect(cls):
    rc, out = q.probe("window", cls, 10000)
    for line in out.splitlines():
        if line.startswith("rect:"):
            return [int(v) for v in line.split(":", 1)[1].replace(",", " ").split()]
    return None


class PlaylistWindowTest(q.unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.row_height, cls.borders = metrics()

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, ini_extra=None, seconds=None):
        ini = {
            "Misc": {"ShowPlaylist": "1", "Rememberpls": "1", "Autoplay": "0", "Outputmode": "0",
                     "ReadSelID3tag": "0"},
            "WindowPos": {"WindowX": str(PLAYER_AT[0]), "WindowY": str(PLAYER_AT[1]),
                          "PlaylistX": str(LIST_AT[0]), "PlaylistY": str(LIST_AT[1]),
                          "PlaylistW": str(LIST_SIZE[0]), "PlaylistH": str(LIST_SIZE[1]),
                          "PlaylistCol0": "20", "PlaylistCol1": "200", "PlaylistCol2": "120"},
            "Mixer": {"Mode": "Internal", "InternalVolume": "100"},
        }
        for section, keys in (ini_extra or {}).items():
            ini.setdefault(section, {}).update(keys)
        r = Rig(name, ini=ini)
        self.rigs = getattr(self, "rigs", []) + [r]
        names = []
        for i, (title, freq) in enumerate(TRACKS):
            make_mp3(r, "t%d" % i, freq, title, (seconds or {}).get(i, 12))
            names.append("t%d.mp3" % i)
        r.write("default.m3u", "\r\n".join(r.winpath(n) for n in names) + "\r\n")
        r.names = names
        return r

    # --- positions ---------------------------------------------------------------------

    at = LIST_AT  # where the playlist window stands now

    def row_point(self, row, x=60):
        top = self.at[1] + self.borders[1] + self.row_height * (1 + row)
        return self.at[0] + self.borders[0] + x, top + self.row_height // 2

    def header_point(self, x):
        return self.at[0] + self.borders[0] + x, self.at[1] + self.borders[1] + self.row_height // 2

    def click(self, point, repeat=1, keys=None):
        time.sleep(0.55)  # never the second half of a double click
        xdo("mousemove", point[0], point[1])
        time.sleep(0.1)
        if keys:
            xdo("keydown", keys)
        if repeat > 1:
            xdo("click", "--repeat", repeat, "--delay", 80, 1)
        else:
            xdo("click", 1)
        if keys:
            xdo("keyup", keys)
        time.sleep(0.2)

    def start(self, rig):
        rig.start()
        self.assertTrue(rig.wait_window())
        rc, out = q.probe("window", PLAYLIST_CLASS, 20000)
        self.assertEqual(rc, 0, out)
        # Every record's tags arrived: the titles are the tags' (no file name shows).
        time.sleep(2.0)
        # Without a window manager keys go nowhere before a click: the Stack column's
        # empty space of the first row takes it harmlessly.
        self.click(self.row_point(0, 5))

    def exit(self, rig):
        xdo("mousemove", PLAYER_AT[0] + 40, PLAYER_AT[1] + 40)
        xdo("click", 1)
        xdo("key", "Escape")
        self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=60)), 0)

    def m3u_names(self, rig):
        return [os.path.basename(l.replace("\\", "/")) for l in (rig.m3u() or [])]

    def opens(self, rig):
        return [l for l in rig.trace_lines() if l.startswith("cmd ENGCMD_OPEN ")]

    # --- cases ------------------------------------------------------------------------

    def test_double_click_plays_the_row_and_enter_the_focused_one(self):
        rig = self.rig("plw-play")
        self.start(rig)
        with rig.record("double-click") as rec:
            self.click(self.row_point(3), repeat=2)
            self.assertTrue(wait_for(lambda: any("\\t3.mp3 " in l for l in self.opens(rig))),
                            rig.trace_lines()[-20:])
            time.sleep(2.5)
        lines = rig.trace_lines()
        at = max(i for i, l in enumerate(lines) if "\\t3.mp3 " in l and l.startswith("cmd ENGCMD_OPEN "))
        self.assertTrue(any(l.startswith("cmd ENGCMD_STOP") for l in lines[max(0, at - 3):at]), lines[at - 5:at + 3])
        self.assertTrue(any(l.startswith("cmd ENGCMD_PLAY") for l in lines[at + 1:at + 4]), lines[at:at + 5])
        freqs = frequencies(rec.path)
        self.assertGreater(seconds_of(freqs, TRACKS[3][1]), 1.5)
        # Down then Enter plays the next row the same way.
        xdo("key", "Down")
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: any("\\t4.mp3 " in l for l in self.opens(rig))), rig.trace_lines()[-20:])
        self.exit(rig)

    def test_the_playing_row_is_white_and_played_stacks_black(self):
        rig = self.rig("plw-drawing")
        self.start(rig)
        self.click(self.row_point(3), repeat=2)
        self.assertTrue(wait_for(lambda: any("\\t3.mp3 " in l for l in self.opens(rig))))
        self.click(self.row_point(3), keys="ctrl")  # deselected: its own colours show
        xdo("mousemove", PLAYER_AT[0] + 40, PLAYER_AT[1] + 40)
        time.sleep(0.5)
        rect = window_rect(PLAYLIST_CLASS)
        self.assertEqual(rect, [LIST_AT[0], LIST_AT[1], LIST_AT[0] + LIST_SIZE[0], LIST_AT[1] + LIST_SIZE[1]])
        left, top = LIST_AT[0] + self.borders[0], LIST_AT[1] + self.borders[1]
        width = LIST_SIZE[0] - self.borders[0] - self.borders[2]
        pixels = grab(left, top, width, self.row_height * 8, "playlist-playing-row")

        def ink(row, x0, x1):
            colours = set()
            for y in range(self.row_height * (1 + row), self.row_height * (2 + row)):
                for x in range(x0, x1):
                    i = (y * width + x) * 3
                    colours.add(tuple(pixels[i:i + 3]))
            return colours

        white, black, text = (255, 255, 255), (0, 0, 0), (0xFC, 0xFE, 0x9C)
        stack, title = (0, 20), (20, 220)  # the widths quorbel.ini gives
        self.assertIn(white, ink(3, *stack))
        self.assertIn(white, ink(3, *title))
        self.assertNotIn(text, ink(3, *title))
        for row in (0, 1, 2):
            self.assertIn(black, ink(row, *stack), row)
            self.assertIn(text, ink(row, *title), row)
        for row in (4, 5):
            self.assertIn(text, ink(row, *stack), row)
            self.assertNotIn(black, ink(row, *stack), row)
        self.exit(rig)

    def test_a_double_click_during_the_track_delay_plays_that_row_alone(self):
        rig = self.rig("plw-delay", {"Misc": {"DelayTime": "1"}}, seconds={0: 2})  # 3 s between tracks
        self.start(rig)
        self.click(self.row_point(0), repeat=2)
        self.assertTrue(wait_for(lambda: "note ENGNOTE_STATE 1 0" in rig.trace_lines(), timeout=20))
        time.sleep(0.5)
        self.click(self.row_point(4), repeat=2)
        self.assertTrue(wait_for(lambda: any("\\t4.mp3 " in l for l in self.opens(rig))))
        time.sleep(4.0)  # past the moment the delay would have ended
        self.assertEqual([l for l in self.opens(rig) if "\\t1.mp3 " in l], [])
        self.assertEqual([l for l in rig.trace_lines() if l.startswith("cmd ENGCMD_OPEN ")][-1].split("\\")[-1],
                         "t4.mp3 0")
        self.exit(rig)

    def test_header_clicks_sort_and_playback_goes_on(self):
        rig = self.rig("plw-sort")
        self.start(rig)
        self.click(self.row_point(1), repeat=2)  # Love Song plays
        self.assertTrue(wait_for(lambda: any("\\t1.mp3 " in l for l in self.opens(rig))))
        time.sleep(0.5)
        before = len(rig.trace_lines())
        title_x = 20 + 100  # Stack is 20 wide here, Title 200
        with rig.record("sorting") as rec:
            self.click(self.header_point(title_x))
            time.sleep(1.0)
            q.screenshot("playlist-sorted.png")
        commands = [l for l in rig.trace_lines()[before:] if l.startswith("cmd ")]
        self.assertEqual(commands, [])
        self.assertGreater(seconds_of(frequencies(rec.path), TRACKS[1][1]), 1.2)
        self.exit(rig)
        # Ascending by title as the user's locale sorts, "Été" beside the plain "e"; the record
        # without a tag shows its file name "t6".
        titles = {("t%d.mp3" % i): (t if t is not None else "t6") for i, (t, _) in enumerate(TRACKS)}
        plain = lambda t: "".join(c for c in unicodedata.normalize("NFD", t) if not unicodedata.combining(c))  # noqa: E731
        want = sorted(rig.names, key=lambda n: plain(titles[n]).lower())
        self.assertEqual(self.m3u_names(rig), want)

    def test_alt_down_and_delete_change_only_the_list(self):
        rig = self.rig("plw-reorder")
        hashes = {n: sha(rig.path(n)) for n in rig.names}
        self.start(rig)
        self.click(self.row_point(2))
        self.click(self.row_point(3), keys="shift")
        xdo("key", "alt+Down")
        time.sleep(0.3)
        # shift+Delete only removes from the list (in the player it deletes the file).
        self.click(self.row_point(0))
        xdo("key", "shift+Delete")
        time.sleep(0.3)
        self.exit(rig)
        self.assertEqual(self.m3u_names(rig), ["t1.mp3", "t4.mp3", "t2.mp3", "t3.mp3", "t5.mp3", "t6.mp3"])
        for n, h in hashes.items():
            self.assertTrue(os.path.exists(rig.path(n)), n)
            self.assertEqual(sha(rig.path(n)), h, n)

    def test_a_close_request_hides_and_p_shows_again(self):
        rig = self.rig("plw-close")
        self.start(rig)
        q.probe("close", PLAYLIST_CLASS)
        time.sleep(0.5)
        rc, out = q.probe("state", PLAYLIST_CLASS)
        self.assertIn("visible: 0", out)
        self.assertIn("count: 1", out)
        xdo("mousemove", PLAYER_AT[0] + 40, PLAYER_AT[1] + 40)
        xdo("click", 1)
        xdo("key", "p")
        time.sleep(0.5)
        rc, out = q.probe("state", PLAYLIST_CLASS)
        self.assertIn("visible: 1", out)
        # Escape in the playlist leaves everything as it was.
        self.click(self.row_point(0, 5))
        xdo("key", "Escape")
        time.sleep(0.5)
        rc, out = q.probe("state", PLAYLIST_CLASS)
        self.assertIn("visible: 1", out)
        self.assertTrue(rig.wait_window())
        self.exit(rig)
        self.assertEqual(rig.ini().get("Misc", "ShowPlaylist"), "1")

    def test_quick_find_selects_while_typing(self):
        rig = self.rig("plw-find")
        self.start(rig)
        xdo("key", "f")
        rc, out = q.probe("dialog", "Quick Find", 10000)
        self.assertEqual(rc, 0, out)
        xdo("type", "--delay", 80, "SONG")
        time.sleep(0.3)
        xdo("key", "Escape")  # closes it; the focus is back in the list
        time.sleep(0.3)
        xdo("key", "Delete")
        time.sleep(0.3)
        self.exit(rig)
        self.assertEqual(self.m3u_names(rig), ["t0.mp3", "t3.mp3", "t4.mp3", "t6.mp3"])
        self.assertEqual(rig.ini().get("Misc", "QuickFindSearchTerm"), "T")

    def test_removing_the_playing_row_keeps_it_playing(self):
        rig = self.rig("plw-remove-playing")
        self.start(rig)
        self.click(self.row_point(2), repeat=2)
        self.assertTrue(wait_for(lambda: any("\\t2.mp3 " in l for l in self.opens(rig))))
        time.sleep(0.5)
        before = len(rig.trace_lines())
        with rig.record("remove-playing") as rec:
            xdo("key", "Delete")
            time.sleep(2.0)
        commands = [l for l in rig.trace_lines()[before:] if l.startswith("cmd ")]
        self.assertEqual(commands, [])
        self.assertGreater(seconds_of(frequencies(rec.path), TRACKS[2][1]), 1.5)
        # The row that followed is selected: Delete again removes it.
        xdo("key", "Delete")
        time.sleep(0.3)
        self.exit(rig)
        self.assertEqual(self.m3u_names(rig), ["t0.mp3", "t1.mp3", "t4.mp3", "t5.mp3", "t6.mp3"])

    def test_player_keys_in_the_playlist(self):
        rig = self.rig("plw-keys")
        self.start(rig)
        xdo("key", "5")
        # V saves the playlist here (in the player it stops): the save dialog, no STOP.
        before = len(rig.trace_lines())
        xdo("key", "v")
        rc, out = q.probe("window", "#32770", 10000)
        self.assertEqual(rc, 0, out)
        time.sleep(0.5)
        xdo("key", "Escape")
        time.sleep(0.5)
        self.assertEqual([l for l in rig.trace_lines()[before:] if l.startswith("cmd ENGCMD_STOP")], [])
        self.click(self.row_point(0, 5))
        xdo("key", "x")
        self.assertTrue(wait_for(lambda: any(l.startswith("cmd ENGCMD_PLAY") for l in rig.trace_lines()[before:])))
        # P hides the playlist.
        xdo("key", "p")
        time.sleep(0.5)
        rc, out = q.probe("state", PLAYLIST_CLASS)
        self.assertIn("visible: 0", out)
        self.exit(rig)
        ini = rig.ini()
        self.assertEqual(ini.get("Mixer", "InternalVolume"), "50")
        self.assertEqual(ini.get("Misc", "ShowPlaylist"), "0")

    def test_dragging_rows_moves_the_selection(self):
        rig = self.rig("plw-drag")
        self.start(rig)
        self.click(self.row_point(1))
        self.click(self.row_point(2), keys="shift")
        time.sleep(0.55)
        x, y = self.row_point(2)
        xdo("mousemove", x, y)
        xdo("mousedown", 1)
        time.sleep(0.1)
        xdo("mousemove", x, y + 6)  # past the slop: the drag starts
        time.sleep(0.1)
        x3, y3 = self.row_point(5)
        xdo("mousemove", x3, y3)  # three rows in one step
        time.sleep(0.2)
        for row in (6, 7, 8, 9):  # then one row at a time past the end
            xdo("mousemove", x3, self.row_point(row)[1])
            time.sleep(0.1)
        xdo("mouseup", 1)
        time.sleep(0.3)
        self.exit(rig)
        self.assertEqual(self.m3u_names(rig), ["t0.mp3", "t3.mp3", "t4.mp3", "t5.mp3", "t6.mp3", "t1.mp3", "t2.mp3"])

    def test_quick_find_choice_place_and_keys(self):
        rig = self.rig("plw-find-more")
        self.start(rig)
        xdo("key", "f")
        rc, out = q.probe("dialog", "Quick Find", 10000)
        self.assertEqual(rc, 0, out)
        xdo("type", "--delay", 80, "song")
        xdo("key", "alt+n")  # Artist Names: no record has an artist, nothing stays selected
        time.sleep(0.3)
        first = window_rect("#32770")
        self.assertIsNotNone(first)
        xdo("key", "Return")  # Close is the default button
        time.sleep(0.3)
        xdo("key", "Delete")  # nothing selected: nothing goes
        time.sleep(0.3)
        xdo("key", "f")
        rc, out = q.probe("dialog", "Quick Find", 10000)
        self.assertEqual(rc, 0, out)
        self.assertEqual(window_rect("#32770"), first)
        xdo("key", "Escape")
        time.sleep(0.3)
        self.exit(rig)
        self.assertEqual(self.m3u_names(rig), rig.names)
        self.assertEqual(rig.ini().get("Misc", "QuickFindSearchTerm"), "A")

    def test_layout_and_rectangle_are_remembered(self):
        rig = self.rig("plw-layout")
        self.start(rig)
        hx, hy = self.header_point(0)
        # Title hidden from the header menu (its first entry).
        time.sleep(0.55)
        xdo("mousemove", hx + 100, hy)
        xdo("click", 3)
        time.sleep(0.5)
        xdo("key", "Down")
        xdo("key", "Return")
        time.sleep(0.3)
        # Artist (now right of Stack, 120 wide) widened by 60 at its divider.
        divider = 20 + 120
        time.sleep(0.55)
        xdo("mousemove", hx + divider, hy)
        xdo("mousedown", 1)
        for dx in (15, 30, 45, 60):
            xdo("mousemove", hx + divider + dx, hy)
        xdo("mouseup", 1)
        # Album's heading dragged before Artist.
        album = 20 + 180 + 100
        time.sleep(0.55)
        xdo("mousemove", hx + album, hy)
        xdo("mousedown", 1)
        for x in (album - 40, album - 120, album - 200, album - 260, 30):
            xdo("mousemove", hx + x, hy)
        xdo("mouseup", 1)
        time.sleep(0.3)
        # Dragged by its body. (Under Wine 8 on Xvfb the system's size loop never starts
        # from an xdotool drag on the edge; sizes are checked in process.)
        bx, by = LIST_AT[0] + 200, LIST_AT[1] + 4
        time.sleep(0.55)
        xdo("mousemove", bx, by)
        xdo("mousedown", 1)
        for step in range(1, 5):
            xdo("mousemove", bx + 10 * step, by + 8 * step)
        xdo("mouseup", 1)
        time.sleep(0.5)
        rect = window_rect(PLAYLIST_CLASS)
        self.assertEqual(rect, [LIST_AT[0] + 40, LIST_AT[1] + 32, LIST_AT[0] + 40 + LIST_SIZE[0],
                                LIST_AT[1] + 32 + LIST_SIZE[1]])
        width, height = rect[2] - rect[0], rect[3] - rect[1]
        before = grab(rect[0], rect[1], width, height, "playlist-layout-before")
        self.exit(rig)
        ini = rig.ini()
        self.assertEqual(ini.get("WindowPos", "PlaylistVis1"), "0")
        self.assertEqual(ini.get("WindowPos", "PlaylistCol2"), "180")
        seq = [ini.getint("WindowPos", "PlaylistSeq%d" % i) for i in range(11)]
        self.assertLess(seq.index(3), seq.index(2), seq)
        self.assertEqual([ini.getint("WindowPos", k) for k in ("PlaylistX", "PlaylistY", "PlaylistW", "PlaylistH")],
                         [rect[0], rect[1], width, height])
        # The same window after a restart, pixel for pixel.
        self.at = (rect[0], rect[1])
        self.start(rig)
        after = grab(rect[0], rect[1], width, height, "playlist-layout-after")
        self.assertEqual(before, after)
        self.exit(rig)

    def test_quick_find_scrolls_a_far_match_into_view(self):
        rig = self.rig("plw-find-far", {"Misc": {"Fileonce": "0"}})
        import shutil
        names = []
        for i in range(300):
            name = "needle.mp3" if i == 250 else "f%03d.mp3" % i
            shutil.copy(rig.path("t6.mp3"), rig.path(name))  # no tag: the title is the name
            names.append(name)
        rig.write("default.m3u", "\r\n".join(rig.winpath(n) for n in names) + "\r\n")
        self.start(rig)
        left, top = LIST_AT[0] + self.borders[0], LIST_AT[1] + self.borders[1]
        width = LIST_SIZE[0] - self.borders[0] - self.borders[2]
        height = LIST_SIZE[1] - self.borders[1] - self.borders[3]
        before = grab(left, top, width, height, "playlist-find-far-before")
        xdo("key", "f")
        rc, out = q.probe("dialog", "Quick Find", 10000)
        self.assertEqual(rc, 0, out)
        xdo("type", "--delay", 80, "needle")
        time.sleep(0.5)
        xdo("key", "Escape")
        time.sleep(0.5)
        after = grab(left, top, width, height, "playlist-find-far-after")
        self.assertNotEqual(before, after)  # scrolled to the match
        mark = len(rig.trace_lines())
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: any("\\needle.mp3 " in l for l in self.opens(rig)[-1:])),
                        rig.trace_lines()[mark:])
        self.exit(rig)

    def test_damaged_settings_start_sane_and_are_saved_sane(self):
        cases = [
            ("order-0", {"PlaylistSeq%d" % i: "0" for i in range(11)}),
            ("order-99", {"PlaylistSeq%d" % i: "99" for i in range(11)}),
            ("widths", {"PlaylistCol1": "-50", "PlaylistCol2": "100000", "PlaylistVis0": "0"}),
            ("size-0", {"PlaylistW": "0", "PlaylistH": "0"}),
            ("size-neg", {"PlaylistW": "-100", "PlaylistH": "-100"}),
            ("size-5", {"PlaylistW": "5", "PlaylistH": "5"}),
        ]
        for name, keys in cases:
            with self.subTest(case=name):
                rig = self.rig("plw-damaged-" + name, {"WindowPos": keys})
                rig.start()
                self.assertTrue(rig.wait_window())
                rc, out = q.probe("window", PLAYLIST_CLASS, 20000)
                self.assertEqual(rc, 0, out)
                time.sleep(0.5)
                self.exit(rig)
                ini = rig.ini()
                seq = [ini.getint("WindowPos", "PlaylistSeq%d" % i) for i in range(11)]
                self.assertEqual(sorted(seq), list(range(11)))
                if name.startswith("order"):
                    self.assertEqual(seq, list(range(11)))
                self.assertEqual(ini.get("WindowPos", "PlaylistVis0"), "1")
                for i in range(11):
                    self.assertTrue(8 <= ini.getint("WindowPos", "PlaylistCol%d" % i) <= 10000)
                self.assertGreaterEqual(ini.getint("WindowPos", "PlaylistW"), 400)
                self.assertGreaterEqual(ini.getint("WindowPos", "PlaylistH"), 200)


if __name__ == "__main__":
    q.main()
