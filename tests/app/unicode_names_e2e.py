"""Names in any script under Wine: Japanese, Greek and Cyrillic files added by the command
line play (their tones reach the sink) and are remembered in UTF-8; a default.m3u and a
quorbel.ini that an earlier version wrote in Windows-1252 come back whole."""
import os
import shutil
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of

# Name, tone: one frequency a file, so the recording tells which one played.
NAMES = [("\u65e5\u672c\u306e\u6b4c.wav", 440),         # 日本の歌
         ("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.wav", 660),  # Ελληνικά
         ("\u0424\u0438\u043b\u044c\u043c \U0001F3B5.wav", 880)]        # Фильм 🎵


class UnicodeNamesTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def utf8_lines(self, rig, name):
        with open(rig.path(name), "rb") as f:
            return [l for l in f.read().decode("utf-8").splitlines() if l]

    def test_names_in_three_scripts_play_and_are_remembered(self):
        rig = self.rig("unicode-names", ini={"Misc": {"Autoplay": "1"}})
        for name, freq in NAMES:
            rig.tone(name, freq, seconds=2)
        with rig.record("three") as rec:
            rig.start("+played", *[rig.winpath(name) for name, _ in NAMES])
            self.assertTrue(rig.wait_window())
            time.sleep(9)
            self.assertEqual(rig.close(), 0)
        f = frequencies(rec.path)
        for name, freq in NAMES:
            self.assertGreater(seconds_of(f, freq), 1.0, (name, f))
        # The list and the last song are written in UTF-8, whole.
        self.assertEqual(self.utf8_lines(rig, "default.m3u"), [name for name, _ in NAMES])
        ini = self.utf8_lines(rig, "quorbel.ini")
        self.assertIn("RememberLastSong=" + rig.winpath(NAMES[-1][0]), ini)
        opened = [l for l in self.utf8_lines(rig, "trace.txt") if l.startswith("cmd ENGCMD_OPEN ")]
        for name, _ in NAMES:
            self.assertTrue(any(name in l for l in opened), (name, opened))

    def test_a_folder_scan_and_a_second_starts_hand_off(self):
        rig = self.rig("unicode-hand-off")
        folder = "\u30d5\u30a9\u30eb\u30c0 \u0391\u03b2"  # フォルダ Αβ
        os.makedirs(rig.path(folder))
        for name, freq in NAMES:
            rig.tone(os.path.join(folder, name), freq, seconds=1)
        rig.tone("\u0416\u0443\u043a.wav", 990, seconds=3)  # Жук
        rig.start(rig.winpath(folder))
        self.assertTrue(rig.wait_window())
        time.sleep(4)
        # The scan found every name; the list is in default.m3u at the end.
        with rig.record("hand-off") as rec:
            self.assertEqual(rig.run(rig.winpath("\u0416\u0443\u043a.wav")), 0)
            time.sleep(3)
        self.assertGreater(seconds_of(frequencies(rec.path), 990), 1.0)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(self.utf8_lines(rig, "default.m3u"), ["\u0416\u0443\u043a.wav"])
        opened = [l for l in self.utf8_lines(rig, "trace.txt") if l.startswith("cmd ENGCMD_OPEN ")]
        for name, _ in NAMES:
            self.assertTrue(any(name in l for l in opened), (name, opened))

    def test_an_input_plug_in_opens_a_utf8_path(self):
        # The test plug-in opens its file with CreateFileA inside this process: the UTF-8
        # path it is given names the file, as a plug-in author's would.
        rig = self.rig("unicode-plug-in", ini={"Misc": {"Autoplay": "1"}})
        shutil.copy(os.path.join(q.BUILD, "plugin_bridge", "play", "in_tone.dll"), rig.dir)
        name = "\u97f3 \u03a6\u03c9\u03bd\u03ae \u0417\u0432\u0443\u043a.tone"  # 音 Φωνή Звук
        rig.write(name, "660 3000\n")
        with rig.record("plug-in") as rec:
            rig.start(rig.winpath(name))
            self.assertTrue(rig.wait_window())
            time.sleep(3.5)
            self.assertEqual(rig.close(), 0)
        self.assertGreater(seconds_of(frequencies(rec.path), 660), 1.5)

    def test_an_earlier_versions_windows_1252_files_come_back_whole(self):
        rig = self.rig("unicode-legacy", ini=False)
        name, folder = "Caf\u00e9 \u20ac.wav", "R\u00e9pertoire \u00c9t\u00e9"
        rig.tone(name, 550, seconds=3)
        os.makedirs(rig.path(folder), exist_ok=True)
        rig.write("default.m3u", name.encode("cp1252") + b"\r\n", mode="wb")
        rig.write("quorbel.ini", ("[LastDirectory]\r\nDirectory=%s\\\r\n[Misc]\r\nOutputmode=0\r\nAutoplay=1\r\n"
                                  % rig.winpath(folder)).encode("cp1252"), mode="wb")
        with rig.record("legacy") as rec:
            rig.start()
            self.assertTrue(rig.wait_window())
            time.sleep(2.5)
            self.assertEqual(rig.close(), 0)
        self.assertGreater(seconds_of(frequencies(rec.path), 550), 1.0)
        # Written back in UTF-8: the same names, nothing lost.
        self.assertEqual(self.utf8_lines(rig, "default.m3u"), [name])
        self.assertIn("Directory=%s\\" % rig.winpath(folder), self.utf8_lines(rig, "quorbel.ini"))


if __name__ == "__main__":
    q.main()
