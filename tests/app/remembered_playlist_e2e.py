"""default.m3u under Wine: the list and its last song come back at the next start, a long
list comes back whole, damaged ones load what parses, and one that could not be read is
never overwritten."""
import os
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of

A, B = 440, 660


class RememberedPlaylistTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def start_and_close(self, rig, *args, seconds=1.0):
        rig.procs = []
        rig.start(*args)
        self.assertTrue(rig.wait_window())
        time.sleep(seconds)
        self.assertEqual(rig.close(), 0)

    def test_the_list_and_its_last_song_come_back(self):
        rig = self.rig("last-song")
        rig.tone("a.wav", A, seconds=20)
        rig.tone("b.wav", B, seconds=20)
        # "Remember last played" is off in a fresh quorbel.ini: "+played" turns it on.
        self.start_and_close(rig, "+played", rig.winpath("b.wav"), rig.winpath("a.wav"))
        self.assertEqual(rig.m3u(), ["b.wav", "a.wav"])
        self.assertEqual(rig.ini().get("Misc", "RememberLastSong"), rig.winpath("b.wav"))
        # The order in the list is a, b now; the last song (b) is what autoplay starts.
        rig.write("default.m3u", "a.wav\r\nb.wav\r\n")
        ini = rig.ini()
        ini.set("Misc", "Autoplay", "1")
        with open(rig.path("quorbel.ini"), "w") as f:
            ini.write(f, space_around_delimiters=False)
        with rig.record("last") as rec:
            self.start_and_close(rig, seconds=3)
        f = frequencies(rec.path)
        self.assertGreater(seconds_of(f, B), 1.5, f)
        self.assertLess(seconds_of(f, A), 0.3, f)  # at most the blur where the sound stops
        self.assertEqual(rig.m3u(), ["a.wav", "b.wav"])
        # Without autoplay the last song waits as the active track: X plays it.
        ini.set("Misc", "Autoplay", "0")
        with open(rig.path("quorbel.ini"), "w") as f:
            ini.write(f, space_around_delimiters=False)
        with rig.record("last-x") as rec:
            rig.procs = []
            rig.start()
            self.assertTrue(rig.wait_window())
            time.sleep(1)
            rig.press("x")
            time.sleep(2)
            self.assertEqual(rig.close(), 0)
        f = frequencies(rec.path)
        self.assertGreater(seconds_of(f, B), 1.0, f)
        self.assertLess(seconds_of(f, A), 0.3, f)  # at most the blur where the sound stops

    def test_rememberpls_off_neither_reads_nor_writes(self):
        rig = self.rig("no-remember", ini={"Misc": {"Rememberpls": "0", "Autoplay": "1"}}, m3u="a.wav\r\n")
        rig.tone("a.wav", A)
        rig.tone("b.wav", B)
        with rig.record("off") as rec:
            self.start_and_close(rig, seconds=2)
        self.assertEqual(seconds_of(frequencies(rec.path), A), 0)
        self.start_and_close(rig, rig.winpath("b.wav"))
        self.assertEqual(rig.m3u(), ["a.wav"])

    def test_missing_gives_an_empty_list_without_a_message(self):
        rig = self.rig("missing")
        self.start_and_close(rig)
        rc, out = q.probe("dialog", "Error", 500)
        self.assertNotEqual(rc, 0, out)
        self.assertEqual(rig.m3u(), [])

    def test_damaged_lists_load_what_parses(self):
        noise = bytes((i * 7919 + 13) & 0xFF for i in range(8192)).replace(b"\r", b"").replace(b"\n", b"")
        cases = {
            "noise": (noise, []),
            "nul": (b"a.wav\r\n\0\0\0\r\nb.wav\r\n", ["a.wav", "b.wav"]),
            "long-line": (b"x" * 10000 + b".wav\r\nb.wav\r\n", ["b.wav"]),
            "no-final-break": (b"a.wav\r\nb.wav", ["a.wav", "b.wav"]),
        }
        for name, (data, want) in cases.items():
            rig = self.rig("damaged-" + name)
            rig.write("default.m3u", data, mode="wb")
            self.start_and_close(rig)
            self.assertEqual(rig.m3u(), want, name)

    def test_a_long_list_comes_back_whole(self):
        rig = self.rig("long")
        names = ["A folder with a rather long name\\Artist %02d\\Track %04d with a long title.wav" % (i % 40, i)
                 for i in range(5000)]
        text = "".join(n + "\r\n" for n in names)
        self.assertGreater(len(text), 0x40000)  # beyond what other playlists may be
        rig.write("default.m3u", text, mode="w")
        self.start_and_close(rig, seconds=3)
        self.assertEqual(rig.m3u(), names)

    def test_a_list_held_open_is_left_untouched(self):
        rig = self.rig("held", m3u="a.wav\r\nb.wav\r\n")
        with open(rig.path("default.m3u"), "rb") as f:
            before = f.read()
        holder = q.start(q.exe("winprobe.exe"), ["hold", rig.winpath("default.m3u"), "20000"], log_name="hold.log")
        try:
            time.sleep(1.5)
            self.start_and_close(rig)
        finally:
            holder.wait(timeout=60)
        with open(rig.path("default.m3u"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual([n for n in os.listdir(rig.dir) if n.lower().endswith(".tmp")], [])


if __name__ == "__main__":
    q.main()
