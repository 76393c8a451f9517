"""Tags written by tagtool.exe under Wine on copies of eyeD3/mutagen files, read back by
mutagen and eyeD3: the new texts are there, every other frame and every audio byte kept."""
import glob
import hashlib
import os
import shutil
import stat
import struct

import eyed3
from mutagen.id3 import ID3
from mutagen.id3._id3v1 import ParseID3v1

import quorbel_e2e as q

eyed3.log.setLevel("ERROR")  # it reports a LAME header CRC mismatch for any tagged file

TAGS = os.path.join(q.FIXTURES, "tags")
WRITTEN = {"TIT2", "TPE1", "TALB", "TYER", "TENC", "TCON", "TRCK", "TLEN", "TDRC"}
FIELDS = ["title=New Title", "artist=New Artist", "album=New Album", "year=2004",
          "comment=Encoded Here", "track=7", "genre=13", "length=245"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def synchsafe(b):
    return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]


def layout(path):
    """(ID3v2 frames as [(id, body)], size of the ID3v2 tag, whether an ID3v1 tag ends it)."""
    data = read(path)
    frames, size = [], 0
    if data[:3] == b"ID3":
        version, flags = data[3], data[5]
        size = synchsafe(data[6:10]) + 10
        pos = 10
        if flags & 0x40:
            ext = struct.unpack(">I", data[10:14])[0]
            pos += synchsafe(data[10:14]) if version == 4 else ext + 4
        while pos + 10 <= size and data[pos] != 0:
            fid = data[pos:pos + 4].decode("latin-1")
            n = synchsafe(data[pos + 4:pos + 8]) if version == 4 else struct.unpack(">I", data[pos + 4:pos + 8])[0]
            frames.append((fid, data[pos + 10:pos + 10 + n]))
            pos += 10 + n
    has_v1 = len(data) >= 128 + size and data[-128:-125] == b"TAG"
    return frames, size, has_v1


def audio_hash(path):
    data = read(path)
    _, size, has_v1 = layout(path)
    return hashlib.sha256(data[size:len(data) - 128 if has_v1 else len(data)]).hexdigest()


def tagtool(*args, name="tagtool"):
    rc, out = q.run(q.exe("tagtool.exe"), [str(a) for a in args], log_name="%s-%d.log" % (name, os.getpid()))
    fields = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return rc, fields


def tagtool_utf8(*args):
    """tagtool under the manifest, as quorbel.exe runs: its texts are UTF-8."""
    rc, out = q.run(q.exe("tagtool_utf8.exe"), [str(a) for a in args], log_name="tagtool-utf8-%d.log" % os.getpid())
    out = out.encode("latin-1").decode("utf-8")
    return rc, dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


