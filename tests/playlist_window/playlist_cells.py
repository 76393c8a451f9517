"""What the playlist window's menu and tag-editing scripts share: tagged MP3s made once
per test class and copied per scenario, the settings that place both windows and choose
the columns, cell positions worked out from those settings and the measured row height
(playlist_metrics.exe, never a screenshot), xdotool as the user's hands, and mutagen's
view of the files."""
import hashlib
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))

import quorbel_e2e as q  # noqa: E402
from player_rig import Rig, make_tone, wait_for  # noqa: E402

PLAYLIST_CLASS = "Quorbel_Interface"
EDIT_ID, COMBO_ID = 257, 258  # the tag editor's edit box and drop-down list
# Below the "Wine System Tray" window, which Wine shows at the top left without a tray host:
# a click meant for the player must find the player.
PLAYER_AT = (0, 600)
LIST_AT = (320, 160)  # PlaylistX, PlaylistY
LIST_SIZE = (640, 420)

# Column index -> width; only these are shown, in this order (the default display order).
STACK, TITLE, ARTIST, ALBUM, YEAR, TRACKNUM, COMMENT, GENRE, PATH, FILENAME, LENGTH = range(11)
SHOWN = {STACK: 20, TITLE: 120, ARTIST: 110, YEAR: 40, GENRE: 100, FILENAME: 130, LENGTH: 50}

# (file, title, artist, album, track, genre index). Latin-1 texts, as ID3v1 can hold them.
TRACKS = [
    ("a.mp3", "Morning", "First Band", "Days", 1, 17),
    ("b.mp3", "Noon", "Second Band", "Days", 2, 17),
    ("c.mp3", "Evening", "Third Band", "Days", 3, 17),
    ("d.mp3", "Night", "Fourth Band", "Days", 4, 17),
    ("e.mp3", "Dawn", "Fifth Band", "Days", 5, 17),
]
SECONDS = 4
PICTURE = bytes(range(256)) * 8  # stands for a cover image; only its bytes matter


def xdo(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True)
    time.sleep(0.1)


def metrics():
    rc, out = q.run(q.exe("playlist_metrics.exe"), log_name="playlist-metrics-%d.log" % os.getpid())
    values = dict(l.strip().split("=", 1) for l in out.splitlines() if "=" in l)
    return int(values["rowheight"]), [int(v) for v in values["borders"].split(",")]


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def audio_sha(path):
    """The bytes between the ID3v2 tag and the ID3v1 tag: what a tag write must not touch."""
    with open(path, "rb") as f:
        data = f.read()
    start = 0
    if data[:3] == b"ID3":
        size = 0
        for b in data[6:10]:
            size = size << 7 | (b & 0x7F)
        start = 10 + size
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    # Padding after the frames is part of the tag, not of the audio.
    while start < end and data[start] == 0:
        start += 1
    return hashlib.sha256(data[start:end]).hexdigest()


def id3v1(path):
    """The ID3v1 fields as written: title, artist, album, year, comment, track, genre."""
    with open(path, "rb") as f:
        f.seek(-128, 2)
        t = f.read(128)
    if t[:3] != b"TAG":
        return None
    text = lambda b: b.split(b"\0", 1)[0].rstrip(b" ").decode("latin-1")  # noqa: E731
    v11 = t[125] == 0 and t[126] != 0  # ID3v1.1: the comment's last two bytes hold the track
    return {"title": text(t[3:33]), "artist": text(t[33:63]), "album": text(t[63:93]), "year": text(t[93:97]),
            "comment": text(t[97:125] if v11 else t[97:127]), "track": t[126] if v11 else None, "genre": t[127]}


def extra_frames(path):
    """The frames a user would have that the program never edits, byte for byte."""
    from mutagen.id3 import ID3
    tags = ID3(path, translate=False, load_v1=False)
    keep = {}
    for key, frame in sorted(tags.items()):
        if frame.FrameID in ("APIC", "COMM", "TXXX"):
            keep[key] = frame._writeData()
    return keep


def make_fixtures(folder, seconds=SECONDS):
    """The tagged tracks, made once: lame CBR 128 from a sox tone, ID3v2.3 by mutagen with
    a picture, a comment and a user text, and an ID3v1 tag."""
    from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TIT2, TPE1, TRCK, TXXX
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for i, (name, title, artist, album, track, genre) in enumerate(TRACKS):
        wav = os.path.join(folder, name + ".wav")
        make_tone(wav, 330 + 110 * i, seconds)
        mp3 = os.path.join(folder, name)
        subprocess.run(["lame", "--quiet", "-b", "128", wav, mp3], check=True)
        os.remove(wav)
        tags = ID3()
        tags.add(TIT2(encoding=0, text=title))
        tags.add(TPE1(encoding=0, text=artist))
        tags.add(TALB(encoding=0, text=album))
        tags.add(TRCK(encoding=0, text=str(track)))
        tags.add(TCON(encoding=0, text="(%d)" % genre))
        tags.add(APIC(encoding=0, mime="image/png", type=3, desc="Cover", data=PICTURE))
        tags.add(COMM(encoding=0, lang="eng", desc="Note", text="kept as it is"))
        tags.add(TXXX(encoding=0, desc="Source", text="made for the test"))
        tags.save(mp3, v1=2, v2_version=3)
    return folder


