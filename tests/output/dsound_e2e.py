"""The DirectSound output under Wine, heard at the PulseAudio null sink's monitor.

dsound_win_test.exe plays one scenario (a 440 Hz tone on the left, a position ramp on
the right) while the monitor is recorded; the ramp shows which source frame each
recorded frame is, so a repeated block reads as a step back and a lost one as a jump.
Tolerances: durations within 15 ms (5 ms analysis windows), frequency within 1 Hz,
level within 3 %.
"""
import array
import math
import os
import time
import wave

import quorbel_e2e as q

RATE = 44100
WINDOW = 220                 # 5 ms
TONE_LEVEL = 16384
RAMP_LOW, RAMP_HIGH = -30000, 30000
SOUND = 2000                 # a window whose left peak exceeds this holds the tone
QUIET = 60                   # anything below this is silence
BLOCK = 441                  # 10 ms blocks for the position track
# Wine's mixer thread now and then feeds the sound server late, which plays a few ms of
# silence without losing anything; silences shorter than this are not the output's.
DOWNSTREAM = 0.03
ACROSS_TOLERANCE = 0.012     # the edges of a silence are known to a window each


class Take:
    """One recording split into channels, with the windows that hold the tone."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            self.rate = w.getframerate()
            data = w.readframes(w.getnframes())
        a = array.array("h")
        a.frombytes(data[: len(data) // 4 * 4])
        self.left, self.right = a[0::2], a[1::2]
        n = len(self.left) // WINDOW
        self.loud = [max(abs(x) for x in self.left[i * WINDOW:(i + 1) * WINDOW]) > SOUND for i in range(n)]

    def segments(self, merge=0.0):
        """(first, last) window of each run of tone; silences shorter than `merge`
        seconds are taken into the run."""
        runs, start = [], None
        for i, loud in enumerate(self.loud + [False]):
            if loud and start is None:
                start = i
            elif not loud and start is not None:
                runs.append((start, i - 1))
                start = None
        merged = []
        for a, b in runs:
            if merged and (a - merged[-1][1] - 1) * WINDOW / RATE < merge:
                merged[-1] = (merged[-1][0], b)
            else:
                merged.append((a, b))
        return merged

    def gaps(self):
        """Seconds of each silence between runs of tone, with the window it ends at."""
        s = self.segments()
        return [((b[0] - a[1] - 1) * WINDOW / RATE, b[0]) for a, b in zip(s, s[1:])]

    def sound_seconds(self):
        return sum(b - a + 1 for a, b in self.segments()) * WINDOW / RATE

    def positions(self, total):
        """(frame, source seconds) for each 10 ms block of tone: the median of the ramp,
        which a hiccup of a few samples downstream cannot move."""
        out = []
        for a, b in self.segments():
            for i in range((a + 1) * WINDOW, b * WINDOW - BLOCK, BLOCK):
                block = sorted(self.right[i:i + BLOCK])
                out.append((i, ramp_frames(block[BLOCK // 2], total) / RATE))
        return out

    def steps(self, total):
        """Backward steps and forward jumps of the position between neighbouring blocks,
        and the seconds of source skipped across each silence (tone heard between two
        blocks is what the position should have moved on)."""
        back, jumps, across = 0, 0, []
        track = self.positions(total)
        for (i0, p0), (i1, p1) in zip(track, track[1:]):
            windows = self.loud[i0 // WINDOW:i1 // WINDOW]
            skipped = (p1 - p0) - sum(windows) * WINDOW / RATE
            if p1 - p0 < -0.002:
                back += 1
            elif all(windows):
                jumps += skipped > 0.005
            else:
                across.append(skipped)
        return back, jumps, across

    def frequency(self, a, b):
        """From the median period between rising zero crossings (interpolated), which a
        hiccup of a few ms downstream cannot shift."""
        x = self.left[a * WINDOW:(b + 1) * WINDOW]
        rising = [i - 1 + x[i - 1] / (x[i - 1] - x[i]) for i in range(1, len(x)) if x[i - 1] < 0 <= x[i]]
        periods = sorted(q1 - q0 for q0, q1 in zip(rising, rising[1:]))
        return RATE / periods[len(periods) // 2] if periods else 0.0

    def peak(self, a, b):
        return max((abs(v) for v in self.left[a * WINDOW:(b + 1) * WINDOW]), default=0)

    def rms(self, t0, t1):
        x = self.left[int(t0 * RATE):int(t1 * RATE)]
        return (sum(v * v for v in x) / max(len(x), 1)) ** 0.5

    def quiet_outside(self, a, b):
        """Loudest sample before window a and after window b, on either channel; the
        window on each side is left out, since the tone may begin or end inside it."""
        before = [abs(v) for ch in (self.left, self.right) for v in ch[: max(a - 1, 0) * WINDOW]]
        after = [abs(v) for ch in (self.left, self.right) for v in ch[(b + 2) * WINDOW:]]
        return max(before + after + [0])


def ramp_frames(level, total_frames):
    return (level - RAMP_LOW) / (RAMP_HIGH - RAMP_LOW) * total_frames


def skips(jumps, across):
    """Places where source was skipped: jumps inside runs of tone, and silences across
    which more was skipped than their edges can hide (a silence alone skips nothing)."""
    return jumps + sum(1 for skipped in across if skipped > ACROSS_TOLERANCE)


def play(scenario):
    path = os.path.join(q.LOGS, "dsound-%s.wav" % scenario)
    with q.Recorder(path):
        rc, log = q.run(q.exe("dsound_win_test.exe"),
                        ["--gtest_also_run_disabled_tests", "--gtest_filter=DirectSoundPlay.DISABLED_Scenario"],
                        timeout=60, log_name="dsound-%s.log" % scenario,
                        env={"QUORBEL_DSOUND_SCENARIO": scenario})
        time.sleep(0.4)  # anything the buffer replayed after the end would land here
    if rc != 0:
        raise AssertionError("scenario %s failed:\n%s" % (scenario, log))
    return Take(path)


def write_ramp_wav(path, frames, ramp_from, ramp_frames_total):
    """The fake decoder's signal as a 44100 Hz 16-bit stereo WAV: the tone on the left,
    the part of the position ramp from `ramp_from` on the right."""
    pcm = array.array("h")
    for f in range(frames):
        t = f / RATE
        pcm.append(int(round(TONE_LEVEL * math.sin(2 * math.pi * 440.0 * t))))
        pcm.append(int(round(RAMP_LOW + (RAMP_HIGH - RAMP_LOW) * (ramp_from + f) / ramp_frames_total)))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    return q.winpath(path)


def play_engine(scenario, tracks):
    """Runs the engine quorbel.exe starts over WAV files, recording meanwhile."""
    path = os.path.join(q.LOGS, "dsound-%s.wav" % scenario)
    env = {"QUORBEL_DSOUND_SCENARIO": scenario}
    for i, track in enumerate(tracks):
        env["QUORBEL_DSOUND_WAV%d" % (i + 1)] = track
    with q.Recorder(path):
        rc, log = q.run(q.exe("dsound_engine_win_test.exe"),
                        ["--gtest_also_run_disabled_tests", "--gtest_filter=DirectSoundEngine.DISABLED_Scenario"],
                        timeout=90, log_name="dsound-%s.log" % scenario, env=env)
        time.sleep(0.4)
    if rc != 0:
        raise AssertionError("scenario %s failed:\n%s" % (scenario, log))
    return Take(path)


class RecordingCase(q.unittest.TestCase):
    """Checks shared by the cases below."""

    def assertSeconds(self, got, want, tol=0.015, what="duration"):
        self.assertAlmostEqual(got, want, delta=tol, msg="%s %.3f s, want %.3f s" % (what, got, want))

    def check_switch(self, t, total):
        """To the wave output and back: what each device had queued is lost, so the track
        steps forward (the wave output may be heard for a moment between, overlapping the
        devices' pipelines), then plays on to its end on DirectSound: nothing heard before
        the switch comes again, and after the last step the track runs on without a break."""
        track = t.positions(total)
        steps = [k for k in range(1, len(track))
                 if abs((track[k][1] - track[k - 1][1]) - (track[k][0] - track[k - 1][0]) / RATE) > ACROSS_TOLERANCE]
        self.assertTrue(steps, "no step at the switch")
        heard_before = max(p for _, p in track[:steps[0]])
        after = [p for _, p in track[steps[-1]:]]
        self.assertGreater(min(after), heard_before, "sound from before the switch heard again")
        self.assertEqual([b - a for a, b in zip(after, after[1:]) if b - a < -0.002], [], "the track went back")
        self.assertGreater(after[-1], total / RATE - 0.03, "the track played to its end")

    def assertContinuous(self, t, total, what):
        """Every block of the source heard once, in order: nothing repeated or lost."""
        back, jumps, across = t.steps(total)
        self.assertEqual(back, 0, "%s: sound heard again" % what)
        self.assertEqual(jumps, 0, "%s: sound lost" % what)
        for skipped in across:
            self.assertLess(skipped, ACROSS_TOLERANCE, "%s: sound lost across a silence" % what)
        return t.positions(total)



class DirectSoundPlayback(RecordingCase):
    """The output driven slot by slot by a test thread, as the engine drives it."""

    def test_tone_has_its_frequency_level_and_length_and_silence_around_it(self):
        t = play("tone")
        (a, b), = t.segments(merge=DOWNSTREAM)
        self.assertSeconds(t.sound_seconds(), 2.0)
        self.assertAlmostEqual(t.frequency(a + 2, b - 2), 440.0, delta=1.0)
        self.assertAlmostEqual(t.peak(a, b), TONE_LEVEL, delta=TONE_LEVEL * 0.03)
        track = self.assertContinuous(t, 88200, "tone")
        self.assertLess(track[0][1], 0.02, "the start is missing")
        self.assertGreater(track[-1][1], 1.97, "the end is missing")
        self.assertLess(t.quiet_outside(a, b), QUIET, "stale sound before the start or after the end")

    def test_eight_bit_silence_is_silent(self):
        t = play("tone8")
        (a, b), = t.segments(merge=DOWNSTREAM)
        self.assertSeconds(t.sound_seconds(), 1.0, tol=0.02)
        self.assertAlmostEqual(t.frequency(a + 2, b - 2), 440.0, delta=1.0)
        # Zero bytes are full negative scale in 8-bit unsigned PCM: a thump, not silence.
        self.assertLess(t.quiet_outside(a, b), 300)

    def test_pause_is_silence_and_resume_goes_on_from_the_same_place(self):
        t = play("pause")
        segs = t.segments(merge=DOWNSTREAM)
        self.assertEqual(len(segs), 2, segs)
        self.assertGreater(max(g for g, _ in t.gaps()), 0.7)
        self.assertSeconds(t.sound_seconds(), 3.0, tol=0.03)
        self.assertContinuous(t, 132300, "pause")

    def test_volume_fifty_halves_the_level_and_zero_silences(self):
        t = play("volume")
        start = t.segments()[0][0] * WINDOW / RATE
        full = t.rms(start + 0.3, start + 0.7)
        half = t.rms(start + 1.3, start + 1.7)
        none = t.rms(start + 2.3, start + 2.7)
        self.assertAlmostEqual(full, TONE_LEVEL / 2 ** 0.5, delta=TONE_LEVEL * 0.03)
        self.assertAlmostEqual(half / full, 10 ** (-6.02 / 20), delta=0.02)  # as wave-out and the mixer
        self.assertLess(none / full, 0.001)

    def test_seek_with_flush_jumps_without_playing_what_was_queued(self):
        t = play("seek")
        back, jumps, across = t.steps(132300)
        self.assertEqual(back, 0, "queued audio played after the flush")
        self.assertEqual(skips(jumps, across), 1, "one jump, at the seek")
        track = t.positions(132300)
        at = [k for k in range(1, len(track)) if track[k][1] - track[k - 1][1] > 0.1][0]
        self.assertLess(track[at - 1][1], 1.6)
        self.assertAlmostEqual(track[at][1], 2.0, delta=0.02, msg="the seek lands at two thirds")
        self.assertGreater(track[-1][1], 2.97)

    def check_stall(self, scenario):
        t = play(scenario)
        segs = t.segments(merge=DOWNSTREAM)
        self.assertEqual(len(segs), 2, "one silence for the stall: %s" % segs)
        self.assertGreater(max(g for g, _ in t.gaps()), 1.0)
        self.assertContinuous(t, 132300, scenario)
        self.assertSeconds(t.sound_seconds(), 3.0, tol=0.03)
        self.assertLess(t.quiet_outside(segs[0][0], segs[-1][1]), QUIET)

    def test_a_decoder_blocking_for_two_seconds_is_heard_as_silence(self):
        self.check_stall("stall")

    def test_a_decoder_delivering_nothing_for_two_seconds_is_heard_as_silence(self):
        self.check_stall("stall-empty")

    def test_two_tracks_of_one_format_join_without_a_gap(self):
        t = play("gapless")
        (a, b), = t.segments(merge=DOWNSTREAM)
        self.assertSeconds(t.sound_seconds(), 3.0)
        track = self.assertContinuous(t, 132300, "gapless")
        join = [i for i, p in track if p >= 1.5][0] // WINDOW
        for seconds, ends in t.gaps():
            self.assertGreater(abs(ends - join) * WINDOW / RATE, 0.05, "a silence at the join")
        self.assertLess(t.quiet_outside(a, b), QUIET)

    def test_switching_to_the_wave_output_and_back_continues_the_track(self):
        t = play("switch")
        self.check_switch(t, 352800)


class DirectSoundThroughTheEngine(RecordingCase):
    """The engine quorbel.exe starts, with its WAV decoder and its default output."""

    def setUp(self):
        self.folder = os.path.join(q.BUILD, "e2e", "dsound")
        os.makedirs(self.folder, exist_ok=True)

    def test_a_list_of_two_wav_tracks_plays_gaplessly_and_drains(self):
        half = 66150
        tracks = [write_ramp_wav(os.path.join(self.folder, "first.wav"), half, 0, 2 * half),
                  write_ramp_wav(os.path.join(self.folder, "second.wav"), half, half, 2 * half)]
        t = play_engine("engine-list", tracks)
        (a, b), = t.segments(merge=DOWNSTREAM)
        self.assertSeconds(t.sound_seconds(), 3.0)
        track = self.assertContinuous(t, 2 * half, "engine list")
        self.assertLess(track[0][1], 0.02)
        self.assertGreater(track[-1][1], 2.97)
        join = [i for i, p in track if p >= 1.5][0] // WINDOW
        for seconds, ends in t.gaps():
            self.assertGreater(abs(ends - join) * WINDOW / RATE, 0.05, "a silence at the join")
        self.assertLess(t.quiet_outside(a, b), QUIET)

    def test_a_seek_jumps_to_two_thirds_without_queued_sound(self):
        tracks = [write_ramp_wav(os.path.join(self.folder, "seek.wav"), 132300, 0, 132300)]
        t = play_engine("engine-seek", tracks)
        back, jumps, across = t.steps(132300)
        self.assertEqual(back, 0, "queued audio played after the seek")
        self.assertEqual(skips(jumps, across), 1, "one jump, at the seek")
        track = t.positions(132300)
        at = [k for k in range(1, len(track)) if track[k][1] - track[k - 1][1] > 0.1][0]
        self.assertAlmostEqual(track[at][1], 2.0, delta=0.03, msg="the seek lands at two thirds")
        self.assertGreater(track[-1][1], 2.97)

    def test_switching_to_the_wave_output_and_back_continues_the_track(self):
        tracks = [write_ramp_wav(os.path.join(self.folder, "switch.wav"), 352800, 0, 352800)]
        t = play_engine("engine-switch", tracks)
        self.check_switch(t, 352800)


if __name__ == "__main__":
    q.main()
