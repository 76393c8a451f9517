"""The outputs end to end under Wine: wave-out to the PulseAudio null sink (recorded from
its monitor), and the WAV writer behind the real save dialog, read back by sox and wave."""
import array
import os
import shutil
import signal
import subprocess
import time
import wave

import quorbel_e2e as q

RATE = 44100
WINDOW = RATE // 100            # 10 ms analysis windows
LOUD = 1000                     # RMS above this counts as sound
TONE_PEAK = 16384               # the fixtures are sine tones at half scale


Recorder = q.Recorder


def fixture(name):
    return os.path.join(q.FIXTURES, name)


def left_channel(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 2 and w.getsampwidth() == 2, path
        data = w.readframes(w.getnframes())
    a = array.array("h")
    a.frombytes(data[: len(data) // 4 * 4])
    return a[0::2]


def segments(samples, bridge=RATE // 10):
    """(start, end) sample ranges where the sound is on, from 10 ms RMS windows; dropouts
    shorter than `bridge` (a busy machine starving the device) do not split a range."""
    out, start = [], None
    for i in range(0, len(samples) - WINDOW, WINDOW):
        chunk = samples[i:i + WINDOW]
        loud = (sum(x * x for x in chunk) / WINDOW) ** 0.5 > LOUD
        if loud and start is None:
            start = i
        elif not loud and start is not None:
            out.append((start, i))
            start = None
    if start is not None:
        out.append((start, len(samples)))
    merged = []
    for seg in out:
        if merged and seg[0] - merged[-1][1] < bridge:
            merged[-1] = (merged[-1][0], seg[1])
        else:
            merged.append(seg)
    return merged


def frequency(samples, window=RATE // 10):
    """Median over 100 ms windows of the rate of rising zero crossings, so that a dropout
    in one window does not move the result."""
    rates = []
    for at in range(0, len(samples) - window + 1, window):
        chunk = samples[at:at + window]
        rises = [i for i in range(1, len(chunk)) if chunk[i - 1] < 0 <= chunk[i]]
        if len(rises) >= 3:
            rates.append((len(rises) - 1) * RATE / (rises[-1] - rises[0]))
    rates.sort()
    return rates[len(rates) // 2] if rates else 0


def peak(samples):
    return max((abs(x) for x in samples), default=0)


def seconds(n):
    return n / RATE


class OutputsTest(q.unittest.TestCase):
    def play(self, name, fixture_name, *steps, through="engine"):
        """Plays on wave-out through the engine thread, or with through="waveout" by driving
        the output's slots directly; returns the recording's left channel and the log."""
        rec = os.path.join(q.LOGS, name + ".wav")
        with Recorder(rec):
            rc, log = q.run(q.exe("outplay.exe"), [through, q.winpath(fixture(fixture_name)), *steps],
                            timeout=60, log_name=name + ".log")
        # Wine itself now and then dies of SIGSEGV while tearing the process down after the
        # device was closed; what was played is still in the recording.
        self.assertTrue(rc == 0 or (rc == -signal.SIGSEGV and log.rstrip().endswith("closed")), (rc, log))
        return left_channel(rec), log

    def sound(self, samples):
        segs = segments(samples)
        self.assertTrue(segs, "nothing reached the sink")
        return segs

    def test_wave_out_tone_reaches_the_sink_at_its_pitch_level_and_length(self):
        for through in ("engine", "waveout"):
            with self.subTest(through=through):
                samples, log = self.play("tone-" + through, "tone-440-4s.wav", through=through)
                segs = self.sound(samples)
                self.assertEqual(len(segs), 1, (segs, log))
                start, end = segs[0]
                self.assertAlmostEqual(seconds(end - start), 4.0, delta=0.25)
                body = samples[start + RATE // 4:end - RATE // 4]
                self.assertAlmostEqual(frequency(body), 440, delta=5)
                self.assertAlmostEqual(peak(body), TONE_PEAK, delta=TONE_PEAK * 0.1)

    def test_volume_fifty_halves_the_level(self):
        samples, _ = self.play("volume", "tone-440-4s.wav", "0:volume:50")
        start, end = self.sound(samples)[0]
        level = peak(samples[start + RATE // 4:end - RATE // 4])
        self.assertAlmostEqual(level / TONE_PEAK, 0.5, delta=0.08)

    def test_pause_silences_and_resume_continues(self):
        samples, log = self.play("pause", "tone-440-4s.wav", "1000:pause", "2500:resume")
        segs = self.sound(samples)
        self.assertEqual(len(segs), 2, (segs, log))
        gap = seconds(segs[1][0] - segs[0][1])
        self.assertAlmostEqual(gap, 1.5, delta=0.3)
        total = sum(seconds(e - s) for s, e in segs)
        self.assertAlmostEqual(total, 4.0, delta=0.3)  # nothing lost or repeated

    def test_seek_to_one_half_jumps_to_the_second_tone(self):
        samples, log = self.play("seek", "halves-440-880.wav", "500:seek:1/2")
        segs = self.sound(samples)
        start, end = segs[0][0], segs[-1][1]
        self.assertAlmostEqual(seconds(end - start), 3.5, delta=0.35, msg=log)
        first = samples[start + RATE // 20:start + RATE * 3 // 10]
        last = samples[end - RATE:end - RATE // 10]
        self.assertAlmostEqual(frequency(first), 440, delta=10)
        self.assertAlmostEqual(frequency(last), 880, delta=10)

    def test_equaliser_switched_on_while_playing_reaches_queued_audio(self):
        # All bands at the bottom give silence, so the change shows as the tone's end;
        # without refilter the three seconds already queued would still play.
        samples, log = self.play("eq", "tone-440-4s.wav", "1000:eq:-128")
        segs = self.sound(samples)
        self.assertEqual(len(segs), 1, (segs, log))
        length = seconds(segs[0][1] - segs[0][0])
        self.assertGreater(length, 0.9)
        self.assertLess(length, 1.0 + 0.6)  # about one 186 ms buffer plus the device's own lead

    def test_writer_saves_through_the_real_dialog_and_holds_commands(self):
        out_dir = os.path.join(q.BUILD, "e2e", "writer")
        shutil.rmtree(out_dir, ignore_errors=True)
        os.makedirs(out_dir)
        target = os.path.join(out_dir, "track.wav")
        # The decoder claims 5 s and delivers 2: the header must still say 2.
        player = q.start(q.exe("outplay.exe"),
                         ["writer", q.winpath(fixture("tone-44k-stereo.wav")), "--claim-seconds", "5",
                          "--active", q.winpath(os.path.join(out_dir, "track.mp3")), "--post-while-dialog"],
                         log_name="writer.log")
        log_path = os.path.join(q.LOGS, "writer.log")
        try:
            # Press Save only once the tool has posted its commands to the open dialog's thread.
            for _ in range(600):
                with open(log_path, encoding="latin-1") as f:
                    if "posted 3 commands" in f.read() or player.poll() is not None:
                        break
                time.sleep(0.05)
            rc, out = q.probe("dialog", "Save As", 30000, "press", 1)
            self.assertEqual(rc, 0, out)
            self.assertEqual(q.signed_exit(player.wait(timeout=60)), 0)
        finally:
            if player.poll() is None:
                player.kill()
                player.wait()
        with open(log_path, encoding="latin-1") as f:
            log = f.read()
        self.assertIn("posted 3 commands while the dialog was open", log)
        self.assertEqual([l for l in log.splitlines() if l.startswith("got ")],
                         ["got 0x8009 1", "got 0x8009 2", "got 0x8009 3"], log)

        self.assertTrue(os.path.exists(target), log)
        with wave.open(target, "rb") as w, wave.open(fixture("tone-44k-stereo.wav"), "rb") as src:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
            self.assertEqual(w.getnframes(), src.getnframes())
            self.assertEqual(w.readframes(w.getnframes()), src.readframes(src.getnframes()))
        info = subprocess.run(["soxi", "-D", target], capture_output=True, text=True, check=True)
        self.assertAlmostEqual(float(info.stdout), 2.0, places=3)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                "default=nw=1:nk=1", target], capture_output=True, text=True, check=True)
        self.assertAlmostEqual(float(probe.stdout), 2.0, places=2)


if __name__ == "__main__":
    q.main()
