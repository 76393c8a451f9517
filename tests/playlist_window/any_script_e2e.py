"""Names and tags in any script, on the real quorbel.exe under Wine: files named and
tagged in Japanese, Greek and Cyrillic, with an emoji, a combining accent and Latin-1
(mutagen's ID3v2.3 UTF-16, ID3v2.4 UTF-8 and Vorbis comments over sox tones, lame and
oggenc), added by the command line, a drop, a folder scan, M3U, M3U8 and PLS playlists and
a second start's hand-off; each tone heard at the sink; the rows and the player's title on
screen; remembered across a restart; a title and an artist typed in place, read back by
mutagen, and the file renamed after its title."""
import os
import shutil
import subprocess
import time

from playlist_cells import (ARTIST, EDIT_ID, FILENAME, LIST_AT, LIST_SIZE, STACK, TITLE, Layout, controls, grab, ink,
                            metrics, q, sha, wait_for, window_rect, xdo)
from player_rig import Rig, frequencies, make_tone, seconds_of  # noqa: E402 (tests/app, put on the path above)
import xdnd_source  # noqa: E402

SHOWN = {STACK: 20, TITLE: 170, ARTIST: 130, FILENAME: 190}
SECONDS = 2
TITLE_AREA = (18, 21, 144, 13)  # the built-in skin's title: 24 cells of 6 x 13
SKIN_INK = (108, 242, 210)

# (file name, tone, how it is tagged, title, artist). The combining accent is "e" + U+0301.
TRACKS = [
    ("日本の歌.mp3", 440, "id3v23", "日本の歌", "歌手"),
    ("Ελληνικά.ogg", 550, "vorbis", "Ελληνικά τραγούδια", "Σωκράτης"),
    ("Фильм.mp3", 660, "id3v24", "Фильм", "Кино"),
    ("Björk 🎵 Jóga.mp3", 770, "id3v24", "Jóga 🎵", "Björk"),
    ("Cafe\u0301 Noël.ogg", 880, "vorbis", "Cafe\u0301 Noël", "Sigur Rós"),
]
NAMES = [t[0] for t in TRACKS]


def make_track(folder, name, freq, kind, title, artist):
    path = os.path.join(folder, name)
    wav = os.path.join(folder, "tone-%d.wav" % freq)
    make_tone(wav, freq, SECONDS)
    if name.endswith(".mp3"):
        subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
        from mutagen.id3 import ID3, TIT2, TPE1
        tags = ID3()
        encoding = 1 if kind == "id3v23" else 3  # UTF-16 with its BOM, or UTF-8
        tags.add(TIT2(encoding=encoding, text=title))
        tags.add(TPE1(encoding=encoding, text=artist))
        tags.save(path, v1=0, v2_version=3 if kind == "id3v23" else 4)
    else:
        subprocess.run(["oggenc", "--quiet", "--serial", str(freq), "-q", "2", "-o", path, wav], check=True)
        from mutagen.oggvorbis import OggVorbis
        tags = OggVorbis(path)
        tags["title"] = title
        tags["artist"] = artist
        tags.save()
    os.remove(wav)
    return path


