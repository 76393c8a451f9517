"""The README's run command as a new user on a headless machine tries it: it starts the
real player with its own display and sound server, plays the file (or a URL) where the
recording hears it, shows the player in the screenshot and ends by itself after the track."""
import functools
import http.server
import os
import re
import socketserver
import subprocess
import sys
import threading

import quorbel_e2e as q
from player_rig import frequencies, make_tone, seconds_of

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import make_skin  # noqa: E402  (the built-in face, as the exe's resource holds it)

KEY = (0, 255, 0)  # the built-in face's key colour, transparent on screen
WINDOW_AT = (100, 100)  # WindowX, WindowY with no quorbel.ini beside the exe


def screen_area(png, x, y, w, h):
    raw = subprocess.run(["convert", png, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "rgb:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class RunCommandTest(q.unittest.TestCase):
    folder = os.path.join(q.BUILD, "e2e", "run-command")

    def run_command(self, what):
        """`./quorbel.sh run +exit WHAT` as on a headless machine: its log, screenshot, recording."""
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "PULSE_SERVER")}
        env["QUORBEL_BUILD_ROOT"] = os.path.dirname(os.path.abspath(q.BUILD))
        # Its own settings: a run must not read the tests' quorbel.ini or default.m3u.
        for name in ("quorbel.ini", "default.m3u"):
            path = os.path.join(q.BUILD, name)
            if os.path.exists(path):
                os.remove(path)
        log = os.path.join(q.LOGS, "run-command-%s.log" % self.id().rsplit(".", 1)[-1])
        with open(log, "wb") as out:
            rc = subprocess.run([os.path.join(TOP, "quorbel.sh"), "run", "+exit", what], stdout=out,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env, timeout=280).returncode
        with open(log, "rb") as f:
            text = f.read().decode("latin-1")
        self.assertEqual(rc, 0, text)
        shot = re.search(r"screenshot: *(\S+)", text).group(1)
        recording = re.search(r"recording: *(\S+)", text).group(1)
        return shot, frequencies(recording)

    def assert_player_shown(self, shot):
        img = make_skin.images()["skin_up.bmp"]
        w, h, face = img.w, img.h, img.px
        screen = screen_area(shot, WINDOW_AT[0], WINDOW_AT[1], w, h)
        shown = [(face[y][x], screen[y][x]) for y in range(h) for x in range(w) if face[y][x] != KEY]
        same = sum(1 for a, b in shown if max(abs(a[i] - b[i]) for i in range(3)) <= 8)
        # The title, time and sliders draw over parts of the face.
        self.assertGreater(same / len(shown), 0.8, "%d of %d face pixels on screen" % (same, len(shown)))

    def test_run_plays_the_file_shows_the_player_and_ends_after_it(self):
        os.makedirs(self.folder, exist_ok=True)
        tone = make_tone(os.path.join(self.folder, "tone.wav"), 440, 3)
        shot, f = self.run_command(tone)
        self.assertGreater(seconds_of(f, 440), 2.5, f)
        self.assertLess(seconds_of(f, 440), 3.5, f)
        self.assert_player_shown(shot)

    def test_run_plays_a_url_and_ends_after_it(self):
        os.makedirs(self.folder, exist_ok=True)
        wav = make_tone(os.path.join(self.folder, "stream.wav"), 660, 4)
        subprocess.run(["lame", "--quiet", wav, os.path.join(self.folder, "stream.mp3")], check=True)
        os.remove(wav)
        handler = functools.partial(QuietHandler, directory=self.folder)
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            shot, f = self.run_command("http://127.0.0.1:%d/stream.mp3" % server.server_address[1])
        finally:
            server.shutdown()
            server.server_close()
        # A stream buffers before it plays, so a loaded machine may hear less of its start.
        self.assertGreater(seconds_of(f, 660), 2.0, f)
        self.assertLess(seconds_of(f, 660), 4.5, f)
        self.assert_player_shown(shot)


if __name__ == "__main__":
    q.main()
