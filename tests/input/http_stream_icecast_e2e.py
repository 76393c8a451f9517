"""HTTP streams from a real Icecast server on the loopback address, started with its own
config in the build tree, with a live MP3 mount and a live Ogg Vorbis mount fed by ffmpeg,
and an Ogg Vorbis mount without an extension.

The player itself plays them: a title set through the server's admin interface shows in
the player's title strip (pixels compared with the skin font's own glyphs) and in the
playlist's row; the source killed for 5 s and started again plays on, which the sink's
recording shows as a gap and the return; the mount without an extension plays.

The source password is made fresh for each run; the server listens on 127.0.0.1 only.
"""
import base64
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import time
import urllib.parse
import urllib.request

import quorbel_e2e as q

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app"))
from player_rig import Rig, frequencies, seconds_of, wait_for  # noqa: E402

WORK = os.path.join(q.BUILD, "e2e", "icecast")
MOUNTS = ("/live.mp3", "/live.ogg", "/radio")
CODECS = {"/live.mp3": ["-c:a", "libmp3lame", "-b:a", "128k", "-content_type", "audio/mpeg", "-f", "mp3"],
          "/live.ogg": ["-c:a", "libvorbis", "-q:a", "3", "-content_type", "application/ogg", "-f", "ogg"],
          "/radio": ["-c:a", "libvorbis", "-q:a", "3", "-content_type", "application/ogg", "-f", "ogg"]}
TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SKIN_BITMAPS = os.path.join(q.BUILD, "src", "resources")
WINDOW_AT = (100, 100)  # clear of Wine's tray window at the top left


def title_element():
    """The built-in skin's SongtitleText: x, y, glyph width, height, visible glyphs."""
    with open(os.path.join(TOP, "src", "player", "skin_defs.h")) as f:
        m = re.search(r'\{"SongtitleText", kKind\w+, (\d+), (\d+), (\d+), (\d+), (\d+)', f.read())
    return [int(v) for v in m.groups()]


def playing(rig):
    return "note ENGNOTE_STATE 3 0" in rig.trace_lines()


def crop_rgb(png, x, y, w, h):
    return subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8", "rgb:-"],
                          check=True, stdout=subprocess.PIPE).stdout


def title_strip_shows(text, label):
    """Whether the player's title strip shows text's glyphs, cell by cell, as the skin's
    text font (bitmap 115, as the build drew it) has them."""
    x, y, w, h, _ = title_element()
    font = os.path.join(SKIN_BITMAPS, "skin_text.bmp")
    shot = q.screenshot(label + ".png")
    for k, ch in enumerate(text):
        glyph = max(ord(ch) - 32, 0)
        if crop_rgb(shot, WINDOW_AT[0] + x + k * w, WINDOW_AT[1] + y, w, h) != crop_rgb(font, glyph * w, 0, w, h):
            return False
    return True

CONFIG = """<icecast>
  <location>loopback</location>
  <admin>nobody@localhost</admin>
  <limits>
    <clients>20</clients><sources>4</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>{password}</source-password>
    <relay-password>{password}</relay-password>
    <admin-user>admin</admin-user>
    <admin-password>{password}</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>{port}</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths>
    <basedir>{work}</basedir><logdir>{work}/log</logdir><pidfile>{work}/icecast.pid</pidfile>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>{owner}</security>
</icecast>
"""


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def mount_is_live(url):
    try:
        with urllib.request.urlopen(url, timeout=2) as r:
            return len(r.read(4096)) > 0
    except OSError:
        return False


