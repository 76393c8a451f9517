"""The player's volume on real sound: in Master mode each volume step reaches the sink."""
import array
import os
import subprocess
import wave

import quorbel_e2e as q

FULL = 16000 * 65500 / 65535  # the tool's tone at volume 100 (level 65500 of 65535)


def sink_volume():
    r = subprocess.run(["pactl", "get-sink-volume", q.SINK], capture_output=True, text=True, timeout=20)
    return r.stdout.strip()


def tone_levels(path, window=4410, quiet=200):
    """Peak level of each run of sound in a recording, runs split by silence."""
    with wave.open(path, "rb") as w:
        a = array.array("h")
        a.frombytes(w.readframes(w.getnframes()))
    peaks = [max((abs(x) for x in a[i:i + 2 * window]), default=0) for i in range(0, len(a), 2 * window)]
    runs, current = [], []
    for p in peaks + [0]:
        if p > quiet:
            current.append(p)
        elif current:
            runs.append(sorted(current)[len(current) // 2])
            current = []
    return runs


class MixerTest(q.unittest.TestCase):
    def test_master_volume_scales_what_reaches_the_sink(self):
        volumes = [100, 50, 10]
        before = sink_volume()
        rec = os.path.join(q.LOGS, "mixer-master.wav")
        with q.Recorder(rec):
            rc, out = q.run(q.exe("mixertone.exe"), ["Master"] + [str(v) for v in volumes],
                            timeout=60, log_name="mixertone.log")
        after = sink_volume()
        # Recorded in the log for the report: Wine's master control is this process's own
        # session volume, so the sink's volume need not move.
        print("sink volume before: %s\nsink volume after: %s" % (before, after))
        self.assertEqual(rc, 0, out)
        self.assertIn("control found", out)
        for v in volumes:
            self.assertIn("volume %d reads %d" % (v, v), out)
        levels = tone_levels(rec)
        print("tone peaks at %s: %s" % (volumes, levels))
        self.assertEqual(len(levels), len(volumes), levels)
        for v, level in zip(volumes, levels):
            expected = FULL * v * 655 / 65500
            self.assertAlmostEqual(level, expected, delta=expected * 0.03 + 2, msg=(v, levels))


if __name__ == "__main__":
    q.main()
