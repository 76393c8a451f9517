"""Renaming after tags on real files under Wine (tagtool.exe drives renameByTags on copies
of lame/mutagen/eyeD3 files), and the Length command writing TLEN, read back by mutagen.
Each case works in a folder of its own; afterwards nothing outside it was created or
changed, and no file lost a byte."""
import hashlib
import os
import shutil

from mutagen.id3 import ID3, TIT2

import quorbel_e2e as q

FIX = os.path.join(q.FIXTURES, "rename")
ROOT = os.path.join(q.BUILD, "e2e", "rename")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def snapshot(folder):
    """Every file under folder, by relative path, with its hash."""
    out = {}
    for base, _, names in os.walk(folder):
        for n in names:
            p = os.path.join(base, n)
            out[os.path.relpath(p, folder)] = digest(p)
    return out


def retitle(path, title):
    t = ID3(path)
    t.add(TIT2(encoding=0, text=title))
    t.save(path, v2_version=3)


def tagtool(*args):
    rc, out = q.run(q.exe("tagtool.exe"), [str(a) for a in args], log_name="tagtool-rename-%d.log" % os.getpid())
    return rc, out


def rename(pattern, files, hold=None, sets=None):
    """[(renamed, path as the record has it)], failures."""
    args = ["rename", pattern]
    if hold:
        args += ["--hold", q.winpath(hold)]
    for f in files:
        if sets and f in sets:
            args += ["--set", sets[f]]
        args.append(q.winpath(f) if os.path.isabs(f) else f)
    rc, out = tagtool(*args)
    assert rc == 0, out
    results, failures = [], None
    for line in out.splitlines():
        if line.startswith("renamed="):
            flag, path = line[len("renamed="):].split(" ", 1)
            results.append((int(flag), path.rsplit("\\", 1)[-1]))
        elif line.startswith("failures="):
            failures = int(line.split("=")[1])
    return results, failures


