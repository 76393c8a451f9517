"""Deep WAV files on real sound: quorbel.exe plays the same 720 Hz tone stored as 16-bit,
24-bit and 32-bit integer PCM and as 32-bit float, each with a plain format tag and as an
extensible file, and the sink must hear each at the 16-bit file's pitch and level (a 24-bit
file once came out as loud noise an octave and a half too low)."""
import math
import subprocess
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of, wait_for

FREQ = 720
# (name, sox encoding options, extensible): sox's "wavpcm" keeps the plain format tag (1
# for integers, 3 for float); the extensible copies get their header rewritten here.
FORMATS = [
    ("int24", ["-e", "signed-integer", "-b", "24"], False),
    ("int24-ext", ["-e", "signed-integer", "-b", "24"], True),
    ("int32", ["-e", "signed-integer", "-b", "32"], False),
    ("float32", ["-e", "floating-point", "-b", "32"], False),
    ("float32-ext", ["-e", "floating-point", "-b", "32"], True),
]
EXTENSIBLE = 0xFFFE
# The subformat GUID's tail after its first two bytes (the plain format tag).
GUID_TAIL = bytes.fromhex("000000001000800000aa00389b71")
LEVEL_DB = 0.5


def format_tag(path):
    with open(path, "rb") as f:
        head = f.read(64)
    return int.from_bytes(head[20:22], "little")


def make_extensible(path):
    """Rewrites a plain fmt chunk (16 or 18 bytes) as WAVE_FORMAT_EXTENSIBLE with the same format."""
    with open(path, "rb") as f:
        data = f.read()
    size = int.from_bytes(data[16:20], "little")
    assert data[12:16] == b"fmt " and size in (16, 18), "a plain fmt chunk"
    fmt = data[20:36]
    tag, bits = fmt[0:2], fmt[14:16]
    ext = (EXTENSIBLE.to_bytes(2, "little") + fmt[2:16] + (22).to_bytes(2, "little") + bits +
           (3).to_bytes(4, "little") + tag + GUID_TAIL)
    body = b"fmt " + (40).to_bytes(4, "little") + ext + data[20 + size:]
    with open(path, "wb") as f:
        f.write(b"RIFF" + (len(body) + 4).to_bytes(4, "little") + b"WAVE" + body)


def db(level, reference):
    return 20 * math.log10(max(level, 1) / max(reference, 1))


class WavFormatsTest(q.unittest.TestCase):
    def setUp(self):
        self.rig = Rig("wav-formats", ini={
            "Misc": {"ShowPlaylist": "0", "Rememberpls": "0"},
            "Mixer": {"Mode": "internal", "InternalVolume": "100"},
        })

    def tearDown(self):
        self.rig.stop_all()

    def make(self, name, options, extensible=False):
        path = self.rig.path(name + ".wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2"] + options + ["-t", "wavpcm", path, "synth", "20",
                        "sine", str(FREQ), "vol", "0.5"], check=True)
        if extensible:
            make_extensible(path)
        return path

    def heard(self, name):
        """Plays one file and records a second and a half of it at the sink."""
        rig = self.rig
        rig.start(rig.winpath(name + ".wav"))
        self.assertTrue(rig.wait_window(), name)
        self.assertTrue(wait_for(lambda: any(l.startswith("note ENGNOTE_STATE 3") for l in rig.trace_lines()),
                                 timeout=30), (name, rig.trace_lines()[-20:]))
        time.sleep(0.8)  # past the output's start
        with rig.record(name) as rec:
            time.sleep(1.5)
        self.assertEqual(rig.close(), 0, name)
        rig.procs = []
        return q.peak_level(rec.path), frequencies(rec.path)

    def test_each_depth_plays_as_the_16_bit_file(self):
        self.make("int16", ["-e", "signed-integer", "-b", "16"])
        ref_peak, ref_freqs = self.heard("int16")
        self.assertGreater(seconds_of(ref_freqs, FREQ), 1.0, "the 16-bit tone itself")
        for name, options, extensible in FORMATS:
            with self.subTest(format=name):
                path = self.make(name, options, extensible)
                want_tag = EXTENSIBLE if extensible else (3 if "floating-point" in options else 1)
                self.assertEqual(format_tag(path), want_tag, "the fixture's own header")
                peak, freqs = self.heard(name)
                self.assertGreater(seconds_of(freqs, FREQ), 1.0, (name, freqs))
                self.assertLess(abs(db(peak, ref_peak)), LEVEL_DB, (name, peak, ref_peak))


if __name__ == "__main__":
    q.unittest.main()
