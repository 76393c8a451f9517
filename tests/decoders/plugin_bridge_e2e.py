"""A tone plug-in's file plays through the bridge and the engine to the PulseAudio sink."""
import array
import os
import time
import wave

import quorbel_e2e as q

TONE_HZ = 440
LEVEL = 12000  # the test plug-in's amplitude, left channel; the right one is -1/2 of it
RATE = 44100
CYCLE = 2205   # frames after which the plug-in's integer tone repeats exactly at 440 Hz


def tone_frame(frame):
    """The test plug-in's samples (tests/decoders/plugin_bridge_tone.h), left and right."""
    phase = (frame * TONE_HZ) % RATE * 4096 // RATE
    half = 2048
    t = phase % half
    y = t * (half - t) * LEVEL * 4 // (half * half)
    v = y if phase < half else -y
    return v, int(-v / 2)


def longest_exact_run(left, right):
    """Longest stretch of the recording that is the plug-in's tone sample for sample."""
    tone = [tone_frame(f) for f in range(CYCLE)]
    starts = {}
    for k in range(CYCLE):
        starts.setdefault(tuple(tone[(k + j) % CYCLE][0] for j in range(8)), k)
    best, i = 0, 0
    while i < len(left) - 8:
        k = starts.get(tuple(left[i:i + 8]))
        if k is None or left[i] == 0:
            i += 1
            continue
        j = i
        while j < len(left) and (left[j], right[j]) == tone[(k + j - i) % CYCLE]:
            j += 1
        best = max(best, j - i)
        i = max(j, i + 1)
    return best


def channels(path):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        a = array.array("h")
        a.frombytes(w.readframes(w.getnframes()))
    return rate, a[0::2], a[1::2]


def loud_span(samples, quiet=1000):
    idx = [i for i, x in enumerate(samples) if abs(x) > quiet]
    return (idx[0], idx[-1]) if idx else (0, 0)


def wait_until_recording(path, guard=10.0):
    """The recorder can take longer than its pause to connect: wait until silence
    is actually being written, so the start of the tone is not lost."""
    end = time.time() + guard
    while time.time() < end:
        if os.path.exists(path) and os.path.getsize(path) > 44 + 44100:
            return
        time.sleep(0.05)


def median_frequency(samples, rate, window=0.25):
    """Rising zero crossings per second in quarter-second windows; the median rides over
    a dropout of the sound server."""
    n = int(rate * window)
    rates = []
    for i in range(0, len(samples) - n, n):
        w = samples[i:i + n]
        rates.append(sum(1 for a, b in zip(w, w[1:]) if a < 0 <= b) / window)
    rates.sort()
    return rates[len(rates) // 2] if rates else 0


class PluginBridgeSinkTest(q.unittest.TestCase):
    def test_tone_file_reaches_the_sink(self):
        exe = os.path.join(q.BUILD, "plugin_bridge", "play", "plugin_bridge_play.exe")
        rec = os.path.join(q.LOGS, "plugin-bridge-tone.wav")
        with q.Recorder(rec) as recorder:
            wait_until_recording(recorder.raw)
            rc, out = q.run(exe, ["--gtest_filter=PluginSink.*"], timeout=120, log_name="plugin-bridge-sink.log")
        self.assertEqual(rc, 0, out)
        self.assertIn("[  PASSED  ] 1 test", out)
        rate, left, right = channels(rec)
        start, end = loud_span(left)
        seconds = (end - start) / rate
        print("tone heard for %.2f s" % seconds)
        # Of 4 s: PulseAudio was seen to skip up to a second of a new stream after its first
        # 30 ms; the rest arrives whole.
        self.assertGreater(seconds, 2.5)
        self.assertLess(seconds, 4.3)
        body_l, body_r = left[start:end], right[start:end]
        hz = median_frequency(body_l, rate)
        peak_l, peak_r = max(abs(x) for x in body_l), max(abs(x) for x in body_r)
        print("frequency %.1f Hz, peaks left %d right %d" % (hz, peak_l, peak_r))
        self.assertAlmostEqual(hz, TONE_HZ, delta=5)
        self.assertAlmostEqual(peak_l, LEVEL, delta=LEVEL * 0.05)
        self.assertAlmostEqual(peak_r, LEVEL / 2, delta=LEVEL * 0.05)
        # Bit-exact: the sink got the plug-in's very samples, both channels, not an
        # approximation (a loaded machine may still drop a little, so a run is taken).
        exact = longest_exact_run(left, right) / rate
        print("longest sample-exact stretch %.2f s" % exact)
        self.assertGreater(exact, 2.0)


if __name__ == "__main__":
    q.main()