class IcecastStreamTest(q.unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(os.path.join(WORK, "log"))
        self.port = free_port()
        password = secrets.token_hex(12)
        owner = ""
        if os.getuid() == 0:
            # Icecast refuses to run as root; it drops to Debian's account for it.
            owner = "<changeowner><user>icecast2</user><group>icecast</group></changeowner>"
            os.chmod(WORK, 0o777)
            os.chmod(os.path.join(WORK, "log"), 0o777)
        config = os.path.join(WORK, "icecast.xml")
        with open(config, "w") as f:
            f.write(CONFIG.format(password=password, port=self.port, work=WORK, owner=owner))
        self.procs = []
        self.logs = [open(os.path.join(WORK, "icecast.out"), "wb")]
        self.procs.append(subprocess.Popen(["icecast2", "-c", config], stdin=subprocess.DEVNULL,
                                           stdout=self.logs[0], stderr=subprocess.STDOUT))
        self.password = password
        self.sources = {}
        time.sleep(1)
        for mount in MOUNTS:
            self.start_source(mount, 440)
        for mount in MOUNTS:
            self.wait_live(mount)

    def start_source(self, mount, frequency):
        log = open(os.path.join(WORK, "ffmpeg-%s-%d.log" % (mount.strip("/").replace(".", "-"), frequency)), "wb")
        self.logs.append(log)
        p = subprocess.Popen(
            ["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "warning", "-re", "-f", "lavfi",
             "-i", "sine=frequency=%d:sample_rate=44100" % frequency, "-ac", "2", *CODECS[mount],
             "icecast://source:%s@127.0.0.1:%d%s" % (self.password, self.port, mount)],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.procs.append(p)
        self.sources[mount] = p

    def stop_source(self, mount):
        p = self.sources.pop(mount)
        p.kill()
        p.wait()

    def wait_live(self, mount):
        url = "http://127.0.0.1:%d%s" % (self.port, mount)
        for _ in range(60):
            if mount_is_live(url):
                return
            time.sleep(0.5)
        self.fail("mount %s never went live; see %s" % (mount, WORK))

    def set_title(self, mount, song):
        """The station's title, set as its operator would, through the admin interface."""
        query = urllib.parse.urlencode({"mount": mount, "mode": "updinfo", "song": song})
        request = urllib.request.Request("http://127.0.0.1:%d/admin/metadata?%s" % (self.port, query))
        token = base64.b64encode(("admin:%s" % self.password).encode()).decode()
        request.add_header("Authorization", "Basic " + token)
        with urllib.request.urlopen(request, timeout=5) as r:
            self.assertIn(b"<return>1</return>", r.read())

    def tearDown(self):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        for log in self.logs:
            log.close()

    def test_live_mp3_and_ogg_mounts_stream(self):
        env = {
            "QUORBEL_ICECAST_MP3": "http://127.0.0.1:%d/live.mp3" % self.port,
            "QUORBEL_ICECAST_OGG": "http://127.0.0.1:%d/live.ogg" % self.port,
        }
        rc, out = q.run(q.exe("http_stream_win_test.exe"), ["--gtest_filter=*Icecast*"], timeout=150,
                        env=env, log_name="http_stream_icecast.log")
        self.assertEqual(rc, 0, out)
        self.assertNotIn("SKIPPED", out)
        self.assertIn("[  PASSED  ] 2 tests", out)
        # Icecast logs a listener when it leaves, a moment after the player closed the stream.
        players = []
        for _ in range(40):
            with open(os.path.join(WORK, "log", "access.log")) as f:
                listeners = [line for line in f if "GET /live" in line and "Python-urllib" not in line]
            players = [line for line in listeners if "Quorbel" in line]
            if len(players) >= 4:
                break
            time.sleep(0.25)
        self.assertGreaterEqual(len(players), 4, "each stream request names the player")
        self.assertEqual(len(players), len(listeners))

    def player(self, name):
        rig = Rig(name, ini={
            "Misc": {"ShowPlaylist": "0", "Autoplay": "0", "Outputmode": "0", "Scrolltitle": "0", "Rememberpls": "1"},
            "WindowPos": {"WindowX": str(WINDOW_AT[0]), "WindowY": str(WINDOW_AT[1])},
            "Mixer": {"Mode": "Internal", "InternalVolume": "100"},
        })
        self.rigs = getattr(self, "rigs", []) + [rig]
        self.addCleanup(rig.stop_all)
        return rig

    def test_the_player_shows_titles_and_plays_on_after_the_source_returns(self):
        rig = self.player("icecast-player")
        url = "http://127.0.0.1:%d/live.mp3" % self.port
        with rig.record("restart") as recording:
            rig.start(url)
            self.assertTrue(rig.wait_window())
            self.assertTrue(wait_for(lambda: playing(rig), timeout=30))
            time.sleep(3)
            for artist, title in (("Loopback Band", "First Song"), ("Second Band", "Another One")):
                changed = time.time()
                self.set_title("/live.mp3", "%s - %s" % (artist, title))
                row = "station title row 0: %s | %s" % (artist, title)
                self.assertTrue(wait_for(lambda: row in rig.trace_lines(), timeout=20), rig.trace_lines()[-20:])
                in_row = time.time() - changed
                self.assertTrue(wait_for(lambda: title_strip_shows(title, "icecast-title"), timeout=20))
                print("title %r: in the row after %.2f s, in the title strip after %.2f s"
                      % (title, in_row, time.time() - changed))
            # The source goes for 5 s and comes back with another tone.
            time.sleep(2)
            self.stop_source("/live.mp3")
            killed = time.time()
            killed_at = len(rig.trace_lines())
            time.sleep(5)
            self.start_source("/live.mp3", 660)
            self.wait_live("/live.mp3")
            back = time.time()
            self.assertTrue(wait_for(lambda: time.time() - back > 12, timeout=30))
            rig.close()
        freqs = frequencies(recording.path)
        print("source away %.1f s; recording %d windows" % (back - killed, len(freqs)))
        self.assertNotIn("note ENGNOTE_STATE 1 0", rig.trace_lines(), "the track never ended")
        self.assertGreater(seconds_of(freqs, 440), 6)
        self.assertGreater(seconds_of(freqs, 660), 5, "the station came back and played on")
        first_660 = next(i for i, f in enumerate(freqs) if f is not None and abs(f - 660) < 40)
        last_440 = max(i for i, f in enumerate(freqs[:first_660]) if f is not None and abs(f - 440) < 30)
        # The gap the listener hears is the time away less what the ring still held then.
        fills = [int(l.rsplit(" ", 1)[1]) for l in rig.trace_lines()[:killed_at]
                 if l.startswith("note ENGNOTE_STREAM_BUFFER 1 ")]
        held = fills[-1] * 262144 / 100 / 16000 if fills else 0
        print("gap heard %.1f s; the ring held about %.1f s of audio when the source went"
              % ((first_660 - last_440) * 0.1, held))
        self.assertGreater(first_660, last_440)
        self.assertFalse(any(f is not None and abs(f - 440) < 30 for f in freqs[first_660:]),
                         "after the return only the new source plays")
        # Titles lived in memory only: the remembered list holds the URL, nothing else.
        self.assertEqual(rig.m3u(), [url])

    def test_a_mount_without_an_extension_plays_and_stop_ends_its_reconnecting(self):
        rig = self.player("icecast-noext")
        with rig.record("noext") as recording:
            rig.start("http://127.0.0.1:%d/radio" % self.port)
            self.assertTrue(rig.wait_window())
            self.assertTrue(wait_for(lambda: playing(rig), timeout=30))
            time.sleep(4)
        self.assertGreater(seconds_of(frequencies(recording.path), 440), 2)
        # The source goes: the player reconnects (a buffering notice per try) until Stop.
        notices = lambda: rig.trace_lines().count("note ENGNOTE_STREAM_BUFFER 1 0")
        before = notices()
        self.stop_source("/radio")
        self.assertTrue(wait_for(lambda: notices() > before, timeout=30), rig.trace_lines()[-20:])
        pressed_at = len(rig.trace_lines())
        rig.press("v")  # Stop
        self.assertTrue(wait_for(lambda: "note ENGNOTE_STATE 4 0" in rig.trace_lines()[pressed_at:], timeout=10),
                        rig.trace_lines()[-20:])
        stopped_at = len(rig.trace_lines())
        time.sleep(12)  # longer than the next waits of the round
        after = rig.trace_lines()[stopped_at:]
        self.assertNotIn("note ENGNOTE_STATE 1 0", after, "a stopped stream neither ends nor advances")
        self.assertNotIn("note ENGNOTE_STREAM_BUFFER 1 0", after, "nor tries again")
        began = time.time()
        self.assertEqual(rig.exit_now(), 0)
        print("-exitnow: the player was gone %.2f s after the hand-off started" % (time.time() - began))


if __name__ == "__main__":
    q.main()