class TagsTest(q.unittest.TestCase):
    def work(self, name):
        """A copy of a fixture alone in a fresh folder."""
        d = os.path.join(q.BUILD, "e2e", "tags", self._testMethodName, name[:-4])
        shutil.rmtree(d, ignore_errors=True)
        os.makedirs(d)
        path = os.path.join(d, name)
        shutil.copy(os.path.join(TAGS, name), path)
        return path

    def assert_alone(self, path):
        self.assertEqual(sorted(os.listdir(os.path.dirname(path))), [os.path.basename(path)],
                         "a file was left beside the track")

    def test_written_tags_read_back_by_mutagen_and_eyed3(self):
        for name in ["mutagen-v23.mp3", "mutagen-v24.mp3", "mutagen-v24-v1.mp3", "mutagen-nopad.mp3",
                     "eyed3-v24.mp3", "eyed3-v1.mp3", "plain.mp3", "v23-extended.mp3"]:
            with self.subTest(name):
                path = self.work(name)
                before, old_size, _ = layout(path)
                audio = audio_hash(path)
                rc, out = tagtool("write", q.winpath(path), *FIELDS)
                self.assertEqual((rc, out.get("written"), out.get("dirty")), (0, "1", "0"), out)
                after, new_size, has_v1 = layout(path)
                self.assertEqual(audio, audio_hash(path), "audio bytes changed")
                self.assertTrue(has_v1)
                self.assertEqual(new_size % 1024 == 0 or new_size == old_size, True)
                kept = [f for f in before if f[0] not in WRITTEN]
                self.assertEqual([f for f in after if f[0] not in WRITTEN], kept, "other frames changed")
                t = ID3(path)
                self.assertEqual(t.version[:2], (2, 4))
                got = {k: str(t[k].text[0]) for k in ["TIT2", "TPE1", "TALB", "TDRC", "TENC", "TRCK", "TCON", "TLEN"]}
                self.assertEqual(got, {"TIT2": "New Title", "TPE1": "New Artist", "TALB": "New Album",
                                       "TDRC": "2004", "TENC": "Encoded Here", "TRCK": "7", "TCON": "Pop",
                                       "TLEN": "245000"})
                e = eyed3.load(path).tag
                self.assertEqual((e.title, e.artist, e.album, e.track_num[0], e.genre.name),
                                 ("New Title", "New Artist", "New Album", 7, "Pop"))
                with open(path, "rb") as f:
                    f.seek(-128, 2)
                    v1 = ParseID3v1(f.read())
                self.assertEqual((str(v1["TIT2"]), str(v1["TRCK"]), str(v1["TCON"])), ("New Title", "7", "13"))
                self.assert_alone(path)
                rc, out = tagtool("read", q.winpath(path))
                self.assertEqual((out["title"], out["genre"], out["length"], out["tagSource"]),
                                 ("New Title", "Pop", "04:05", "3"))

    def test_other_programs_texts_read(self):
        # Windows-1252 here, as tagtool's output is read (latin-1 for these characters).
        for name, title, artist in [("ffmpeg-v24.mp3", "Hello World", "\u00c4rzte"),
                                    ("ffmpeg-v23.mp3", "Hello World", "\u00c4rzte"),
                                    ("eyed3-utf16.mp3", "Wide Caf\u00e9", "\u00c4rzte"),
                                    ("eyed3-utf8.mp3", "Narrow Caf\u00e9 \x80", "Mot\u00f6rhead")]:
            with self.subTest(name):
                _, out = tagtool("read", q.winpath(os.path.join(TAGS, name)))
                self.assertEqual((out["title"], out["artist"], out["tagSource"]), (title, artist, "3"), out)

    def test_text_the_code_page_cannot_hold_survives_a_write(self):
        path = self.work("mutagen-japanese.mp3")
        before = dict(layout(path)[0])
        _, out = tagtool("read", q.winpath(path))
        self.assertEqual(out["title"], "????", out)
        rc, out = tagtool("write", q.winpath(path), "artist=M%FCller %80")
        self.assertEqual((rc, out.get("written")), (0, "1"), out)
        after = dict(layout(path)[0])
        self.assertEqual(after["TIT2"], before["TIT2"], "the title frame changed")
        self.assertEqual(after["TALB"], before["TALB"], "the album frame changed")
        t = ID3(path)
        self.assertEqual((str(t["TIT2"]), str(t["TPE1"]), str(t["TALB"])),
                         ("\u65e5\u672c\u306e\u6b4c", "M\u00fcller \u20ac", "\u6771\u4eac \U0001F3B5"))
        e = eyed3.load(path).tag
        self.assertEqual((e.title, e.artist), ("\u65e5\u672c\u306e\u6b4c", "M\u00fcller \u20ac"))
        self.assert_alone(path)

    def test_any_script_under_the_manifest(self):
        # A file named in two scripts: its Japanese title read whole, Cyrillic and Latin-1
        # texts written as UTF-8 and ISO-8859-1 frames, and ID3v1 one byte a character.
        src = self.work("mutagen-japanese.mp3")
        path = os.path.join(os.path.dirname(src), "\u65e5\u672c\u306e\u6b4c \u0395\u03bb.mp3")
        os.rename(src, path)
        _, out = tagtool_utf8("read", q.winpath(path))
        self.assertEqual((out["title"], out["album"]), ("\u65e5\u672c\u306e\u6b4c", "\u6771\u4eac \U0001F3B5"), out)
        rc, out = tagtool_utf8("write", q.winpath(path), "artist=\u0424\u0438\u043b\u044c\u043c", "album=Bj\u00f6rk")
        self.assertEqual((rc, out.get("written")), (0, "1"), out)
        t = ID3(path)
        self.assertEqual((str(t["TIT2"]), str(t["TPE1"]), str(t["TALB"])),
                         ("\u65e5\u672c\u306e\u6b4c", "\u0424\u0438\u043b\u044c\u043c", "Bj\u00f6rk"))
        self.assertEqual((t["TPE1"].encoding, t["TALB"].encoding), (3, 0))
        with open(path, "rb") as f:
            f.seek(-128, 2)
            v1 = f.read()
        self.assertEqual((v1[3:7], v1[33:39], v1[63:69]), (b"????", b"?????\0", b"Bj\xf6rk\0"))
        _, out = tagtool_utf8("read", q.winpath(path))
        self.assertEqual((out["title"], out["artist"], out["album"]),
                         ("\u65e5\u672c\u306e\u6b4c", "\u0424\u0438\u043b\u044c\u043c", "Bj\u00f6rk"), out)
        self.assert_alone(path)

    def test_growing_and_shrinking_keep_the_audio(self):
        path = self.work("mutagen-nopad.mp3")
        audio = audio_hash(path)
        _, old_size, _ = layout(path)
        q.run("attrib", ["+h", q.winpath(path)], log_name="attrib-%d.log" % os.getpid())
        rc, out = tagtool("write", q.winpath(path), "album=" + "A" * 3000)
        self.assertEqual(out.get("written"), "1", out)
        _, grown, _ = layout(path)
        self.assertEqual(grown, 4096)
        self.assertGreater(grown, old_size)
        # The grown file replaced the original: it has kept the original's attributes.
        _, attributes = q.run("attrib", [q.winpath(path)], log_name="attrib-%d.log" % os.getpid())
        self.assertIn("H", attributes.split("Z:")[0], attributes)
        rc, out = tagtool("write", q.winpath(path), "album=short")
        _, kept, _ = layout(path)
        self.assertEqual((out.get("written"), kept), ("1", 4096))
        self.assertEqual(audio, audio_hash(path))
        self.assertEqual(str(ID3(path)["TALB"].text[0]), "short")
        self.assert_alone(path)

    def test_read_only_file_is_refused_and_untouched(self):
        path = self.work("mutagen-v24.mp3")
        os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        before = read(path)
        _, out = tagtool("access", q.winpath(path))
        self.assertEqual(out.get("access"), "1")
        _, out = tagtool("write", q.winpath(path), "title=Nope")
        self.assertEqual((out.get("written"), out.get("dirty")), ("0", "1"))
        self.assertEqual(read(path), before)
        os.chmod(path, 0o644)
        _, out = tagtool("access", q.winpath(path))
        self.assertEqual(out.get("access"), "2")
        _, out = tagtool("access", q.winpath(path + ".missing"))
        self.assertEqual(out.get("access"), "3")

    def test_without_id3v2_support_only_id3v1_changes(self):
        path = self.work("mutagen-v24-v1.mp3")
        data = read(path)
        _, out = tagtool("write", q.winpath(path), "--no-v2", "title=Only v1")
        self.assertEqual(out.get("written"), "1", out)
        now = read(path)
        self.assertEqual(now[:-128], data[:-128])
        self.assertEqual(str(ParseID3v1(now[-128:])["TIT2"]), "Only v1")

    def test_the_comment_other_programs_show_is_read_and_written_back(self):
        # (file, the comment frame's language, the comment mutagen and eyeD3 show)
        for name, lang, comment in [("eyed3-comment.mp3", "eng", "Eyed comment"),
                                    ("mutagen-comm-deu.mp3", "deu", "Deutscher Kommentar"),
                                    ("mutagen-comm-v24.mp3", "XXX", "UTF-8 comment"),
                                    ("mutagen-comm-empty-tenc.mp3", "eng", "the comment shown")]:
            with self.subTest(name):
                path = self.work(name)
                before = ID3(path, load_v1=False)
                self.assertEqual(str(before["COMM::" + lang]), comment)
                _, out = tagtool("read", q.winpath(path))
                self.assertEqual(out["comment"], comment, out)
                audio = audio_hash(path)
                rc, out = tagtool("write", q.winpath(path), "comment=Edited here")
                self.assertEqual((rc, out.get("written")), (0, "1"), out)
                self.assertEqual(audio, audio_hash(path))
                t = ID3(path, load_v1=False)
                self.assertEqual(str(t["COMM::" + lang]), "Edited here")
                self.assertEqual(str(t.get("TENC", "")), str(before.get("TENC", "")), "TENC changed")
                # The other comment frames are kept as they were.
                others = lambda tags: sorted((c.HashKey, str(c)) for c in tags.getall("COMM")
                                             if c.HashKey != "COMM::" + lang)
                self.assertEqual(others(t), others(before))
                e = eyed3.load(path).tag
                self.assertEqual(e.comments.get("", lang.encode()).text, "Edited here")
                _, out = tagtool("read", q.winpath(path))
                self.assertEqual(out["comment"], "Edited here", out)

    def test_lengths_of_files_with_cover_art_are_mutagens(self):
        cover = os.path.join(q.FIXTURES, "cover")
        for name in sorted(os.listdir(cover)):
            if not name.endswith(".mp3") or "-" not in name:
                continue
            with self.subTest(name):
                with open(os.path.join(cover, name[:-4] + ".length")) as f:
                    expected = int(float(f.read()))
                _, out = tagtool("length", q.winpath(os.path.join(cover, name)))
                self.assertEqual(out.get("seconds"), str(expected), out)
                _, out = tagtool("read", q.winpath(os.path.join(cover, name)))
                self.assertEqual(out["title"], "Cover " + name[:-4].rsplit("-", 1)[1], out)

    def test_version_22_is_read_like_mutagen_and_never_written(self):
        path = self.work("v22-full.mp3")
        t = ID3(path, translate=False)
        self.assertEqual(t.version[:2], (2, 2))
        _, out = tagtool("read", q.winpath(path))
        self.assertEqual((out["title"], out["artist"], out["album"], out["year"], out["comment"], out["tagSource"]),
                         (str(t["TIT2"]), str(t["TPE1"]), str(t["TALB"]), str(t["TYER"]),
                          str(t["COMM::eng"]), "3"), out)
        before = read(path)
        _, out = tagtool("write", q.winpath(path), "title=X")
        self.assertEqual((out.get("written"), out.get("dirty")), ("0", "1"))
        self.assertEqual(read(path), before)

    def test_damaged_and_foreign_tags_are_left_alone(self):
        for name in ["v22.mp3", "v22-full.mp3", "v23-unsync.mp3"]:
            with self.subTest(name):
                path = self.work(name)
                before = read(path)
                _, out = tagtool("write", q.winpath(path), "title=X")
                self.assertEqual((out.get("written"), out.get("dirty")), ("0", "1"))
                self.assertEqual(read(path), before)
        path = self.work("mutagen-v24.mp3")
        data = bytearray(read(path))
        data[6:10] = bytes([0x7F, 0x7F, 0x7F, 0x7F])  # claims far more than the file holds
        with open(path, "wb") as f:
            f.write(data)
        _, out = tagtool("write", q.winpath(path), "title=X")
        self.assertEqual(out.get("written"), "0")
        self.assertEqual(read(path), bytes(data))


if __name__ == "__main__":
    q.main()