def make_fixtures(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for t in TRACKS:
        make_track(folder, *t)
    return folder


def opened(rig):
    """The paths the engine was asked to open, in order, as UTF-8 text."""
    if not os.path.exists(rig.trace):
        return []
    with open(rig.trace, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    return [l[len("cmd ENGCMD_OPEN "):].rsplit(" ", 1)[0] for l in text.splitlines() if l.startswith("cmd ENGCMD_OPEN ")]


def remembered(rig):
    """default.m3u's entries, each the name after its last backslash."""
    with open(rig.path("default.m3u"), "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    return [l.split("\\")[-1] for l in data.decode("utf-8").split("\r\n") if l and not l.startswith("#")]


def file_names(paths):
    return [p.split("\\")[-1] for p in paths]


class AnyScriptTest(q.unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.row_height, cls.borders = metrics()
        cls.layout = Layout(cls.row_height, cls.borders, SHOWN)
        cls.fixtures = make_fixtures(os.path.join(q.BUILD, "e2e", "any-script-fixtures"))

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def click(self, point, button=1):
        time.sleep(0.55)  # never the second half of a double click
        xdo("mousemove", point[0], point[1])
        time.sleep(0.1)
        xdo("click", button)
        time.sleep(0.2)

    def rig(self, name, playlist=False, tracks=NAMES, folder=None, last_song=None):
        ini = {"Misc": {"Rememberpls": "1", "Autoplay": "0", "Outputmode": "0", "ShowPlaylist": "1" if playlist else "0",
                        "ReadSelID3tag": "0", "SuportID3v2": "1"},
               "WindowPos": self.layout.settings(),
               "Mixer": {"Mode": "Internal", "InternalVolume": "100"}}
        r = Rig(name, ini=False)
        if last_song:
            ini["Misc"]["RememberLastSong"] = r.winpath(last_song)
        lines = []
        for section, keys in ini.items():
            lines += ["[%s]" % section] + ["%s=%s" % kv for kv in keys.items()]
        with open(r.path("quorbel.ini"), "wb") as f:  # UTF-8, as the program writes it
            f.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))
        self.rigs = getattr(self, "rigs", []) + [r]
        into = r.path(folder) if folder else r.dir
        os.makedirs(into, exist_ok=True)
        for n in tracks:
            shutil.copy(os.path.join(self.fixtures, n), os.path.join(into, n))
        return r

    def assertHeard(self, recording, tones, at_least=0.8):
        f = frequencies(recording)
        for freq in tones:
            self.assertGreaterEqual(seconds_of(f, freq), at_least, (freq, f))

    def test_command_line_plays_each_and_the_list_comes_back(self):
        rig = self.rig("any-script-command-line")
        with rig.record("command-line") as rec:
            rig.start("+exit", *[rig.winpath(n) for n in NAMES])
            self.assertTrue(rig.wait_window())
            self.assertEqual(q.signed_exit(rig.procs[0].wait(timeout=90)), 0)
        self.assertEqual(file_names(opened(rig)), NAMES)
        self.assertHeard(rec.path, [t[1] for t in TRACKS])
        self.assertEqual(remembered(rig), NAMES)
        # Restarted without names: the remembered list, played from its first track.
        rig.procs = []
        os.remove(rig.trace)
        with rig.record("restart") as rec:
            rig.start("-play")
            self.assertTrue(wait_for(lambda: len(opened(rig)) >= 1, timeout=30), rig.trace_lines())
            time.sleep(SECONDS)
        self.assertEqual(file_names(opened(rig))[:1], NAMES[:1])
        self.assertHeard(rec.path, [TRACKS[0][1]])
        self.assertEqual(rig.close(), 0)
        self.assertEqual(remembered(rig), NAMES)

    def test_playlists_in_utf8_and_a_folder_scan(self):
        lists = {
            "list.m3u": "\r\n".join(NAMES) + "\r\n",
            "list.m3u8": "\ufeff#EXTM3U\r\n" + "\r\n".join(NAMES) + "\r\n",
            "list.pls": "[playlist]\r\n" + "".join("File%d=%s\r\n" % (i + 1, n) for i, n in enumerate(NAMES)) +
                        "NumberOfEntries=%d\r\n" % len(NAMES),
        }
        for name, text in lists.items():
            with self.subTest(playlist=name):
                rig = self.rig("any-script-" + name.replace(".", "-"))
                with open(rig.path(name), "wb") as f:
                    f.write(text.encode("utf-8"))
                try:
                    rig.start(rig.winpath(name))
                    self.assertTrue(wait_for(lambda: len(opened(rig)) >= 1, timeout=30), rig.trace_lines())
                    self.assertEqual(file_names(opened(rig))[:1], NAMES[:1])
                    self.assertEqual(rig.close(), 0)
                    self.assertEqual(remembered(rig), NAMES)
                finally:
                    rig.stop_all()  # one instance only: a player left running would take the next start
        # A folder whose own name is Japanese, scanned in name order.
        rig = self.rig("any-script-folder", folder="曲")
        rig.start(rig.winpath("曲"))
        self.assertTrue(wait_for(lambda: len(opened(rig)) >= 1, timeout=30), rig.trace_lines())
        self.assertEqual(rig.close(), 0)
        self.assertEqual(sorted(remembered(rig)), sorted(NAMES))

    def test_hand_off(self):
        rig = self.rig("any-script-hand-off")
        rig.start(rig.winpath(NAMES[3]))
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: len(opened(rig)) >= 1, timeout=30))
        time.sleep(1.5)  # starts a second apart or less append to each other
        with rig.record("hand-off") as rec:
            self.assertEqual(rig.run(rig.winpath(NAMES[0])), 0)
            self.assertTrue(wait_for(lambda: file_names(opened(rig))[-1:] == NAMES[:1], timeout=30), opened(rig))
            time.sleep(SECONDS)
        self.assertHeard(rec.path, [TRACKS[0][1]])
        self.assertEqual(rig.close(), 0)
        self.assertEqual(remembered(rig), NAMES[:1])

    def test_drop(self):
        rig = self.rig("any-script-drop")
        rig.start(rig.winpath(NAMES[3]))
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: len(opened(rig)) >= 1, timeout=30))
        # Dropped on the player as a file manager drops: replaces the list and plays.
        rect = window_rect("Quorbel")
        self.assertIsNotNone(rect)
        with rig.record("drop") as rec:
            got = xdnd_source.drop((rect[0] + rect[2]) // 2, rect[1] + 40, [rig.path(NAMES[1]), rig.path(NAMES[2])])
            self.assertTrue(got.accepted and got.finished, got)
            self.assertTrue(wait_for(lambda: file_names(opened(rig))[-1:] == NAMES[1:2], timeout=30), opened(rig))
            time.sleep(SECONDS)
        self.assertHeard(rec.path, [TRACKS[1][1]])
        self.assertEqual(rig.close(), 0)
        self.assertEqual(remembered(rig), NAMES[1:3])

    def test_rows_and_title_on_screen(self):
        rig = self.rig("any-script-screen", playlist=True, last_song=NAMES[0])
        with open(rig.path("default.m3u"), "wb") as f:
            f.write(("\r\n".join(rig.winpath(n) for n in NAMES) + "\r\n").encode("utf-8"))
        rig.start()  # the remembered list, its last song active and still
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: self.rows_ready(rig), timeout=30))
        time.sleep(1)
        l, t = LIST_AT
        shot = q.screenshot("any-script-playlist.png")
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (LIST_SIZE[0], LIST_SIZE[1], l, t), "+repage",
                        os.path.join(q.SCREENS, "any-script-rows.png")], check=True)
        # The player's title: the first track plays, its Japanese title drawn in the skin
        # font's ink (the built-in font's letters are (108, 242, 210)) over the title area.
        rect = window_rect("Quorbel")
        self.assertIsNotNone(rect)
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (rect[2] - rect[0], rect[3] - rect[1], rect[0], rect[1]),
                        "+repage", os.path.join(q.SCREENS, "any-script-player.png")], check=True)
        title = grab(rect[0] + TITLE_AREA[0], rect[1] + TITLE_AREA[1], TITLE_AREA[2], TITLE_AREA[3], "any-script-title")
        inked = sum(1 for i in range(0, len(title), 3) if title[i:i + 3] == bytes(SKIN_INK))
        self.assertGreater(inked, 40, "the Japanese title is drawn")
        # Each row's Title, Artist and File name cells show ink: texts are drawn, none left out.
        for row in range(len(NAMES)):
            for column in (TITLE, ARTIST, FILENAME):
                cl, ct, cr, cb = self.layout.cell(row, column)
                self.assertGreater(ink(grab(cl + 2, ct, cr - cl - 4, cb - ct, "any-script-cell"), cr - cl - 4), 8,
                                   (row, column))
        self.assertEqual(rig.close(), 0)

    def test_edited_in_place_written_and_renamed_by_tags(self):
        rig = self.rig("any-script-edit", playlist=True)
        rig.start(*[rig.winpath(n) for n in NAMES])
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: self.rows_ready(rig), timeout=30))
        self.click(self.layout.point(2, STACK, 3))  # the keys go nowhere before a click
        before = sha(rig.path(NAMES[2]))
        # The Title of the Cyrillic row typed over in Cyrillic, Japanese and Greek.
        new_title = "Новый 日本 σοφία"
        self.click(self.layout.point(2, TITLE), button=3)
        self.assertTrue(wait_for(lambda: controls()[0].get(EDIT_ID, (0, False))[1], timeout=15), controls()[1])
        xdo("key", "End")
        xdo("key", "shift+Home")
        xdo("type", "--delay", 120, new_title)
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: sha(rig.path(NAMES[2])) != before, timeout=20))
        from mutagen.id3 import ID3
        tags = ID3(rig.path(NAMES[2]))
        self.assertEqual(str(tags["TIT2"]), new_title)
        self.assertEqual(str(tags["TPE1"]), TRACKS[2][4])
        # The Greek Ogg file's Artist, typed over in Greek with a Latin-1 letter: its comment.
        before = sha(rig.path(NAMES[1]))
        new_artist = "Σωκράτης και Zoë"
        self.click(self.layout.point(1, STACK, 3))
        self.click(self.layout.point(1, ARTIST), button=3)
        self.assertTrue(wait_for(lambda: controls()[0].get(EDIT_ID, (0, False))[1], timeout=15), controls()[1])
        xdo("key", "End")
        xdo("key", "shift+Home")
        xdo("type", "--delay", 120, new_artist)
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: sha(rig.path(NAMES[1])) != before, timeout=20))
        from mutagen.oggvorbis import OggVorbis
        comments = OggVorbis(rig.path(NAMES[1]))
        self.assertEqual(comments["artist"], [new_artist])
        self.assertEqual(comments["title"], [TRACKS[1][3]])
        # Renamed after its new title: "Rename to <title>", the sixth entry of the menu.
        self.click(self.layout.point(2, STACK, 3))
        self.click(self.layout.point(2, FILENAME), button=3)
        self.assertIsNotNone(window_rect("#32768"), "no menu")
        for _ in range(6):
            xdo("key", "Down")
        xdo("key", "Return")
        renamed = new_title + ".mp3"
        self.assertTrue(wait_for(lambda: os.path.exists(rig.path(renamed)), timeout=20), sorted(os.listdir(rig.dir)))
        self.assertFalse(os.path.exists(rig.path(NAMES[2])))
        self.assertEqual(str(ID3(rig.path(renamed))["TIT2"]), new_title)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(remembered(rig), NAMES[:2] + [renamed] + NAMES[3:])

    def rows_ready(self, rig):
        l, t, r, b = self.layout.cell(len(NAMES) - 1, ARTIST)
        return ink(grab(l, t, r - l, b - t, rig.name + "-ready"), r - l) > 0


if __name__ == "__main__":
    q.main()
