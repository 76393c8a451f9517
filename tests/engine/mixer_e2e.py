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


def window_peaks(path, window=4410):
    """Peak level of each 0.1 s window of a recording."""
    with wave.open(path, "rb") as w:
        a = array.array("h")
        a.frombytes(w.readframes(w.getnframes()))
    return [max((abs(x) for x in a[i:i + 2 * window]), default=0) for i in range(0, len(a), 2 * window)]


def level_windows(peaks, expected, quiet=200):
    """For each expected level, the indexes of windows whose peak matches it. Matching by
    level rather than splitting at silences keeps the check sound when a loaded machine
    makes the sound server drop a few milliseconds inside a tone."""
    found = {e: [] for e in expected}
    stray = []
    for i, p in enumerate(peaks):
        if p <= quiet:
            continue
        match = [e for e in expected if abs(p - e) <= e * 0.03 + 2]
        (found[match[0]] if match else stray).append(i)
    return found, stray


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
        expected = [FULL * v * 655 / 65500 for v in volumes]
        peaks = window_peaks(rec)
        found, stray = level_windows(peaks, expected)
        print("window peaks: %s" % peaks)
        for v, e in zip(volumes, expected):
            # Each tone lasts several windows; a level that shows in only one or two is noise.
            self.assertGreaterEqual(len(found[e]), 3, (v, e, peaks))
        starts = [found[e][0] for e in expected]
        self.assertEqual(starts, sorted(starts), (starts, peaks))
        # A window straddling the start or end of a tone may peak lower; nothing else may.
        self.assertLessEqual(len(stray), 2 * len(volumes), (stray, peaks))
        self.assertTrue(all(peaks[i] < expected[0] * 1.03 + 2 for i in stray), (stray, peaks))

if __name__ == "__main__":
    q.main()
