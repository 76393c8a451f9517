"""quorbel.exe's command line under Wine: every option's key after a clean exit, the help
box, "-exitnow", "-skin", folders, playlists, URLs, quoted names and a minimised start."""
import http.server
import os
import shutil
import socketserver
import subprocess
import threading
import time

import quorbel_e2e as q
from player_rig import PLAYER_CLASS, Rig, frequencies, make_tone, seconds_of

A, B, C = 440, 660, 880

# Option name -> (section, key) of the value it sets.
SWITCHES = {
    "top": ("Misc", "Ontop"),
    "exit": ("Misc", "Autoexit"),
    "icon": ("Misc", "RotateIcon"),
    "scroll": ("Misc", "Scrolltitle"),
    "time": ("Misc", "Remaining"),
    "tag": ("Misc", "ReadID3tag"),
    "easy": ("Misc", "Easymove"),
    "playlist": ("Misc", "Rememberpls"),
    "eq": ("Equalizer", "Active"),
    "shuffle": ("Misc", "Shuffle"),
    "repeat": ("Misc", "Repeat"),
    "autoplay": ("Misc", "Autoplay"),
    "output": ("Misc", "Outputmode"),
    "showplaylist": ("Misc", "ShowPlaylist"),
    "fileonce": ("Misc", "Fileonce"),
    "taskbar": ("Misc", "TaskBar"),
    "multipleinstances": ("Misc", "AllowMultipleInstances"),
}
HELP_CAPTION = "Quorbel command line options"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class CommandLineTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def test_each_option_sets_its_key_off_and_on(self):
        for sign, value in (("+", "1"), ("-", "0")):
            # Every key starts at the other value, so that each one is seen to move.
            start = {}
            for section, key in SWITCHES.values():
                start.setdefault(section, {})[key] = "0" if value == "1" else "1"
            start["Misc"]["Outputmode"] = "1" if value == "0" else "0"
            rig = self.rig("options%s" % ("on" if value == "1" else "off"), ini=start)
            rig.tone("long.wav", A, seconds=30)
            args = [sign + name for name in SWITCHES] + [sign + "played", rig.winpath("long.wav")]
            rig.start(*args)
            self.assertTrue(rig.wait_window())
            time.sleep(1)
            self.assertEqual(rig.close(), 0)
            ini = rig.ini()
            for name, (section, key) in SWITCHES.items():
                self.assertEqual(ini.get(section, key), value, sign + name)
            # "played": the last song is written only while it is remembered.
            self.assertEqual(ini.get("Misc", "RememberLastSong") != "", value == "1", ini.get("Misc", "RememberLastSong"))
            self.assertEqual(os.path.exists(rig.path("default.m3u")), value == "1")  # "-playlist": not saved

    def test_unknown_options_change_nothing(self):
        saved = {}
        for name, args in (("plain", []), ("unknown", ["+hx", "-ext", "/top", "+mode", "1", "-priority", "4", "-"])):
            rig = self.rig("unknown-%s" % name)
            rig.start(*args)
            self.assertTrue(rig.wait_window())
            self.assertEqual(rig.close(), 0)
            ini = rig.ini()
            saved[name] = {(s, k): v for s in ini.sections() for k, v in ini.items(s)}
        self.assertEqual(saved["plain"], saved["unknown"])

    def test_help_shows_the_text_and_a_first_start_ends_saving_nothing(self):
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "src", "resources", "help.txt")) as f:
            text = f.read()
        for option in ("-h", "-help", "-?x"):
            rig = self.rig("help%d" % len(option), ini=False)
            p = rig.start(option)
            rc, out = q.probe("dialog", HELP_CAPTION, 30000, "press", 1)
            out = out.replace("\r\n", "\n")
            self.assertEqual(rc, 0, out)
            self.assertIn("caption: " + HELP_CAPTION, out)
            self.assertIn("text: " + text, out)
            self.assertIn("-/+multipleinstances\tAllow multiple instances.", out)
            self.assertEqual(q.signed_exit(p.wait(timeout=60)), 0)
            self.assertFalse(os.path.exists(rig.path("quorbel.ini")), option)
            self.assertFalse(os.path.exists(rig.path("default.m3u")), option)

    def test_exitnow_ends_a_running_instance_without_saving(self):
        rig = self.rig("exitnow", m3u="a.wav\r\n")
        rig.tone("a.wav", A)
        with open(rig.path("quorbel.ini"), "rb") as f:
            before = f.read()
        rig.start("-shuffle")
        self.assertTrue(rig.wait_window())
        self.assertEqual(rig.exit_now(), 0)
        with open(rig.path("quorbel.ini"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(rig.m3u(), ["a.wav"])
        self.assertEqual(rig.state().get("count"), "0")

    def window_size(self):
        rc, out = q.probe("window", PLAYER_CLASS, 30000)
        rect = [int(v) for v in out.split("rect:")[1].split()]
        return rect[2] - rect[0], rect[3] - rect[1]

    def test_skin_option(self):
        skin = os.path.join(q.FIXTURES, "skins", "complete")
        for name, args, size, box in (
            ("default", ["-skin", "default"], (261, 181), False),
            ("file", ["-skin", q.winpath(os.path.join(skin, "skin.ini"))], (200, 140), False),
            ("missing", ["-skin", "Z:\\nowhere\\skin.ini"], (261, 181), True),
        ):
            rig = self.rig("skin-" + name, m3u="a.wav\r\n")
            rig.tone("a.wav", A)
            rig.start(*args)
            if box:
                rc, out = q.probe("dialog", "error", 30000, "press", 1)
                self.assertEqual(rc, 0, out)
            self.assertEqual(self.window_size(), size, name)
            self.assertEqual(rig.close(), 0)
            self.assertEqual(rig.m3u(), ["a.wav"], name)  # the remembered list still loaded

    def test_folder_playlist_url_and_a_quoted_name(self):
        rig = self.rig("kinds", m3u="old.wav\r\n")
        os.makedirs(rig.path("folder"))
        rig.tone("folder/a.wav", A)
        rig.tone("b.wav", B)
        rig.write("list.m3u", "b.wav\r\n")
        make_tone(rig.path("c.wav"), C, 2)
        subprocess.run(["lame", "--quiet", rig.path("c.wav"), rig.path("c.mp3")], check=True)
        os.remove(rig.path("c.wav"))
        os.chdir(rig.dir)
        server = socketserver.TCPServer(("127.0.0.1", 0), QuietHandler)
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        try:
            url = "http://127.0.0.1:%d/c.mp3" % server.server_address[1]
            # A stream buffers before it plays (and may pause to buffer again): on a loaded
            # machine that takes a while, and less of it reaches the recording.
            cases = [
                ("folder", [rig.winpath("folder")], A, ["folder\\a.wav"], 3, 1.5),
                ("playlist", [rig.winpath("list.m3u")], B, ["b.wav"], 3, 1.5),
                ("url", [url], C, [url], 8, 0.8),
                ("quoted", ['"%s"' % rig.winpath("b.wav")], B, ["b.wav"], 3, 1.5),
            ]
            for name, args, freq, listed, wait, heard in cases:
                with rig.record(name) as rec:
                    rig.procs = []
                    rig.start(*args)
                    self.assertTrue(rig.wait_window())
                    time.sleep(wait)
                    self.assertEqual(rig.close(), 0)
                f = frequencies(rec.path)
                self.assertGreater(seconds_of(f, freq), heard, (name, f))
                self.assertEqual(rig.m3u(), listed, name)
        finally:
            server.shutdown()
            server.server_close()

    def test_minimised_start(self):
        for taskbar, want in (("0", {"visible": "0"}), ("1", {"visible": "1", "iconic": "1"})):
            for how in ("start", "option"):
                rig = self.rig("min-%s-%s" % (taskbar, how), ini={"Misc": {"TaskBar": taskbar}})
                if how == "start":
                    # "start /min" gives the program the minimised show command.
                    p = q.start("start", ["/wait", "/min", rig.winpath("quorbel.exe")], log_name="min.log", cwd=rig.dir)
                    rig.procs.append(p)
                else:
                    rig.start("-minimized")
                got = rig.wait_state(dict(want, count="1"))
                self.assertEqual({k: got.get(k) for k in want}, want, (taskbar, how, got))
                self.assertEqual(rig.close(), 0)


if __name__ == "__main__":
    q.main()
