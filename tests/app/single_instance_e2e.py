"""Two quorbel.exe processes in one Wine prefix: a second start hands its command line to
the first and exits, brings a hidden player back, waits for a window that is not there
yet, and gives up on an instance that does not answer."""
import os
import signal
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of, wait_for

A, B, C = 440, 660, 880


class SingleInstanceTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            for p in rig.procs:
                if p.poll() is None:
                    try:
                        os.kill(p.pid, signal.SIGCONT)
                    except OSError:
                        pass
            rig.stop_all()

    def rig(self, name, **kw):
        r = Rig(name, **kw)
        self.rigs = getattr(self, "rigs", []) + [r]
        return r

    def test_a_second_start_hands_its_file_over_and_exits(self):
        rig = self.rig("second-file")
        rig.tone("a.wav", A, seconds=8)
        rig.tone("b.wav", B, seconds=3)
        with rig.record("handoff") as rec:
            rig.start(rig.winpath("a.wav"))
            self.assertTrue(rig.wait_window())
            time.sleep(1.5)
            self.assertEqual(rig.run(rig.winpath("b.wav")), 0)
            time.sleep(3)
        f = frequencies(rec.path)
        self.assertGreater(seconds_of(f, A), 0.8, f)
        self.assertGreater(seconds_of(f, B), 2.0, f)  # the first replaced its list and plays it
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), ["b.wav"])

    def test_add_with_two_files_appends_without_a_break(self):
        rig = self.rig("second-add")
        rig.tone("a.wav", A, seconds=5)
        rig.tone("b.wav", B)
        rig.tone("c.wav", C)
        with rig.record("add") as rec:
            rig.start(rig.winpath("a.wav"))
            self.assertTrue(rig.wait_window())
            time.sleep(1)
            self.assertEqual(rig.run("-add", rig.winpath("b.wav"), rig.winpath("c.wav")), 0)
            time.sleep(2.5)
        f = frequencies(rec.path)
        start = next(i for i, v in enumerate(f) if v is not None)
        played = f[start:start + 30]
        # No silence: a restart would stop the sound. (A loaded machine may blur one window.)
        self.assertNotIn(None, played[1:-1], played)
        self.assertLessEqual(sum(1 for v in played[1:-1] if abs(v - A) >= A * 0.06), 1, played)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(rig.m3u(), ["a.wav", "b.wav", "c.wav"])

    def test_an_empty_command_line_brings_a_hidden_player_back(self):
        rig = self.rig("second-restore", ini={"Misc": {"TaskBar": "0"}})
        rig.start("-minimized")
        got = rig.wait_state({"count": "1", "visible": "0"})
        self.assertEqual(got.get("visible"), "0", got)
        self.assertEqual(rig.run(), 0)
        got = rig.wait_state({"visible": "1", "iconic": "0"})
        self.assertEqual((got.get("visible"), got.get("iconic")), ("1", "0"), got)
        self.assertEqual(rig.close(), 0)

    def test_multiple_instances_when_allowed(self):
        rig = self.rig("second-multiple", ini={"Misc": {"AllowMultipleInstances": "1"}})
        rig.start()
        self.assertTrue(rig.wait_window())
        rig.start()
        got = rig.wait_state({"count": "2"})
        self.assertEqual(got.get("count"), "2", got)
        rig.stop_all()

    def test_a_start_during_the_first_ones_start_up_waits_for_its_window(self):
        rig = self.rig("second-gap")
        for name, freq in (("a.wav", A), ("b.wav", B), ("c.wav", C)):
            rig.tone(name, freq)
        # The first holds the lock for 3 s before its window exists.
        rig.start(env={"QUORBEL_TEST_HOLD_MS": "3000"})
        time.sleep(0.5)
        self.assertEqual(rig.state().get("count"), "0")
        # A burst as the shell sends it for three selected files: every one stays.
        seconds = [rig.start(rig.winpath(n)) for n in ("a.wav", "b.wav", "c.wav")]
        for p in seconds:
            self.assertEqual(q.signed_exit(p.wait(timeout=60)), 0)
        time.sleep(1)
        self.assertEqual(rig.close(), 0)
        self.assertEqual(sorted(rig.m3u()), ["a.wav", "b.wav", "c.wav"])

    def test_a_stopped_instance_makes_the_second_give_up(self):
        rig = self.rig("second-stopped")
        rig.tone("a.wav", A)
        first = rig.start()
        self.assertTrue(rig.wait_window())
        os.kill(first.pid, signal.SIGSTOP)
        try:
            t0 = time.time()
            rc = rig.run(rig.winpath("a.wav"), timeout=120)
            self.assertNotEqual(rc, 0)
            self.assertLess(time.time() - t0, 90)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        self.assertEqual(rig.close(), 0)


if __name__ == "__main__":
    q.main()
