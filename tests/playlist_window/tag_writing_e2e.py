"""Tag writing from the real quorbel.exe's playlist, driven with xdotool, the files read
back with mutagen and byte by byte: a right click on TrackNum with five rows numbers them
1-5 in row order, with one row it opens a box of at most 3 digits that Escape leaves
unwritten; the Comment box holds 28 characters with ID3v2 off (the ID3v1.1 track number
kept) and any number with it on (TENC holds them all, TRCK the track); a write that
fails because another program holds the file is reported, leaves the file alone and is
done at the next commit; editing the track that plays leaves a whole file and the
playback goes on."""
import os
import time

from mutagen.id3 import ID3

from playlist_cells import (ARTIST, COMMENT, EDIT_ID, GENRE, LENGTH, STACK, TITLE, TRACKNUM, PlaylistScenarioTest,
                            audio_sha, controls, extra_frames, id3v1, q, sha, wait_for, xdo)

SHOWN = {STACK: 20, TITLE: 100, ARTIST: 90, TRACKNUM: 50, COMMENT: 150, GENRE: 80, LENGTH: 50}
UNWRITTEN = ("The tag of \"%s\" could not be written: the file may be open in another program or read-only.\n\n"
             "The change is kept and written the next time tags are written.")


class TagWritingTest(PlaylistScenarioTest):
    FIXTURE_NAME = "tag-writing"
    FIXTURE_SECONDS = 8
    SHOWN = SHOWN

    def fixture(self, name):
        return os.path.join(self.fixtures, name)

    def open_editor(self, row, column):
        self.click(self.layout.point(row, column), button=3)
        self.assertTrue(wait_for(lambda: controls()[0].get(EDIT_ID, (0, False))[1], timeout=15), controls()[1])

    def read_log(self, name):
        with open(os.path.join(q.LOGS, name), "rb") as f:
            return f.read().decode("latin-1")

    def assertKept(self, rig, name):
        """Frames the program never edits and the audio are the fixture's."""
        self.assertEqual(extra_frames(rig.path(name)), extra_frames(self.fixture(name)), name)
        self.assertEqual(audio_sha(rig.path(name)), audio_sha(self.fixture(name)), name)

    def test_track_numbers_one_to_five_and_a_box_of_three_digits(self):
        order = ["e.mp3", "d.mp3", "c.mp3", "b.mp3", "a.mp3"]  # tracks 5, 4, 3, 2, 1 in row order
        rig = self.rig("write-numbering", tracks=order)
        self.start(rig)
        self.select_rows(0, 4)
        self.click(self.layout.point(2, TRACKNUM), button=3)
        self.assertTrue(wait_for(lambda: all(sha(rig.path(n)) != rig.hashes[n] for n in order)))
        self.assertNotIn(EDIT_ID, controls()[0])
        for number, name in enumerate(order, 1):
            self.assertEqual(str(ID3(rig.path(name), translate=False)["TRCK"]), str(number), name)
            self.assertEqual(id3v1(rig.path(name))["track"], number, name)
            self.assertKept(rig, name)
        # One row: a box of digits, at most three; Escape leaves the file as it was.
        written = {n: sha(rig.path(n)) for n in order}
        self.select_rows(1, 1)
        self.open_editor(1, TRACKNUM)
        self.assertEqual(controls()[0][EDIT_ID][3], "2")
        xdo("key", "End")
        xdo("key", "BackSpace")
        xdo("type", "--delay", 80, "7a8912")
        self.assertTrue(wait_for(lambda: controls()[0][EDIT_ID][3] == "789"), controls()[1])
        xdo("key", "Escape")
        self.assertTrue(wait_for(lambda: EDIT_ID not in controls()[0]))
        self.close(rig)
        self.assertEqual({n: sha(rig.path(n)) for n in order}, written)

    def comment(self, v2):
        typed = "A comment longer than an ID3v1 field holds"
        rig = self.rig("write-comment-v2-" + v2, misc={"SuportID3v2": v2})
        self.start(rig)
        self.select_rows(0, 0)
        self.open_editor(0, COMMENT)
        xdo("type", "--delay", 40, typed)
        want = typed[:28] if v2 == "0" else typed
        self.assertTrue(wait_for(lambda: controls()[0][EDIT_ID][3] == want), controls()[1])
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: sha(rig.path("a.mp3")) != rig.hashes["a.mp3"]))
        v1 = id3v1(rig.path("a.mp3"))
        if v2 == "0":
            self.assertEqual((v1["comment"], v1["track"]), (typed[:28], 1))
        else:
            # ID3v1 takes 30 characters and no track number then; ID3v2 keeps both whole.
            self.assertEqual((v1["comment"], v1["track"]), (typed[:30], None))
            tags = ID3(rig.path("a.mp3"), translate=False, load_v1=False)
            self.assertEqual((str(tags["TENC"]), str(tags["TRCK"])), (typed, "1"))
        self.assertKept(rig, "a.mp3")
        self.close(rig)
        self.unchanged(rig, rig.names[1:])

    def test_comment_holds_28_characters_with_id3v2_off(self):
        self.comment("0")

    def test_comment_holds_any_number_with_id3v2_on(self):
        self.comment("1")

    def test_a_write_that_fails_is_reported_and_done_at_the_next_commit(self):
        rig = self.rig("write-held")
        self.start(rig)
        self.select_rows(1, 1)
        self.open_editor(1, ARTIST)
        log = "winprobe-hold-%d.log" % os.getpid()
        holder = q.start(q.exe("winprobe.exe"), ["hold", rig.winpath("b.mp3"), "600000"], log_name=log)
        try:
            self.assertTrue(wait_for(lambda: "held" in self.read_log(log)))
            xdo("key", "End")
            xdo("key", "shift+Home")
            xdo("type", "--delay", 80, "Held Band")
            xdo("key", "Return")
            rc, out = q.probe("dialog", "Cannot update tag", 15000, "press", 1)
            self.assertEqual(rc, 0, out)
            self.assertIn("text: " + UNWRITTEN % "b.mp3", out.replace("\r\n", "\n"))
            self.unchanged(rig, rig.names)
        finally:
            holder.kill()
            holder.wait()
        # The next commit, of an edit on another row, writes both.
        self.select_rows(0, 0)
        self.open_editor(0, ARTIST)
        xdo("key", "End")
        xdo("key", "shift+Home")
        xdo("type", "--delay", 80, "Next Band")
        xdo("key", "Return")
        self.assertTrue(wait_for(lambda: all(sha(rig.path(n)) != rig.hashes[n] for n in ("a.mp3", "b.mp3"))))
        self.assertEqual(str(ID3(rig.path("b.mp3"))["TPE1"]), "Held Band")
        self.assertEqual(str(ID3(rig.path("a.mp3"))["TPE1"]), "Next Band")
        for n in ("a.mp3", "b.mp3"):
            self.assertKept(rig, n)
        self.close(rig)
        self.unchanged(rig, rig.names[2:])

    def test_editing_the_playing_track_leaves_a_whole_file_and_plays_on(self):
        rig = self.rig("write-playing")
        self.start(rig)
        self.click(self.layout.point(2, STACK, 3))
        start = len(rig.trace_lines())
        time.sleep(0.55)
        xdo("click", "--repeat", 2, "--delay", 80, 1)  # a double click plays c
        playing = lambda: any(l.startswith("note ENGNOTE_POSITION") for l in rig.trace_lines()[start:])  # noqa: E731
        self.assertTrue(wait_for(playing), rig.trace_lines()[start:])
        self.assertTrue(any("\\c.mp3 " in l for l in self.opens(rig)), rig.trace_lines()[start:])
        mark = len(rig.trace_lines())
        self.open_editor(2, TITLE)
        xdo("key", "End")
        xdo("type", "--delay", 80, " Live")
        xdo("key", "Return")
        # Written, or refused with the report while the engine holds the file.
        rc, out = q.probe("dialog", "Cannot update tag", 3000, "press", 1)
        tags = ID3(rig.path("c.mp3"))
        self.assertIn(str(tags["TIT2"]), ("Evening", "Evening Live"), out)
        self.assertKept(rig, "c.mp3")
        # Playback goes on to the end of the track and the next one follows, never stopped.
        self.assertTrue(wait_for(lambda: any("\\d.mp3 " in l for l in self.opens(rig)), timeout=40),
                        rig.trace_lines()[mark:])
        self.assertEqual([l for l in rig.trace_lines()[mark:] if l.startswith("cmd ENGCMD_STOP")], [])
        self.close(rig)


if __name__ == "__main__":
    q.main()
