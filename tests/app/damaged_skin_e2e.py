"""quorbel.exe with a damaged built-in playlist skin: copies of the exe whose "SKIN"
resource has a broken archive header, a damaged Skin.def or a damaged bitmap still start,
play a track to the sink and exit cleanly. The skin's archive is found in the copy by its
entries' local headers and patched in place, so the resource keeps its size."""
import struct
import time

import quorbel_e2e as q
from player_rig import Rig, frequencies, seconds_of

LOCAL_HEADER = b"PK\x03\x04"
TONE = 440


def entries(data):
    """(header offset, name, data offset, compressed size) of the archive's entries in the exe."""
    at = data.find(LOCAL_HEADER)
    while at >= 0 and data[at + 30:at + 38] != b"Skin.def":  # the archive's first entry
        at = data.find(LOCAL_HEADER, at + 1)
    assert at >= 0, "no playlist skin archive in the exe"
    out = []
    while data[at:at + 4] == LOCAL_HEADER:
        size, = struct.unpack_from("<I", data, at + 18)
        name_len, extra_len = struct.unpack_from("<HH", data, at + 26)
        name = data[at + 30:at + 30 + name_len].decode("latin-1")
        body = at + 30 + name_len + extra_len
        out.append((at, name, body, size))
        at = body + size
    return out


BITMAPS = 26
# What each damage leaves of the skin's bitmaps: a refused archive or definition none, a
# damaged bitmap all but that one.
DAMAGES = (("intact", BITMAPS), ("header", 0), ("Skin.def", 0), ("Playlist.bmp", BITMAPS - 1),
           ("Playlist_Button_Close.bmp", BITMAPS - 1))


def damaged(exe, how):
    with open(exe, "rb") as f:
        data = bytearray(f.read())
    found = entries(bytes(data))
    assert len(found) == 1 + BITMAPS, [e[1] for e in found]  # Skin.def and its bitmaps
    if how == "intact":
        return
    if how == "header":
        data[found[0][0]] ^= 0xFF  # the first local header's signature: the archive is refused
    else:
        at, name, body, size = next(e for e in found if e[1] == how)
        data[body + size // 2] ^= 0x55  # the entry's CRC no longer holds: it reads as missing
    with open(exe, "wb") as f:
        f.write(data)


class DamagedSkinTest(q.unittest.TestCase):
    def test_player_starts_plays_and_exits_with_each_damage(self):
        for how, bitmaps in DAMAGES:
            with self.subTest(damage=how):
                rig = Rig("damaged-skin-%s" % how.replace(".", "-"))
                try:
                    damaged(rig.exe, how)
                    rig.tone("tone.wav", TONE, seconds=2)
                    with rig.record("play") as rec:
                        rig.start(rig.winpath("tone.wav"))
                        self.assertTrue(rig.wait_window(), "no player window")
                        time.sleep(3)
                        self.assertEqual(rig.close(), 0)
                    heard = seconds_of(frequencies(rec.path), TONE)
                    self.assertGreater(heard, 1.5, how)
                    trace = rig.trace_lines()
                    self.assertIn("playlist skin loaded %d bitmaps" % bitmaps, trace)
                    self.assertIn("playlist skin released %d bitmaps" % bitmaps, trace)
                finally:
                    rig.stop_all()


if __name__ == "__main__":
    q.main()