class RenameTest(q.unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(ROOT, ignore_errors=True)
        os.makedirs(os.path.join(ROOT, "cases"))
        # A neighbour of the case folders that must come through untouched.
        shutil.copy(os.path.join(FIX, "v23.mp3"), os.path.join(ROOT, "neighbour.mp3"))
        cls.before = snapshot(ROOT)

    @classmethod
    def tearDownClass(cls):
        # Nothing outside the case folders was created or changed.
        after = {k: v for k, v in snapshot(ROOT).items() if not k.startswith("cases" + os.sep)}
        kept = {k: v for k, v in cls.before.items() if not k.startswith("cases" + os.sep)}
        assert after == kept, (after, kept)

    def folder(self, name, files):
        """A case folder holding copies of fixtures: {name in folder: fixture name}."""
        d = os.path.join(ROOT, "cases", name)
        os.makedirs(d)
        for target, source in files.items():
            shutil.copy(os.path.join(FIX, source), os.path.join(d, target))
        return d

    def assertFolder(self, d, expected):
        """The folder holds exactly these names, with these bytes."""
        self.assertEqual(sorted(os.listdir(d)), sorted(expected))
        for name, source_hash in expected.items():
            self.assertEqual(digest(os.path.join(d, name)), source_hash, name)

    def test_each_pattern_renames_in_place(self):
        rows = [
            ("1", "v23.mp3", "Band - Disc - 03 - Song.mp3"),
            ("2", "v23.mp3", "Band - 03 - Song.mp3"),
            ("3", "v23.mp3", "Disc - 03 - Song.mp3"),
            ("4", "v23.mp3", "Disc - 03.mp3"),
            ("5", "v23.mp3", "03 - Song.mp3"),
            ("6", "v23.mp3", "Song.mp3"),
            ("6", "v23-v1.mp3", "Song Two.mp3"),
            ("6", "v24.mp3", "Caf\u00e9 Song.mp3"),  # Latin-1 in the tag, Windows-1252 in the name
            ("1", "v24-v1.mp3", "Band - Disc - 03 - Fourth.mp3"),
            ("2", "eyed3-v23.mp3", "Eyed Band - 04 - Eyed Song.mp3"),
            ("6", "tone.ogg", "Ogg Song.ogg"),
        ]
        for i, (pattern, source, expected) in enumerate(rows):
            with self.subTest(pattern=pattern, source=source):
                d = self.folder("pattern%d" % i, {"x" + os.path.splitext(source)[1]: source})
                original = digest(os.path.join(FIX, source))
                results, failures = rename(pattern, [os.path.join(d, os.listdir(d)[0])])
                self.assertEqual(results, [(1, expected)])
                self.assertEqual(failures, 0)
                self.assertFolder(d, {expected: original})

    def test_refusals_leave_every_file_where_it_was(self):
        # (case, files in the folder, file renamed, pattern, title to tag it with or None)
        rows = [
            ("target exists", {"x.mp3": "v23.mp3", "Song.mp3": "untagged.mp3"}, "x.mp3", "6", None),
            ("title ..", {"noext": "v23.mp3"}, "noext", "6", ".."),
            ("title CON", {"x.mp3": "v23.mp3"}, "x.mp3", "6", "CON"),
            ("title with ?", {"x.mp3": "v23.mp3"}, "x.mp3", "6", "Why?"),
            ("no tags: the placeholder", {"x.mp3": "untagged.mp3"}, "x.mp3", "6", None),
            ("no artist: the placeholder", {"x.mp3": "v23.mp3"}, "x.mp3", "2", None),
        ]
        for case, files, target, pattern, title in rows:
            with self.subTest(case=case):
                d = self.folder(case.replace(" ", "-").replace("?", "q").replace(".", "dot").replace(":", ""), files)
                if title is not None:
                    retitle(os.path.join(d, target), title)
                if case.startswith("no artist"):
                    t = ID3(os.path.join(d, target))
                    t.delall("TPE1")
                    t.save(v2_version=3)
                expected = {n: digest(os.path.join(d, n)) for n in files}
                results, failures = rename(pattern, [os.path.join(d, target)])
                self.assertEqual(results, [(0, target)])
                self.assertEqual(failures, 1)
                self.assertFolder(d, expected)

    def test_two_records_giving_one_name(self):
        d = self.folder("same-name", {"a.mp3": "v23.mp3", "b.mp3": "v23.mp3"})
        h = digest(os.path.join(d, "a.mp3"))
        results, failures = rename("6", [os.path.join(d, "a.mp3"), os.path.join(d, "b.mp3")])
        self.assertEqual(results, [(1, "Song.mp3"), (0, "b.mp3")])
        self.assertEqual(failures, 1)
        self.assertFolder(d, {"Song.mp3": h, "b.mp3": h})

    def test_case_only_change_and_unchanged_name(self):
        d = self.folder("case", {"SONG.mp3": "v23.mp3"})
        h = digest(os.path.join(d, "SONG.mp3"))
        self.assertEqual(rename("6", [os.path.join(d, "SONG.mp3")]), ([(1, "Song.mp3")], 0))
        self.assertFolder(d, {"Song.mp3": h})
        self.assertEqual(rename("6", [os.path.join(d, "Song.mp3")]), ([(1, "Song.mp3")], 0))
        self.assertFolder(d, {"Song.mp3": h})

    def test_playing_read_only_and_deleted_files_are_refused(self):
        d = self.folder("held", {"playing.mp3": "v23.mp3", "free.mp3": "v24.mp3"})
        hp, hf = digest(os.path.join(d, "playing.mp3")), digest(os.path.join(d, "free.mp3"))
        # Two files where the first is playing: only the second gets its name.
        results, failures = rename("6", [os.path.join(d, "playing.mp3"), os.path.join(d, "free.mp3")],
                                   hold=os.path.join(d, "playing.mp3"))
        self.assertEqual(results, [(0, "playing.mp3"), (1, "Caf\u00e9 Song.mp3")])
        self.assertEqual(failures, 1)
        self.assertFolder(d, {"playing.mp3": hp, "Caf\u00e9 Song.mp3": hf})

        d = self.folder("read-only", {"x.mp3": "v23.mp3"})
        h = digest(os.path.join(d, "x.mp3"))
        rc, out = tagtool("readonly", q.winpath(os.path.join(d, "x.mp3")))
        self.assertEqual(rc, 0, out)
        self.assertEqual(rename("6", [os.path.join(d, "x.mp3")]), ([(0, "x.mp3")], 1))
        self.assertFolder(d, {"x.mp3": h})

        d = self.folder("deleted", {"x.mp3": "v23.mp3"})
        os.remove(os.path.join(d, "x.mp3"))
        self.assertEqual(rename("6", [os.path.join(d, "x.mp3")]), ([(0, "x.mp3")], 1))
        self.assertFolder(d, {})

    def test_a_wav_takes_its_name_from_the_record(self):
        d = self.folder("wav", {"x.wav": "tone.wav"})
        h = digest(os.path.join(d, "x.wav"))
        path = os.path.join(d, "x.wav")
        self.assertEqual(rename("6", [path], sets={path: "title=Wave"}), ([(1, "Wave.wav")], 0))
        self.assertFolder(d, {"Wave.wav": h})


def audio_after_tag(path):
    with open(path, "rb") as f:
        data = f.read()
    size = 0
    if data[:3] == b"ID3":
        b = data[6:10]
        size = ((b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]) + 10
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    return hashlib.sha256(data[size:end]).hexdigest()


class LengthCommandTest(q.unittest.TestCase):
    def work(self, name, source):
        d = os.path.join(ROOT, "lengths", self._testMethodName)
        os.makedirs(d, exist_ok=True)
        path = os.path.join(d, name)
        shutil.copy(os.path.join(FIX, source), path)
        return path

    def worklength(self, path, *options):
        rc, out = tagtool("worklength", q.winpath(path), *options)
        self.assertEqual(rc, 0, out)
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def test_wrong_tlen_gets_the_worked_out_length(self):
        path = self.work("wrong.mp3", "tlen-wrong.mp3")
        audio = audio_after_tag(path)
        # The ID3v2 frames (the ID3v1 tag written beside them now carries the comment too).
        frames = {k: ID3(path, translate=False, load_v1=False).getall(k) for k in ("APIC", "COMM", "TXXX")}
        got = self.worklength(path)
        self.assertEqual((got["before"], got["seconds"], got["dirty"], got["written"]), ("245", "3", "1", "1"))
        tag = ID3(path, translate=False, load_v1=False)
        self.assertEqual(tag.getall("TLEN")[0].text, ["3000"])
        for k, v in frames.items():
            self.assertEqual(tag.getall(k), v, k)
        self.assertEqual(audio_after_tag(path), audio)
        # Now right: worked out again, the file is not rewritten.
        h = digest(path)
        got = self.worklength(path)
        self.assertEqual((got["changed"], got["dirty"], got["written"]), ("0", "0", "0"))
        self.assertEqual(digest(path), h)

    def test_files_that_are_not_rewritten(self):
        rows = [
            ("wrong TLEN with ID3v2 off", "tlen-wrong.mp3", "a.mp3", ("--no-v2",)),
            ("Ogg: its writer stores no length", "tone.ogg", "a.ogg", ()),
            ("WAV: never written", "tone.wav", "a.wav", ()),
        ]
        for what, source, name, options in rows:
            with self.subTest(what=what):
                path = self.work(name, source)
                h = digest(path)
                got = self.worklength(path, *options)
                self.assertEqual((got["dirty"], got["written"]), ("0", "0"))
                self.assertEqual(got["seconds"], "3")
                self.assertEqual(digest(path), h)


if __name__ == "__main__":
    q.main()
