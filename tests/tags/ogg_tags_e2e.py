"""Vorbis comments written by tagtool.exe under Wine on copies of oggenc/mutagen files:
oggz-validate passes, every page's checksum and sequence number hold, mutagen and
vorbisfile read the new comments, oggdec decodes the same PCM, and refused files are
left byte for byte."""
import os
import shutil
import struct
import subprocess

from mutagen.oggvorbis import OggVorbis

import quorbel_e2e as q

OGG = os.path.join(q.FIXTURES, "ogg")
FIELDS = ["title=New Title", "artist=New Artist", "album=New Album", "track=7", "genre=13"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def crc(data):
    r = 0
    for b in data:
        r ^= b << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if r & 0x80000000 else (r << 1) & 0xFFFFFFFF
    return r


def page_errors(path):
    """What is wrong with the file's pages: a bad checksum, a sequence gap, stray bytes."""
    data, pos, sequence, errors = read(path), 0, {}, []
    while pos < len(data):
        if data[pos:pos + 4] != b"OggS":
            return errors + ["no page at %d" % pos]
        n = data[pos + 26]
        end = pos + 27 + n + sum(data[pos + 27:pos + 27 + n])
        page = bytearray(data[pos:end])
        stored = struct.unpack("<I", page[22:26])[0]
        page[22:26] = b"\0\0\0\0"
        if crc(page) != stored:
            errors.append("checksum at %d" % pos)
        serial, seq = struct.unpack("<II", data[pos + 14:pos + 22])
        if seq != sequence.get(serial, 0):
            errors.append("sequence %d at %d" % (seq, pos))
        sequence[serial] = seq + 1
        pos = end
    return errors


def pcm(path):
    out = path + ".raw"
    subprocess.run(["oggdec", "-Q", "-R", "-o", out, path], check=True)
    data = read(out)
    os.remove(out)
    return data


def tagtool(*args):
    rc, out = q.run(q.exe("tagtool.exe"), [str(a) for a in args], log_name="ogg-tagtool-%d.log" % os.getpid())
    return rc, dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


class OggTagsTest(q.unittest.TestCase):
    def work(self, name, data=None):
        """A copy of a fixture (or the given bytes) alone in a fresh folder."""
        d = os.path.join(q.BUILD, "e2e", "ogg-tags", self._testMethodName, name[:-4])
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        path = os.path.join(d, name)
        if data is None:
            shutil.copy(os.path.join(OGG, name), path)
        else:
            with open(path, "wb") as f:
                f.write(data)
        return path

    def assert_alone(self, path):
        self.assertEqual(os.listdir(os.path.dirname(path)), [os.path.basename(path)], "a file was left beside it")

    def test_written_comments_read_back_everywhere(self):
        for name, extra in [("oggenc-c.ogg", []), ("old-date.ogg", []), ("mutagen.ogg", []),
                            ("id3-both.ogg", []), ("plain.ogg", ["album=" + "A" * 5000])]:
            with self.subTest(name):
                path = self.work(name)
                before = pcm(path)
                old = {}
                if name != "id3-both.ogg":
                    old = {k: v for k, v in OggVorbis(path).tags.items()}
                rc, out = tagtool("write", q.winpath(path), *(FIELDS + extra))
                self.assertEqual((rc, out.get("written"), out.get("dirty")), (0, "1", "0"), out)
                validate = subprocess.run(["oggz-validate", path], capture_output=True, text=True)
                self.assertEqual(validate.returncode, 0, validate.stdout + validate.stderr)
                self.assertEqual(page_errors(path), [])
                data = read(path)
                self.assertEqual(data[:4], b"OggS", "an ID3v2 tag is left")
                self.assertNotEqual(data[-128:-125], b"TAG", "an ID3v1 tag is left")
                self.assertEqual(pcm(path), before, "decoded audio changed")
                tags = OggVorbis(path).tags
                got = {k: tags[k][0] for k in ["title", "artist", "tracknumber", "genre"]}
                self.assertEqual(got, {"title": "New Title", "artist": "New Artist", "tracknumber": "7",
                                       "genre": "Pop"})
                self.assertEqual(tags["album"][0], "New Album" if not extra else "A" * 5000)
                for key, value in old.items():  # every other comment kept
                    if key not in ("title", "artist", "album", "tracknumber", "genre"):
                        self.assertEqual(tags[key], value, key)
                rc, out = tagtool("read", q.winpath(path))  # vorbisfile under Wine
                self.assertEqual((out["title"], out["artist"], out["track"], out["genre"], out["length"]),
                                 ("New Title", "New Artist", "7", "Pop", "00:02"))
                self.assert_alone(path)

    def test_texts_are_utf8_both_ways(self):
        path = self.work("plain.ogg")
        # %E9 and %80 are the Windows-1252 bytes of "\u00e9" and "\u20ac", as typed by a user.
        rc, out = tagtool("write", q.winpath(path), "title=Caf%E9 %80", "artist=M%FCller")
        self.assertEqual((rc, out.get("written")), (0, "1"), out)
        listed = subprocess.run(["vorbiscomment", "-l", "-R", path], capture_output=True, check=True).stdout
        self.assertIn("TITLE=Caf\u00e9 \u20ac\n".encode(), listed)
        self.assertIn("ARTIST=M\u00fcller\n".encode(), listed)
        tags = OggVorbis(path).tags
        self.assertEqual((tags["title"][0], tags["artist"][0]), ("Caf\u00e9 \u20ac", "M\u00fcller"))
        _, out = tagtool("read", q.winpath(path))
        self.assertEqual((out["title"], out["artist"]), ("Caf\u00e9 \x80", "M\u00fcller"))

    def test_text_the_code_page_cannot_hold_survives_a_write(self):
        path = self.work("japanese.ogg")
        title = "TITLE=\u65e5\u672c\u306e\u6b4c".encode()
        self.assertIn(title, read(path))
        rc, out = tagtool("write", q.winpath(path), "artist=New Artist")
        self.assertEqual((rc, out.get("written")), (0, "1"), out)
        self.assertIn(struct.pack("<I", len(title)) + title, read(path), "the title comment changed")
        self.assertEqual(page_errors(path), [])
        tags = OggVorbis(path).tags
        self.assertEqual((tags["title"], tags["artist"], tags["album"]),
                         (["\u65e5\u672c\u306e\u6b4c"], ["New Artist"], ["Caf\u00e9 \u20ac"]))

    def test_refused_files_are_left_byte_for_byte(self):
        both = read(os.path.join(OGG, "id3-both.ogg"))
        front = both[:10 + ((both[6] << 21) | (both[7] << 14) | (both[8] << 7) | both[9])]
        spanning = read(os.path.join(OGG, "spanning.ogg"))
        cases = [("spanning.ogg", None), ("multiplexed.ogg", None),
                 ("spanning-id3.ogg", front + spanning + both[-128:])]
        for name, data in cases:
            with self.subTest(name):
                path = self.work(name, data)
                before = read(path)
                rc, out = tagtool("write", q.winpath(path), *FIELDS)
                self.assertEqual((out.get("written"), out.get("dirty")), ("0", "1"), out)
                self.assertEqual(read(path), before)
                self.assert_alone(path)
        path = self.work("plain.ogg")
        before = read(path)
        rc, out = tagtool("write", q.winpath(path), "--no-native-ogg", "title=X")
        self.assertEqual((out.get("written"), out.get("dirty")), ("0", "1"), out)
        self.assertEqual(read(path), before)


if __name__ == "__main__":
    q.main()
