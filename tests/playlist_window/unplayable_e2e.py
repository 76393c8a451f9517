"""Tracks that cannot be played, on quorbel.exe: a missing file and a file no decoder takes
are skipped as before, with no box, but their Length cells show a mark (a hyphen in the
skin's text colour) and the status line the reason for as long as the list holds them, the engine gives the reason, and a
mark clears once a later try plays the track."""
import shutil
import time

import quorbel_e2e as q
from playlist_cells import LENGTH, TRACKS, PlaylistScenarioTest, grab, wait_for, xdo

TEXT_COLOUR = (0xFC, 0xFE, 0x9C)  # the built-in playlist skin's text
NAMES = ["gone.mp3", "bad.ogg", TRACKS[0][0]]


def ink_rows(pixels, width):
    """The rows (y) of the crop holding the skin's text colour."""
    rows = set()
    for i in range(0, len(pixels), 3):
        if tuple(pixels[i:i + 3]) == TEXT_COLOUR:
            rows.add((i // 3) // width)
    return rows


class UnplayableTest(PlaylistScenarioTest):
    FIXTURE_NAME = "unplayable"

    def double_click(self, point):
        time.sleep(0.55)
        xdo("mousemove", *point)
        xdo("click", "--repeat", 2, "--delay", 80, 1)

    def plays(self, rig):
        return len([l for l in rig.trace_lines() if l.startswith("note ENGNOTE_STATE 3")])

    def length_ink(self, rig, row, label):
        l, t, r, b = self.layout.cell(row, LENGTH)
        return ink_rows(grab(l, t, r - l, b - t, "%s-%s" % (rig.name, label)), r - l)

    def test_missing_and_unsupported_rows_are_marked_until_they_play(self):
        rig = self.rig("unplayable", tracks=[TRACKS[0][0]])
        rig.write("bad.ogg", "This is not an Ogg file.\n" * 40)
        rig.write("default.m3u", "\r\n".join(rig.winpath(n) for n in NAMES) + "\r\n")
        rig.names = NAMES
        self.start(rig)
        # A double click on the first row: the two bad rows are passed over in silence, with
        # no box, and the third plays.
        self.double_click(self.layout.point(0, LENGTH))
        notes = lambda: [l for l in rig.trace_lines() if l.startswith("note ENGNOTE_STATE 1 ")]  # noqa: E731
        self.assertTrue(wait_for(lambda: len(notes()) >= 2, timeout=30), rig.trace_lines()[-20:])
        # The reasons: file not found (101), not a supported format (102).
        self.assertEqual(notes()[:2], ["note ENGNOTE_STATE 1 101", "note ENGNOTE_STATE 1 102"])
        self.assertTrue(wait_for(lambda: self.plays(rig) > 0, timeout=30))
        self.assertEqual(q.probe("state", "#32770")[1].splitlines()[0], "count: 0")  # no message box
        time.sleep(1.0)
        q.screenshot("unplayable-marks.png")
        for row in (0, 1):
            rows = self.length_ink(rig, row, "mark-%d" % row)
            # A dash: ink in the text colour on one or two lines only.
            self.assertTrue(rows, row)
            self.assertLessEqual(max(rows) - min(rows), 1, (row, sorted(rows)))

        # The missing file arrives and is played: its mark goes.
        shutil.copy(rig.path(TRACKS[0][0]), rig.path("gone.mp3"))
        plays = self.plays(rig)
        self.double_click(self.layout.point(0, LENGTH))
        self.assertTrue(wait_for(lambda: self.plays(rig) > plays, timeout=30), rig.trace_lines()[-20:])
        time.sleep(1.0)
        after = self.length_ink(rig, 0, "played-0")
        self.assertFalse(after and max(after) - min(after) <= 1, sorted(after))
        self.assertTrue(self.length_ink(rig, 1, "still-1"))  # the other mark stays
        self.close(rig)


if __name__ == "__main__":
    q.main()
