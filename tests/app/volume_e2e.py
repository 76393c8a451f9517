"""The volume slider on real sound: for each volume mode (Master, wave, internal) and each
output (wave-out, DirectSound), quorbel.exe plays a tone and the keys 9, 5 and 2 set the
volume; the sink must hear 90 %, 50 % and 20 % of the tone's level. A track switched to the
other output while it plays (a second start with "+output") keeps the volume heard."""
import math
import os
import time

import quorbel_e2e as q
from player_rig import Rig, wait_for

TONE_PEAK = 16384  # sox's "vol 0.5" sine
SETTINGS = [(9, 90), (5, 50), (2, 20)]
MODES = ["Master", "wave", "internal"]
OUTPUTS = [("waveout", "0"), ("dsound", "1")]
TOLERANCE_DB = 1.0


def db(level, reference):
    return 20 * math.log10(max(level, 1) / reference)


def lines(rig, prefix):
    return [l for l in rig.trace_lines() if l.startswith(prefix)]


class VolumeTest(q.unittest.TestCase):
    def tearDown(self):
        for rig in getattr(self, "rigs", []):
            rig.stop_all()

    def play(self, name, mode, output):
        rig = Rig(name, ini={
            "Misc": {"ShowPlaylist": "0", "Rememberpls": "0", "Outputmode": output},
            "Mixer": {"Mode": mode, "InternalVolume": "100"},
        })
        self.rigs = getattr(self, "rigs", []) + [rig]
        rig.tone("tone.wav", 440, seconds=60)
        rig.start(rig.winpath("tone.wav"))
        self.assertTrue(rig.wait_window())
        self.assertTrue(wait_for(lambda: lines(rig, "note ENGNOTE_STATE 3"), timeout=30), rig.trace_lines()[-20:])
        return rig

    def level(self, rig, label):
        """The tone's peak at the sink over a second, from a recording kept in the logs."""
        with rig.record(label) as rec:
            time.sleep(1.2)
        return q.peak_level(rec.path)

    def assertHeard(self, rig, label, percent):
        got = self.level(rig, label)
        want = db(TONE_PEAK * percent / 100, TONE_PEAK)
        with open(os.path.join(q.LOGS, "volume-levels.txt"), "a") as f:
            f.write("%s-%s: peak %d, %.1f dB (volume %d: %.1f dB)\n" % (rig.name, label, got, db(got, TONE_PEAK),
                                                                      percent, want))
        self.assertLess(abs(db(got, TONE_PEAK) - want), TOLERANCE_DB, (label, got, percent))

    def test_each_mode_and_output_hears_the_slider(self):
        for mode in MODES:
            for output_name, output in OUTPUTS:
                with self.subTest(mode=mode, output=output_name):
                    name = "volume-%s-%s" % (mode.lower(), output_name)
                    rig = self.play(name, mode, output)
                    for key, percent in SETTINGS:
                        rig.press(str(key))
                        time.sleep(1.0)  # what the sound server already holds plays out
                        self.assertHeard(rig, str(percent), percent)
                    self.assertEqual(rig.close(), 0)
                    # The volume the player showed, as it saves it.
                    self.assertEqual(rig.ini().get("Mixer", "InternalVolume"), "20")
                    rig.stop_all()

    def test_switching_output_while_playing_keeps_the_volume(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                name = "volume-switch-%s" % mode.lower()
                rig = self.play(name, mode, "0")
                rig.press("3")
                time.sleep(1.0)
                self.assertHeard(rig, "waveout", 30)
                switches = len(lines(rig, "cmd ENGCMD_SWITCH_OUTPUT"))
                self.assertEqual(rig.run("+output"), 0)
                self.assertTrue(wait_for(lambda: len(lines(rig, "cmd ENGCMD_SWITCH_OUTPUT")) > switches, timeout=20),
                                rig.trace_lines()[-20:])
                time.sleep(1.5)
                self.assertHeard(rig, "dsound", 30)
                self.assertEqual(rig.close(), 0)
                self.assertEqual(rig.ini().get("Mixer", "InternalVolume"), "30")
                self.assertEqual(rig.ini().get("Misc", "Outputmode"), "1")
                rig.stop_all()


if __name__ == "__main__":
    q.main()
