"""The player's playback heard at the sink: the playback test's three tracks (440 Hz and
660 Hz at 44.1 kHz stereo, then 880 Hz at 8 kHz mono, two seconds each) are recorded, and
the last tone must be there whole after the player told the engine to stop once drained."""
import array
import os
import wave

import quorbel_e2e as q

WINDOW = 0.05  # seconds per frequency estimate
TONES = (440, 660, 880)


def windows(path):
    """(peak, frequency) of each window of the left channel, frequency from zero crossings."""
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        data = array.array("h")
        data.frombytes(w.readframes(w.getnframes()))
    left = data[0::2]
    n = int(rate * WINDOW)
    out = []
    for start in range(0, len(left) - n, n):
        part = left[start:start + n]
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        out.append((max(abs(x) for x in part), crossings / 2 / WINDOW))
    return out


def nearest_tone(frequency):
    return min(TONES, key=lambda t: abs(t - frequency))


class PlayerPlayback(q.unittest.TestCase):
    def test_the_last_track_plays_to_its_end(self):
        rec = os.path.join(q.LOGS, "player-playback.wav")
        with q.Recorder(rec):
            rc, out = q.run(q.exe("player_playback_win_test.exe"), ["--gtest_filter=*ThreeTracks*"], timeout=120,
                            log_name="player-playback-e2e.log",
                            env={"QUORBEL_FIXTURES": q.winpath(q.FIXTURES)})
        self.assertEqual(rc, 0, out[-2000:])
        # Runs of windows with one tone; a window across a change of track belongs to none.
        runs = []
        for peak, frequency in windows(rec):
            tone = nearest_tone(frequency) if peak > 2000 else 0
            if runs and runs[-1][0] == tone:
                runs[-1][1] += 1
            else:
                runs.append([tone, 1])
        heard = []
        for tone, n in runs:
            if not tone or n < 5:
                continue
            # A machine loaded by other tests may stall the sound server for a moment in
            # the middle of a track: both halves are the same track, heard once.
            if heard and heard[-1][0] == tone:
                heard[-1] = (tone, heard[-1][1] + n * WINDOW)
            else:
                heard.append((tone, n * WINDOW))
        self.assertEqual([tone for tone, _ in heard], list(TONES), runs)
        # Each tone whole, the last one too: the engine drained before it stopped.
        for tone, seconds in heard:
            self.assertGreater(seconds, 1.8, (tone, runs))
            self.assertLess(seconds, 2.3, (tone, runs))

if __name__ == "__main__":
    q.main()
