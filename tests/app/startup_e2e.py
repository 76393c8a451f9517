"""quorbel.exe from start-up to exit under Wine: the sound device check, what the start
puts in the list and plays, and what it leaves in quorbel.ini and default.m3u."""
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of

A, B = 440, 660  # one frequency per file


class StartupTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def play_and_close(self, rig, args, seconds=3.5):
        """Starts the player with args, records while it runs, closes it; the frequencies."""
        with rig.record("play") as rec:
            rig.start(*args)
            self.assertTrue(rig.wait_window(), "no player window")
            time.sleep(seconds)
            self.assertEqual(rig.close(), 0)
        return frequencies(rec.path)

    def test_exits_cleanly_with_a_sound_device(self):
        rig = self.rig("startup-sound", ini=False)
        rig.start()
        self.assertTrue(rig.wait_window(), "no player window")
        self.assertEqual(rig.close(), 0)
        ini = rig.ini()
        # Without a quorbel.ini the player uses DirectSound, and saves its settings at exit.
        self.assertEqual(ini.get("Misc", "Outputmode"), "1")
        self.assertEqual(rig.m3u(), [])

    def test_without_sound_server_shows_message_and_fails(self):
        exe = q.app_copy("startup-nosound")
        player = q.start(exe, env={"PULSE_SERVER": "unix:/nonexistent/pulse"}, log_name="nosound.log")
        try:
            rc, out = q.probe("dialog", "Quorbel", 20000, "press", 1)
            self.assertEqual(rc, 0, out)
            self.assertIn("caption: Quorbel", out)
            self.assertIn("text: No audio devices in this system", out)
            self.assertEqual(q.signed_exit(player.wait(timeout=30)), -1)
        finally:
            if player.poll() is None:
                player.kill()
                player.wait()

    def test_without_arguments_the_remembered_list_waits_or_autoplays(self):
        for autoplay in (0, 1):
            rig = self.rig("startup-autoplay%d" % autoplay, ini={"Misc": {"Autoplay": str(autoplay)}},
                           m3u="a.wav\r\nb.wav\r\n")
            rig.tone("a.wav", A)
            rig.tone("b.wav", B)
            f = self.play_and_close(rig, [])
            if autoplay:
                self.assertGreater(seconds_of(f, A), 1.5, f)
            else:
                self.assertEqual(seconds_of(f, A) + seconds_of(f, B), 0, f)
            self.assertEqual(rig.m3u(), ["a.wav", "b.wav"])

    def test_without_autoplay_x_plays_the_first_remembered_track(self):
        rig = self.rig("startup-x", ini={"Misc": {"Autoplay": "0"}}, m3u="a.wav\r\nb.wav\r\n")
        rig.tone("a.wav", A, seconds=8)  # still playing when the player is closed
        rig.tone("b.wav", B)
        with rig.record("x") as rec:
            rig.start()
            self.assertTrue(rig.wait_window(), "no player window")
            time.sleep(1)
            rig.press("x")
            time.sleep(1.5)
            self.assertEqual(rig.close(), 0)
        f = frequencies(rec.path)
        self.assertGreater(seconds_of(f, A), 1.0, f)
        self.assertEqual(seconds_of(f, B), 0, f)

    def test_file_arguments_replace_the_list_and_the_first_plays(self):
        rig = self.rig("startup-files", m3u="b.wav\r\n")
        rig.tone("a.wav", A)
        rig.tone("b.wav", B)
        f = self.play_and_close(rig, [rig.winpath("a.wav")])
        self.assertGreater(seconds_of(f, A), 1.5, f)
        self.assertEqual(seconds_of(f, B), 0, f)
        self.assertEqual(rig.m3u(), ["a.wav"])

    def test_add_puts_the_file_before_the_remembered_list_and_plays_it(self):
        rig = self.rig("startup-add", m3u="b.wav\r\n")
        rig.tone("a.wav", A)
        rig.tone("b.wav", B, seconds=6)
        f = self.play_and_close(rig, ["-add", rig.winpath("a.wav")], seconds=2)
        self.assertGreater(seconds_of(f, A), 1.0, f)
        self.assertEqual(rig.m3u(), ["a.wav", "b.wav"])

    def test_switches_and_a_name_in_the_program_folder(self):
        rig = self.rig("startup-switches", ini={"Misc": {"Repeat": "0", "Shuffle": "1"}}, m3u="b.wav\r\n")
        rig.tone("name.wav", A)
        rig.tone("b.wav", B)
        f = self.play_and_close(rig, ["+repeat", "-shuffle", "name.wav"], seconds=4.5)
        self.assertGreater(seconds_of(f, A), 3.0, f)  # repeated past its 2 s
        self.assertEqual(seconds_of(f, B), 0, f)
        ini = rig.ini()
        self.assertEqual(ini.get("Misc", "Repeat"), "1")
        self.assertEqual(ini.get("Misc", "Shuffle"), "0")
        self.assertEqual(rig.m3u(), ["name.wav"])

    def test_bad_arguments_are_skipped_and_the_remembered_list_loads(self):
        rig = self.rig("startup-bad", m3u="b.wav\r\n")
        rig.tone("b.wav", B)
        rig.write("notes.txt", "not a track\r\n")
        rig.write("skin.ini", "[Quorbel Skin]\r\n")
        args = ["missing.wav", "", "x" * 300 + ".wav", '"', rig.winpath("notes.txt"), "notes.txt",
                "Z:\\" + "d\\" * 15500 + "a.wav"]  # close to the platform's command-line limit
        f = self.play_and_close(rig, args, seconds=1)
        self.assertEqual(seconds_of(f, B), 0, f)  # nothing was added, so nothing plays
        self.assertEqual(rig.m3u(), ["b.wav"])


if __name__ == "__main__":
    q.main()