class Layout:
    """Screen points of the playlist's headings and cells for the settings below."""

    def __init__(self, row_height, borders, shown=SHOWN, at=LIST_AT):
        self.rh = row_height
        self.borders = borders
        self.shown = shown
        self.at = at

    def settings(self):
        keys = {"PlaylistX": str(self.at[0]), "PlaylistY": str(self.at[1]), "PlaylistW": str(LIST_SIZE[0]),
                "PlaylistH": str(LIST_SIZE[1]), "WindowX": str(PLAYER_AT[0]), "WindowY": str(PLAYER_AT[1])}
        for c in range(11):
            keys["PlaylistCol%d" % c] = str(self.shown.get(c, 100))
            keys["PlaylistVis%d" % c] = "1" if c in self.shown else "0"
            keys["PlaylistSeq%d" % c] = str(c)
        return keys

    def list_origin(self):
        return self.at[0] + self.borders[0], self.at[1] + self.borders[1]

    def cell(self, row, column):
        """(left, top, right, bottom) of a cell on screen; row -1 is the heading."""
        x0, y0 = self.list_origin()
        left = x0 + sum(w for c, w in sorted(self.shown.items()) if c < column)
        top = y0 + self.rh * (1 + row)
        return left, top, left + self.shown[column], top + self.rh

    def point(self, row, column, dx=None):
        l, t, r, b = self.cell(row, column)
        return (l + dx if dx is not None else (l + r) // 2), (t + b) // 2


class PlaylistScenarioTest(q.unittest.TestCase):
    """One Rig per scenario on copies of the class's fixtures, with the playlist shown."""

    FIXTURE_NAME = "playlist-cells"
    FIXTURE_SECONDS = SECONDS
    SHOWN = SHOWN

    @classmethod
    def setUpClass(cls):
        cls.row_height, cls.borders = metrics()
        cls.fixtures = make_fixtures(os.path.join(q.BUILD, "e2e", cls.FIXTURE_NAME + "-fixtures"), cls.FIXTURE_SECONDS)
        cls.layout = Layout(cls.row_height, cls.borders, cls.SHOWN)

    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, misc=None, tracks=None):
        ini = {
            "Misc": {"ShowPlaylist": "1", "Rememberpls": "1", "Autoplay": "0", "Outputmode": "0",
                     "ReadSelID3tag": "0", "SuportID3v2": "1"},
            "WindowPos": self.layout.settings(),
            "Mixer": {"Mode": "Internal", "InternalVolume": "100"},
        }
        ini["Misc"].update(misc or {})
        r = Rig(name, ini=ini)
        self.rigs = getattr(self, "rigs", []) + [r]
        names = [t[0] for t in TRACKS] if tracks is None else tracks
        for n in names:
            shutil.copy(os.path.join(self.fixtures, n), r.path(n))
        r.write("default.m3u", "\r\n".join(r.winpath(n) for n in names) + "\r\n")
        r.names = names
        r.hashes = {n: sha(r.path(n)) for n in names}
        return r

    def start(self, rig):
        rig.start()
        self.assertTrue(rig.wait_window())
        rc, out = q.probe("window", PLAYLIST_CLASS, 30000)
        self.assertEqual(rc, 0, out)
        # The rows have their tags once the last row's Artist cell shows ink (a file name
        # would stand in for a missing title, never for an artist).
        self.assertTrue(wait_for(lambda: self.rows_ready(rig), timeout=30))
        # Keys go nowhere before a click without a window manager: the first row's empty
        # Stack space takes one harmlessly (and selects that row).
        self.click(self.layout.point(0, STACK, 3))

    def rows_ready(self, rig):
        l, t, r, b = self.layout.cell(len(rig.names) - 1, ARTIST)
        return ink(grab(l, t, r - l, b - t, rig.name + "-ready"), (r - l)) > 0

    def click(self, point, button=1, keys=None):
        time.sleep(0.55)  # never the second half of a double click
        xdo("mousemove", point[0], point[1])
        time.sleep(0.1)
        if keys:
            xdo("keydown", keys)
        xdo("click", button)
        if keys:
            xdo("keyup", keys)
        time.sleep(0.2)

    def select_rows(self, first, last):
        """A click on the first row and a shift click on the last, on their Stack cells."""
        self.click(self.layout.point(first, STACK, 3))
        if last != first:
            self.click(self.layout.point(last, STACK, 3), keys="shift")

    def close(self, rig):
        self.assertEqual(rig.close(), 0)

    def unchanged(self, rig, names):
        for n in names:
            self.assertEqual(sha(rig.path(n)), rig.hashes[n], n)

    def opens(self, rig):
        return [l for l in rig.trace_lines() if l.startswith("cmd ENGCMD_OPEN ")]


def grab(x, y, w, h, name):
    """The screen's pixels in that rectangle, as bytes of RGB."""
    path = q.screenshot(name + ".png")
    return subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                           "rgb:-"], check=True, stdout=subprocess.PIPE).stdout


def ink(pixels, width):
    """How many pixels differ from the crop's most common colour (the background)."""
    counts = {}
    for i in range(0, len(pixels), 3):
        c = pixels[i:i + 3]
        counts[c] = counts.get(c, 0) + 1
    return len(pixels) // 3 - max(counts.values(), default=0)


def controls():
    """{id: (class, visible, [l, t, r, b], text)} of the playlist window's children."""
    rc, out = q.probe("children", PLAYLIST_CLASS, 10000)
    found = {}
    out = out.replace("\r\n", "\n")
    for line in out.splitlines():
        if not line.startswith("control "):
            continue
        parts = line.split(" ", 7)
        ident, cls = int(parts[1]), parts[2]
        fields = dict(p.split("=", 1) for p in parts[3:7])
        text = parts[7][len("text="):] if len(parts) > 7 else ""
        found[ident] = (cls, fields["visible"] == "1", [int(v) for v in fields["rect"].split(",")], text)
    return found, out


def window_rect(cls, timeout_ms=10000):
    rc, out = q.probe("window", cls, timeout_ms)
    for line in out.splitlines():
        if line.startswith("rect:"):
            return [int(v) for v in line.split(":", 1)[1].split()]
    return None
